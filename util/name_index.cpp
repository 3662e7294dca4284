#include "util/name_index.h"

#include "util/huge_pages.h"

#include <cstring>

namespace {

uint64_t mix(uint64_t h) {
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93ull;
  h ^= h >> 32;
  return h;
}

// The hash sets the 0x20 bit of every byte, which folds A-Z to a-z in one
// instruction per word. The other bytes it merges in pairs (a control byte
// with a blank, digit or punctuation mark; @ with `; [ \ ] ^ _ with
// { | } ~ DEL; bytes above 127) only give their names one hash, and
// names_match still tells them apart.
const uint64_t kCaseBits = 0x2020202020202020ull;

char fold_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool names_match(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Most names are met again in the spelling they were first met in.
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (size_t k = 0; k < a.size(); ++k)
    if (fold_byte(a[k]) != fold_byte(b[k])) return false;
  return true;
}

// Inserts without a growth check.
void place(std::vector<uint64_t>& slots, uint64_t slot_value) {
  const uint64_t mask = slots.size() - 1;
  for (uint64_t at = (slot_value >> 32) & mask;; at = (at + 1) & mask) {
    if (slots[at] == 0) {
      slots[at] = slot_value;
      return;
    }
  }
}

}  // namespace

uint64_t hash_name(std::string_view name) {
  // Eight bytes at a time, each word case-folded and then mixed in with a
  // multiply; netlist names are mostly one or two words long. The zero bytes
  // that pad the last word get the case bit alike in every name of one
  // length.
  uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
  const char* p = name.data();
  size_t left = name.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ (word | kCaseBits)) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  }
  if (left > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ (word | kCaseBits)) * 0x94d049bb133111ebull;
    h ^= h >> 29;
  }
  return mix(h);
}

bool same_name(std::string_view a, std::string_view b) { return names_match(a, b); }

const size_t recent_size = size_t(1) << 14;

int64_t find_name(NameIndex& index, const std::vector<std::string>& names, std::string_view name,
                  uint64_t hash) {
  if (index.slots.empty()) return -1;
  const uint64_t tag = hash >> 32;
  uint64_t& last = index.recent[hash & (recent_size - 1)];
  if ((last >> 32) == tag && last != 0) {
    const int64_t id = static_cast<int64_t>(last & 0xffffffffu) - 1;
    if (names_match(names[static_cast<size_t>(id)], name)) return id;
  }
  const uint64_t mask = index.slots.size() - 1;
  for (uint64_t at = tag & mask;; at = (at + 1) & mask) {
    const uint64_t slot = index.slots[at];
    if (slot == 0) return -1;
    if ((slot >> 32) == tag) {
      const int64_t id = static_cast<int64_t>(slot & 0xffffffffu) - 1;
      if (names_match(names[static_cast<size_t>(id)], name)) {
        last = slot;
        return id;
      }
    }
  }
}

void add_name(NameIndex& index, uint64_t hash, int64_t id) {
  if (2 * (index.count + 1) > index.slots.size()) {
    // Slots remember the upper half of their hash, which places them again.
    std::vector<uint64_t> grown;
    const size_t size = index.slots.empty() ? 1024 : 2 * index.slots.size();
    reserve_huge(grown, size);
    grown.resize(size, 0);
    for (uint64_t slot : index.slots)
      if (slot != 0) place(grown, slot);
    index.slots.swap(grown);
  }
  const uint64_t slot = ((hash >> 32) << 32) | static_cast<uint64_t>(id + 1);
  place(index.slots, slot);
  if (index.recent.empty()) index.recent.assign(recent_size, 0);
  index.recent[hash & (recent_size - 1)] = slot;
  ++index.count;
}
