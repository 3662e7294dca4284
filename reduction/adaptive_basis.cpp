#include "reduction/adaptive_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/complex_projection.h"
#include "reduction/complex_sampling.h"
#include "reduction/sampling_error.h"
#include "reduction/sparse_lu.h"

#include <climits>
#include <cmath>
#include <iostream>

namespace {

const double kTwoPi = 6.283185307179586;

// The sparse solver's out-of-memory status, returned when not even the first
// samples fit in a dense matrix.
const int64_t kSamplesDoNotFit = -1;

// points_per_decade points per decade from fmin: K + 1 points up to the first
// at or above fmax; none when fmax is far enough below fmin.
itpp::vec check_grid(double fmin, double fmax, int points_per_decade) {
  const int d = points_per_decade;
  const int K = static_cast<int>(std::ceil((std::log(fmax / fmin) / std::log(10.0)) * d));
  const int size = K + 1 > 0 ? K + 1 : 0;
  itpp::vec grid(size);
  for (int i = 0; i < size; ++i) {
    const int m = static_cast<int>(std::floor(static_cast<double>(i) / d));
    const int r = i - m * d;
    grid(i) = (std::pow(10.0, m) * fmin) * std::pow(10.0, static_cast<double>(r) / d);
  }
  return grid;
}

}  // namespace

int64_t adaptive_sampling_within(const itpp::Sparse_Mat<double>& G,
                                 const itpp::Sparse_Mat<double>& C,
                                 const itpp::Sparse_Mat<double>& B, int max_iterations,
                                 int max_new_points, int grid_mode, int points_per_decade,
                                 itpp::cmat& X, int& total, double fmin, double fmax, double err,
                                 int64_t max_sample_entries) {
  const int n = B.rows();
  const int p = B.cols();
  if (n < 1 || p < 1) return kLuNoRows;
  if (G.rows() != n || G.cols() != n || C.rows() != n || C.cols() != n)
    return kLuInvalidMatrix;
  // The grid's logarithms need positive, finite frequencies.
  if (!(fmin > 0.0) || !(fmax > 0.0) || !std::isfinite(fmin) || !std::isfinite(fmax) ||
      points_per_decade < 1 || max_iterations < 1)
    return kLuArgumentMissing;

  itpp::vec w(2);
  w(0) = kTwoPi * fmin;
  w(1) = kTwoPi * fmax;
  itpp::vec grid = check_grid(fmin, fmax, points_per_decade);

  UnionPattern pattern;
  merge_patterns(G, C, B, pattern);
  // One symbolic analysis serves every iteration: the pattern never changes.
  ComplexLu lu;

  for (int t = 0; t < max_iterations; ++t) {
    // X, its orthonormal factor Q and the singular vectors made from X have
    // n x X.cols() entries, which a dense matrix counts in an int.
    const int64_t columns = static_cast<int64_t>(X.cols()) + 2 * static_cast<int64_t>(p) * w.size();
    if (columns * n > max_sample_entries) {
      std::cout << "** Warning: the sample matrix reached its size limit (" << columns
                << " columns of " << n << " rows); the basis is built from the " << total
                << " frequencies sampled so far" << std::endl;
      if (X.cols() == 0) return kSamplesDoNotFit;
      break;
    }
    const int64_t status = sample_complex_points(pattern, B, X, w, lu);
    if (status != kLuOk) return status;
    total += w.size();
    // The thin QR needs at least as many rows as columns. Sampling stops here;
    // the basis comes from the SVD of all samples, which takes any shape.
    if (X.cols() > X.rows()) {
      std::cout << "** error: the matrix size is wrong!" << std::endl;
      break;
    }

    itpp::cmat Q, R;
    (void) thin_qr_complex(X, Q, R);
    R.set_size(0, 0);
    // The projection and the check read G and C by rows. That copy of the
    // pattern is made afresh in each iteration, a small cost beside the
    // factorisations, so that it never adds to their peak memory.
    const RowPattern rows = pattern_rows(pattern.compressed);
    itpp::cmat Gr, Cr, Br;
    project_on_rows(rows, B, Q, Q.cols(), Gr, Cr, Br);
    const itpp::vec e = basis_residuals(rows, B, Q, Gr, Cr, Br, grid);

    int converged = 0;
    itpp::vec new_points;
    select_sampling_points(err, e, grid, max_new_points, grid_mode, new_points, converged);
    if (converged == 1) break;

    std::cout << "** the sample points are: " << new_points << std::endl;
    w = kTwoPi * new_points;
  }
  return kLuOk;
}

int64_t adaptive_sampling(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                          const itpp::Sparse_Mat<double>& B, int max_iterations, int max_new_points,
                          int grid_mode, int points_per_decade, itpp::cmat& X, int& total, double fmin,
                          double fmax, double err) {
  return adaptive_sampling_within(G, C, B, max_iterations, max_new_points, grid_mode,
                                  points_per_decade, X, total, fmin, fmax, err, INT_MAX);
}

int64_t adaptive_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int grid_mode,
                       int points_per_decade, double fmin, double fmax, double err, float energy_tol,
                       int max_new_points) {
  V.set_size(0, 0);
  int total = 0;
  itpp::cmat X;
  const int64_t status = adaptive_sampling(G, C, B, 100, max_new_points, grid_mode,
                                           points_per_decade, X, total, fmin, fmax, err);
  if (status != kLuOk) return status;

  std::cout << "** total number of samplings: " << total << std::endl;
  std::cout << "** adaptive sampling finished!" << std::endl;
  std::cout << "** processing ..." << std::endl;

  if (X.cols() == 0) return kSamplesDoNotFit;  // not reached: a successful loop samples at least once
  itpp::cmat U;
  itpp::vec s;
  // A failed decomposition leaves U without a basis; nothing of it is used.
  if (!left_svd_complex_in_place(X, U, s)) return kDenseDecompositionFailed;
  int k = 0;
  order_by_energy(s, static_cast<double>(energy_tol), k);
  if (k < 1) return kLuOk;
  if (k < U.cols()) U.set_size(U.rows(), k, true);
  V = real_basis_from_complex(U);
  return kLuOk;
}
