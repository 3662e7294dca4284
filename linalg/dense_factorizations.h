// Dense factorisations over LAPACK, returning IT++ matrices.
//
// Each LAPACK-backed routine returns true exactly when LAPACK's INFO is 0.
// Inputs are left unchanged; outputs are resized and overwritten (after a
// failure they hold what LAPACK left, at their documented sizes). The
// preconditions below are the callers' to keep: a broken one reaches LAPACK's
// own argument check, which prints a line and stops the process with status 0.
// Note that IT++ turns an r x 0 matrix into 0 x 0, so a matrix without columns
// also arrives without rows. Nothing here prints.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/vec.h>

#include <complex>

// Economy QR: A (m x n, m >= n >= 1) = Q R, Q m x n with orthonormal
// columns, R n x n upper triangular with exact zeros below the diagonal.
// Householder (dgeqrf/dorgqr), or, for a block of at least 16 columns and
// 2^23 multiply-adds (m n^2) that is well conditioned, the Cholesky QR done
// twice at level 3 (about three times faster on such blocks, equally
// orthonormal; see thin_qr_block). Householder's R keeps LAPACK's signs on
// its diagonal, the Cholesky QR's is positive. A zero column of A gives an
// exactly zero diagonal entry of R (such a block always takes the Householder
// path), a merely dependent column as a rule a tiny one.
// Memory: Q plus O(n^2) scalars of workspace; nothing of size m x m.
bool thin_qr(const itpp::mat& A, itpp::mat& Q, itpp::mat& R);

// The same factorisation run inside A, which is overwritten by Q: for a tall
// matrix that the caller no longer needs, it saves the m x n copy.
bool thin_qr_in_place(itpp::mat& A, itpp::mat& R);

// The same for the m x n block at a with leading dimension lda >= m (a block
// of rows or columns of a larger column-major array), overwritten by Q.
// The Cholesky QR is taken only where its orthonormality is that of the
// Householder QR: when the Gram matrix A^T A has every diagonal entry in
// [1e-280, 1e280] and a Cholesky factor R1 whose estimated condition k meets
// 8 k sqrt((m n + n (n + 1)) 2^-53) <= 1. Otherwise, and for narrow or small
// blocks, the Householder QR runs on the block as given, so rank-deficient
// and ill-conditioned blocks get exactly the factors (and the exactly zero
// pivots) that dgeqrf/dorgqr give.
bool thin_qr_block(double* a, int m, int n, int lda, itpp::mat& R);

// The same for complex A, with zgeqrf/zungqr or the complex Cholesky QR
// (zherk, zpotrf, ztrcon, ztrsm) on the same terms; Q^H Q = I.
bool thin_qr_complex(const itpp::cmat& A, itpp::cmat& Q, itpp::cmat& R);

// The same factorisation run inside A, which is overwritten by Q.
bool thin_qr_complex_in_place(itpp::cmat& A, itpp::cmat& R);

// The same for the m x n block at a with leading dimension lda >= m,
// overwritten by Q.
bool thin_qr_complex_block(std::complex<double>* a, int m, int n, int lda, itpp::cmat& R);

// Leading left singular vectors with dgesvd (A m x n, m, n >= 1): U m x min(m, n),
// s the min(m, n) singular values in descending order, U's columns in the same
// order. No right vectors are formed. Memory: a scratch copy of A, U, and the
// workspace that LAPACK asks for in a size query.
bool left_svd(const itpp::mat& A, itpp::mat& U, itpp::vec& s);

// The same decomposition run inside A, which is destroyed and then emptied
// (0 x 0) on success and on failure alike: for a tall sample matrix that the
// caller no longer needs, it saves the m x n copy.
bool left_svd_in_place(itpp::mat& A, itpp::mat& U, itpp::vec& s);

// The same with zgesvd; s is real.
bool left_svd_complex(const itpp::cmat& A, itpp::cmat& U, itpp::vec& s);

// left_svd_complex run inside A, which is destroyed and then emptied.
bool left_svd_complex_in_place(itpp::cmat& A, itpp::cmat& U, itpp::vec& s);

// A v = lambda B v with dsygv (itype 1, upper triangles read; n >= 1, B positive
// definite): d ascending, V' B V = I, V' A V = diag(d).
bool eig_sym_general(const itpp::mat& A, const itpp::mat& B, itpp::vec& d, itpp::mat& V);

// Column i of the result is Re(U(:, i) e^{-j arg U(0, i)}): the phase rotation
// that makes the first entry real and non-negative, then the real part.
// U needs at least one row.
itpp::mat real_basis_from_complex(const itpp::cmat& U);

// V = real_basis_from_complex(Q Y) for Q (m x c, m >= 1) and the first k
// columns of Y (c x k or wider, 1 <= k), with the product formed a block of
// rows at a time (zgemm), so that the m x k complex product is never held:
// for a tall Q only V's own memory is taken. V is replaced.
void real_basis_from_product(const itpp::cmat& Q, const itpp::cmat& Y, int k, itpp::mat& V);

// k = the smallest count of leading entries of s whose running sum exceeds
// (1 - tol) times the sum of all; 0 for an empty s, the length of s when the
// sum never exceeds the threshold.
void order_by_energy(const itpp::vec& s, double tol, int& k);

// W (m x n, m >= n >= 1) is replaced by the Q of its thin QR, cut before
// the first exactly zero pivot of R (first_zero_pivot): W keeps r <= n columns
// (0 x 0 when r = 0). On a failed factorisation W is emptied and false is
// returned.
bool orthonormalise_in_place(itpp::mat& W);

// The rank cut of the bases: the first i below min(rows, cols) with R(i, i)
// exactly 0.0 (a NaN is not zero), or that minimum when there is none.
int first_zero_pivot(const itpp::mat& R);

// The rank cut of an unpivoted QR, A = Q R, that drops only dependent
// directions. Q has R.rows() orthonormal columns at q (m rows, leading
// dimension ldq >= m), R is upper triangular (R.rows() x n), r =
// first_zero_pivot(R). Past an exactly zero pivot the unpivoted QR does not
// stop being a factorisation: a later column of A that is independent of the
// columns before it still has its component in the columns of Q from r on.
// So: when r is min(R.rows(), n), or the trailing block R(r:, r:) is exactly
// zero, nothing is touched and r is returned (Q's first r columns span A).
// Otherwise the trailing block is factorised with column pivoting (dgeqp3)
// and cut at its first exactly zero pivot, rank k; columns r .. r+k-1 of Q
// are overwritten by Q(:, r:) Z, Z the k leading orthonormal columns of that
// factorisation, and r + k is returned: Q's leading r + k columns are then an
// orthonormal basis of the span of A (the first r of them unchanged). What
// Q's later columns hold is undefined. A failed pivoted factorisation leaves
// Q as it was and returns r.
// Cost: O(R.rows() n^2) for the small factorisation and O(m R.rows() k) for
// the product, which runs a block of rows at a time at level 3: the scratch
// is one block of rows, never an m x n array.
int independent_columns_in_place(double* q, int m, int ldq, const itpp::mat& R);
