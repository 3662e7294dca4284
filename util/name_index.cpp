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

const uint64_t kEveryByte = 0x0101010101010101ull;
const uint64_t kHighBits = 0x8080808080808080ull;

// The eight bytes of word with A-Z folded to a-z, all at once: a byte gets its
// 0x20 bit where its low seven bits are at least 'A' and at most 'Z' and its
// high bit is clear. The sums stay below 0x100 per byte, so no carry crosses
// into the next byte.
uint64_t fold_word(uint64_t word) {
  const uint64_t low = word & ~kHighBits;
  const uint64_t at_least_a = low + (0x80 - 'A') * kEveryByte;
  const uint64_t above_z = low + (0x80 - 'Z' - 1) * kEveryByte;
  const uint64_t upper = at_least_a & ~above_z & ~word & kHighBits;
  return word | (upper >> 2);
}

char fold_byte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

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
  // multiply; netlist names are mostly one or two words long.
  uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
  const char* p = name.data();
  size_t left = name.size();
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ fold_word(word)) * 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  }
  if (left > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ fold_word(word)) * 0x94d049bb133111ebull;
    h ^= h >> 29;
  }
  return mix(h);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Most names are met again in the spelling they were first met in.
  if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (size_t k = 0; k < a.size(); ++k)
    if (fold_byte(a[k]) != fold_byte(b[k])) return false;
  return true;
}

const size_t recent_size = size_t(1) << 14;

int64_t find_name(NameIndex& index, const std::vector<std::string>& names, std::string_view name,
                  uint64_t hash) {
  if (index.slots.empty()) return -1;
  const uint64_t tag = hash >> 32;
  uint64_t& last = index.recent[hash & (recent_size - 1)];
  if ((last >> 32) == tag && last != 0) {
    const int64_t id = static_cast<int64_t>(last & 0xffffffffu) - 1;
    if (same_name(names[static_cast<size_t>(id)], name)) return id;
  }
  const uint64_t mask = index.slots.size() - 1;
  for (uint64_t at = tag & mask;; at = (at + 1) & mask) {
    const uint64_t slot = index.slots[at];
    if (slot == 0) return -1;
    if ((slot >> 32) == tag) {
      const int64_t id = static_cast<int64_t>(slot & 0xffffffffu) - 1;
      if (same_name(names[static_cast<size_t>(id)], name)) {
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
