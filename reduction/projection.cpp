#include "reduction/projection.h"

#include "linalg/dense_factorizations.h"
#include "reduction/sparse_products.h"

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
// factor, as a block of W: rows row0 .. row0+r-1 onto columns col0 ..
// col0+rank-1. `rows` is factorised in place and becomes the block's storage
// (its later columns are ignored, not cut off, which would copy the block).
// The thin QR serves whenever it applies (r >= m): its columns are the leading
// columns of the full Householder Q, which would be r x r for a block of a
// million rows. A block with no rows or no columns gives rank 0 (a QR of it
// would stop the process in LAPACK's argument check).
BasisBlock row_block_basis(itpp::mat& rows, bool identity_when_wide, int row0, int col0) {
  const int r = rows.rows();
  const int m = rows.cols();
  BasisBlock block{row0, r, col0, 0, nullptr, r};
  if (r == 0 || m == 0) return block;
  itpp::mat R;
  if (r >= m) {
    (void) thin_qr_in_place(rows, R);
  } else if (identity_when_wide) {
    // More basis columns than rows: the span is taken as the whole space,
    // the identity block, which needs no storage.
    rows.set_size(0, 0);
    block.cols = r;
    return block;
  } else {
    // Fewer rows than columns: the full factorisation is only r x r here.
    itpp::mat Q;
    (void) itpp::qr(rows, Q, R);
    rows = Q;
  }
  block.cols = first_zero_pivot(R);
  block.data = rows._data();
  block.ld = rows.rows();
  return block;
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
  BasisBlock nodes{P, n_internal, P, 0, nullptr, n_internal};
  if (m > 0 && n_internal > 0) {
    Qn = row_slice(V, P, n_internal);
    nodes = row_block_basis(Qn, true, P, P);
  }
  const int rn = nodes.cols;

  BasisBlock inductors{node_end, n_inductor, P + rn, 0, nullptr, n_inductor};
  if (n_inductor == 0) {
    std::cout << "** This is an RC circuit " << std::endl;
  } else {
    std::cout << "** this is an RLC/RLCK circuit " << std::endl;
    if (m > 0) {
      Ql = row_slice(V, node_end, n_inductor);
      inductors = row_block_basis(Ql, false, node_end, P + rn);
    }
  }
  const int rl = inductors.cols;

  const int n_red = P + rn + rl;
  model.n_red = n_red;
  model.n_red_nodes = P + rn;

  // W = diag(I_P, Qn, Ql) is read through its blocks where they lie; it is
  // never assembled (it would be a dense n x n_red array).
  BlockBasis W;
  W.n = n;
  W.m = n_red;
  if (P > 0) W.blocks.push_back({0, P, 0, P, nullptr, P});
  if (rn > 0) W.blocks.push_back(nodes);
  if (rl > 0) W.blocks.push_back(inductors);
  const itpp::mat Gp = project_sparse(W, G);
  const itpp::mat Cp = project_sparse(W, C);
  const itpp::mat Bp = transpose_times_sparse(W, B);
  Qn.set_size(0, 0);
  Ql.set_size(0, 0);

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
