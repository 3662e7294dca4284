// The utility module: case mapping, allocated copies, SPICE values, splitting
// and integer text.
#include "util/utility.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Owned = std::unique_ptr<char[]>;

// Suffixes match in any case and trailing letters are ignored, so "1mA" is milli, "7mEg" is mega,
// and "2.5mil" gives 2.5 × 2.54e-5 = 6.35e-5.
TEST(TransValue, ScaleSuffixes) {
  const std::pair<const char*, double> cases[] = {
      {"1meg", 1e6},   {"1MEG", 1e6},  {"2.5mil", 2.5 * 2.54e-5}, {"3k", 3000.0},  {"4", 4.0},
      {"1m", 1e-3},    {"1mA", 1e-3},  {"10p", 10 * 1e-12},       {"5e3", 5000.0}, {"5e-3k", 5e-3 * 1e3},
      {"1 k", 1.0},    {"1x", 1.0},    {"10pF", 10 * 1e-12},      {"2f", 2e-15},   {"3N", 3e-9},
      {"4u", 4e-6},    {"5g", 5e9},    {"6T", 6e12},              {"1Mi", 2.54e-5}, {"-2.2K", -2200.0},
      {"+1.5e-13", 1.5e-13},           {"7mEg", 7e6},
  };
  // EXPECT_DOUBLE_EQ tolerates a few units in the last place; "1 k" and "1x" show that a blank or
  // an unknown letter leaves the plain number.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(trans_value(c.first), c.second) << c.first;
  // The number is read by itself and then scaled, so the product is exact to the bit.
  EXPECT_EQ(trans_value("2.2k"), 2.2 * 1e3);
}

TEST(TransValue, UnreadableNumberGivesZeroAndSaysSo) {
  // No text here has a digit ahead of an exponent, so each yields 0 with read cleared.
  for (const char* text : {"k", "abc", "-", ".", "e5"}) {
    bool read = true;
    EXPECT_EQ(trans_value(text, &read), 0.0) << text;
    EXPECT_FALSE(read) << text;
  }
  // read starts false, so the trues below come from the call itself; "0" is a successful read of
  // zero.
  bool read = false;
  EXPECT_EQ(trans_value("0", &read), 0.0);
  EXPECT_TRUE(read);
  EXPECT_EQ(trans_value("2k", &read), 2000.0);
  EXPECT_TRUE(read);
}

TEST(TransValue, NullPointerIsReported) {
  testing::internal::CaptureStdout();
  bool read = true;
  const double v = trans_value(nullptr, &read);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "** Error: NULL pointer is passed for trans_value\n");
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(read);
}

// The module prints its fatal line and leaves the ending to the caller: a
// library that ends the process would take the run's clean-up with it.
TEST(TransValue, EmptyStringPrintsTheFatalLineAndReturns) {
  testing::internal::CaptureStdout();
  bool read = true;
  // An empty text is treated apart from an unreadable one: the fatal line is printed, yet the call
  // still returns 0 and clears read.
  const double v = trans_value("", &read);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "fatal error in file ../util/utility.cpp at line 133, Value number\n");
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(read);
}

TEST(CopyString, CopiesAndNull) {
  // Each result is held in Owned, which releases it with delete[]; an empty input still yields a
  // non-null array holding just the terminator.
  Owned copy(copy_string("abc"));
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy.get(), "abc");
  Owned empty(copy_string(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  EXPECT_EQ(copy_string(nullptr), nullptr);
  // A copy, not the same array.
  const char original[] = "xy";
  Owned other(copy_string(original));
  EXPECT_NE(other.get(), original);
}

TEST(ConcatString, JoinsAndNull) {
  Owned joined(concat_string("ab", "cd"));
  EXPECT_STREQ(joined.get(), "abcd");
  Owned with_empty(concat_string("", "cd"));
  EXPECT_STREQ(with_empty.get(), "cd");
  EXPECT_EQ(concat_string(nullptr, "cd"), nullptr);
  EXPECT_EQ(concat_string("ab", nullptr), nullptr);
}

TEST(CaseMapping, OnlyAsciiLettersChange) {
  // Digits, the blank, the hyphen and the two bytes above 127 must pass through unchanged; both
  // calls map in place and return their argument.
  char text[] = "Ab 9\xC4\xE9z-Q";
  EXPECT_EQ(lower_string(text), text);
  EXPECT_STREQ(text, "ab 9\xC4\xE9z-q");
  EXPECT_EQ(upper_string(text), text);
  EXPECT_STREQ(text, "AB 9\xC4\xE9Z-Q");
  EXPECT_EQ(lower_string(nullptr), nullptr);
  EXPECT_EQ(upper_string(nullptr), nullptr);
}

TEST(SplitString, TokensReplaceTheList) {
  std::vector<std::string> tokens = {"old"};
  // Empty fields between adjacent delimiters are dropped, carriage returns and tabs are kept, and
  // the vector's earlier "old" entry is gone.
  split_string("a,,b\r,c\t", ",", tokens);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b\r", "c\t"}));  // nothing trimmed
  split_string(",,,", ",", tokens);
  EXPECT_TRUE(tokens.empty());
  // With no delimiters the whole text is one token.
  split_string("a b", "", tokens);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a b"}));
}

TEST(IntegerText, ToText) {
  EXPECT_EQ(int_to_string(0), "0");
  EXPECT_EQ(int_to_string(-7), "-7");
  EXPECT_EQ(int_to_string(INT_MIN), "-2147483648");
  // This expectation holds only where long is 64 bits.
  EXPECT_EQ(long_to_string(LONG_MAX), "9223372036854775807");
  EXPECT_EQ(long_to_string(-12), "-12");
}

TEST(IntegerText, StringToLongPrintsTwoLines) {
  const std::pair<std::string, long> cases[] = {
      {"42", 42}, {"  42", 42}, {"42abc", 42}, {"-9223372036854775808", LONG_MIN}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    const long v = string_to_long(c.first);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, c.second) << c.first;
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "number_string: " + c.first + "\n");
    // The second line shows the fresh stream as a non-null pointer.
    EXPECT_TRUE(out.find("\nbuffer: 0x") != std::string::npos) << out;
    EXPECT_EQ(out.back(), '\n');
  }
}

TEST(IntegerText, StringToInt) {
  EXPECT_EQ(string_to_int("17"), 17);
  EXPECT_EQ(string_to_int(" -3x"), -3);
  EXPECT_EQ(string_to_int("2147483647"), INT_MAX);
  // Text with no leading number gives 0, which cannot be told apart from a read of "0".
  EXPECT_EQ(string_to_int("abc"), 0);
}

}  // namespace
