// The name index against a standard map keyed by names with their letters
// A-Z lowered: every name found under its own id, in any case, through the
// growth of the index and the turnover of its recent slots, no name found
// that was never added.
#include "util/name_index.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace std::string_literals;

// name as SPICE compares it: the letters A-Z lowered, every other byte kept.
std::string folded(std::string name) {
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Names that stress the comparisons: the empty name, names that are prefixes
// of others, names that differ only after a long common start, only in a zero
// byte or a byte above 127, or only in the case of a letter, bytes next to the
// letters ("@[`{") and bytes above 127 whose low seven bits are a letter, and
// plain netlist-like names.
std::vector<std::string> awkward_names(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<std::string> names = {"",   "0",  "n",    "n1",      "n10", "n1\0"s, "n1\x80", "N1", "net_with_a_long_common_start",
                                    "IN", "in", "iN\x01", "@", "`", "[", "{", "\xc1", "\xe1", "NET_WITH_A_LONG_COMMON_START"};
  const std::string bytes = std::string("aZzA09_.@[`{\x80\xff\xc1\xda", 16) + std::string(1, '\0');
  while (names.size() < count) {
    std::string name;
    switch (rng() % 3) {
      case 0: name = "n" + std::to_string(rng() % 1000) + "_" + std::to_string(rng() % 1000); break;
      case 1: name = (rng() % 2 ? "net_with_a_long_common_start" : "Net_With_A_Long_Common_Start") + std::to_string(rng() % 100000); break;
      default:
        for (size_t k = rng() % 12; k > 0; --k) name += bytes[rng() % bytes.size()];
    }
    names.push_back(name);
  }
  return names;
}

TEST(NameIndex, FindsEveryNameUnderItsIdAndNoOther) {
  for (const size_t count : {size_t(10), size_t(3000), size_t(200000)}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> candidates = awkward_names(count, count);
    // Ids as the parser gives them: in order of first appearance.
    std::vector<std::string> names;
    std::unordered_map<std::string, int64_t> reference;  // by folded name
    NameIndex index;
    for (const std::string& name : candidates) {
      const uint64_t hash = hash_name(name);
      ASSERT_EQ(hash, hash_name(folded(name))) << "\"" << name << "\"";
      const int64_t found = find_name(index, names, name, hash);
      const auto expected = reference.find(folded(name));
      ASSERT_EQ(found, expected == reference.end() ? -1 : expected->second) << "\"" << name << "\"";
      EXPECT_EQ(same_name(name, folded(name)), true) << "\"" << name << "\"";
      if (found < 0) {
        const int64_t id = static_cast<int64_t>(names.size());
        names.push_back(name);
        add_name(index, hash, id);
        reference.emplace(folded(name), id);
      }
    }
    EXPECT_EQ(index.count, names.size());
    // Look-ups in another order: with many names, the slots of recently met
    // names change hands all the time.
    std::mt19937_64 rng(5);
    for (size_t k = 0; k < 2 * names.size(); ++k) {
      // The name as first met, or with its letters lowered.
      const std::string name = k % 2 ? names[rng() % names.size()] : folded(names[rng() % names.size()]);
      ASSERT_EQ(find_name(index, names, name, hash_name(name)), reference.at(folded(name))) << "\"" << name << "\"";
    }
    // Names never added: added ones with one byte more.
    for (size_t k = 0; k < 1000; ++k) {
      std::string absent = names[rng() % names.size()] + (k % 2 ? "#" : "\0"s);
      if (reference.count(folded(absent))) continue;
      EXPECT_EQ(find_name(index, names, absent, hash_name(absent)), -1) << "\"" << absent << "\"";
    }
  }
}

}  // namespace
