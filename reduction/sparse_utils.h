// Small operations on the sparse and dense matrices of the reduction engines.
//
// - Element-wise exchange of two columns or two rows of a Sparse_Mat<double>
//   over a leading range (the composable swaps the port arrangement is defined
//   by; each element move is a linear search of a column, so a row swap costs
//   O(entries of n columns)).
// - Renumbering and cutting of a sparse matrix in one pass over its stored
//   entries (what a long composition of swaps followed by a cut amounts to),
//   with every column of the result allocated at its exact size.
// - Products of a dense matrix given by its transpose with a sparse matrix,
//   through the stored entries, for projections W^T A W with a tall W.
// - Text tables of a sparse or dense matrix written to a file, for inspecting
//   intermediate matrices.
// Nothing here prints on the console.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <vector>

// Exchanges columns a and b of S over rows 0 .. n-1 (n <= rows of S; nothing
// happens for n <= 0). Element by element: read, clear, then write with
// Sparse_Mat::set, which stores nothing for a zero, so a moved element leaves
// no stored element behind and no position written here holds an explicit zero
// afterwards (a NaN is not stored by set either). a and b must be valid columns;
// they are not checked.
void swap_sparse_cols(itpp::Sparse_Mat<double>& S, int a, int b, int n);

// The same for rows a and b over columns 0 .. n-1 (n <= columns of S).
void swap_sparse_rows(itpp::Sparse_Mat<double>& S, int a, int b, int n);

// Writes S to file_name (created or emptied) as a text table: an empty first
// line, then one line per row with every element in the stream's default
// number format followed by two blanks (elements not stored are written as 0).
// A file that cannot be opened is skipped silently. Costs O(nnz + rows x cols)
// time and O(nnz) extra memory.
void dump_sparse_matrix(const itpp::Sparse_Mat<double>& S, const char* file_name);

// The same table for a dense matrix.
void dump_matrix(const itpp::mat& M, const char* file_name);

// A rows x col_source.size() matrix picked out of A and renumbered: column j of
// the result is column col_source[j] of A, and a stored entry of A in row r
// lands in row row_target[r] when that is >= 0 (it is dropped when negative).
// row_target has one entry per row of A, with targets below `rows` and no
// target used twice; every col_source entry is a column of A. Exact zeros are
// not stored; values move unchanged (NaN included). Each column is allocated
// at its exact size and holds its rows in ascending order. O(nnz) plus a sort
// of each column.
itpp::Sparse_Mat<double> renumber_sparse(const itpp::Sparse_Mat<double>& A,
                                         const std::vector<int>& row_target, int rows,
                                         const std::vector<int>& col_source);

// Rows 0 .. rows-1 and columns 0 .. cols-1 of A (rows <= A.rows(),
// cols <= A.cols()), cut column by column at exact size. The fast equivalent of
// Sparse_Mat::get_submatrix for a leading block, which builds the result with
// a reserve of 200 entries per column first.
itpp::Sparse_Mat<double> leading_block(const itpp::Sparse_Mat<double>& A, int rows, int cols);

// Wt A, with Wt an m x n dense matrix (the transpose of a tall n x m basis W)
// and A an n x k sparse matrix: the m x k product W^T A. Column c of the result
// sums A(r, c) Wt(:, r) over the stored entries of column c, so the dense
// columns are read contiguously. O(nnz(A) x m).
itpp::mat dense_times_sparse(const itpp::mat& Wt, const itpp::Sparse_Mat<double>& A);

// Wt A Wt^T for square A (n x n) and Wt m x n: the m x m projection W^T A W.
// (Wt A) is formed a few hundred columns at a time and multiplied by the
// matching columns of Wt at once, so no m x n intermediate is allocated:
// O(nnz(A) x m + n x m^2) time, O(m x m) memory besides Wt.
itpp::mat project_transposed(const itpp::mat& Wt, const itpp::Sparse_Mat<double>& A);

// The same for a block-diagonal W = diag(W1, W2), W1 of split_col x split_row:
// Wt must be zero at rows >= split_row of columns < split_col and at rows
// < split_row of columns >= split_col (0 <= split_col <= n, 0 <= split_row <= m).
// Only the blocks that can be non-zero are multiplied, which halves the work
// for two blocks of similar width.
itpp::mat project_block_diagonal(const itpp::mat& Wt, const itpp::Sparse_Mat<double>& A, int split_col,
                                 int split_row);

// out = A X(:, first .. first+cols-1) for A n x k sparse and X k x (at least
// first+cols) dense, through the stored entries of A. out is resized to n x cols
// (its storage is reused when it already has that size), so a loop that
// multiplies blocks of one width allocates nothing after its first pass.
void sparse_times_columns(const itpp::Sparse_Mat<double>& A, const itpp::mat& X, int first, int cols,
                          itpp::mat& out);
