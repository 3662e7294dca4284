// Finding the id of a name among millions: an open-addressing hash index over
// names that the caller keeps in a list of its own (the id of a name is its
// place in that list).
//
// Names compare as SPICE compares them, without regard to the case of the
// ASCII letters A-Z: "IN", "In" and "in" are one name, held under the
// spelling met first. Other bytes (digits, punctuation, UTF-8) compare as they
// are.
//
// Per name the index costs one 8-byte slot at a load of at most one half, so
// 16 to 32 bytes, and a look-up allocates nothing; a map keyed by strings
// costs a node of about 64 bytes and an allocation per name, and a copy of
// the name for every look-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NameIndex {
  // Size a power of two (or 0 before the first name). 0 marks a free slot;
  // otherwise the upper 32 bits hold the upper half of the name's hash (they
  // also choose the slot) and the lower 32 bits hold id + 1.
  std::vector<uint64_t> slots;
  // The slots of the names looked up last, by the lower bits of their hash:
  // a small table that stays in the cache.
  std::vector<uint64_t> recent;
  size_t count = 0;  // names held
};

// The hash of name that find_name and add_name take; names that are the same
// name (same_name) have the same hash.
uint64_t hash_name(std::string_view name);

// True when a and b are the same name: equal once the letters A-Z are folded
// to a-z.
bool same_name(std::string_view a, std::string_view b);

// The id under which name is held (same_name(names[id], name)), or -1 when
// it is not held. hash is hash_name(name). Reads names; of the index it
// changes only which names count as recent.
int64_t find_name(NameIndex& index, const std::vector<std::string>& names, std::string_view name,
                  uint64_t hash);

// Starts loading the slot where a look-up of hash begins, so that several
// look-ups can wait for memory together.
inline void prefetch_name(const NameIndex& index, uint64_t hash) {
  if (!index.slots.empty()) __builtin_prefetch(&index.slots[(hash >> 32) & (index.slots.size() - 1)]);
}

// Adds the name with hash hash (hash_name of names[id]) under id, which must
// lie in [0, 2^32 - 2] and must not be held yet. Grows the index, at twice its
// size, before it would be more than half full.
void add_name(NameIndex& index, uint64_t hash, int64_t id);
