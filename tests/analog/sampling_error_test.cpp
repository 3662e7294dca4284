// The error check: the residual against a dense computation, and the choice of
// peaks, new points and next grid on given error curves.
#include "reduction/complex_projection.h"
#include "reduction/complex_sampling.h"
#include "reduction/sampling_error.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

const double kTwoPi = 6.283185307179586;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

itpp::vec to_vec(const std::vector<double>& v) {
  itpp::vec out(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) out(static_cast<int>(i)) = v[i];
  return out;
}

struct SelectionCase {
  const char* name;
  std::vector<double> grid;
  std::vector<double> errors;
  double err;
  int max_new_points;
  int grid_mode;
  std::vector<double> new_points;  // expected
  int converged;                   // expected, the caller having set 0
  std::vector<double> next_grid;   // expected
};

TEST(SelectSamplingPoints, PeaksNewPointsAndGrid) {
  const SelectionCase cases[] = {
      {"one point: converged, grid kept", {5.0}, {9.0}, 0.1, 10, 2, {}, 1, {5.0}},
      {"no point", {}, {}, 0.1, 10, 2, {}, 1, {}},
      {"falling pair: the first point is a peak", {1, 2}, {2.0, 1.0}, 0.5, 10, 2, {1}, 0, {1, 2}},
      {"equal pair: no peak", {1, 2}, {1.0, 1.0}, 0.5, 10, 2, {}, 1, {1, 2}},
      {"rising pair: the last point is a peak", {1, 2}, {0.1, 3.0}, 0.5, 10, 2, {2}, 0, {2}},
      {"plateau is never a peak", {1, 2, 3, 4}, {0.0, 1.0, 1.0, 0.0}, 0.5, 10, 2, {}, 1, {2, 3}},
      // err itself is taken as a peak, but mode 2 keeps only errors above it.
      {"peak equal to err is taken", {1, 2, 3, 4, 5}, {0.0, 0.1, 0.0, 0.05, 0.0}, 0.1, 10, 2, {2}, 0, {}},
      {"largest peaks first, at most max_new_points",
       {1, 2, 3, 4, 5, 6, 7, 8, 9},
       {0.0, 0.9, 0.0, 0.5, 0.0, 0.7, 0.0, 0.3, 0.0},
       0.1, 2, 2, {2, 6}, 0, {2, 4, 6, 8}},
      {"selection stops at the first peak below err",
       {1, 2, 3, 4, 5, 6, 7},
       {0.0, 0.2, 0.0, 0.05, 0.0, 0.5, 0.0},
       0.1, 10, 2, {6, 2}, 0, {2, 6}},
      {"both ends peak", {1, 2, 3}, {3.0, 1.0, 2.0}, 0.5, 10, 2, {1, 3}, 0, {1, 2, 3}},
      {"all below err: converged, grid emptied", {1, 2, 3}, {0.01, 0.05, 0.02}, 0.1, 10, 2, {}, 1, {}},
      {"mode 0 keeps the grid", {1, 2, 3}, {0.0, 1.0, 0.0}, 0.1, 10, 0, {2}, 0, {1, 2, 3}},
      {"unknown mode empties the grid", {1, 2, 3}, {0.0, 1.0, 0.0}, 0.1, 10, 7, {2}, 0, {}},
      {"not a number is never a peak nor above err",
       {1, 2, 3, 4, 5},
       {0.0, kNaN, 0.0, 1.0, 0.0},
       0.1, 10, 2, {4}, 0, {4}},
      {"no room for new points", {1, 2, 3}, {0.0, 1.0, 0.0}, 0.1, 0, 2, {}, 1, {2}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    itpp::vec grid = to_vec(c.grid);
    itpp::vec new_points;
    int converged = 0;
    select_sampling_points(c.err, to_vec(c.errors), grid, c.max_new_points, c.grid_mode, new_points,
                           converged);
    EXPECT_EQ(new_points, to_vec(c.new_points));
    EXPECT_EQ(converged, c.converged);
    EXPECT_EQ(grid, to_vec(c.next_grid));
  }
}

TEST(SelectSamplingPoints, ModeOneAddsGeometricMidpointsAroundExceedingPoints) {
  itpp::vec grid("1 10 100");
  itpp::vec new_points;
  int converged = 0;
  select_sampling_points(0.1, itpp::vec("1 0.01 2"), grid, 10, 1, new_points, converged);
  ASSERT_EQ(grid.size(), 4);
  EXPECT_DOUBLE_EQ(grid(0), 1.0);
  EXPECT_NEAR(grid(1), std::sqrt(10.0), 1e-12);   // 3.162...
  EXPECT_NEAR(grid(2), std::sqrt(1000.0), 1e-11);  // 31.62...
  EXPECT_DOUBLE_EQ(grid(3), 100.0);
  EXPECT_EQ(new_points, itpp::vec("100 1"));  // both ends peak, the larger first
}

// e(f) computed densely: the reduced solve and the n x p residual without any
// of the tool's routines.
double dense_residual(const truth::DenseCircuit& k, const itpp::cmat& Q, double f) {
  const std::complex<double> jw(0.0, kTwoPi * f);
  const itpp::cmat A = itpp::to_cmat(k.G) + jw * itpp::to_cmat(k.C);
  const itpp::cmat Bc = itpp::to_cmat(k.B);
  const itpp::cmat Xr = itpp::ls_solve(Q.H() * A * Q, Q.H() * Bc);
  return itpp::max(itpp::svd(A * Q * Xr - Bc));
}

// A complex orthonormal basis of the samples at the given frequencies (hertz).
itpp::cmat sample_basis(const truth::DenseCircuit& k, const std::vector<double>& freqs) {
  itpp::cmat X;
  for (double f : freqs) {
    const itpp::cmat A = itpp::to_cmat(k.G) + std::complex<double>(0.0, kTwoPi * f) * itpp::to_cmat(k.C);
    const itpp::cmat S = itpp::ls_solve(A, itpp::to_cmat(k.B));
    X = (X.size() == 0) ? S : itpp::concat_horizontal(X, S);
  }
  itpp::cmat Q, R;
  itpp::qr(X, Q, R);
  return Q.get_cols(0, X.cols() - 1);
}

TEST(SamplingResiduals, MatchADenseComputationAndVanishAtSampledFrequencies) {
  const truth::DenseCircuit k = truth::rc_line(30, 1.0, 1e-3, 20.0);
  const itpp::cmat Q = sample_basis(k, {0.01, 3.0});
  itpp::cmat Gr, Cr, Br;
  const itpp::Sparse_Mat<double> G = truth::to_sparse(k.G), C = truth::to_sparse(k.C),
                                 B = truth::to_sparse(k.B);
  project_complex_basis(G, C, B, Gr, Cr, Br, Q, Q.cols());
  const itpp::vec grid("0.01 0.05 0.2 0.5 1 3 8");
  const itpp::vec e = sampling_residuals(G, C, B, Gr, Cr, Br, Q, grid);
  ASSERT_EQ(e.size(), grid.size());
  for (int i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(grid(i));
    const double truth_e = dense_residual(k, Q, grid(i));
    EXPECT_NEAR(e(i), truth_e, 1e-9 * std::max(1.0, truth_e));
  }
  EXPECT_LT(e(0), 1e-10);  // the basis holds the samples at 0.01 and 3 Hz
  EXPECT_LT(e(5), 1e-10);
  EXPECT_GT(e(3), 1e-4);   // and not those in between
}

TEST(CheckSamplingError, PicksTheWorstGridPointOfAPoorBasis) {
  const truth::DenseCircuit k = truth::rc_line(30, 1.0, 1e-3, 20.0);
  const itpp::cmat Q = sample_basis(k, {0.01, 3.0});
  const itpp::Sparse_Mat<double> G = truth::to_sparse(k.G), C = truth::to_sparse(k.C),
                                 B = truth::to_sparse(k.B);
  itpp::cmat Gr, Cr, Br;
  project_complex_basis(G, C, B, Gr, Cr, Br, Q, Q.cols());
  itpp::vec grid(21);
  for (int i = 0; i < 21; ++i) grid(i) = 0.01 * std::pow(10.0, i / 8.0);  // 0.01 .. 4 Hz
  // The dense truth's largest interior peak.
  int worst = 0;
  double worst_e = -1.0;
  for (int i = 0; i < 21; ++i) {
    const double e = dense_residual(k, Q, grid(i));
    if (e > worst_e) worst_e = e, worst = i;
  }
  ASSERT_GT(worst, 0);
  ASSERT_LT(worst, 20);
  const itpp::vec before = grid;
  itpp::vec new_points;
  int converged = 0;
  check_sampling_error(worst_e / 2, G, C, B, Gr, Cr, Br, Q, grid, 1, 2, new_points, converged);
  EXPECT_EQ(converged, 0);
  ASSERT_EQ(new_points.size(), 1);
  EXPECT_EQ(new_points(0), before(worst));
  EXPECT_GT(grid.size(), 0);
  EXPECT_LT(grid.size(), 21);
}

}  // namespace
