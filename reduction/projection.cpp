#include "reduction/projection.h"

#include "linalg/dense_factorizations.h"
#include "reduction/sparse_utils.h"

#include <itpp/base/algebra/qr.h>

#include <algorithm>
#include <iostream>

namespace {

// Rows first .. first+count-1 of V, copied column by column.
itpp::mat row_slice(const itpp::mat& V, int first, int count) {
  itpp::mat out(count, V.cols());
  for (int j = 0; j < V.cols(); ++j)
    std::copy_n(V._data() + static_cast<size_t>(j) * V.rows() + first, count,
                out._data() + static_cast<size_t>(j) * count);
  return out;
}

// An orthonormal basis of the span of `rows` (r x m, the rows of V that belong
// to one kind of unknown), cut at the first exactly zero pivot of its QR
// factor: the first `rank` columns of `basis` (later columns are to be
// ignored; they are not cut off, which would copy the block). The thin QR
// serves whenever it applies (r >= m): its columns are the leading columns of
// the full Householder Q, which would be r x r for a block of a million rows.
// A block with no rows or no columns gives rank 0 (a QR of it would stop the
// process in LAPACK's argument check).
void row_block_basis(const itpp::mat& rows, bool identity_when_wide, itpp::mat& basis, int& rank) {
  const int r = rows.rows();
  const int m = rows.cols();
  rank = 0;
  basis.set_size(0, 0);
  if (r == 0 || m == 0) return;
  itpp::mat R;
  if (r >= m) {
    (void) thin_qr(rows, basis, R);
  } else if (identity_when_wide) {
    // More basis columns than rows: the span is taken as the whole space.
    basis.set_size(r, r);
    basis.zeros();
    for (int i = 0; i < r; ++i) basis(i, i) = 1.0;
    rank = r;
    return;
  } else {
    // Fewer rows than columns: the full factorisation is only r x r here.
    (void) itpp::qr(rows, basis, R);
  }
  rank = first_zero_pivot(R);
}

// Wt(row0 + a, col0 + i) = Q(i, a) for a < cols, i < Q.rows(): a transposed
// copy in tiles, so that neither matrix is walked with a stride of millions.
void put_transposed(const itpp::mat& Q, int cols, itpp::mat& Wt, int row0, int col0) {
  const int rows = Q.rows();
  const int ldw = Wt.rows();
  const int tile = 64;
  for (int i0 = 0; i0 < rows; i0 += tile) {
    const int i1 = std::min(rows, i0 + tile);
    for (int a = 0; a < cols; ++a) {
      const double* q = Q._data() + static_cast<size_t>(a) * rows;
      for (int i = i0; i < i1; ++i) Wt._data()[static_cast<size_t>(col0 + i) * ldw + row0 + a] = q[i];
    }
  }
}

}  // namespace

void project_model(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                   const itpp::Sparse_Mat<double>& B, ReducedModel& model, const itpp::mat& V,
                   int first_inductor_index, int n_vsrc, const PortLayout& layout) {
  const int n = B.rows();
  const int p = B.cols();
  const int m = V.cols();  // an n x 0 V arrives as 0 x 0 (IT++ collapses it)
  const int P = layout.n_isrc_nodes + layout.n_vsrc_nodes;
  const int node_end = std::max(P, std::min(first_inductor_index - 1, n));  // internal nodes: P .. node_end-1
  const int n_internal = node_end - P;
  const int n_inductor = n - node_end;

  // Internal node rows. When V has more columns than there are internal nodes
  // (or there are none), its node rows span, at most, the whole internal space;
  // that space is then used whole, which keeps every direction of V and never
  // hands a wide block to the thin QR.
  itpp::mat Qn, Ql;
  int rn = 0, rl = 0;
  if (m > 0 && n_internal > 0) row_block_basis(row_slice(V, P, n_internal), true, Qn, rn);

  if (n_inductor == 0) {
    std::cout << "** This is an RC circuit " << std::endl;
  } else {
    std::cout << "** this is an RLC/RLCK circuit " << std::endl;
    if (m > 0) row_block_basis(row_slice(V, node_end, n_inductor), false, Ql, rl);
  }

  const int n_red = P + rn + rl;
  model.n_red = n_red;
  model.n_red_nodes = P + rn;

  // W = diag(I_P, Qn, Ql) is held as its transpose, so that the products with
  // the sparse matrices read its columns contiguously. It is dense n_red x n.
  itpp::mat Wt(n_red, n);
  Wt.zeros();
  for (int i = 0; i < P; ++i) Wt(i, i) = 1.0;
  put_transposed(Qn, rn, Wt, P, P);
  put_transposed(Ql, rl, Wt, P + rn, node_end);
  Qn.set_size(0, 0);
  Ql.set_size(0, 0);

  // W is block diagonal: node rows onto the first P + rn reduced unknowns,
  // inductor rows onto the last rl.
  const itpp::mat Gp = project_block_diagonal(Wt, G, node_end, P + rn);
  const itpp::mat Cp = project_block_diagonal(Wt, C, node_end, P + rn);
  const itpp::mat Bp = dense_times_sparse(Wt, B);
  Wt.set_size(0, 0);

  const int size = n_red + n_vsrc;
  model.Gr.set_size(size, size);
  model.Gr.zeros();
  model.Cr.set_size(size, size);
  model.Cr.zeros();
  model.Br.set_size(size, p);
  model.Br.zeros();
  if (n_red > 0) {
    model.Gr.set_submatrix(0, 0, Gp);
    model.Cr.set_submatrix(0, 0, Cp);
  }

  // Current sources: their arranged B columns, unchanged since W is the
  // identity on the port nodes, where B has its only entries.
  const int n_isrc = std::min(p - n_vsrc, static_cast<int>(layout.isrc_port_cols.size()));
  for (int l = 0; l < n_isrc; ++l) {
    const int c = layout.isrc_port_cols[l];
    if (c < 0 || c >= p) continue;
    for (int i = 0; i < n_red; ++i) model.Br(i, c) = Bp(i, c);
  }

  // Voltage sources: the arrangement turned each into injections +1/-1 at its
  // port nodes; restoring the branch unknown gives the MNA stamp again (branch
  // column +1/-1, branch row -1/+1, Br -1 in the branch row). 0.0 - v rather
  // than -v keeps the zeros of the branch row positive.
  const int n_branch = std::min(n_vsrc, static_cast<int>(layout.vsrc_port_cols.size()));
  for (int l = 0; l < n_branch; ++l) {
    const int c = layout.vsrc_port_cols[l];
    if (c < 0 || c >= p) continue;
    for (int i = 0; i < n_red; ++i) {
      model.Gr(i, n_red + l) = Bp(i, c);
      model.Gr(n_red + l, i) = 0.0 - Bp(i, c);
    }
    model.Br(n_red + l, c) = -1.0;
  }

  // Take back the unit conductance to ground that the arrangement put at each
  // voltage-source port node.
  for (int i = layout.n_isrc_nodes; i < P; ++i) model.Gr(i, i) -= 1.0;
}
