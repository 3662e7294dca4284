#include "linalg/dense_factorizations.h"

#include "linalg/lapack.h"

#include <itpp/base/blas.h>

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

// The same with zgeqrf/zungqr.
bool householder_qr_block(std::complex<double>* a, int m, int n, int lda, cmat& R) {
  const int k = std::min(m, n);
  const int lwork = 16 * n;
  std::vector<std::complex<double>> tau(static_cast<size_t>(std::max(k, 0)));
  std::vector<std::complex<double>> work(static_cast<size_t>(std::max(lwork, 0)));
  int info_qr = 0;
  zgeqrf_(&m, &n, a, &lda, tau.data(), work.data(), &lwork, &info_qr);
  upper_triangle(a, m, n, lda, R);
  int info_q = 0;
  zungqr_(&m, &n, &k, a, &lda, tau.data(), work.data(), &lwork, &info_q);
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

// The level-3 kernels of the Cholesky QR, real and complex alike: the Gram
// matrix A^H A (upper triangle), its Cholesky factor, the estimated
// reciprocal 1-norm condition of a triangle, B = B T^-1 and T = S T for
// upper triangles.
void gram_upper(const double* a, int m, int n, int lda, double* r) {
  const double one = 1.0, zero = 0.0;
  dsyrk_("U", "T", &n, &m, &one, a, &lda, &zero, r, &n, 1, 1);
}
void gram_upper(const std::complex<double>* a, int m, int n, int lda, std::complex<double>* r) {
  const double one = 1.0, zero = 0.0;
  zherk_("U", "C", &n, &m, &one, a, &lda, &zero, r, &n, 1, 1);
}
int cholesky_upper(double* r, int n) {
  int info = 0;
  dpotrf_("U", &n, r, &n, &info, 1);
  return info;
}
int cholesky_upper(std::complex<double>* r, int n) {
  int info = 0;
  zpotrf_("U", &n, r, &n, &info, 1);
  return info;
}
int reciprocal_condition(const double* r, int n, double& rcond) {
  std::vector<double> work(3 * static_cast<size_t>(n));
  std::vector<int> iwork(static_cast<size_t>(n));
  int info = 0;
  dtrcon_("1", "U", "N", &n, r, &n, &rcond, work.data(), iwork.data(), &info, 1, 1, 1);
  return info;
}
int reciprocal_condition(const std::complex<double>* r, int n, double& rcond) {
  std::vector<std::complex<double>> work(2 * static_cast<size_t>(n));
  std::vector<double> rwork(static_cast<size_t>(n));
  int info = 0;
  ztrcon_("1", "U", "N", &n, r, &n, &rcond, work.data(), rwork.data(), &info, 1, 1, 1);
  return info;
}
void solve_right_upper(const double* r, int m, int n, double* a, int lda) {
  const double one = 1.0;
  dtrsm_("R", "U", "N", "N", &m, &n, &one, r, &n, a, &lda, 1, 1, 1, 1);
}
void solve_right_upper(const std::complex<double>* r, int m, int n, std::complex<double>* a,
                       int lda) {
  const std::complex<double> one(1.0, 0.0);
  ztrsm_("R", "U", "N", "N", &m, &n, &one, r, &n, a, &lda, 1, 1, 1, 1);
}
void multiply_right_upper(const double* r, int m, int n, double* a, int lda) {
  const double one = 1.0;
  dtrmm_("R", "U", "N", "N", &m, &n, &one, r, &n, a, &lda, 1, 1, 1, 1);
}
void multiply_right_upper(const std::complex<double>* r, int m, int n, std::complex<double>* a,
                          int lda) {
  const std::complex<double> one(1.0, 0.0);
  ztrmm_("R", "U", "N", "N", &m, &n, &one, r, &n, a, &lda, 1, 1, 1, 1);
}
void multiply_left_upper(const double* s, int n, double* t) {
  const double one = 1.0;
  dtrmm_("L", "U", "N", "N", &n, &n, &one, s, &n, t, &n, 1, 1, 1, 1);
}
void multiply_left_upper(const std::complex<double>* s, int n, std::complex<double>* t) {
  const std::complex<double> one(1.0, 0.0);
  ztrmm_("L", "U", "N", "N", &n, &n, &one, s, &n, t, &n, 1, 1, 1, 1);
}

// R = the Cholesky factor of the Gram matrix of the m x n block at a: R^H R =
// A^H A, upper triangular with a positive diagonal, in the n x n array r
// (lower triangle zero). False when A^H A is not numerically positive definite
// (INFO of the Cholesky factorisation), or when a column is zero or its
// squared norm is out of range (not finite included).
template <typename Num>
bool gram_cholesky(const Num* a, int m, int n, int lda, std::vector<Num>& r) {
  r.assign(static_cast<size_t>(n) * n, Num(0.0));
  gram_upper(a, m, n, lda, r.data());
  for (int i = 0; i < n; ++i) {
    const double d = std::real(r[i + static_cast<size_t>(i) * n]);
    if (!(d >= kGramLowest && d <= kGramHighest)) return false;
  }
  return cholesky_upper(r.data(), n) == 0;
}

// The Cholesky QR applied twice (CholeskyQR2) to the m x n block at a (m >= n),
// in place: A = Q1 R1 from the Gram matrix, then Q1 = Q R2 the same way, R =
// R2 R1. Four passes over the block at level 3 (two Gram matrices, two
// triangular solves), where the Householder QR makes 2 n level-2 passes.
// Its orthonormality matches Householder's only while the block is well
// conditioned: it is applied when 8 k sqrt((m n + n (n + 1)) u) <= 1, k the
// (estimated, 1-norm) condition of R1, the sufficient condition of Yamamoto,
// Nakatsukasa, Yanagisawa and Fukaya (2015) for ||Q^H Q - I|| = O((m n +
// n^2) u). A rank-deficient block fails it, and so does a block with a zero
// column: the exactly zero pivots that mark dependent directions come only
// from the Householder factorisation. When the condition fails, false is
// returned before the block is touched.
template <typename Num>
bool cholesky_qr2_block(Num* a, int m, int n, int lda, itpp::Mat<Num>& R) {
  std::vector<Num> r1;
  if (!gram_cholesky(a, m, n, lda, r1)) return false;
  double rcond = 0.0;
  const int info = reciprocal_condition(r1.data(), n, rcond);
  const double size_term = std::sqrt((static_cast<double>(m) * n + static_cast<double>(n) * (n + 1)) * kUnitRoundoff);
  if (info != 0 || !(rcond > 0.0) || 8.0 * size_term > rcond) return false;

  solve_right_upper(r1.data(), m, n, a, lda);
  std::vector<Num> r2;
  if (!gram_cholesky(a, m, n, lda, r2)) {
    // Not reached within the condition above (Q1 is then orthonormal to
    // about 1e-6). The block is restored up to rounding and left to the
    // Householder factorisation.
    multiply_right_upper(r1.data(), m, n, a, lda);
    return false;
  }
  solve_right_upper(r2.data(), m, n, a, lda);
  // R = R2 R1, upper triangular: the zeros below the diagonals meet only zeros.
  multiply_left_upper(r2.data(), n, r1.data());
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

// Blocks wide and tall enough for the Cholesky QR to pay.
bool level3_qr_pays(int m, int n) {
  return n >= kCholeskyQrColumns && m >= n && static_cast<double>(m) * n * n >= kCholeskyQrWork;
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
  if (level3_qr_pays(m, n) && cholesky_qr2_block(a, m, n, lda, R)) return true;
  return householder_qr_block(a, m, n, lda, R);
}

bool thin_qr_complex(const cmat& A, cmat& Q, cmat& R) {
  Q = A;
  return thin_qr_complex_in_place(Q, R);
}

bool thin_qr_complex_in_place(cmat& Q, cmat& R) {
  return thin_qr_complex_block(Q._data(), Q.rows(), Q.cols(), Q.rows(), R);
}

bool thin_qr_complex_block(std::complex<double>* a, int m, int n, int lda, cmat& R) {
  if (level3_qr_pays(m, n) && cholesky_qr2_block(a, m, n, lda, R)) return true;
  return householder_qr_block(a, m, n, lda, R);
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

namespace {

// Rows of the rotated real parts: w(r, i) = Re(u(r, i) e^{-j phi_i}) =
// Re(u) cos phi_i + Im(u) sin phi_i for rows rows of n columns, u and w
// column-major with leading dimensions ldu and ldw.
void rotated_real_parts(const std::complex<double>* u, int ldu, int rows, int n,
                        const std::vector<double>& c, const std::vector<double>& s, double* w,
                        int ldw) {
  for (int i = 0; i < n; ++i) {
    const std::complex<double>* col = u + static_cast<size_t>(i) * ldu;
    double* out = w + static_cast<size_t>(i) * ldw;
    for (int r = 0; r < rows; ++r) out[r] = col[r].real() * c[i] + col[r].imag() * s[i];
  }
}

// The rotation of each column that makes its entry in row 0 real and
// non-negative, as cosines and sines of that entry's phase.
void first_row_rotations(const std::complex<double>* u, int ldu, int n, std::vector<double>& c,
                         std::vector<double>& s) {
  c.resize(n);
  s.resize(n);
  for (int i = 0; i < n; ++i) {
    const double phi = std::arg(u[static_cast<size_t>(i) * ldu]);
    c[i] = std::cos(phi);
    s[i] = std::sin(phi);
  }
}

}  // namespace

mat real_basis_from_complex(const cmat& U) {
  const int m = U.rows();
  const int n = U.cols();
  mat W(m, n);
  std::vector<double> c, s;
  first_row_rotations(U._data(), m, n, c, s);
  rotated_real_parts(U._data(), m, m, n, c, s, W._data(), m);
  return W;
}

void real_basis_from_product(const cmat& Q, const cmat& Y, int k, mat& V) {
  const int m = Q.rows();
  const int c = Q.cols();
  const int ldy = Y.rows();
  V.set_size(m, k, false);
  // Row blocks whose product stays in cache beside their rows of Q.
  const int block = std::max(64, 32768 / std::max(k, 1));
  std::vector<std::complex<double>> U(static_cast<size_t>(std::min(block, m)) * k);
  std::vector<double> cosines, sines;
  const std::complex<double> one(1.0, 0.0), zero(0.0, 0.0);
  const char no = 'N';
  for (int r0 = 0; r0 < m; r0 += block) {
    const int rows = std::min(block, m - r0);
    blas::zgemm_(&no, &no, &rows, &k, &c, &one, Q._data() + r0, &m, Y._data(), &ldy, &zero,
                 U.data(), &rows);
    if (r0 == 0) first_row_rotations(U.data(), rows, k, cosines, sines);
    rotated_real_parts(U.data(), rows, rows, k, cosines, sines, V._data() + r0, m);
  }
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

namespace {

// The k leading orthonormal columns of the column-pivoted QR of T (rows x
// cols, overwritten by them), k its rank cut at the first exactly zero
// pivot; with column pivoting an exactly zero pivot leaves only exactly
// zero columns behind it. False when LAPACK reports a failure.
bool pivoted_leading_columns(mat& T, int& k) {
  const int rows = T.rows(), cols = T.cols();
  const int kmax = std::min(rows, cols);
  std::vector<int> jpvt(static_cast<size_t>(cols), 0);
  std::vector<double> tau(static_cast<size_t>(kmax));
  double query = 0.0;
  int lwork = -1;
  int info = 0;
  dgeqp3_(&rows, &cols, T._data(), &rows, jpvt.data(), tau.data(), &query, &lwork, &info);
  if (info != 0) return false;
  lwork = std::max(workspace_size(query), 16 * cols);
  std::vector<double> work(static_cast<size_t>(lwork));
  dgeqp3_(&rows, &cols, T._data(), &rows, jpvt.data(), tau.data(), work.data(), &lwork, &info);
  if (info != 0) return false;
  k = 0;
  while (k < kmax && T(k, k) != 0.0) ++k;
  if (k == 0) return true;
  dorgqr_(&rows, &k, &k, T._data(), &rows, tau.data(), work.data(), &lwork, &info);
  return info == 0;
}

}  // namespace

int independent_columns_in_place(double* q, int m, int ldq, const mat& R) {
  const int kq = R.rows();
  const int r = first_zero_pivot(R);
  if (r == std::min(kq, R.cols())) return r;
  mat T = R.get(r, kq - 1, r, R.cols() - 1);
  // An exactly zero trailing block is the common case (a basis whose later
  // columns repeat earlier directions exactly): Q's first r columns stay.
  bool carries_rank = false;
  for (int i = 0; i < T.size() && !carries_rank; ++i) carries_rank = T(i) != 0.0;
  int k = 0;
  if (!carries_rank || !pivoted_leading_columns(T, k) || k == 0) return r;

  // Q(:, r:kq) T(:, :k) into Q(:, r:r+k), a block of rows at a time: the
  // rows are copied out first, since the product overwrites the columns it
  // reads.
  const int width = kq - r;
  const int block = std::max(64, 32768 / width);
  std::vector<double> rows_copy(static_cast<size_t>(std::min(block, m)) * width);
  const double one = 1.0, zero = 0.0;
  const char no = 'N';
  double* trailing = q + static_cast<size_t>(r) * ldq;
  const int ldt = T.rows();
  for (int r0 = 0; r0 < m; r0 += block) {
    const int rows = std::min(block, m - r0);
    for (int j = 0; j < width; ++j)
      std::copy(trailing + r0 + static_cast<size_t>(j) * ldq, trailing + r0 + static_cast<size_t>(j) * ldq + rows,
                rows_copy.begin() + static_cast<size_t>(j) * rows);
    blas::dgemm_(&no, &no, &rows, &k, &width, &one, rows_copy.data(), &rows, T._data(), &ldt, &zero,
                 trailing + r0, &ldq);
  }
  return r + k;
}
