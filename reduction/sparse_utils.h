// Small operations on the sparse and dense matrices of the reduction engines.
//
// - Element-wise exchange of two columns or two rows of a Sparse_Mat<double>
//   over a leading range (the composable swaps the port arrangement is defined
//   by; each element move is a linear search of a column, so a row swap costs
//   O(entries of n columns)).
// - Renumbering and cutting of a sparse matrix in one pass over its stored
//   entries (what a long composition of swaps followed by a cut amounts to),
//   with every column of the result allocated at its exact size.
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

// out = the rows x col_source.size() matrix picked out of A and renumbered:
// column j of out is column col_source[j] of A, and a stored entry of A in
// row r lands in row row_target[r] when that is >= 0 (it is dropped when
// negative). row_target has one entry per row of A, with targets below `rows`
// and no target used twice; every col_source entry is a column of A; out is
// not A. Exact zeros are not stored; values move unchanged (NaN included).
// Each column is allocated at its exact size and holds its rows in ascending
// order. Built in place (an IT++ matrix assigned whole copies every column).
// O(nnz) plus a sort of each column.
void renumber_sparse(const itpp::Sparse_Mat<double>& A, const std::vector<int>& row_target, int rows,
                     const std::vector<int>& col_source, itpp::Sparse_Mat<double>& out);
