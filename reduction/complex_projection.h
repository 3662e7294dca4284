// Projection of a real circuit onto a complex basis.
//
// With W the basis (n x q, complex) the reduced model is Gr = W^H (G W),
// Cr = W^H (C W) and Br = W^H B. G W and C W are formed a block of rows at a
// time from the union pattern of G and C held by rows, and each block is
// folded into the products at once: no n x q product is ever held, so the
// projection needs no memory of the basis' size. The adaptive loop's error
// check lifts the basis through G and C the same way. No symmetry is assumed.
#pragma once

#include "reduction/sparse_lu.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <complex>
#include <cstdint>
#include <vector>

// The union pattern of G and C (both n x n) by rows: row r stores, at
// positions row_starts[r] .. row_starts[r + 1] - 1, the columns it meets and
// G's and C's values there (0.0 where only the other matrix stores one).
struct RowPattern {
  int n = 0;
  std::vector<int64_t> row_starts;  // n + 1
  std::vector<int> cols;            // nnz
  std::vector<double> g_values;     // nnz
  std::vector<double> c_values;     // nnz
};

// The rows of the pencil's union pattern (pencil.matrix's compressed columns
// with G's values in pencil.g_values and C's in pencil.c_values; the current
// values of pencil.matrix are not read). O(n + nnz).
RowPattern pattern_rows(const ShiftedPencil& pencil);

// Rows r0 .. r0 + rows - 1 of G W and of C W, W being the first q columns of
// V (n rows): written column by column to gq and cq, each with leading
// dimension ld >= rows (entry (i, l) at i + l ld). Cost O(q) per stored entry
// of those rows. The caller keeps 0 <= r0, r0 + rows <= n and q <= columns of V.
void lift_rows(const RowPattern& pattern, const itpp::cmat& V, int q, int r0, int rows,
               std::complex<double>* gq, std::complex<double>* cq, int ld);

// The rows of a block of G W and C W that fit in cache beside their share of
// the basis: the row count the projection and the error check lift at once.
int lift_block_rows(int q);

// Gr = W^H G W and Cr = W^H C W (q x q), Br = W^H B (q x p), W the first q
// columns of V, G and C given by their row pattern, B (n x p) read through its
// stored entries. Memory: two blocks of lift_block_rows(q) x q besides the
// results. Gr, Cr and Br are replaced; emptied unless 1 <= q <= columns of V
// and V and B have the pattern's n rows.
void project_on_rows(const RowPattern& pattern, const itpp::Sparse_Mat<double>& B,
                     const itpp::cmat& V, int q, itpp::cmat& Gr, itpp::cmat& Cr, itpp::cmat& Br);

// With W the first q columns of V (n x q, complex) and W^H its conjugate
// transpose: Gr = W^H G W and Cr = W^H C W (q x q), Br = W^H B (q x p).
// G and C are n x n, B n x p, all real and read only; no symmetry is assumed.
// project_on_rows on the union pattern of G and C. Gr, Cr and Br are
// replaced. Requires 1 <= q <= columns of V; with q outside that range, or V
// without n rows, the three outputs are emptied.
void project_complex_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                           const itpp::Sparse_Mat<double>& B, itpp::cmat& Gr, itpp::cmat& Cr,
                           itpp::cmat& Br, const itpp::cmat& V, int q);
