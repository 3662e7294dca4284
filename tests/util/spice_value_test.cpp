// The parser's reader of SPICE values, checked against SPICE's scale letters
// and against trans_value, which reads the number part with sscanf.
#include "util/spice_value.h"
#include "util/utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

TEST(SpiceValue, ScaleLettersAsSpiceReadsThem) {
  const std::pair<const char*, double> cases[] = {
      {"1pF", 1e-12},   {"10pF", 10 * 1e-12}, {"1meg", 1e6},    {"1MegOhm", 1e6},  {"2.2K", 2.2 * 1e3},
      {"2.2u", 2.2 * 1e-6}, {"5m", 5 * 1e-3}, {"1nH", 1e-9},   {"1uF", 1e-6},     {"3fF", 3 * 1e-15},
      {"2mil", 2 * 2.54e-5}, {"4g", 4e9},     {"1T", 1e12},     {"1.5e-13", 1.5e-13}, {"2200", 2200.0},
      {"+1k", 1e3},     {"-3n", -3 * 1e-9},   {".5", 0.5},      {"1.", 1.0},       {"1e", 1.0},
      {"5e-3k", 5e-3 * 1e3}, {"1ohm", 1.0},   {"1.2.3", 1.2},   {"0", 0.0},
  };
  for (const auto& c : cases) {
    double v = -1.0;
    ASSERT_TRUE(spice_value(c.first, v)) << c.first;
    EXPECT_EQ(v, c.second) << c.first;
  }
}

TEST(SpiceValue, NoNumberIsReported) {
  for (const char* text : {"", "abc", "nan", "inf", "NaN", "-", "+", ".", "e5", "k", "meg", "+-1", "--1", "x1"}) {
    double v = 7.0;
    EXPECT_FALSE(spice_value(text, v)) << text;
    EXPECT_EQ(v, 7.0) << text;
  }
}

TEST(SpiceValue, OutOfRangeNumbersAsStrtodGivesThem) {
  double v = 0.0;
  ASSERT_TRUE(spice_value("1e999", v));
  EXPECT_TRUE(std::isinf(v));
  ASSERT_TRUE(spice_value("1e-999", v));
  EXPECT_EQ(v, 0.0);
  ASSERT_TRUE(spice_value("1e-310", v));
  EXPECT_EQ(v, 1e-310);
}

// Random fields of number characters and scale letters: the reader agrees
// with trans_value wherever that finds a number, bit for bit.
TEST(SpiceValue, AgreesWithTransValue) {
  std::mt19937 rng(5);
  const std::string alphabet = "0123456789..+-eEkKmMgGuUnNpPfFtTiIaAx ";
  int numbers = 0;
  for (int trial = 0; trial < 100000; ++trial) {
    std::string text(1 + rng() % 8, ' ');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    double v = 0.0;
    const double expected = trans_value(text.c_str());
    if (spice_value(text, v)) {
      ++numbers;
      ASSERT_EQ(std::memcmp(&v, &expected, sizeof v), 0) << "\"" << text << "\": " << v << " vs " << expected;
    } else {
      ASSERT_EQ(expected, 0.0) << "\"" << text << "\"";
    }
  }
  EXPECT_GT(numbers, 10000);  // the alphabet makes numbers often enough to mean something
}

}  // namespace
