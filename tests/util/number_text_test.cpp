// Exact number text: the %.16e formatter checked byte for byte against
// snprintf, and the readers against the values written.
#include "util/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace {

// The reference output: the C library's own `%.16e` text, which the formatter must match byte for
// byte.
std::string printf_e16(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.16e", v);
  return text;
}

// Reinterprets a 64-bit pattern as a double through memcpy; random patterns may give NaN or
// infinity, which the caller skips.
double from_bits(uint64_t bits) {
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Compares bit patterns rather than values, so 0.0 and -0.0 count as different and a sign lost in
// the round trip is caught.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The buffer holds the longest form, 24 characters such as a minus sign, 17 digits, a point and a
// three-digit exponent; the writer's return value is the length taken.
std::string scientific16(double v) {
  char text[32];
  return std::string(text, write_scientific16(text, v));
}

TEST(Scientific16, KnownForms) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0000000000000000e+00"},
      {-0.5, "-5.0000000000000000e-01"},
      {1e-12, "9.9999999999999998e-13"},
      {0.0, "0.0000000000000000e+00"},
      {-0.0, "-0.0000000000000000e+00"},
      {1e100, "1.0000000000000000e+100"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scientific16(c.first), c.second);
  }
}

// Random bit patterns cover every exponent, the subnormals and both signs;
// the edges of the range are added by hand.
TEST(Scientific16, MatchesPrintfAndReadsBackExactly) {
  std::mt19937_64 rng(2024);
  std::vector<double> values = {DBL_MIN,  -DBL_MIN, DBL_MAX,  -DBL_MAX, std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(), 2.2250738585072009e-308, 1e-320,
                                9.9999999999999995e22, 5e-324, 1e308, 0.1, 1.0 / 3.0, 123456789012345678.0};
  for (int k = 0; k < 200000; ++k) {
    // Uniform bits spread evenly over exponents, so huge, tiny and subnormal values all occur.
    double v = from_bits(rng());
    if (!std::isfinite(v)) continue;
    values.push_back(v);
    // Also ordinary magnitudes, where circuit values live.
    values.push_back(std::ldexp(static_cast<double>(rng() >> 11), -53 + static_cast<int>(rng() % 120) - 60));
  }
  // These counts check that the sample reached three-digit exponents and subnormals, not just that
  // the values passed.
  int three_digit_exponents = 0, subnormals = 0;
  for (double v : values) {
    const std::string out = scientific16(v);
    ASSERT_EQ(out, printf_e16(v)) << std::hexfloat << v;
    double back = 0.0;
    // The printed text must read back to the same bits, so 17 significant digits are enough for
    // every finite double.
    ASSERT_TRUE(parse_double(out, back)) << out;
    ASSERT_TRUE(same_bits(back, v)) << out;
    three_digit_exponents += std::fabs(v) >= 1e100 || (v != 0 && std::fabs(v) < 1e-99);
    subnormals += std::fpclassify(v) == FP_SUBNORMAL;
  }
  EXPECT_GT(three_digit_exponents, 1000);
  EXPECT_GT(subnormals, 2);
}

TEST(ParseDouble, WholeTextOnly) {
  double v = 7.0;
  // Each text fails whole; the value is left at 7.0, so a failed read writes nothing.
  for (const char* text : {"", "1.5x", " 1.5", "1.5 ", "abc", "1e999", "--1", "+1"}) {
    EXPECT_FALSE(parse_double(text, v)) << text;
    EXPECT_EQ(v, 7.0) << text;
  }
  ASSERT_TRUE(parse_double("-2.5e-3", v));
  EXPECT_EQ(v, -2.5e-3);
}

TEST(ParseInteger, WholeTextOnly) {
  int64_t v = 7;
  for (const char* text : {"", "12x", " 12", "1.0", "+3", "99999999999999999999"}) {
    EXPECT_FALSE(parse_integer(text, v)) << text;
    EXPECT_EQ(v, 7) << text;
  }
  ASSERT_TRUE(parse_integer("-42", v));
  EXPECT_EQ(v, -42);
  std::string out;
  // INT64_MIN has no positive counterpart in int64_t, so negating it first would overflow.
  append_decimal(out, INT64_MIN);
  EXPECT_EQ(out, "-9223372036854775808");
}

}  // namespace
