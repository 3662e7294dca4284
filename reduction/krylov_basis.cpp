#include "reduction/krylov_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/dc_response.h"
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

// Column j of block k of the Krylov sequence before orthogonalisation: x =
// G^-1 b_j for block 0, x = G^-1 C (column j of block k-1) after it, with
// prev that block (n x p, leading dimension n). rhs is scratch of n values.
// A solve that fails, or one whose result is not finite (a G that is
// numerically singular without an exactly zero pivot, or non-finite values in
// the circuit), is reported as a status; nothing non-finite goes on into a
// basis.
int64_t krylov_column(const RealLu& lu, const CscMatrix& A, const itpp::Sparse_Mat<double>& B,
                      const CscMatrix& C, const double* prev, int j, std::vector<double>& rhs, double* x) {
  const int n = B.rows();
  if (prev)
    csc_times_block(C, prev + static_cast<size_t>(j) * n, n, 1, rhs.data(), n);
  else
    dense_column(B, j, rhs);
  const int64_t status = lu.solve(A, rhs.data(), x);
  if (!lu_ok(status)) return status;
  if (!all_finite(x, static_cast<size_t>(n))) return kLuSingularMatrix;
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
                     const itpp::Sparse_Mat<double>& B, itpp::mat& V, itpp::mat* dc_response) {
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
  // V (block i in columns i*p .. i*p+p-1): besides V, only one right-hand
  // side of n values is held (with hundreds of ports a block of them would
  // add half a basis of order 2). C is read from compressed columns, made
  // once for the order - 1 products.
  V.set_size(n, order * p);
  std::vector<double> rhs(static_cast<size_t>(n));
  const CscMatrix C_columns = order > 1 ? csc_from_sparse(C) : CscMatrix();
  itpp::mat R, H;
  for (int k = 0; k < order; ++k) {
    double* block = V._data() + static_cast<size_t>(k) * p * n;
    const double* prev = k > 0 ? block - static_cast<size_t>(p) * n : nullptr;
    for (int j = 0; j < p; ++j) {
      status = krylov_column(lu, A, B, C_columns, prev, j, rhs, block + static_cast<size_t>(j) * n);
      if (!lu_ok(status)) {
        V.set_size(0, 0);
        return status;
      }
    }
    if (k == 0 && dc_response != nullptr) port_block_product(B, block, static_cast<size_t>(n), *dc_response);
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
