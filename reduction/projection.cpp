#include "reduction/projection.h"

#include "linalg/dense_factorizations.h"
#include "reduction/sparse_products.h"

#include <itpp/base/algebra/qr.h>

#include <algorithm>
#include <iostream>

namespace {

// An orthonormal basis of the span of rows row0 .. row0+r-1 of V (n x m, the
// rows that belong to one kind of unknown), as a block of W onto columns
// col0 .. col0+rank-1. Only dependent directions are cut: a column that is
// exactly zero in these rows (a port's DC solution that no inductor carries)
// gives an exactly zero pivot, but the columns after it may still add
// directions, which independent_columns_in_place keeps.
// The thin QR runs on those rows where they lie in V, which they overwrite
// (no copy of the basis is made); it serves whenever it applies (r >= m): its
// columns are the leading columns of the full Householder Q, which would be
// r x r for a block of a million rows. With fewer rows than columns, the span
// is taken as the whole space (the identity block, no storage) when
// wide_storage is null; otherwise the full r x r factorisation of a copy of
// those rows is made into *wide_storage, which then holds the block. A block
// with no rows or no columns gives rank 0 (a QR of it would stop the process
// in LAPACK's argument check).
BasisBlock row_block_basis(itpp::mat& V, int row0, int r, int col0, itpp::mat* wide_storage) {
  const int n = V.rows();
  const int m = V.cols();
  BasisBlock block{row0, r, col0, 0, nullptr, r};
  if (r == 0 || m == 0) return block;
  itpp::mat R;
  double* q = nullptr;
  if (r >= m) {
    q = V._data() + row0;
    (void) thin_qr_block(q, r, m, n, R);
    block.ld = n;
  } else if (!wide_storage) {
    block.cols = r;
    return block;
  } else {
    // Fewer rows than columns: the full factorisation is only r x r here.
    (void) itpp::qr(V.get_rows(row0, row0 + r - 1), *wide_storage, R);
    q = wide_storage->_data();
    block.ld = wide_storage->rows();
  }
  block.data = q;
  block.cols = independent_columns_in_place(q, r, block.ld, R);
  return block;
}

}  // namespace

void project_model(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                   const itpp::Sparse_Mat<double>& B, ReducedModel& model, itpp::mat& V,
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
  const bool basis = m > 0 && V.rows() == n;
  BasisBlock nodes{P, n_internal, P, 0, nullptr, n_internal};
  if (basis && n_internal > 0) nodes = row_block_basis(V, P, n_internal, P, nullptr);
  const int rn = nodes.cols;

  itpp::mat wide_inductors;  // the inductor block when it has fewer rows than V has columns
  BasisBlock inductors{node_end, n_inductor, P + rn, 0, nullptr, n_inductor};
  if (n_inductor == 0) {
    std::cout << "** This is an RC circuit " << std::endl;
  } else {
    std::cout << "** this is an RLC/RLCK circuit " << std::endl;
    if (basis) inductors = row_block_basis(V, node_end, n_inductor, P + rn, &wide_inductors);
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
  // The basis is spent: its memory goes back before the model is written.
  V.set_size(0, 0);
  wide_inductors.set_size(0, 0);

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
