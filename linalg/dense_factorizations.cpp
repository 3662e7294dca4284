#include "linalg/dense_factorizations.h"

#include "linalg/lapack.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using itpp::cmat;
using itpp::mat;
using itpp::vec;

namespace {

// R = the upper triangle of the leading n x n block of a factorised m x n array
// (exact zeros below the diagonal; rows at or beyond m, which only a broken
// m >= n precondition could leave, are zero as well).
template <typename Num>
void upper_triangle(const itpp::Mat<Num>& factored, itpp::Mat<Num>& R) {
  const int m = factored.rows();
  const int n = factored.cols();
  R.set_size(n, n, false);
  R.zeros();
  for (int j = 0; j < n; ++j) {
    const int last = std::min(j, m - 1);
    for (int i = 0; i <= last; ++i) R(i, j) = factored(i, j);
  }
}

// LAPACK reports its preferred workspace as a floating-point number; it is
// truncated to an int as the routines' own callers do. It is never below the
// routine's minimum, but it is kept at least 1 so the array is never empty.
int workspace_size(double reported) {
  if (!(reported >= 1.0)) return 1;
  if (reported >= 2147483647.0) return 2147483647;
  return static_cast<int>(reported);
}

}  // namespace

// The factorisation runs inside Q, so the m x n input is copied once: the tall
// bases (millions of rows, tens of columns) are the largest arrays of a run.
bool thin_qr(const mat& A, mat& Q, mat& R) {
  Q = A;
  return thin_qr_in_place(Q, R);
}

bool thin_qr_in_place(mat& Q, mat& R) {
  const int m = Q.rows();
  const int n = Q.cols();
  const int k = std::min(m, n);
  const int lda = m;
  // A fixed workspace of 16 n entries serves both calls; it is enough for the
  // blocked algorithms with a block size of 16, so no size query is made.
  const int lwork = 16 * n;
  std::vector<double> tau(static_cast<size_t>(std::max(k, 0)));
  std::vector<double> work(static_cast<size_t>(std::max(lwork, 0)));

  int info_qr = 0;
  dgeqrf_(&m, &n, Q._data(), &lda, tau.data(), work.data(), &lwork, &info_qr);
  upper_triangle(Q, R);
  int info_q = 0;
  dorgqr_(&m, &n, &k, Q._data(), &lda, tau.data(), work.data(), &lwork, &info_q);
  return info_qr == 0 && info_q == 0;
}

bool thin_qr_complex(const cmat& A, cmat& Q, cmat& R) {
  const int m = A.rows();
  const int n = A.cols();
  const int k = std::min(m, n);
  const int lda = m;
  const int lwork = 16 * n;
  std::vector<std::complex<double>> tau(static_cast<size_t>(std::max(k, 0)));
  std::vector<std::complex<double>> work(static_cast<size_t>(std::max(lwork, 0)));

  Q = A;
  int info_qr = 0;
  zgeqrf_(&m, &n, Q._data(), &lda, tau.data(), work.data(), &lwork, &info_qr);
  upper_triangle(Q, R);
  int info_q = 0;
  zungqr_(&m, &n, &k, Q._data(), &lda, tau.data(), work.data(), &lwork, &info_q);
  return info_qr == 0 && info_q == 0;
}

// The decompositions run inside A: dgesvd destroys its input anyway, and the
// sample matrices (millions of rows) are the largest arrays of a run, so the
// callers that no longer need them save the copy.
bool left_svd(const mat& A, mat& U, vec& s) {
  mat scratch = A;
  return left_svd_in_place(scratch, U, s);
}

bool left_svd_complex(const cmat& A, cmat& U, vec& s) {
  cmat scratch = A;
  return left_svd_complex_in_place(scratch, U, s);
}

// Only the leading min(m, n) left vectors are formed ("S") and no right
// vectors ("N"), so nothing of size m x m or n x n is allocated for a tall or
// a wide input. A is emptied whatever the outcome, so that no caller goes on
// with the remains dgesvd leaves in it.
bool left_svd_in_place(mat& A, mat& U, vec& s) {
  const int m = A.rows();
  const int n = A.cols();
  const int mn = std::min(m, n);
  U.set_size(m, mn, false);
  s.set_size(mn, false);
  const int lda = m;
  const int ldu = m;
  const int ldvt = n;  // the right vectors are not referenced
  double no_vt = 0.0;

  double query = 0.0;
  int lwork = -1;
  int info = 0;
  dgesvd_("S", "N", &m, &n, A._data(), &lda, s._data(), U._data(), &ldu, &no_vt, &ldvt, &query,
          &lwork, &info, 1, 1);
  if (info == 0) {
    lwork = workspace_size(query);
    std::vector<double> work(static_cast<size_t>(lwork));
    dgesvd_("S", "N", &m, &n, A._data(), &lda, s._data(), U._data(), &ldu, &no_vt, &ldvt,
            work.data(), &lwork, &info, 1, 1);
  }
  A.set_size(0, 0);
  return info == 0;
}

bool left_svd_complex_in_place(cmat& A, cmat& U, vec& s) {
  const int m = A.rows();
  const int n = A.cols();
  const int mn = std::min(m, n);
  U.set_size(m, mn, false);
  s.set_size(mn, false);
  const int lda = m;
  const int ldu = m;
  const int ldvt = n;
  std::complex<double> no_vt(0.0, 0.0);
  // The real work array of zgesvd has a fixed size of 5 min(m, n).
  std::vector<double> rwork(static_cast<size_t>(std::max(5 * mn, 1)));

  std::complex<double> query(0.0, 0.0);
  int lwork = -1;
  int info = 0;
  zgesvd_("S", "N", &m, &n, A._data(), &lda, s._data(), U._data(), &ldu, &no_vt, &ldvt, &query,
          &lwork, rwork.data(), &info, 1, 1);
  if (info == 0) {
    lwork = workspace_size(query.real());
    std::vector<std::complex<double>> work(static_cast<size_t>(lwork));
    zgesvd_("S", "N", &m, &n, A._data(), &lda, s._data(), U._data(), &ldu, &no_vt, &ldvt,
            work.data(), &lwork, rwork.data(), &info, 1, 1);
  }
  A.set_size(0, 0);
  return info == 0;
}

bool eig_sym_general(const mat& A, const mat& B, vec& d, mat& V) {
  const int n = A.rows();
  d.set_size(n, false);
  V = A;
  mat b = B;  // dsygv overwrites B with its Cholesky factor
  const int itype = 1;
  const int lda = n;
  const int ldb = n;
  // The documented minimum; the problems here are reduced models of tens to
  // hundreds of unknowns, where a size query would gain nothing measurable.
  const int lwork = std::max(1, 3 * n - 1);
  std::vector<double> work(static_cast<size_t>(lwork));
  int info = 0;
  dsygv_(&itype, "V", "U", &n, V._data(), &lda, b._data(), &ldb, d._data(), work.data(), &lwork,
         &info, 1, 1);
  return info == 0;
}

mat real_basis_from_complex(const cmat& U) {
  const int m = U.rows();
  const int n = U.cols();
  mat W(m, n);
  for (int i = 0; i < n; ++i) {
    // Rotating column i by e^{-j phi} makes U(0, i) real and non-negative;
    // the real part of the rotated column is Re(u) cos phi + Im(u) sin phi.
    const double phi = std::arg(U(0, i));
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    for (int r = 0; r < m; ++r) {
      const std::complex<double> u = U(r, i);
      W(r, i) = u.real() * c + u.imag() * s;
    }
  }
  return W;
}

void order_by_energy(const vec& s, double tol, int& k) {
  double total = 0.0;
  for (int i = 0; i < s.size(); ++i) total += s(i);
  const double threshold = (1.0 - tol) * total;

  k = 0;
  double running = 0.0;
  for (int i = 0; i < s.size(); ++i) {
    ++k;
    running += s(i);
    // Strictly greater: a sum that only reaches the threshold takes one more
    // value; with a NaN anywhere the comparison fails and all are taken.
    if (running > threshold) break;
  }
}

// Q is formed inside W; only a cut copies, and then just the r columns kept.
bool orthonormalise_in_place(mat& W) {
  mat R;
  if (!thin_qr_in_place(W, R)) {
    W.set_size(0, 0);
    return false;
  }
  const int r = first_zero_pivot(R);
  if (r < W.cols()) W.set_size(W.rows(), r, true);
  return true;
}

int first_zero_pivot(const mat& R) {
  const int diag = std::min(R.rows(), R.cols());
  for (int i = 0; i < diag; ++i) {
    if (R(i, i) == 0.0) return i;
  }
  return diag;
}
