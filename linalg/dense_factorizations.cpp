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

// R = the upper triangle of the leading n x n block of the factorised m x n
// array at a (leading dimension lda): exact zeros below the diagonal; rows at
// or beyond m, which only a broken m >= n precondition could leave, are zero
// as well.
template <typename Num>
void upper_triangle(const Num* a, int m, int n, int lda, itpp::Mat<Num>& R) {
  R.set_size(n, n, false);
  R.zeros();
  for (int j = 0; j < n; ++j) {
    const int last = std::min(j, m - 1);
    for (int i = 0; i <= last; ++i) R(i, j) = a[i + static_cast<size_t>(j) * lda];
  }
}

// The Householder QR (dgeqrf, then dorgqr) of the m x n block at a, in place.
// A fixed workspace of 16 n entries serves both calls; it is enough for the
// blocked algorithms with a block size of 16, so no size query is made.
bool householder_qr_block(double* a, int m, int n, int lda, mat& R) {
  const int k = std::min(m, n);
  const int lwork = 16 * n;
  std::vector<double> tau(static_cast<size_t>(std::max(k, 0)));
  std::vector<double> work(static_cast<size_t>(std::max(lwork, 0)));
  int info_qr = 0;
  dgeqrf_(&m, &n, a, &lda, tau.data(), work.data(), &lwork, &info_qr);
  upper_triangle(a, m, n, lda, R);
  int info_q = 0;
  dorgqr_(&m, &n, &k, a, &lda, tau.data(), work.data(), &lwork, &info_q);
  return info_qr == 0 && info_q == 0;
}

// Where the Cholesky QR takes over: blocks of at least this many columns and
// m n^2 multiply-adds. Narrower blocks are no faster at level 3 (a Gram matrix
// of 4 columns costs a pass over the block like a reflection does), and below
// the work the factorisation takes about a millisecond either way, so small
// circuits keep their Householder factors bit for bit.
const int kCholeskyQrColumns = 16;
const double kCholeskyQrWork = 8388608.0;  // 2^23

// Squared column norms within which the Gram matrix holds every column with
// full accuracy: nothing squared has overflowed or fallen to subnormal.
const double kGramLowest = 1e-280;
const double kGramHighest = 1e280;

const double kUnitRoundoff = 1.1102230246251565e-16;  // 2^-53

// R = the Cholesky factor of the Gram matrix of the m x n block at a: R^T R =
// A^T A, upper triangular with a positive diagonal, in the n x n array r
// (lower triangle zero). False when A^T A is not numerically positive definite
// (INFO of dpotrf), or when a column is zero or its squared norm is out of
// range (not finite included).
bool gram_cholesky(const double* a, int m, int n, int lda, std::vector<double>& r) {
  const double one = 1.0, zero = 0.0;
  r.assign(static_cast<size_t>(n) * n, 0.0);
  dsyrk_("U", "T", &n, &m, &one, a, &lda, &zero, r.data(), &n, 1, 1);
  for (int i = 0; i < n; ++i) {
    const double d = r[i + static_cast<size_t>(i) * n];
    if (!(d >= kGramLowest && d <= kGramHighest)) return false;
  }
  int info = 0;
  dpotrf_("U", &n, r.data(), &n, &info, 1);
  return info == 0;
}

// The Cholesky QR applied twice (CholeskyQR2) to the m x n block at a (m >= n),
// in place: A = Q1 R1 from the Gram matrix, then Q1 = Q R2 the same way, R =
// R2 R1. Four passes over the block at level 3 (two Gram matrices, two
// triangular solves), where the Householder QR makes 2 n level-2 passes.
// Its orthonormality matches Householder's only while the block is well
// conditioned: it is applied when 8 k sqrt((m n + n (n + 1)) u) <= 1, k the
// (estimated, 1-norm) condition of R1, the sufficient condition of Yamamoto,
// Nakatsukasa, Yanagisawa and Fukaya (2015) for ||Q^T Q - I|| = O((m n +
// n^2) u). A rank-deficient block fails it, and so does a block with a zero
// column: the exactly zero pivots that mark dependent directions come only
// from the Householder factorisation. When the condition fails, false is
// returned before the block is touched.
bool cholesky_qr2_block(double* a, int m, int n, int lda, mat& R) {
  std::vector<double> r1;
  if (!gram_cholesky(a, m, n, lda, r1)) return false;
  double rcond = 0.0;
  int info = 0;
  std::vector<double> work(3 * static_cast<size_t>(n));
  std::vector<int> iwork(static_cast<size_t>(n));
  dtrcon_("1", "U", "N", &n, r1.data(), &n, &rcond, work.data(), iwork.data(), &info, 1, 1, 1);
  const double size_term = std::sqrt((static_cast<double>(m) * n + static_cast<double>(n) * (n + 1)) * kUnitRoundoff);
  if (info != 0 || !(rcond > 0.0) || 8.0 * size_term > rcond) return false;

  const double one = 1.0;
  dtrsm_("R", "U", "N", "N", &m, &n, &one, r1.data(), &n, a, &lda, 1, 1, 1, 1);
  std::vector<double> r2;
  if (!gram_cholesky(a, m, n, lda, r2)) {
    // Not reached within the condition above (Q1 is then orthonormal to
    // about 1e-6). The block is restored up to rounding and left to the
    // Householder factorisation.
    dtrmm_("R", "U", "N", "N", &m, &n, &one, r1.data(), &n, a, &lda, 1, 1, 1, 1);
    return false;
  }
  dtrsm_("R", "U", "N", "N", &m, &n, &one, r2.data(), &n, a, &lda, 1, 1, 1, 1);
  // R = R2 R1, upper triangular: the zeros below the diagonals meet only zeros.
  dtrmm_("L", "U", "N", "N", &n, &n, &one, r2.data(), &n, r1.data(), &n, 1, 1, 1, 1);
  upper_triangle(r1.data(), n, n, n, R);
  return true;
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

bool thin_qr_in_place(mat& Q, mat& R) { return thin_qr_block(Q._data(), Q.rows(), Q.cols(), Q.rows(), R); }

bool thin_qr_block(double* a, int m, int n, int lda, mat& R) {
  const bool level3 = n >= kCholeskyQrColumns && m >= n &&
                      static_cast<double>(m) * n * n >= kCholeskyQrWork;
  if (level3 && cholesky_qr2_block(a, m, n, lda, R)) return true;
  return householder_qr_block(a, m, n, lda, R);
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
  upper_triangle(Q._data(), m, n, m, R);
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
