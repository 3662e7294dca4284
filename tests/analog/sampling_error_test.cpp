// The error check: the residual against a dense computation, and the choice of
// peaks, new points and next grid on given error curves.
#include "linalg/dense_factorizations.h"
#include "reduction/complex_projection.h"
#include "reduction/complex_sampling.h"
#include "reduction/sampling_error.h"
#include "reduction/sparse_products.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/random.h>
#include <itpp/base/specmat.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

const double kTwoPi = 6.283185307179586;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double max_abs(const itpp::cmat& A) { return itpp::max(itpp::max(itpp::abs(A))); }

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

// What the check receives: the circuit, a complex basis of its samples at the
// given frequencies (hertz) and the model projected onto it.
struct CheckedModel {
  truth::DenseCircuit k;
  itpp::cmat Q;
  itpp::Sparse_Mat<double> G, C, B;
  itpp::cmat Gr, Cr, Br;

  itpp::vec residuals(const itpp::vec& grid) const {
    return sampling_residuals(G, C, B, Gr, Cr, Br, Q, grid);
  }
};

CheckedModel checked_model(const truth::DenseCircuit& k, const std::vector<double>& sampled) {
  CheckedModel m;
  m.k = k;
  m.Q = sample_basis(k, sampled);
  m.G = truth::to_sparse(k.G);
  m.C = truth::to_sparse(k.C);
  m.B = truth::to_sparse(k.B);
  project_complex_basis(m.G, m.C, m.B, m.Gr, m.Cr, m.Br, m.Q, m.Q.cols());
  return m;
}

// The RC line most cases use, sampled at 0.01 and 3 Hz.
CheckedModel line_model(double b_scale = 1.0) {
  truth::DenseCircuit k = truth::rc_line(30, 1.0, 1e-3, 20.0);
  k.B *= b_scale;
  return checked_model(k, {0.01, 3.0});
}

TEST(SamplingResiduals, MatchADenseComputationAndVanishAtSampledFrequencies) {
  const CheckedModel m = line_model();
  const itpp::vec grid("0.01 0.05 0.2 0.5 1 3 8");
  const itpp::vec e = m.residuals(grid);
  ASSERT_EQ(e.size(), grid.size());
  for (int i = 0; i < grid.size(); ++i) {
    SCOPED_TRACE(grid(i));
    const double truth_e = truth::projected_residual(m.k, m.Q, grid(i));
    EXPECT_NEAR(e(i), truth_e, 1e-9 * std::max(1.0, truth_e));
  }
  EXPECT_LT(e(0), 1e-10);  // the basis holds the samples at 0.01 and 3 Hz
  EXPECT_LT(e(5), 1e-10);
  EXPECT_GT(e(3), 1e-4);   // and not those in between
}

itpp::vec log_grid(double f0, double f1, int points) {
  itpp::vec grid(points);
  for (int i = 0; i < points; ++i)
    grid(i) = points == 1 ? f0 : f0 * std::pow(f1 / f0, static_cast<double>(i) / (points - 1));
  return grid;
}

struct ResidualCase {
  const char* name;
  truth::DenseCircuit k;
  std::vector<double> sampled;  // hertz
  itpp::vec grid;
  bool by_projection;  // the path the case is meant to take
};

std::vector<ResidualCase> residual_cases() {
  const truth::DenseCircuit line = truth::rc_line(30, 1.0, 1e-3, 20.0);
  // Not symmetric: the inductor currents enter G with opposite signs.
  const truth::DenseCircuit ladder = truth::rlc_ladder(10, 50.0, 1e-6, 1e-3, 5e-7);
  return {
      {"RC line, one point", line, {0.01, 3.0}, itpp::vec("0.5"), false},
      {"RC line, four points", line, {0.01, 3.0}, itpp::vec("0.02 0.3 1 8"), false},
      {"RC line, 21 points", line, {0.01, 3.0}, log_grid(0.01, 8.0, 21), true},
      {"RLC ladder, two points", ladder, {30.0, 3e3}, itpp::vec("10 300"), false},
      {"RLC ladder, 31 points", ladder, {30.0, 3e3}, log_grid(10.0, 1e4, 31), true},
  };
}

// Both ways of computing the residual, point by point and through the QR
// factor of [G Q, C Q, B], against the dense truth.
TEST(SamplingResiduals, BothPathsMatchADenseComputation) {
  for (const ResidualCase& c : residual_cases()) {
    SCOPED_TRACE(c.name);
    const CheckedModel m = checked_model(c.k, c.sampled);
    ASSERT_EQ(residuals_by_projection(m.Q.cols(), c.k.B.cols(), c.grid.size()), c.by_projection);
    const itpp::vec e = m.residuals(c.grid);
    ASSERT_EQ(e.size(), c.grid.size());
    double largest = 0.0;
    for (int i = 0; i < c.grid.size(); ++i) {
      SCOPED_TRACE(c.grid(i));
      const double truth_e = truth::projected_residual(c.k, m.Q, c.grid(i));
      EXPECT_NEAR(e(i), truth_e, 1e-9 * std::max(1.0, truth_e));
      largest = std::max(largest, truth_e);
    }
    EXPECT_GT(largest, 1e-4);  // the basis leaves something to measure
  }
}

// The residual is homogeneous in B (Xr scales with Br): scaled far enough
// that its squares underflow or overflow, it must scale exactly, on both
// paths, rather than come out 0 or not a number.
TEST(SamplingResiduals, ScaleWithBBeyondTheRangeOfTheirSquares) {
  const CheckedModel reference = line_model();
  // Between the sampled frequencies, where the residual is well above rounding.
  for (const itpp::vec& grid : {itpp::vec("0.5"), log_grid(0.03, 1.0, 21)}) {
    SCOPED_TRACE(grid.size());
    const itpp::vec e_ref = reference.residuals(grid);
    for (double scale : {1e-170, 1e170}) {
      SCOPED_TRACE(scale);
      const itpp::vec e = line_model(scale).residuals(grid);
      for (int i = 0; i < grid.size(); ++i) {
        ASSERT_GT(e_ref(i), 1e-8);
        EXPECT_NEAR(e(i) / scale, e_ref(i), 1e-10 * e_ref(i)) << "point " << i;
      }
    }
  }
}

// A reduced model that holds a NaN gives errors that are not numbers (which
// never peak), on both paths, instead of whatever a decomposition makes of
// them.
TEST(SamplingResiduals, ModelHoldingNaNGivesNaN) {
  CheckedModel m = line_model();
  m.Cr(1, 1) = kNaN;
  for (const itpp::vec& grid : {itpp::vec("0.5"), log_grid(0.01, 8.0, 21)}) {
    SCOPED_TRACE(grid.size());
    const itpp::vec e = m.residuals(grid);
    ASSERT_EQ(e.size(), grid.size());
    for (int i = 0; i < grid.size(); ++i) EXPECT_TRUE(std::isnan(e(i))) << i << ": " << e(i);
  }
}

// Large enough that the projection and both residual paths work through many
// blocks of rows (a basis of 40 columns lifts about 1600 rows at a time, the
// QR of [G Q, C Q, B] takes 256): an RC line of n nodes kept sparse, ports at
// both ends, and a random orthonormal basis. The truth lifts the basis
// column by column through the sparse products of the tests' own choosing and
// works on the whole n x q products.
TEST(SamplingResiduals, ManyBlocksOfRowsAgreeWithWholeProducts) {
  const int n = 5000, q = 40, p = 2;
  itpp::Sparse_Mat<double> G(n, n), C(n, n), B(n, p);
  for (int i = 0; i + 1 < n; ++i) {
    G.add_elem(i, i, 1.0);
    G.add_elem(i + 1, i + 1, 1.0);
    G.add_elem(i, i + 1, -1.0);
    G.add_elem(i + 1, i, -1.0);
  }
  G.add_elem(n - 1, n - 1, 0.05);
  for (int i = 0; i < n; ++i) C.add_elem(i, i, 1e-3 * (1.0 + (i % 7)));
  // The far port drives harder, so the residual grows from the first block
  // of rows to the last.
  B.set(0, 0, -1.0);
  B.set(n - 1, 1, -1e3);
  itpp::RNG_reset(11);
  itpp::cmat Q, R;
  ASSERT_TRUE(thin_qr_complex(itpp::to_cmat(itpp::randn(n, q), itpp::randn(n, q)), Q, R));

  const itpp::mat Qr = itpp::real(Q), Qi = itpp::imag(Q);
  auto times = [](const itpp::Sparse_Mat<double>& A, const itpp::mat& X) {
    itpp::mat out(A.rows(), X.cols());
    csc_times_block(csc_from_sparse(A), X._data(), X.rows(), X.cols(), out._data(), out.rows());
    return out;
  };
  const itpp::cmat GQ = itpp::to_cmat(times(G, Qr), times(G, Qi));
  const itpp::cmat CQ = itpp::to_cmat(times(C, Qr), times(C, Qi));
  const itpp::cmat Bd = itpp::to_cmat(itpp::full(B));
  const itpp::cmat Gt = Q.H() * GQ, Ct = Q.H() * CQ, Bt = Q.H() * Bd;

  itpp::cmat Gr, Cr, Br;
  project_complex_basis(G, C, B, Gr, Cr, Br, Q, q);
  EXPECT_LT(max_abs(Gr - Gt), 1e-12 * max_abs(Gt));
  EXPECT_LT(max_abs(Cr - Ct), 1e-12 * max_abs(Ct));
  EXPECT_LT(max_abs(Br - Bt), 1e-12 * max_abs(Bt));

  for (const itpp::vec& grid : {itpp::vec("0.1 2 30"), log_grid(0.01, 100.0, 50)}) {
    SCOPED_TRACE(grid.size());
    ASSERT_EQ(residuals_by_projection(q, p, grid.size()), grid.size() == 50);
    const itpp::vec e = sampling_residuals(G, C, B, Gt, Ct, Bt, Q, grid);
    ASSERT_EQ(e.size(), grid.size());
    for (int i = 0; i < grid.size(); ++i) {
      const std::complex<double> jw(0.0, kTwoPi * grid(i));
      const itpp::cmat Xr = itpp::ls_solve(Gt + jw * Ct, Bt);
      const double truth_e = itpp::max(itpp::svd(GQ * Xr + jw * (CQ * Xr) - Bd));
      EXPECT_NEAR(e(i), truth_e, 1e-10 * truth_e) << "point " << i;
    }
  }
}

TEST(CheckSamplingError, PicksTheWorstGridPointOfAPoorBasis) {
  const CheckedModel m = line_model();
  itpp::vec grid(21);
  for (int i = 0; i < 21; ++i) grid(i) = 0.01 * std::pow(10.0, i / 8.0);  // 0.01 .. 4 Hz
  // The dense truth's largest interior peak.
  int worst = 0;
  double worst_e = -1.0;
  for (int i = 0; i < 21; ++i) {
    const double e = truth::projected_residual(m.k, m.Q, grid(i));
    if (e > worst_e) worst_e = e, worst = i;
  }
  ASSERT_GT(worst, 0);
  ASSERT_LT(worst, 20);
  const itpp::vec before = grid;
  itpp::vec new_points;
  int converged = 0;
  check_sampling_error(worst_e / 2, m.G, m.C, m.B, m.Gr, m.Cr, m.Br, m.Q, grid, 1, 2, new_points,
                       converged);
  EXPECT_EQ(converged, 0);
  ASSERT_EQ(new_points.size(), 1);
  EXPECT_EQ(new_points(0), before(worst));
  EXPECT_GT(grid.size(), 0);
  EXPECT_LT(grid.size(), 21);
}

}  // namespace
