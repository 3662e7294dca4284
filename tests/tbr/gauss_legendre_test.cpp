// The Gauss-Legendre rule: the closed-form small rules, and exact quadrature
// of every polynomial up to degree 2n - 1.
#include "reduction/pmtbr.h"

#include "tbr_test_helpers.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

using tbr_test::console_of;

TEST(GaussLegendre, OneNodeIsTheMidpointWithTheWholeLength) {
  itpp::vec x(1), w(1);
  ASSERT_TRUE(gauss_legendre(x, w, 1, 2.0, 5.0));
  EXPECT_NEAR(x(0), 3.5, 1e-15);
  EXPECT_NEAR(w(0), 3.0, 1e-15);
}

TEST(GaussLegendre, TwoAndThreeNodeRulesOnTheUnitInterval) {
  itpp::vec x(2), w(2);
  ASSERT_TRUE(gauss_legendre(x, w, 2, -1.0, 1.0));
  EXPECT_NEAR(x(0), 1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(x(1), -1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(w(0), 1.0, 1e-15);
  EXPECT_NEAR(w(1), 1.0, 1e-15);

  x.set_size(3);
  w.set_size(3);
  ASSERT_TRUE(gauss_legendre(x, w, 3, -1.0, 1.0));
  EXPECT_NEAR(x(0), std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(x(1), 0.0, 1e-15);
  EXPECT_NEAR(x(2), -std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(w(0), 5.0 / 9.0, 1e-15);
  EXPECT_NEAR(w(1), 8.0 / 9.0, 1e-15);
  EXPECT_NEAR(w(2), 5.0 / 9.0, 1e-15);
}

struct RuleCase {
  int n;
  double a, b;
};

class GaussLegendreRule : public testing::TestWithParam<RuleCase> {};

// With t = (2x - a - b) / (b - a) in [-1, 1], the integral of t^k over [a, b]
// is (b - a) / (k + 1) for even k and 0 for odd k; the rule must reproduce it
// for k = 0 .. 2n - 1. The nodes must be strictly decreasing inside (a, b)
// with positive weights.
TEST_P(GaussLegendreRule, IntegratesPolynomialsUpToDegreeTwoNMinusOneExactly) {
  const RuleCase c = GetParam();
  itpp::vec x(c.n), w(c.n);
  ASSERT_TRUE(gauss_legendre(x, w, c.n, c.a, c.b));
  const double length = c.b - c.a;
  for (int i = 0; i < c.n; ++i) {
    EXPECT_GT(x(i), c.a);
    EXPECT_LT(x(i), c.b);
    EXPECT_GT(w(i), 0.0);
    if (i > 0) {
      EXPECT_LT(x(i), x(i - 1)) << "node " << i;
    }
  }
  for (int k = 0; k <= 2 * c.n - 1; ++k) {
    double sum = 0.0;
    for (int i = 0; i < c.n; ++i) sum += w(i) * std::pow((2 * x(i) - c.a - c.b) / length, k);
    const double exact = k % 2 == 0 ? length / (k + 1) : 0.0;
    EXPECT_NEAR(sum, exact, 1e-13 * length) << "degree " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, GaussLegendreRule,
                         testing::Values(RuleCase{1, -1, 1}, RuleCase{2, 0, 3}, RuleCase{3, -1, 1},
                                         RuleCase{4, 2, 7}, RuleCase{5, -1, 1}, RuleCase{8, 0, 1},
                                         RuleCase{13, -3, 10}, RuleCase{20, -1, 1},
                                         RuleCase{33, 6.283185307179586, 6.283185307179586e9},
                                         RuleCase{64, -1, 1}, RuleCase{100, 1, 2},
                                         RuleCase{201, -1, 1}),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                           return "n" + std::to_string(info.param.n) + "_case" + std::to_string(info.index);
                         });

// A cubic on an unsymmetric interval, integrated by hand: two nodes suffice.
TEST(GaussLegendre, TwoNodesIntegrateACubicOnAShiftedInterval) {
  itpp::vec x(2), w(2);
  ASSERT_TRUE(gauss_legendre(x, w, 2, 1.0, 4.0));
  double sum = 0.0;
  for (int i = 0; i < 2; ++i) sum += w(i) * (x(i) * x(i) * x(i) - 2 * x(i) + 5);
  // [x^4/4 - x^2 + 5x] from 1 to 4 = (64 - 16 + 20) - (0.25 - 1 + 5)
  EXPECT_NEAR(sum, 68.0 - 4.25, 1e-12);
}

TEST(GaussLegendre, VectorsOfAnotherSizeAreResized) {
  itpp::vec x, w(7);
  ASSERT_TRUE(gauss_legendre(x, w, 3, -1.0, 1.0));
  EXPECT_EQ(x.size(), 3);
  EXPECT_EQ(w.size(), 3);
}

TEST(GaussLegendre, InvalidRulesAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int n;
    double a, b;
  };
  for (const Case& c : {Case{"no nodes", 0, -1, 1}, Case{"negative n", -3, -1, 1},
                        Case{"empty interval", 3, 2, 2}, Case{"reversed", 3, 2, 1},
                        Case{"not a number", 3, nan, 1}, Case{"infinite", 3, 0, HUGE_VAL}}) {
    SCOPED_TRACE(c.what);
    itpp::vec x(3), w(3);
    bool ok = true;
    const std::string out = console_of([&] { ok = gauss_legendre(x, w, c.n, c.a, c.b); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(tbr_test::starts_with(out, "** Error: ")) << out;
    EXPECT_EQ(x.size(), 0);
    EXPECT_EQ(w.size(), 0);
  }
}

}  // namespace
