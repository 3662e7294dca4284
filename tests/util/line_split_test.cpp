// Line splitting and the character tests.
#include "util/line_split.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

struct SplitCase {
  std::string line;
  std::string delimiters;
  Tokens tokens;
};

TEST(SplitLine, TableOfLines) {
  const SplitCase cases[] = {
      {"", " ", {}},
      {"     ", " ", {}},
      {" \t\r\n \r\n", " ", {}},
      {"___\t\n", "_", {}},
      {"R1 a  b 1 \r\n", " ", {"R1", "a", "b", "1"}},
      // Only the given delimiters separate; tabs and CRs survive inside and at the front.
      {"\tR1 a", " ", {"\tR1", "a"}},
      {"a\tb c", " ", {"a\tb", "c"}},
      {"x\ry z", " ", {"x\ry", "z"}},
      {"one_two_three", "_", {"one", "two", "three"}},
      {"__a__b__", "_", {"a", "b"}},
      {"word", "_", {"word"}},
      {"I1_qurel_x a 0 ", "_", {"I1", "qurel", "x a 0 "}},
      // An empty set: the trimmed line is one token.
      {"a b \t\r\n", "", {"a b "}},
      {"\r\n", "", {}},
      // Blank and tab together, as the netlist parser splits.
      {"\t R1\ta \t b\t1k\t\r", " \t", {"R1", "a", "b", "1k"}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\" at \"" + c.delimiters + "\"");
    EXPECT_EQ(split_line(c.line, c.delimiters), c.tokens);
    std::vector<std::string_view> views = {"stale"};
    split_line(std::string_view(c.line), std::string_view(c.delimiters), views);
    EXPECT_EQ(Tokens(views.begin(), views.end()), c.tokens);
  }
}

// The tokens defined directly: maximal runs of non-delimiters of the line less
// its trailing delimiters, tabs, LFs and CRs.
Tokens reference_tokens(const std::string& line, const std::string& delimiters) {
  size_t end = line.size();
  const std::string trim = delimiters + "\t\n\r";
  while (end > 0 && trim.find(line[end - 1]) != std::string::npos) --end;
  Tokens out;
  std::string run;
  for (size_t k = 0; k < end; ++k) {
    if (delimiters.find(line[k]) != std::string::npos) {
      if (!run.empty()) out.push_back(run);
      run.clear();
    } else {
      run += line[k];
    }
  }
  if (!run.empty()) out.push_back(run);
  return out;
}

TEST(SplitLine, AgreesWithTheDefinitionOnRandomLines) {
  std::mt19937 rng(11);
  const std::string alphabet = "ab _\t\r\n";
  const std::string sets[] = {" ", "_", " \t", "", "_ "};
  for (int trial = 0; trial < 20000; ++trial) {
    std::string line(rng() % 12, ' ');
    for (char& ch : line) ch = alphabet[rng() % alphabet.size()];
    const std::string& d = sets[rng() % 5];
    ASSERT_EQ(split_line(line, d), reference_tokens(line, d)) << "line \"" << line << "\" at \"" << d << "\"";
  }
}

// Any byte may be a delimiter or part of a token: bytes above 127 and the zero
// byte included.
TEST(SplitLine, AgreesWithTheDefinitionOnRandomBytes) {
  std::mt19937 rng(12);
  for (int trial = 0; trial < 20000; ++trial) {
    std::string line(rng() % 16, ' ');
    for (char& ch : line) ch = static_cast<char>(rng() % 8 == 0 ? "\t\r\n"[rng() % 3] : rng() % 256);
    std::string d(rng() % 4, ' ');
    for (char& ch : d) ch = rng() % 2 ? line.empty() ? 'x' : line[rng() % line.size()] : static_cast<char>(rng() % 256);
    ASSERT_EQ(split_line(line, d), reference_tokens(line, d)) << "trial " << trial;
  }
}

TEST(CharacterTests, FirstAndLastCharacter) {
  EXPECT_FALSE(first_char_in("Rr", ""));
  EXPECT_FALSE(first_char_in("", "R1"));
  EXPECT_TRUE(first_char_in("Rr", "r1"));
  EXPECT_FALSE(first_char_in("Rr", "xR"));
  EXPECT_TRUE(last_char_in("Kk", "2.2k"));
  EXPECT_FALSE(last_char_in("Kk", "2.2"));
  EXPECT_FALSE(last_char_in("", "2.2k"));
  EXPECT_FALSE(last_char_in("Kk", ""));  // no last character, as first_char_in
}

TEST(CharacterTests, PrefixAndSuffix) {
  EXPECT_TRUE(starts_with("", ""));
  EXPECT_TRUE(starts_with("", "abc"));
  EXPECT_TRUE(ends_with("", ""));
  EXPECT_TRUE(ends_with("", "abc"));
  EXPECT_FALSE(starts_with("abcd", "abc"));
  EXPECT_FALSE(ends_with("abcd", "bcd"));
  EXPECT_TRUE(starts_with(".subckt", ".subckt inv a b"));
  EXPECT_FALSE(starts_with(".subckt", ".SUBCKT inv a b"));
  EXPECT_TRUE(ends_with(".sp", "net.sp"));
  EXPECT_FALSE(ends_with(".sp", "net.spx"));
}

TEST(CharacterTests, RemoveChars) {
  std::string text = "a-b-c";
  EXPECT_TRUE(remove_chars(text, "-"));
  EXPECT_EQ(text, "abc");
  text = "a-b";
  EXPECT_FALSE(remove_chars(text, ""));
  EXPECT_EQ(text, "a-b");
  text = "xyz";
  EXPECT_FALSE(remove_chars(text, "-_"));
  EXPECT_EQ(text, "xyz");
  text = "_a-_b";
  EXPECT_TRUE(remove_chars(text, "_-"));
  EXPECT_EQ(text, "ab");
}

}  // namespace
