#include "reduction/adaptive_basis.h"

#include "linalg/dense_factorizations.h"
#include "linalg/growing_qr.h"
#include "reduction/complex_projection.h"
#include "reduction/complex_sampling.h"
#include "reduction/sampling_error.h"
#include "reduction/sparse_lu.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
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

// X (empty or with n rows) gains the cols columns of n values at first.
void append_samples(itpp::cmat& X, int n, const std::complex<double>* first, int cols) {
  const int old_cols = X.cols();
  X.set_size(n, old_cols + cols, true);
  std::copy(first, first + static_cast<size_t>(n) * cols,
            X._data() + static_cast<size_t>(old_cols) * n);
}

// The basis from all samples: their leading left singular vectors, as many
// as the energy rule keeps, made real (real_basis_from_complex); V stays
// empty when the rule keeps none. With X = Q R, X's singular values are R's
// and its left vectors Q times R's, so only the small R is decomposed and the
// kept vectors are formed from Q a block of rows at a time. Samples that were
// never factored (those of an iteration that took the columns past the rows)
// are decomposed with the rest as one matrix. The samples are emptied.
bool basis_from_samples(GrowingQr& samples, double energy_tol, itpp::mat& V) {
  const int c = samples.factored();
  itpp::cmat U;
  itpp::vec s;
  int k = 0;
  if (samples.Q.cols() > c) {
    // X = [Q R, the new columns]: only circuits with fewer unknowns than
    // sample columns get here.
    itpp::cmat X = samples.Q;
    if (c > 0) X.set_submatrix(0, 0, samples.Q.get_cols(0, c - 1) * samples.R);
    samples = GrowingQr();
    if (!left_svd_complex_in_place(X, U, s)) return false;
    order_by_energy(s, energy_tol, k);
    if (k < 1) return true;
    if (k < U.cols()) U.set_size(U.rows(), k, true);
    V = real_basis_from_complex(U);
    return true;
  }
  if (!left_svd_complex_in_place(samples.R, U, s)) return false;
  order_by_energy(s, energy_tol, k);
  if (k >= 1) real_basis_from_product(samples.Q, U, k, V);
  samples = GrowingQr();
  return true;
}

// The sampling loop on the factored samples (X = Q R, see GrowingQr). Each
// iteration's samples are appended to Q and factored there, and, when copy is
// not null, appended to *copy as they are. Samples that would take the
// columns past the rows stay in Q unfactored, and end the loop.
int64_t sampling_loop(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                      const itpp::Sparse_Mat<double>& B, int max_iterations, int max_new_points,
                      int grid_mode, int points_per_decade, GrowingQr& samples, itpp::cmat* copy,
                      int& total, double fmin, double fmax, double err,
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

  // The union pattern of G and C in compressed columns: the frequencies'
  // matrices, and by rows the projection and the check. The triplet lists of
  // a UnionPattern are not needed here and not built; the rows take their
  // place in memory for the whole loop.
  ShiftedPencil pencil = shifted_pencil(G, C);
  const RowPattern rows = pattern_rows(pencil);
  // One symbolic analysis serves every iteration: the pattern never changes.
  ComplexLu lu;

  for (int t = 0; t < max_iterations; ++t) {
    // The orthonormal factor and the singular vectors made from it have
    // n x columns entries, which a dense matrix counts in an int.
    const int old_cols = samples.Q.cols();
    const int64_t columns =
        static_cast<int64_t>(old_cols) + 2 * static_cast<int64_t>(p) * w.size();
    if (columns * n > max_sample_entries) {
      std::cout << "** Warning: the sample matrix reached its size limit (" << columns
                << " columns of " << n << " rows); the basis is built from the " << total
                << " frequencies sampled so far" << std::endl;
      if (old_cols == 0) return kSamplesDoNotFit;
      break;
    }
    // The samples go straight into Q, where they are factored.
    const int64_t status = sample_complex_points(pencil, B, samples.Q, w, lu);
    if (status != kLuOk) return status;
    total += w.size();
    if (copy != nullptr)
      append_samples(*copy, n, samples.Q._data() + static_cast<size_t>(n) * old_cols,
                     samples.Q.cols() - old_cols);
    // The thin QR needs at least as many rows as columns. Sampling stops here;
    // the basis comes from the SVD of all samples, which takes any shape.
    if (columns > n) {
      std::cout << "** error: the matrix size is wrong!" << std::endl;
      break;
    }
    if (!factor_new_columns(samples)) return kDenseDecompositionFailed;

    const itpp::cmat& Q = samples.Q;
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

}  // namespace

int64_t adaptive_sampling_within(const itpp::Sparse_Mat<double>& G,
                                 const itpp::Sparse_Mat<double>& C,
                                 const itpp::Sparse_Mat<double>& B, int max_iterations,
                                 int max_new_points, int grid_mode, int points_per_decade,
                                 itpp::cmat& X, int& total, double fmin, double fmax, double err,
                                 int64_t max_sample_entries) {
  // Samples already in X take part in every check like the loop's own.
  GrowingQr samples;
  if (X.cols() > 0) {
    samples.Q = X;
    if (X.cols() <= X.rows() && !factor_new_columns(samples)) return kDenseDecompositionFailed;
  }
  return sampling_loop(G, C, B, max_iterations, max_new_points, grid_mode, points_per_decade,
                       samples, &X, total, fmin, fmax, err, max_sample_entries);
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
  GrowingQr samples;
  const int64_t status = sampling_loop(G, C, B, 100, max_new_points, grid_mode, points_per_decade,
                                       samples, nullptr, total, fmin, fmax, err, INT_MAX);
  if (status != kLuOk) return status;

  std::cout << "** total number of samplings: " << total << std::endl;
  std::cout << "** adaptive sampling finished!" << std::endl;
  std::cout << "** processing ..." << std::endl;

  if (samples.Q.cols() == 0) return kSamplesDoNotFit;  // not reached: a successful loop samples at least once
  // A failed decomposition leaves V empty.
  if (!basis_from_samples(samples, static_cast<double>(energy_tol), V))
    return kDenseDecompositionFailed;
  return kLuOk;
}
