#include "reduction/krylov_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/port_solves.h"
#include "reduction/sparse_lu.h"
#include "reduction/sparse_products.h"

#include <itpp/base/blas.h>

#include <cmath>
#include <limits>

namespace {

// Solves G x = b for every column of `rhs` into the same column of `out`
// (both n x p). A solve that fails, or one whose result is not finite (a G that
// is numerically singular without an exactly zero pivot, or non-finite values
// in the circuit), is reported as a status; nothing non-finite goes on into a
// basis.
int64_t solve_columns(const RealLu& lu, const CscMatrix& A, const itpp::mat& rhs, itpp::mat& out) {
  const int n = rhs.rows();
  const int p = rhs.cols();
  out.set_size(n, p, false);
  for (int j = 0; j < p; ++j) {
    const double* b = rhs._data() + static_cast<size_t>(j) * n;
    double* x = out._data() + static_cast<size_t>(j) * n;
    const int64_t status = lu.solve(A, b, x);
    if (!lu_ok(status)) return status;
    if (!all_finite(x, static_cast<size_t>(n))) return kLuSingularMatrix;
  }
  return kLuOk;
}

// T = T - Q (Q^T T) for the n x p block Q stored at `q` (leading dimension n):
// one modified Gram-Schmidt step against a whole block, through two BLAS
// products and without copying Q.
void remove_block(const double* q, int n, int p, itpp::mat& T, itpp::mat& H) {
  const char no = 'N', trans = 'T';
  const double one = 1.0, minus_one = -1.0, zero = 0.0;
  H.set_size(p, p, false);
  blas::dgemm_(&trans, &no, &p, &p, &n, &one, q, &n, T._data(), &n, &zero, H._data(), &p);
  blas::dgemm_(&no, &no, &n, &p, &p, &minus_one, q, &n, H._data(), &p, &one, T._data(), &n);
}

}  // namespace

int64_t krylov_basis(int order, const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                     const itpp::Sparse_Mat<double>& B, itpp::mat& V) {
  V.set_size(0, 0);
  const int n = B.rows();
  const int p = B.cols();
  if (order > 0 && static_cast<int64_t>(n) * p * order > std::numeric_limits<int>::max())
    return kLuBasisTooLarge;

  const CscMatrix A = csc_from_sparse(G);
  RealLu lu;
  // Iterative refinement makes each solve about three times slower (the 40
  // solves of order 10 with 4 ports at a million unknowns: 21 s against 8 s)
  // for a scaled residual of 1e-16 instead of 8e-16, far below what the basis
  // needs: its blocks are orthonormalised and the model is checked at the
  // ports, not at 1e-15.
  lu.set_iterative_refinement(false);
  int64_t status = lu.factorize(A);
  if (!lu_ok(status)) return status;
  lu.release_symbolic();  // the solves need the numeric factors only

  if (p == 0 || order < 1) return kLuOk;
  if (n < p) {
    // More ports than unknowns (the port arrangement gives every port a node
    // of its own, so the tool never gets here): the first block would already
    // span the whole space, and a thin QR of n x p needs n >= p.
    V.set_size(n, n);
    V.zeros();
    for (int i = 0; i < n; ++i) V(i, i) = 1.0;
    return kLuOk;
  }

  // The blocks are built in place in V: block i in columns i*p .. i*p+p-1.
  // The n x p work matrices keep their storage from block to block (fresh
  // pages are costly at millions of rows).
  V.set_size(n, order * p);
  itpp::mat rhs(n, p);
  for (int j = 0; j < p; ++j) rhs.set_col(j, B.get_col(j).full());
  itpp::mat T2, R, H;
  // Block 0: the orthonormalised G^-1 B.
  status = solve_columns(lu, A, rhs, T2);
  if (!lu_ok(status)) {
    V.set_size(0, 0);
    return status;
  }
  // Orthonormalised in place (T2 becomes the block): INFO is non-zero only
  // for arguments that n >= p >= 1 rules out.
  (void) thin_qr_in_place(T2, R);
  V.set_submatrix(0, 0, T2);

  for (int k = 1; k < order; ++k) {
    // T2 = G^-1 C (block k-1); C is applied through its stored entries.
    sparse_times_columns(C, V, (k - 1) * p, p, rhs);
    status = solve_columns(lu, A, rhs, T2);
    if (!lu_ok(status)) {
      V.set_size(0, 0);
      return status;
    }
    // One pass of modified Gram-Schmidt, newest block first, each coefficient
    // block taken from T2 as already reduced by the later blocks. No
    // re-orthogonalisation and no deflation: the projection's rank cut removes
    // what is left dependent.
    for (int i = k - 1; i >= 0; --i) remove_block(V._data() + static_cast<size_t>(i) * p * n, n, p, T2, H);
    (void) thin_qr_in_place(T2, R);
    V.set_submatrix(0, k * p, T2);
  }
  return kLuOk;
}
