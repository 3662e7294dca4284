#include "reduction/krylov_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/port_solves.h"
#include "reduction/sparse_lu.h"
#include "reduction/sparse_columns.h"
#include "reduction/sparse_products.h"

#include <itpp/base/blas.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Solves G x = b for the p columns of the n x p block at rhs into the block at
// x (both with leading dimension n). A solve that fails, or one whose result
// is not finite (a G that is numerically singular without an exactly zero
// pivot, or non-finite values in the circuit), is reported as a status;
// nothing non-finite goes on into a basis.
int64_t solve_columns(const RealLu& lu, const CscMatrix& A, const double* rhs, int n, int p, double* x) {
  for (int j = 0; j < p; ++j) {
    const size_t at = static_cast<size_t>(j) * n;
    const int64_t status = lu.solve(A, rhs + at, x + at);
    if (!lu_ok(status)) return status;
    if (!all_finite(x + at, static_cast<size_t>(n))) return kLuSingularMatrix;
  }
  return kLuOk;
}

// T = T - Q (Q^T T) for the n x p blocks Q at q and T at t (leading dimension
// n): one modified Gram-Schmidt step against a whole block, through two BLAS
// products.
void remove_block(const double* q, int n, int p, double* t, itpp::mat& H) {
  const char no = 'N', trans = 'T';
  const double one = 1.0, minus_one = -1.0, zero = 0.0;
  H.set_size(p, p, false);
  blas::dgemm_(&trans, &no, &p, &p, &n, &one, q, &n, t, &n, &zero, H._data(), &p);
  blas::dgemm_(&no, &no, &n, &p, &p, &minus_one, q, &n, H._data(), &p, &one, t, &n);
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

  // Every block is solved, orthogonalised and orthonormalised where it lies in
  // V (block i in columns i*p .. i*p+p-1): besides V, only one n x p block of
  // right-hand sides is held, reused from block to block (fresh pages are
  // costly at millions of rows). C is read from compressed columns, made once
  // for the order - 1 products.
  V.set_size(n, order * p);
  std::vector<double> rhs(static_cast<size_t>(n) * p);
  std::vector<double> b;
  for (int j = 0; j < p; ++j) {
    dense_column(B, j, b);
    std::copy(b.begin(), b.end(), rhs.begin() + static_cast<std::ptrdiff_t>(j) * n);
  }
  const CscMatrix C_columns = order > 1 ? csc_from_sparse(C) : CscMatrix();
  itpp::mat R, H;
  for (int k = 0; k < order; ++k) {
    double* block = V._data() + static_cast<size_t>(k) * p * n;
    // Block 0 spans G^-1 B, block k G^-1 C (block k-1).
    if (k > 0) csc_times_block(C_columns, block - static_cast<size_t>(p) * n, n, p, rhs.data(), n);
    status = solve_columns(lu, A, rhs.data(), n, p, block);
    if (!lu_ok(status)) {
      V.set_size(0, 0);
      return status;
    }
    // One pass of modified Gram-Schmidt, newest block first, each coefficient
    // block taken from the new block as already reduced by the later ones. No
    // re-orthogonalisation and no deflation: the projection's rank cut removes
    // what is left dependent.
    for (int i = k - 1; i >= 0; --i) remove_block(V._data() + static_cast<size_t>(i) * p * n, n, p, block, H);
    // INFO is non-zero only for arguments that n >= p >= 1 rules out.
    (void) thin_qr_block(block, n, p, n, R);
  }
  return kLuOk;
}
