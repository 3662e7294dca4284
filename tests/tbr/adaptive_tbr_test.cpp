// Adaptive TBR: the run rules, the point budget and its console lines, the
// order in which samples are collected (against dense solves at points placed
// independently), the samples a level's model is built from and the points
// where it is compared, the refusals, and a large budget.
#include "reduction/adaptive_tbr.h"

#include "tbr_test_helpers.h"

#include <cmath>
#include <complex>
#include <limits>
#include <sstream>
#include <vector>

namespace {

using tbr_test::console_of;
using tbr_test::starts_with;

const double kTwoPi = 6.283185307179586;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// ----------------------------------------------------------------- run rules

struct RunCase {
  const char* name;
  std::vector<double> errors;
  std::vector<std::vector<int>> runs;
};

class RefinementRuns : public testing::TestWithParam<RunCase> {};

TEST_P(RefinementRuns, FollowTheRunTable) {
  const RunCase& c = GetParam();
  itpp::vec e(static_cast<int>(c.errors.size()));
  for (int i = 0; i < e.size(); ++i) e(i) = c.errors[i];
  EXPECT_EQ(refinement_runs(e, 0.5), c.runs);
}

// Errors against tol = 0.5; with three points the merged list is
// [s0, mid0, s1, mid1, s2] (indices 0 .. 4) and there are four test points.
INSTANTIATE_TEST_SUITE_P(
    Walks, RefinementRuns,
    testing::Values(
        RunCase{"AboveAboveBelowAbove", {1, 1, 0, 1}, {{0, 1, 2}, {3, 4}}},
        RunCase{"BelowAboveBelowBelow", {0, 1, 0, 0}, {{1, 2}}},
        RunCase{"AllBelow", {0, 0, 0, 0}, {}},
        RunCase{"AllAbove", {1, 1, 1, 1}, {{0, 1, 2, 3, 4}}},
        RunCase{"LastAloneStartsTwoPointRun", {0, 0, 0, 1}, {{3, 4}}},
        RunCase{"EqualToTolIsSkippedInsideARun", {1, 0.5, 1, 0}, {{0, 2, 3}}},
        RunCase{"NotANumberIsSkippedInsideARun", {1, kNan, 0}, {{0, 2}}},
        RunCase{"NotANumberNeverOpensARun", {kNan, kNan, 0, 0}, {}},
        RunCase{"RunOpenAtTheEndIsDropped", {0, 1, 0.5}, {}},
        RunCase{"RunEndingOnNotANumberIsDropped", {1, 1, kNan}, {}},
        RunCase{"TwoPointLevel", {1, 0}, {{0, 1}}},
        RunCase{"TwoPointLevelLastFlagged", {0, 1}, {{1, 2}}}),
    [](const testing::TestParamInfo<RunCase>& info) { return info.param.name; });

// ----------------------------------------------------------------- console

struct Result {
  bool ok = false;
  itpp::mat V;
  std::string console;
};

Result run_adp_tbr(const truth::DenseCircuit& k, int n_first, int nlim, double f1, double f2,
                   double tol_err, double tol_energy) {
  Result r;
  r.console = console_of([&] {
    r.ok = adp_tbr(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), r.V, n_first,
                   nlim, f1, f2, tol_err, tol_energy);
  });
  return r;
}

// n = 100 and p = 3 give the budget (100 / 3) / 3 = 11. With six initial points
// the first level fits exactly (5 + 6 = 11); every test point is flagged
// (tol below 0), so the whole level becomes one run, which finds the budget spent.
TEST(AdpTbr, FirstLevelThatFillsTheBudgetExactly) {
  const truth::DenseCircuit k = truth::random_rc(100, 3, 9);
  const Result r = run_adp_tbr(k, 6, 50, 1.0, 1e4, -1.0, 1e-7);
  ASSERT_TRUE(r.ok) << r.console;
  const std::string head =
      "** AdpTBR ...\n"
      "** perform adaptive sampling ...\n"
      "** add 5 sampling points in the frequency range 1 to 10000\n"
      "** enough points collected, sub-divide stopped\n"
      "** totle number of sampling points added: 11\n"
      "** perform SVD ... \n"
      "** the original order is 33\n"
      "** the re-defined order is ";
  ASSERT_TRUE(starts_with(r.console, head)) << r.console;
  const int k_order = std::stoi(r.console.substr(head.size()));
  EXPECT_EQ(r.console.substr(head.size()), std::to_string(k_order) + "\n");
  EXPECT_EQ(r.V.cols(), k_order);
  EXPECT_LE(k_order, 33);
  EXPECT_LT(tbr_test::orthonormality_error(r.V), 1e-12);
}

TEST(AdpTbr, InitialPointsBeyondTheBudgetStopAtOnce) {
  const truth::DenseCircuit k = truth::random_rc(100, 3, 9);
  const Result r = run_adp_tbr(k, 7, 50, 1.0, 1e4, -1.0, 1e-7);
  ASSERT_TRUE(r.ok) << r.console;
  EXPECT_TRUE(starts_with(r.console,
                          "** AdpTBR ...\n"
                          "** perform adaptive sampling ...\n"
                          "** enough points collected, sub-divide stopped\n"
                          "** totle number of sampling points added: 7\n"
                          "** perform SVD ... \n"
                          "** the original order is 21\n"))
      << r.console;
}

// Two initial points and a threshold no error reaches: one midpoint, no run.
// A range given from high to low runs, and prints, downwards.
TEST(AdpTbr, TwoInitialPointsAndNoRun) {
  const truth::DenseCircuit k = truth::random_rc(60, 2, 4);
  struct Case {
    double f1, f2;
    const char* range;
  };
  for (const Case& c : {Case{1.0, 1e6, "1 to 1e+06"}, Case{1e6, 1.0, "1e+06 to 1"}}) {
    SCOPED_TRACE(c.range);
    const Result r = run_adp_tbr(k, 2, 50, c.f1, c.f2, 1e300, 1e-7);
    ASSERT_TRUE(r.ok) << r.console;
    EXPECT_TRUE(starts_with(r.console, std::string("** AdpTBR ...\n"
                                                   "** perform adaptive sampling ...\n"
                                                   "** add 1 sampling points in the frequency range ") +
                                           c.range +
                                           "\n"
                                           "** totle number of sampling points added: 3\n"
                                           "** perform SVD ... \n"
                                           "** the original order is 6\n"))
        << r.console;
  }
}

// ----------------------------------------------------------------- samples

// Points placed independently of the tool: logarithmic spacing by log10 and
// midpoints as geometric means.
std::vector<double> log_points(double w1, double w2, int count) {
  std::vector<double> s;
  for (int i = 0; i < count; ++i)
    s.push_back(std::pow(10.0, std::log10(w1) + i * (std::log10(w2) - std::log10(w1)) / (count - 1)));
  return s;
}

std::vector<double> with_midpoints(const std::vector<double>& s, std::vector<double>& mids) {
  std::vector<double> merged;
  mids.clear();
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    merged.push_back(s[i]);
    mids.push_back(std::sqrt(s[i] * s[i + 1]));
    merged.push_back(mids.back());
  }
  merged.push_back(s.back());
  return merged;
}

void expect_columns_are_samples(const truth::DenseCircuit& k, const itpp::mat& X, int first_col,
                                const std::vector<double>& points) {
  const int p = k.B.cols();
  ASSERT_GE(X.cols(), first_col + p * static_cast<int>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(points[i]);
    const int c = first_col + p * static_cast<int>(i);
    EXPECT_LT(truth::relative_difference(X.get_cols(c, c + p - 1), tbr_test::dense_samples(k, points[i])),
              1e-9);
  }
}

// With every test point flagged each level is one run of all its merged
// points: 3 initial points, 2 midpoints, then 4 in the next level (count 9),
// and the level after that would need 8 more. X_out holds the points in the
// order taken.
TEST(AdpSampling, CollectsInitialPointsThenMidpointsLevelByLevel) {
  const truth::DenseCircuit k = truth::random_rc(40, 2, 17);
  const double w1 = 2.0, w2 = 2e4;
  itpp::mat X;
  int count = 0;
  bool ok = false;
  const std::string out = console_of([&] {
    ok = adp_sampling(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), X, count,
                      3, 9, w1, w2, -1.0);
  });
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(count, 9);
  ASSERT_EQ(X.cols(), 9 * 2);

  std::vector<double> mids1, mids2;
  const std::vector<double> initial = log_points(w1, w2, 3);
  const std::vector<double> level2 = with_midpoints(initial, mids1);
  (void)with_midpoints(level2, mids2);
  std::vector<double> expected = initial;
  expected.insert(expected.end(), mids1.begin(), mids1.end());
  expected.insert(expected.end(), mids2.begin(), mids2.end());
  expect_columns_are_samples(k, X, 0, expected);

  std::ostringstream lines;
  lines << "** add 2 sampling points in the frequency range " << w1 / kTwoPi << " to " << w2 / kTwoPi << "\n"
        << "** add 4 sampling points in the frequency range " << w1 / kTwoPi << " to " << w2 / kTwoPi << "\n"
        << "** enough points collected, sub-divide stopped\n"
        << "** totle number of sampling points added: 9\n";
  EXPECT_EQ(out, lines.str());
}

// A caller's model that is plainly wrong (zero port matrix) flags every test
// point against the new model; the level's midpoints follow the caller's
// columns in X_out. A level of one point is refused and changes nothing.
TEST(SubdivideRange, AppendsMidpointSamplesToTheCallersColumns) {
  const truth::DenseCircuit k = truth::random_rc(30, 2, 6);
  const auto G = truth::to_sparse(k.G), C = truth::to_sparse(k.C), B = truth::to_sparse(k.B);
  const std::vector<double> points = {3.0, 30.0, 3000.0};
  itpp::vec s(3);
  itpp::mat X(30, 6);
  for (int i = 0; i < 3; ++i) {
    s(i) = points[i];
    X.set_cols(2 * i, tbr_test::dense_samples(k, points[i]));
  }
  const itpp::mat Gr = itpp::eye(2), Cr = itpp::eye(2), Br = itpp::zeros(2, 2);
  itpp::mat X_out = itpp::ones(30, 1);
  int count = 3;
  bool ok = false;
  const std::string out = console_of([&] {
    ok = subdivide_range(G, C, B, Gr, Cr, Br, s, X, X_out, 5, count, 0.5);
  });
  ASSERT_TRUE(ok) << out;
  EXPECT_EQ(count, 5);
  ASSERT_EQ(X_out.cols(), 1 + 2 * 2);
  EXPECT_EQ(X_out.get_col(0), itpp::ones(30));
  std::vector<double> mids;
  (void)with_midpoints(points, mids);
  expect_columns_are_samples(k, X_out, 1, mids);
  EXPECT_TRUE(starts_with(out, "** add 2 sampling points in the frequency range ")) << out;
  EXPECT_NE(out.find("\n** enough points collected, sub-divide stopped\n"), std::string::npos) << out;

  const itpp::mat X_before = X_out;
  const std::string refused = console_of([&] {
    ok = subdivide_range(G, C, B, Gr, Cr, Br, s.left(1), X.get_cols(0, 1), X_out, 50, count, 0.5);
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(starts_with(refused, "** Error: ")) << refused;
  EXPECT_EQ(count, 5);
  EXPECT_EQ(X_out, X_before);
}

// With C proportional to G every sample is a multiple of G^-1 B, so each
// level's own model reproduces H(w) = h0 / (1 + j w c) exactly and deeper
// levels find nothing to refine. The caller's model is that exact response
// plus two band-pass terms a / (1 + j w / w1) - a / (1 + j w / w2), which the
// new model disagrees with in two separate windows: the first level has two
// runs, and each must run, in ascending order, with the points of its run.
// The windows and runs are predicted from the circuit's true response.
TEST(SubdivideRange, RunsRecurseInAscendingOrderEachOnItsOwnPoints) {
  truth::DenseCircuit k = truth::random_rc(20, 1, 12);
  k.C = 1e-9 * k.G;
  const double h0 = truth::port_response(k.G, k.C, k.B, 0.0)(0, 0).real();
  // Terms b^2 / (g + j w c): the exact response, then +-a at corners 1e1, 1e3
  // (first window) and 1e5, 1e8 (second window, up to the last point).
  const double a = h0;
  const itpp::vec g("1 1 -1 1 -1"), c("1e-9 1e-1 -1e-3 1e-5 -1e-8");
  itpp::vec b2(5);
  b2 = a;
  b2(0) = h0;
  itpp::mat Gr = itpp::diag(g), Cr = itpp::diag(c), Br(5, 1);
  for (int i = 0; i < 5; ++i) Br(i, 0) = std::sqrt(b2(i));
  auto caller_response = [&](double w) {
    std::complex<double> h = 0.0;
    for (int i = 0; i < 5; ++i) h += b2(i) / std::complex<double>(g(i), w * c(i));
    return h;
  };

  std::vector<double> points;
  for (int i = 0; i <= 7; ++i) points.push_back(std::pow(10.0, i));
  std::vector<double> mids;
  const std::vector<double> merged = with_midpoints(points, mids);
  itpp::vec errors(14);
  for (int j = 0; j < 14; ++j) {
    const double t = std::sqrt(merged[j] * merged[j + 1]);
    const std::complex<double> truth_h = truth::port_response(k.G, k.C, k.B, {0.0, t})(0, 0);
    errors(j) = std::abs(truth_h - caller_response(t)) / std::abs(truth_h);
  }
  const std::vector<std::vector<int>> runs = refinement_runs(errors, 0.5);
  ASSERT_EQ(runs.size(), 2u) << errors;
  ASSERT_EQ(runs[1].back(), 14) << "the second window reaches the last point";

  itpp::vec s(8);
  itpp::mat X(20, 8);
  for (int i = 0; i < 8; ++i) {
    s(i) = points[i];
    X.set_cols(i, tbr_test::dense_samples(k, points[i]));
  }
  itpp::mat X_out;
  int count = 0;
  bool ok = false;
  const std::string out = console_of([&] {
    ok = subdivide_range(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), Gr, Cr, Br,
                         s, X, X_out, 1000, count, 0.5);
  });
  ASSERT_TRUE(ok) << out;

  std::vector<double> expected = mids;
  std::ostringstream lines;
  lines << "** add 7 sampling points in the frequency range " << 1 / kTwoPi << " to " << 1e7 / kTwoPi << "\n";
  for (const std::vector<int>& run : runs) {
    std::vector<double> run_points, run_mids;
    for (int j : run) run_points.push_back(merged[j]);
    (void)with_midpoints(run_points, run_mids);
    expected.insert(expected.end(), run_mids.begin(), run_mids.end());
    lines << "** add " << run_mids.size() << " sampling points in the frequency range "
          << run_points.front() / kTwoPi << " to " << run_points.back() / kTwoPi << "\n";
  }
  EXPECT_EQ(out, lines.str());
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  ASSERT_EQ(X_out.cols(), static_cast<int>(expected.size()));
  expect_columns_are_samples(k, X_out, 0, expected);
}

// A level's new model comes from its own points and their midpoints, and is
// compared with the caller's at the quarter points. The circuit has three
// unknowns, so the three samples of a two-point level span it and the new
// model is the circuit itself (poles at 12.7, 153 and 2054 rad/s; one sample
// alone does not reproduce it). The level runs from 1 to 1e4 rad/s: its
// midpoint is 100, its quarter points 10 and 1000. A caller's model that is
// the circuit leaves nothing to refine. One that adds a sharp resonance at
// 10 rad/s (a parallel tank, quality factor 100) differs there and hardly at
// the midpoint or at 1000 rad/s: the run is the lower half, [1, 100], whose
// own level then matches its exact predecessor.
TEST(SubdivideRange, NewModelFromTheLevelsSamplesComparedAtTheQuarterPoints) {
  truth::DenseCircuit k;
  k.G = itpp::mat("2 -1 0; -1 2 -1; 0 -1 2");
  k.C = itpp::mat("1e-3 0 0; 0 1e-2 0; 0 0 1e-1");
  k.B = itpp::mat("-1; 0; 0");
  // The tank: (g + j w c) v + i = b u and -v + j w l i = 0, so that it adds
  // b^2 / (g + j w c + 1 / (j w l)), 0.625 at 10 rad/s.
  const itpp::mat G_tank("0.1 1; -1 0"), C_tank("1 0; 0 0.01"), B_tank("0.25; 0");
  const double tol = 0.1;

  struct Case {
    const char* name;
    truth::DenseCircuit caller;
    std::vector<std::vector<double>> levels;  // the points of each level, in order
  };
  const truth::DenseCircuit with_tank{
      itpp::concat_vertical(itpp::concat_horizontal(k.G, itpp::zeros(3, 2)),
                            itpp::concat_horizontal(itpp::zeros(2, 3), G_tank)),
      itpp::concat_vertical(itpp::concat_horizontal(k.C, itpp::zeros(3, 2)),
                            itpp::concat_horizontal(itpp::zeros(2, 3), C_tank)),
      itpp::concat_vertical(k.B, B_tank)};
  const Case cases[] = {
      {"exact previous model", k, {{1.0, 1e4}}},
      {"previous model off at the lower quarter point", with_tank, {{1.0, 1e4}, {1.0, 100.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> mids;  // one per level
    std::ostringstream lines;
    for (const std::vector<double>& level : c.levels) {
      mids.push_back(std::sqrt(level[0] * level[1]));
      lines << "** add 1 sampling points in the frequency range " << level[0] / kTwoPi << " to "
            << level[1] / kTwoPi << "\n";
    }
    if (c.levels.size() > 1) {
      // Why the run is the lower half: the caller's model against the
      // circuit at the quarter points and at the midpoint.
      auto error_at = [&](double w) {
        const std::complex<double> s(0.0, w);
        const std::complex<double> h = truth::port_response(k.G, k.C, k.B, s)(0, 0);
        const std::complex<double> h_caller =
            truth::port_response(c.caller.G, c.caller.C, c.caller.B, s)(0, 0);
        return std::abs(h_caller - h) / std::abs(h);
      };
      ASSERT_GT(error_at(10.0), 5 * tol);
      ASSERT_LT(error_at(100.0), tol / 5);
      ASSERT_LT(error_at(1000.0), tol / 5);
    }

    itpp::mat X(3, 2);
    X.set_cols(0, tbr_test::dense_samples(k, 1.0));
    X.set_cols(1, tbr_test::dense_samples(k, 1e4));
    itpp::mat X_out;
    int count = 0;
    bool ok = false;
    const std::string out = console_of([&] {
      ok = subdivide_range(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B),
                           c.caller.G, c.caller.C, c.caller.B, itpp::vec("1 1e4"), X, X_out, 50,
                           count, tol);
    });
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out, lines.str());
    EXPECT_EQ(count, static_cast<int>(mids.size()));
    expect_columns_are_samples(k, X_out, 0, mids);
    EXPECT_EQ(X_out.cols(), static_cast<int>(mids.size()));
  }
}

// ----------------------------------------------------------------- failures

TEST(AdpTbr, OutOfRangeArgumentsAreRefusedWithAnEmptyBasis) {
  const truth::DenseCircuit k = truth::random_rc(30, 2, 3);
  truth::DenseCircuit no_ports = k;
  no_ports.B.set_size(30, 0);
  struct Case {
    const char* what;
    truth::DenseCircuit circuit;
    int n_first;
    double f1, f2;
  };
  const Case cases[] = {
      {"no ports", no_ports, 3, 1, 1e3},   {"one initial point", k, 1, 1, 1e3},
      {"f1 = 0", k, 3, 0, 1e3},            {"negative f2", k, 3, 1, -1e3},
      {"f2 not a number", k, 3, 1, kNan},  {"infinite f1", k, 3, HUGE_VAL, 1e3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = run_adp_tbr(c.circuit, c.n_first, 20, c.f1, c.f2, 0.1, 1e-7);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.V.size(), 0);
    EXPECT_TRUE(starts_with(r.console, "** AdpTBR ...\n** Error: ")) << r.console;
    EXPECT_EQ(r.console.find("** perform"), std::string::npos) << r.console;
  }
}

TEST(AdpTbr, SingularShiftedMatrixIsReportedAndNoBasisComesOut) {
  truth::DenseCircuit k = truth::random_rc(12, 1, 2);
  for (int i = 0; i < 12; ++i) k.G(11, i) = k.G(i, 11) = k.C(11, i) = k.C(i, 11) = 0.0;  // node 11 floats
  const Result r = run_adp_tbr(k, 3, 20, 1.0, 1e3, 0.1, 1e-7);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.V.size(), 0);
  EXPECT_TRUE(starts_with(r.console, "** AdpTBR ...\n** perform adaptive sampling ...\n** Error: "))
      << r.console;
  EXPECT_EQ(r.console.find("totle"), std::string::npos) << r.console;
}

// ----------------------------------------------------------------- large budget

// A budget of many levels: the run ends inside it, every level's count stays
// within it, and the samples are those of the points the levels announce.
TEST(AdpTbr, LargeBudgetStaysWithinItAndKeepsTheBasisOrthonormal) {
  const truth::DenseCircuit k = truth::rc_line(599, 1.0, 1e-3, 1e3);  // n = 600, p = 2
  const Result r = run_adp_tbr(k, 3, 100000, 1e-3, 1e4, 1e-9, 1e-12);
  ASSERT_TRUE(r.ok) << r.console;
  const std::string total = "** totle number of sampling points added: ";
  const size_t at = r.console.find(total);
  ASSERT_NE(at, std::string::npos);
  const int count = std::stoi(r.console.substr(at + total.size()));
  EXPECT_LE(count, (600 / 2) / 3);
  int added = 3;
  for (size_t pos = 0; (pos = r.console.find("** add ", pos)) != std::string::npos; pos += 7)
    added += std::stoi(r.console.substr(pos + 7));
  EXPECT_EQ(added, count);
  EXPECT_NE(r.console.find("** the original order is " + std::to_string(2 * count) + "\n"), std::string::npos);
  EXPECT_LT(tbr_test::orthonormality_error(r.V), 1e-12);
}

}  // namespace
