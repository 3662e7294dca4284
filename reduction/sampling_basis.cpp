#include "reduction/sampling_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/sparse_lu.h"


#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// Column j of B as N dense values.
void dense_column(const itpp::Sparse_Mat<double>& B, int j, std::vector<double>& b) {
  std::fill(b.begin(), b.end(), 0.0);
  itpp::Sparse_Vec<double> col = B.get_col(j);
  const int used = col.nnz();
  for (int k = 0; k < used; ++k) {
    int r;
    double v;
    col.get_nz(k, r, v);
    b[r] = v;
  }
}

bool all_finite(const double* x, int n) {
  return std::all_of(x, x + n, [](double v) { return std::isfinite(v); });
}

// Solves A x = b_j for the first `ports` columns of B with the factors in lu
// and writes the solutions to columns first .. first + ports - 1 of Z. A solution that is not
// finite (overflow in a nearly singular factorisation passes UMFPACK's checks)
// counts as an invalid matrix.
int64_t solve_ports(const RealLu& lu, const CscMatrix& A, const itpp::Sparse_Mat<double>& B,
                    int ports, itpp::mat& Z, int first) {
  const int N = B.rows();
  std::vector<double> b(N);
  for (int j = 0; j < ports; ++j) {
    dense_column(B, j, b);
    double* x = Z._data() + static_cast<size_t>(first + j) * N;
    const int64_t status = lu.solve(A, b.data(), x);
    if (!lu_ok(status)) return status;
    if (!all_finite(x, N)) return kLuInvalidMatrix;
  }
  return kLuOk;
}

}  // namespace

itpp::vec sampling_shifts(int nsamp, double fmin, double fmax) {
  if (nsamp < 1) return itpp::vec();
  const double lo = std::log(2.0 * kPi * fmin) / std::log(10.0);
  const double hi = std::log(2.0 * kPi * fmax) / std::log(10.0);
  itpp::vec shifts(nsamp);
  if (nsamp == 1) {
    shifts(0) = std::pow(10.0, hi);
    return shifts;
  }
  const double step = (hi - lo) / (nsamp - 1);
  for (int i = 0; i < nsamp; ++i) shifts(i) = std::pow(10.0, lo + i * step);
  return shifts;
}

int64_t sample_real_shifts(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                           const itpp::Sparse_Mat<double>& B, const itpp::vec& shifts, itpp::mat& Z) {
  const int N = B.rows();
  const int p = B.cols();
  const int count = shifts.size();
  Z.set_size(0, 0);
  if (N < 1 || p < 1 || count < 1) return kLuOk;
  if (G.rows() != N || G.cols() != N || C.rows() != N || C.cols() != N)
    return kLuInvalidMatrix;
  Z.set_size(N, count * p);
  ShiftedPencil pencil = shifted_pencil(G, C);
  RealLu lu;
  for (int i = 0; i < count; ++i) {
    set_real_shift(pencil, shifts(i));
    int64_t status = (i == 0) ? lu.analyze(pencil.matrix) : kLuOk;
    if (lu_ok(status)) status = lu.factorize(pencil.matrix);
    if (lu_ok(status) && i == count - 1) lu.release_symbolic();
    if (lu_ok(status)) status = solve_ports(lu, pencil.matrix, B, p, Z, i * p);
    if (!lu_ok(status)) {
      Z.set_size(0, 0);
      return status;
    }
  }
  return kLuOk;
}

int64_t sampling_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int order, int nsamp,
                       double fmax, double fmin) {
  V.set_size(0, 0);
  const int N = B.rows();
  const int p = B.cols();
  if (N < 1 || p < 1) return kLuNoRows;
  if (G.rows() != N || G.cols() != N || C.rows() != N || C.cols() != N)
    return kLuInvalidMatrix;
  // The logarithms of the shifts need positive, finite frequencies; without a
  // shift or a kept vector there is no basis to build.
  if (nsamp < 1 || order < 1 || !(fmin > 0.0) || !(fmax > 0.0) || !std::isfinite(fmin) ||
      !std::isfinite(fmax))
    return kLuArgumentMissing;

  std::cout << "** performing sampling ..." << std::endl;
  itpp::mat Z;
  const int64_t sample_status = sample_real_shifts(G, C, B, sampling_shifts(nsamp, fmin, fmax), Z);
  if (!lu_ok(sample_status)) return sample_status;

  std::cout << "** processing ..." << std::endl;
  itpp::mat U;
  itpp::vec sigma;
  (void) left_svd(Z, U, sigma);
  Z.set_size(0, 0);

  // Leading singular vectors kept: order, or all of them when U has fewer
  // (the driver's raise of nsamp can leave nsamp p below order), and never so
  // many that W would have more columns than rows (the thin QR needs N >= its
  // columns); the zero-frequency columns, which make the model exact at DC,
  // are kept in preference.
  const int kept = std::max(0, std::min({order, U.cols(), N - p}));
  const int dc_cols = std::min(p, N - kept);

  std::cout << "** optimizing ..." << std::endl;
  itpp::mat W(N, kept + dc_cols);
  if (kept > 0) W.set_cols(0, U.get_cols(0, kept - 1));
  U.set_size(0, 0);
  {
    const CscMatrix A = csc_from_sparse(G);
    RealLu lu;
    int64_t status = lu.factorize(A);
    if (!lu_ok(status)) return status;
    lu.release_symbolic();
    // dc_cols is p whenever N >= kept + p, that is unless p > N.
    status = solve_ports(lu, A, B, dc_cols, W, kept);
    if (!lu_ok(status)) return status;
  }

  itpp::mat Qw, R;
  (void) thin_qr(W, Qw, R);
  const int r = first_zero_pivot(R);
  if (r == Qw.cols())
    V = Qw;
  else if (r > 0)
    V = Qw.get_cols(0, r - 1);
  return kLuOk;
}
