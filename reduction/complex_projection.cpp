/*
 * Projects a real sparse pencil G, C and port matrix B onto the first q columns of a complex basis
 * V. project_complex_basis checks the shapes, builds the union pencil of G and C, turns it into
 * rows with pattern_rows and hands it to project_on_rows. project_on_rows walks the rows in blocks
 * sized by lift_block_rows: lift_rows forms each block of G W and C W, and two zgemm calls add
 * W_b^H times that block into Gr and Cr. Br is built separately from B's stored entries. A shape
 * mismatch leaves all three outputs empty.
 */
#include "reduction/complex_projection.h"

#include "reduction/port_solves.h"

#include <itpp/base/blas.h>

#include <algorithm>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using Complex = std::complex<double>;

// The common failure result: all three outputs sized 0 x 0, so a caller never sees stale values.
void empty_model(itpp::cmat& Gr, itpp::cmat& Cr, itpp::cmat& Br) {
  Gr.set_size(0, 0);
  Cr.set_size(0, 0);
  Br.set_size(0, 0);
}

}  // namespace

RowPattern pattern_rows(const ShiftedPencil& pencil) {
  const CscMatrix& m = pencil.matrix;
  RowPattern rows;
  rows.n = static_cast<int>(m.n_rows);
  const size_t nnz = m.row_indices.size();
  // Counting sort by row: each entry bumps the slot one past its row, and the running sum then
  // turns counts into starts, e.g. row counts 2, 0, 3 give row_starts 0, 2, 2, 5.
  rows.row_starts.assign(static_cast<size_t>(rows.n) + 1, 0);
  for (size_t k = 0; k < nnz; ++k) ++rows.row_starts[static_cast<size_t>(m.row_indices[k]) + 1];
  for (int r = 0; r < rows.n; ++r) rows.row_starts[r + 1] += rows.row_starts[r];
  rows.cols.resize(nnz);
  rows.g_values.resize(nnz);
  rows.c_values.resize(nnz);
  // next[r] is row r's next free slot; columns are scanned in ascending order, so the columns
  // within each row come out ascending.
  std::vector<int64_t> next(rows.row_starts.begin(), rows.row_starts.end() - 1);
  for (int64_t c = 0; c < m.n_cols; ++c) {
    for (int64_t k = m.col_starts[c]; k < m.col_starts[c + 1]; ++k) {
      const size_t at = static_cast<size_t>(next[static_cast<size_t>(m.row_indices[k])]++);
      rows.cols[at] = static_cast<int>(c);
      rows.g_values[at] = pencil.g_values[k];
      rows.c_values[at] = pencil.c_values[k];
    }
  }
  return rows;
}

void lift_rows(const RowPattern& pattern, const itpp::cmat& V, int q, int r0, int rows, Complex* gq,
               Complex* cq, int ld) {
  const size_t n = static_cast<size_t>(V.rows());
  // Offset by r0 so that starts[i] and starts[i + 1] bound row r0 + i, while cols and values keep
  // their absolute positions.
  const int64_t* starts = pattern.row_starts.data() + r0;
  const int* cols = pattern.cols.data();
  const double* g = pattern.g_values.data();
  const double* c = pattern.c_values.data();
  // One basis column at a time: the block's share of the pattern stays in
  // cache across the columns, and the entries a row meets lie near it in the
  // column, so the column is read nearly in order.
  for (int l = 0; l < q; ++l) {
    const Complex* w = V._data() + static_cast<size_t>(l) * n;
    Complex* gl = gq + static_cast<size_t>(l) * ld;
    Complex* cl = cq + static_cast<size_t>(l) * ld;
    for (int i = 0; i < rows; ++i) {
      Complex sg(0.0, 0.0), sc(0.0, 0.0);
      for (int64_t k = starts[i]; k < starts[i + 1]; ++k) {
        const Complex x = w[cols[k]];
        sg += g[k] * x;
        sc += c[k] * x;
      }
      gl[i] = sg;
      cl[i] = sc;
    }
  }
}

// E.g. q = 32 gives 2048 rows per block, while q = 1000 gives 65, which is raised to the floor of
// 128; max(q, 1) keeps q = 0 from dividing by zero.
int lift_block_rows(int q) { return std::max(128, 65536 / std::max(q, 1)); }

void project_on_rows(const RowPattern& pattern, const itpp::Sparse_Mat<double>& B,
                     const itpp::cmat& V, int q, itpp::cmat& Gr, itpp::cmat& Cr, itpp::cmat& Br) {
  const int n = pattern.n;
  const int p = B.cols();
  if (q < 1 || q > V.cols() || n < 1 || V.rows() != n || B.rows() != n) {
    empty_model(Gr, Cr, Br);
    return;
  }
  // Zeroed because zgemm below runs with beta = one and only adds onto Gr and Cr.
  Gr.set_size(q, q, false);
  Cr.set_size(q, q, false);
  Gr.zeros();
  Cr.zeros();
  // W^H M W = sum over row blocks b of W_b^H (M W)_b: each block of M W is
  // folded in by one BLAS product as soon as it is formed.
  const int block = std::min(n, lift_block_rows(q));
  // Sized for a full block and reused; a shorter last block is packed with leading dimension rows.
  std::vector<Complex> gq(static_cast<size_t>(block) * q), cq(gq.size());
  const char conj_trans = 'C', no = 'N';
  const Complex one(1.0, 0.0);
  for (int r0 = 0; r0 < n; r0 += block) {
    const int rows = std::min(block, n - r0);
    lift_rows(pattern, V, q, r0, rows, gq.data(), cq.data(), rows);
    // Row r0 of V's column 0; with lda n the rows x q slice of V is read in place, and 'C' makes
    // it enter conjugate-transposed.
    const Complex* w = V._data() + r0;
    blas::zgemm_(&conj_trans, &no, &q, &q, &rows, &one, w, &n, gq.data(), &rows, &one, Gr._data(),
                 &q);
    blas::zgemm_(&conj_trans, &no, &q, &q, &rows, &one, w, &n, cq.data(), &rows, &one, Cr._data(),
                 &q);
  }

  // W^H b_j through the few stored entries of each port column.
  Br.set_size(q, p, false);
  Br.zeros();
  // Only the stored entries of b_j contribute, each adding conj(V(r, l)) b(r) to every row l of
  // column j.
  std::vector<std::pair<int, double>> column;
  for (int j = 0; j < p; ++j) {
    stored_column(B, j, column);
    for (const auto& e : column)
      for (int l = 0; l < q; ++l) Br(l, j) += std::conj(V(e.first, l)) * e.second;
  }
}

void project_complex_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                           const itpp::Sparse_Mat<double>& B, itpp::cmat& Gr, itpp::cmat& Cr,
                           itpp::cmat& Br, const itpp::cmat& V, int q) {
  const int n = B.rows();
  if (q < 1 || q > V.cols() || V.rows() != n || n < 1 || G.rows() != n || G.cols() != n ||
      C.rows() != n || C.cols() != n) {
    empty_model(Gr, Cr, Br);
    return;
  }
  // The pencil supplies only its pattern and its separate G and C values; pattern_rows does not
  // read its matrix values.
  project_on_rows(pattern_rows(shifted_pencil(G, C)), B, V, q, Gr, Cr, Br);
}
