// The adaptive sampling loop and basis: console lines, stopping rules, the
// frequencies sampled and the basis against the rule worked out on dense
// truth, and the reduced model against the full circuit's port response.
#include "reduction/adaptive_basis.h"
#include "reduction/sparse_products.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

const double kTwoPi = 6.283185307179586;
const float kEnergyTol = 1e-7f;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The largest relative deviation of the model projected onto V from the full
// circuit, over `points` frequencies spread logarithmically from fmin to fmax.
double worst_response_error(const truth::DenseCircuit& k, const itpp::mat& V, double fmin,
                            double fmax, int points) {
  const itpp::mat Gr = project_sparse(V, truth::to_sparse(k.G));
  const itpp::mat Cr = project_sparse(V, truth::to_sparse(k.C));
  const itpp::mat Br = V.transpose() * k.B;
  double worst = 0.0;
  for (int i = 0; i < points; ++i) {
    const double f = fmin * std::pow(fmax / fmin, static_cast<double>(i) / (points - 1));
    const std::complex<double> s(0.0, kTwoPi * f);
    worst = std::max(worst, truth::relative_difference(truth::port_response(Gr, Cr, Br, s),
                                                       truth::port_response(k.G, k.C, k.B, s)));
  }
  return worst;
}

struct BasisRun {
  int64_t status;
  itpp::mat V;
  std::vector<std::string> lines;
};

BasisRun run_basis(const truth::DenseCircuit& k, double fmin, double fmax, double err) {
  BasisRun run;
  testing::internal::CaptureStdout();
  run.status = adaptive_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B),
                              run.V, 2, 50, fmin, fmax, err, kEnergyTol, 10);
  run.lines = lines_of(testing::internal::GetCapturedStdout());
  return run;
}

// An RC line of 200 segments (10 ohm, 0.1 pF), 500 ohm to ground at its far
// end: its port response turns over a few decades around 10 MHz.
truth::DenseCircuit interconnect() { return truth::rc_line(200, 10.0, 1e-13, 500.0); }

TEST(AdaptiveBasis, ConvergesAndTracksTheFullResponseOverTheRange) {
  const truth::DenseCircuit k = interconnect();
  const double fmin = 1e5, fmax = 1e10;
  const BasisRun run = run_basis(k, fmin, fmax, 1e-3);
  ASSERT_EQ(run.status, 0);

  // Lines: one per iteration that goes on, then the three closing ones.
  ASSERT_GE(run.lines.size(), 3u);
  const size_t iterations = run.lines.size() - 3;
  EXPECT_LT(iterations, 100u);
  const std::regex points_line(R"(\*\* the sample points are: \[[0-9.e+\-]+( [0-9.e+\-]+)*\])");
  int sampled = 2;
  for (size_t i = 0; i < iterations; ++i) {
    EXPECT_TRUE(std::regex_match(run.lines[i], points_line)) << run.lines[i];
    sampled += static_cast<int>(std::count(run.lines[i].begin(), run.lines[i].end(), ' ')) - 4;
  }
  EXPECT_EQ(run.lines[iterations], "** total number of samplings: " + std::to_string(sampled));
  EXPECT_EQ(run.lines[iterations + 1], "** adaptive sampling finished!");
  EXPECT_EQ(run.lines[iterations + 2], "** processing ...");

  ASSERT_EQ(run.V.rows(), 201);
  ASSERT_GT(run.V.cols(), 0);
  EXPECT_LE(run.V.cols(), 2 * 2 * sampled);
  const double adaptive_error = worst_response_error(k, run.V, fmin, fmax, 41);
  EXPECT_LT(adaptive_error, 1e-4);

  // The two end samples alone (what the loop starts from) are far off: the
  // bound above is one that sampling without refinement fails.
  itpp::cmat X;
  int total = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_sampling(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B),
                              1, 10, 2, 50, X, total, fmin, fmax, 1e-3),
            0);
  (void) testing::internal::GetCapturedStdout();
  EXPECT_EQ(total, 2);
  // Their real span, orthonormalised: the leading left singular vectors.
  itpp::mat U, W;
  itpp::vec s;
  ASSERT_TRUE(itpp::svd(itpp::concat_horizontal(itpp::real(X), itpp::imag(X)), U, s, W));
  int rank = 0;
  while (rank < s.size() && s(rank) > 1e-12 * s(0)) ++rank;
  const itpp::mat V_ends = U.get_cols(0, rank - 1);
  EXPECT_GT(worst_response_error(k, V_ends, fmin, fmax, 41), 1e-2);
}

// ------------------------------------------------- the sampling rule on truth

// The frequencies of each "** the sample points are: [...]" line, in order.
std::vector<std::vector<double>> printed_points(const std::vector<std::string>& lines) {
  const std::string head = "** the sample points are: [";
  std::vector<std::vector<double>> out;
  for (const std::string& line : lines) {
    if (line.compare(0, head.size(), head) != 0) continue;
    std::istringstream values(line.substr(head.size()));
    std::vector<double> points;
    for (double f; values >> f;) points.push_back(f);
    out.push_back(points);
  }
  return out;
}

// What the loop must sample by its rule in grid mode 2, worked out on dense
// truth. The grid: points_per_decade points per decade from fmin, up to the
// first at or above fmax. Each check takes the residual of the model
// projected onto all samples so far at every point of the current grid; the
// next frequencies are the grid points of the peaks (an interior point above
// both neighbours, an end point above its one neighbour) whose error is at
// least err, largest first, at most max_new_points; the next grid keeps the
// points whose error exceeded err. The loop ends at a check that takes no
// point or finds fewer than two grid points.
struct RuleRun {
  std::vector<std::vector<double>> lines;  // the frequencies chosen by each check
  std::vector<double> sampled;             // fmin, fmax, then the lines in order
  std::string too_close;  // comparisons too close to call in floating point
};

RuleRun rule_run(const truth::DenseCircuit& k, double fmin, double fmax, int points_per_decade,
                 double err, int max_new_points) {
  // Comparisons closer than this (relative) could fall either way between
  // two correct computations of the residual.
  const double margin = 1e-3;
  RuleRun run;
  const int K = static_cast<int>(std::ceil(std::log10(fmax / fmin) * points_per_decade));
  std::vector<double> grid;
  for (int i = 0; i <= K; ++i)
    grid.push_back(fmin * std::pow(10.0, static_cast<double>(i) / points_per_decade));
  run.sampled = {fmin, fmax};
  auto close = [&](double a, double b) { return std::fabs(a - b) < margin * std::max(a, b); };
  for (int check = 0; check < 100 && grid.size() >= 2; ++check) {
    itpp::cmat Q, R;
    const itpp::cmat X = truth::conjugate_pair_samples(k, run.sampled);
    itpp::qr(X, Q, R);
    Q = Q.get_cols(0, X.cols() - 1);
    const int n = static_cast<int>(grid.size());
    std::vector<double> e(n);
    for (int i = 0; i < n; ++i) e[i] = truth::projected_residual(k, Q, grid[i]);

    std::vector<std::pair<double, int>> peaks;  // (error, grid index)
    for (int i = 0; i < n; ++i) {
      const bool above_left = i == 0 || e[i] > e[i - 1];
      const bool above_right = i == n - 1 || e[i] > e[i + 1];
      if (above_left && above_right) peaks.push_back({e[i], i});
      if (close(e[i], err)) run.too_close += " error at the threshold;";
      const bool close_left = i > 0 && close(e[i], e[i - 1]);
      const bool close_right = i + 1 < n && close(e[i], e[i + 1]);
      if (e[i] >= err && (close_left || close_right)) run.too_close += " equal neighbours;";
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<double> chosen;
    for (size_t j = 0; j < peaks.size() && static_cast<int>(j) < max_new_points; ++j) {
      if (peaks[j].first < err) break;
      if (j + 1 < peaks.size() && close(peaks[j].first, peaks[j + 1].first))
        run.too_close += " equal peaks;";
      chosen.push_back(grid[peaks[j].second]);
    }
    std::vector<double> next;
    for (int i = 0; i < n; ++i)
      if (e[i] > err) next.push_back(grid[i]);
    grid = next;
    if (chosen.empty()) break;
    run.lines.push_back(chosen);
    run.sampled.insert(run.sampled.end(), chosen.begin(), chosen.end());
  }
  return run;
}

// A random RC network of 40 nodes and one port over 1 mHz to 30 Hz, five grid
// points per decade: the grid runs to 39.8 Hz, its first point above fmax,
// and the loop converges after three lines. Where the rule is easy to get
// wrong here: the first check's largest peak but one is that last grid
// point; at the third check 1.58 Hz lies between two points sampled before
// (1 and 2.51 Hz) and is a peak of the whole grid, but 1 Hz has left the
// pruned grid, and against its neighbour there, 0.63 Hz, it is not.
struct RuleScenario {
  truth::DenseCircuit k = truth::random_rc(40, 1, 3);
  double fmin = 1e-3, fmax = 30.0, err = 1e-4;
  int points_per_decade = 5, max_new_points = 10;
};

TEST(AdaptiveSampling, SamplesWhatTheRuleChoosesOnDenseTruth) {
  const RuleScenario c;
  const RuleRun rule = rule_run(c.k, c.fmin, c.fmax, c.points_per_decade, c.err, c.max_new_points);
  ASSERT_TRUE(rule.too_close.empty()) << rule.too_close;

  itpp::cmat X;
  int total = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_sampling(truth::to_sparse(c.k.G), truth::to_sparse(c.k.C),
                              truth::to_sparse(c.k.B), 100, c.max_new_points, 2,
                              c.points_per_decade, X, total, c.fmin, c.fmax, c.err),
            0);
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  const std::vector<std::vector<double>> printed = printed_points(lines);
  EXPECT_EQ(printed.size(), lines.size());
  ASSERT_EQ(printed.size(), rule.lines.size());
  for (size_t t = 0; t < printed.size(); ++t) {
    SCOPED_TRACE(lines[t]);
    ASSERT_EQ(printed[t].size(), rule.lines[t].size());
    for (size_t i = 0; i < printed[t].size(); ++i)
      EXPECT_NEAR(printed[t][i], rule.lines[t][i], 1e-5 * rule.lines[t][i]);  // six digits
  }

  // Every frequency is sampled at 2 pi f, in the order chosen.
  EXPECT_EQ(total, static_cast<int>(rule.sampled.size()));
  const itpp::cmat truth_X = truth::conjugate_pair_samples(c.k, rule.sampled);
  ASSERT_EQ(X.cols(), truth_X.cols());
  for (int col = 0; col < X.cols(); ++col) {
    const itpp::cvec x = truth_X.get_col(col);
    EXPECT_LT(itpp::norm(X.get_col(col) - x), 1e-9 * itpp::norm(x)) << "column " << col;
  }
}

// All samples X = [x, conj(x), ...] have X X^H = 2 sum (Re x Re x^T + Im x
// Im x^T): the left singular vectors of X are the real ones of
// Y = [Re x, Im x, ...], its singular values sqrt 2 times Y's. The basis must
// be the leading directions of Y, as many as the energy rule keeps: the
// fewest whose singular values sum to more than 1 - 1e-7 (in single
// precision) of them all.
struct LeadingDirections {
  itpp::mat U;  // Y's left singular vectors
  itpp::vec s;  // Y's singular values
  int kept = 0;
};

// The directions of the samples of `sampled` (hertz) on dense truth; fails
// the test when the energy cut hangs on rounding.
void leading_directions(const truth::DenseCircuit& k, const std::vector<double>& sampled,
                        LeadingDirections& d) {
  const itpp::cmat X = truth::conjugate_pair_samples(k, sampled);
  itpp::mat W;
  ASSERT_TRUE(itpp::svd(itpp::concat_horizontal(itpp::real(X), itpp::imag(X)), d.U, d.s, W));
  const double threshold = (1.0 - static_cast<double>(kEnergyTol)) * itpp::sum(d.s);
  double sum = 0.0;
  d.kept = 0;
  while (d.kept < d.s.size() && sum <= threshold) sum += d.s(d.kept++);
  ASSERT_GT(sum - threshold, 1e-9 * threshold);
  ASSERT_GT(threshold - (sum - d.s(d.kept - 1)), 1e-9 * threshold);
}

// V is an orthonormal basis of rows rows with the kept directions, and the
// directions that carry the samples lie in its span.
void expect_basis_of(const itpp::mat& V, const LeadingDirections& d, int rows) {
  ASSERT_EQ(V.rows(), rows);
  EXPECT_EQ(V.cols(), d.kept);
  EXPECT_LT(truth::orthonormality_error(V), 1e-9);
  for (int i = 0; i < d.kept && d.s(i) > 1e-3 * d.s(0); ++i)
    EXPECT_LT(truth::outside_span(V, d.U.get_cols(i, i)), 1e-8) << "direction " << i;
}

TEST(AdaptiveBasis, KeepsTheLeadingDirectionsOfTheSamplesUpToTheEnergyCut) {
  const RuleScenario c;
  const RuleRun rule = rule_run(c.k, c.fmin, c.fmax, c.points_per_decade, c.err, c.max_new_points);
  ASSERT_TRUE(rule.too_close.empty()) << rule.too_close;
  LeadingDirections d;
  ASSERT_NO_FATAL_FAILURE(leading_directions(c.k, rule.sampled, d));
  // The cut must drop something.
  const int sample_columns = 2 * c.k.B.cols() * static_cast<int>(rule.sampled.size());
  ASSERT_LT(d.kept, std::min(c.k.G.rows(), sample_columns));

  itpp::mat V;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_basis(truth::to_sparse(c.k.G), truth::to_sparse(c.k.C),
                           truth::to_sparse(c.k.B), V, 2, c.points_per_decade, c.fmin, c.fmax,
                           c.err, kEnergyTol, c.max_new_points),
            0);
  (void) testing::internal::GetCapturedStdout();
  expect_basis_of(V, d, 40);
}

// With err = 0 no check converges: no error is below it, so every check takes
// its largest peak (max_new_points 1), and the grid keeps every point whose
// error is above 0. The loop stops after its 100 iterations: 100 lines of one
// point each, the point of the last one not sampled. 202 unknowns hold the
// 2 x 101 sample columns, so the samples never outnumber the rows.
TEST(AdaptiveBasis, StopsAfterOneHundredIterations) {
  truth::DenseCircuit k = truth::rc_line(201, 1.0, 1e-3, 1e3);
  k.B = k.B.get_cols(0, 0);  // the near end alone is a port
  itpp::mat V;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), V,
                           2, 1, 1e-2, 0.5, 0.0, kEnergyTol, 1),
            0);
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 103u);
  const std::vector<std::vector<double>> printed = printed_points(lines);
  ASSERT_EQ(printed.size(), 100u);
  for (const std::vector<double>& points : printed) EXPECT_EQ(points.size(), 1u);
  EXPECT_EQ(lines[100], "** total number of samplings: 101");
  EXPECT_EQ(lines[101], "** adaptive sampling finished!");
  EXPECT_EQ(lines[102], "** processing ...");
  EXPECT_EQ(V.rows(), 202);
  EXPECT_GT(V.cols(), 0);
}

TEST(AdaptiveSampling, EqualEndsConvergeAtTheFirstCheck) {
  const truth::DenseCircuit k = truth::random_rc(20, 2, 6);
  itpp::cmat X;
  int total = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_sampling(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B),
                              100, 10, 2, 50, X, total, 3.0, 3.0, 1e-9),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(total, 2);
  ASSERT_EQ(X.cols(), 8);
  // Both end samples are the solution at 2 pi 3 rad/s, then its conjugate.
  const itpp::cmat A = itpp::to_cmat(k.G, kTwoPi * 3.0 * k.C);
  for (int j = 0; j < 2; ++j) {
    const itpp::cvec x = itpp::ls_solve(A, itpp::to_cvec(k.B.get_col(j)));
    for (int point = 0; point < 2; ++point) {
      SCOPED_TRACE(testing::Message() << "point " << point << " port " << j);
      EXPECT_LT(itpp::max(itpp::abs(X.get_col(2 * (2 * point + j)) - x)), 1e-12);
      EXPECT_EQ(X.get_col(2 * (2 * point + j) + 1), itpp::conj(X.get_col(2 * (2 * point + j))));
    }
  }
}

TEST(AdaptiveSampling, StopsAfterTheLastIterationWithoutSamplingItsPoints) {
  // err = 0 takes every peak, so no check converges: three iterations print
  // three lines of one point each, and only the first two lines are sampled.
  const truth::DenseCircuit k = interconnect();
  itpp::cmat X;
  int total = 0;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_sampling(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B),
                              3, 1, 2, 10, X, total, 1e5, 1e10, 0.0),
            0);
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 3u);
  const std::regex one_point(R"(\*\* the sample points are: \[([0-9.e+\-]+)\])");
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, one_point)) << line;
    // A grid point 1e5 * 10^(i/10), printed with six significant digits.
    const double f = std::stod(m[1]);
    const double i = 10.0 * std::log10(f / 1e5);
    EXPECT_NEAR(i, std::round(i), 1e-4) << line;
  }
  EXPECT_EQ(total, 4);
  EXPECT_EQ(X.cols(), 2 * 2 * total);
}

TEST(AdaptiveBasis, MoreSamplesThanRowsEndSamplingWithABasisOfThemAll) {
  // n = 5 and p = 2: the two end frequencies already give 8 sample columns.
  const truth::DenseCircuit k = truth::rc_line(4, 10.0, 1e-13, 500.0);
  const BasisRun run = run_basis(k, 1e5, 1e10, 1e-3);
  ASSERT_EQ(run.status, 0);
  const std::vector<std::string> expected = {"** error: the matrix size is wrong!",
                                             "** total number of samplings: 2",
                                             "** adaptive sampling finished!", "** processing ..."};
  EXPECT_EQ(run.lines, expected);
  ASSERT_EQ(run.V.rows(), 5);
  ASSERT_GE(run.V.cols(), 1);
  EXPECT_LE(run.V.cols(), 5);
  // The samples span the space that the model needs at both ends.
  EXPECT_LT(worst_response_error(k, run.V, 1e5, 1e10, 2), 1e-6);
}

// A later iteration takes the samples past the rows: 6 unknowns and one
// port, the ends give 4 columns, the first point 2 more (6, still factored),
// the second point 2 more (8, more than the rows). The basis must come from
// all 8 samples, the factored ones and those of the last iteration alike:
// as many leading directions of them as the energy rule keeps.
TEST(AdaptiveBasis, SamplesPastTheRowsInALaterIterationJoinTheOthersInTheBasis) {
  truth::DenseCircuit k = truth::rc_line(5, 10.0, 1e-13, 500.0);
  k.B = k.B.get_cols(0, 0);
  const double fmin = 1e6, fmax = 1e11;
  itpp::mat V;
  testing::internal::CaptureStdout();
  ASSERT_EQ(adaptive_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), V,
                           2, 10, fmin, fmax, 0.0, kEnergyTol, 1),
            0);
  const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
  ASSERT_EQ(lines.size(), 6u);
  const std::vector<std::vector<double>> printed = printed_points(lines);
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(lines[2], "** error: the matrix size is wrong!");
  EXPECT_EQ(lines[3], "** total number of samplings: 4");

  LeadingDirections d;
  ASSERT_NO_FATAL_FAILURE(
      leading_directions(k, {fmin, fmax, printed[0].at(0), printed[1].at(0)}, d));
  expect_basis_of(V, d, 6);
}

// The sample matrix is a dense IT++ matrix whose entry count is an int:
// sampling stops before an iteration whose frequencies would take it past
// the limit (INT_MAX in the tool; small here, with n = 201 and p = 2, so that
// the two end frequencies fill 201 x 8 entries).
TEST(AdaptiveSampling, StopsBeforeTheSamplesPassTheSizeLimit) {
  const truth::DenseCircuit k = interconnect();
  const std::regex warning(
      R"(\*\* Warning: the sample matrix reached its size limit \(([0-9]+) columns of 201 rows\); )"
      R"(the basis is built from the ([0-9]+) frequencies sampled so far)");
  struct Case {
    const char* name;
    int64_t limit;
    int64_t status;
    int total;  // frequencies sampled: the columns of X are 2 p of them each
  };
  const Case cases[] = {
      {"the end frequencies fit exactly, the next iteration's do not", 201 * 8, 0, 2},
      {"not even the end frequencies fit", 201 * 8 - 1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itpp::cmat X;
    int total = 0;
    testing::internal::CaptureStdout();
    const int64_t status = adaptive_sampling_within(
        truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), 100, 10, 2, 50, X,
        total, 1e5, 1e10, 1e-3, c.limit);
    const std::vector<std::string> lines = lines_of(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(total, c.total);
    EXPECT_EQ(X.cols(), 4 * c.total);
    ASSERT_EQ(lines.size(), c.total > 0 ? 2u : 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines.back(), m, warning)) << lines.back();
    // The columns that did not fit, and the frequencies that did.
    EXPECT_GT(std::stoll(m[1]) * 201, c.limit);
    EXPECT_EQ(std::stoi(m[2]), c.total);
  }
}

TEST(AdaptiveBasis, FailuresLeaveAnEmptyBasisAndPrintNothing) {
  const itpp::mat G_empty_node("1 -1 0; -1 2 0; 0 0 0");
  const itpp::mat C_empty_node("1 0 0; 0 1 0; 0 0 0");
  const truth::DenseCircuit singular{G_empty_node, C_empty_node, itpp::mat("-1; 0; 0")};
  const truth::DenseCircuit fine = truth::random_rc(6, 1, 3);
  struct Case {
    const char* name;
    truth::DenseCircuit k;
    double fmin, fmax;
  };
  const Case cases[] = {{"singular at every frequency", singular, 1.0, 10.0},
                        {"zero fmin", fine, 0.0, 10.0},
                        {"negative fmax", fine, 1.0, -5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BasisRun run = run_basis(c.k, c.fmin, c.fmax, 0.1);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.V.size(), 0);
    EXPECT_TRUE(run.lines.empty());
  }
}

}  // namespace
