// The LAPACK and BLAS routines that linalg/ calls directly, declared here
// because IT++ does not export declarations for all of them (dsygv, dsyrk,
// dtrsm among others).
//
// Fortran calling convention: every argument by address, INTEGER as int
// (LP64 LAPACK), and one hidden trailing length argument (size_t) per
// CHARACTER argument, in the order of those arguments. All the routines write
// INFO: 0 on success, -i when argument i is illegal (reference LAPACK does not
// return then: its error handler prints a line and stops the process), > 0 for
// a numerical failure. Only linalg/*.cpp includes this header.
#pragma once

#include <complex>
#include <cstddef>

extern "C" {

// QR factorisation A = Q R: R in the upper triangle of a, the Householder
// vectors below it, their scalars in tau (min(m, n) entries). lwork >= max(1, n).
void dgeqrf_(const int* m, const int* n, double* a, const int* lda, double* tau, double* work,
             const int* lwork, int* info);
void zgeqrf_(const int* m, const int* n, std::complex<double>* a, const int* lda,
             std::complex<double>* tau, std::complex<double>* work, const int* lwork, int* info);

// Forms the m x n matrix Q with orthonormal columns from the k reflectors that
// dgeqrf left in a (m >= n >= k >= 0). lwork >= max(1, n).
void dorgqr_(const int* m, const int* n, const int* k, double* a, const int* lda,
             const double* tau, double* work, const int* lwork, int* info);
void zungqr_(const int* m, const int* n, const int* k, std::complex<double>* a, const int* lda,
             const std::complex<double>* tau, std::complex<double>* work, const int* lwork,
             int* info);

// Singular value decomposition A = U diag(s) V^T; a is destroyed. jobu/jobvt
// "A", "S", "O" or "N"; lwork = -1 is a size query answered in work[0].
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, std::size_t jobu_len,
             std::size_t jobvt_len);
// rwork holds 5 min(m, n) entries.
void zgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n,
             std::complex<double>* a, const int* lda, double* s, std::complex<double>* u,
             const int* ldu, std::complex<double>* vt, const int* ldvt,
             std::complex<double>* work, const int* lwork, double* rwork, int* info,
             std::size_t jobu_len, std::size_t jobvt_len);

// C = alpha A^T A + beta C (trans "T", A k x n) on the triangle uplo of the
// n x n C: the Gram matrix of a block of columns at level-3 speed.
void dsyrk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const double* a, const int* lda, const double* beta, double* c, const int* ldc,
            std::size_t uplo_len, std::size_t trans_len);

// B = alpha B op(A)^-1 (side "R") or alpha op(A)^-1 B (side "L") for the
// triangular A; dtrmm the same with op(A) in place of its inverse.
void dtrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb, std::size_t side_len, std::size_t uplo_len, std::size_t transa_len,
            std::size_t diag_len);
void dtrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const double* alpha, const double* a, const int* lda, double* b,
            const int* ldb, std::size_t side_len, std::size_t uplo_len, std::size_t transa_len,
            std::size_t diag_len);

// Cholesky factorisation A = U^T U (uplo "U"), in place; INFO = i > 0 when the
// leading minor of order i is not positive definite.
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info,
             std::size_t uplo_len);

// Estimate of the reciprocal condition number of a triangular matrix in the
// 1-norm ("1") or the infinity norm ("I"); work holds 3 n, iwork n entries.
void dtrcon_(const char* norm, const char* uplo, const char* diag, const int* n, const double* a,
             const int* lda, double* rcond, double* work, int* iwork, int* info,
             std::size_t norm_len, std::size_t uplo_len, std::size_t diag_len);

// The complex counterparts of the four above, for the complex Cholesky QR:
// zherk forms alpha A^H A + beta C (trans "C", alpha and beta real), zpotrf
// A = U^H U, ztrcon with work of 2 n complex and rwork of n real entries.
void zherk_(const char* uplo, const char* trans, const int* n, const int* k, const double* alpha,
            const std::complex<double>* a, const int* lda, const double* beta,
            std::complex<double>* c, const int* ldc, std::size_t uplo_len, std::size_t trans_len);
void ztrsm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const std::complex<double>* alpha, const std::complex<double>* a,
            const int* lda, std::complex<double>* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void ztrmm_(const char* side, const char* uplo, const char* transa, const char* diag, const int* m,
            const int* n, const std::complex<double>* alpha, const std::complex<double>* a,
            const int* lda, std::complex<double>* b, const int* ldb, std::size_t side_len,
            std::size_t uplo_len, std::size_t transa_len, std::size_t diag_len);
void zpotrf_(const char* uplo, const int* n, std::complex<double>* a, const int* lda, int* info,
             std::size_t uplo_len);
void ztrcon_(const char* norm, const char* uplo, const char* diag, const int* n,
             const std::complex<double>* a, const int* lda, double* rcond,
             std::complex<double>* work, double* rwork, int* info, std::size_t norm_len,
             std::size_t uplo_len, std::size_t diag_len);

// QR factorisation with column pivoting, A P = Q R: on entry jpvt(j) = 0
// lets column j move (jpvt is 1-based on return: column j of A P is column
// jpvt(j) of A); R and the reflectors as in dgeqrf. lwork = -1 is a size
// query answered in work[0]; lwork >= 3 n + 1.
void dgeqp3_(const int* m, const int* n, double* a, const int* lda, int* jpvt, double* tau,
             double* work, const int* lwork, int* info);

// Generalized symmetric-definite eigenproblem; itype 1 is A x = lambda B x.
// With jobz "V", a is overwritten by the B-orthonormal eigenvectors and b by
// the Cholesky factor of B; w ascending. lwork >= max(1, 3 n - 1).
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a,
            const int* lda, double* b, const int* ldb, double* w, double* work, const int* lwork,
            int* info, std::size_t jobz_len, std::size_t uplo_len);

}  // extern "C"
