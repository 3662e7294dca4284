// Building IT++ sparse matrices at their exact size.
//
// Sparse_Mat<double> reserves 100 entries (1.2 KB) per column on the first
// insertion and copies that reserve with every copy of the matrix: 1.2 GiB for
// a G of a million unknowns. The builder here allocates each column once, at
// the number of entries it will hold.
#pragma once

#include <itpp/base/smat.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// One entry of a matrix under construction (0-based).
struct SparseEntry {
  int row;
  int col;
  double value;
};

// The builder's working memory. A caller that builds several matrices in turn
// keeps one and passes it each time: the largest matrix touches the memory
// first and the others reuse it, since fresh memory costs more than the
// building itself. A caller may reserve rows and values (for the number of
// entries) and col_start (for cols + 1) beforehand, as it likes.
struct SparseBuildBuffers {
  std::vector<size_t> col_start;  // size cols + 1: column c owns [col_start[c], col_start[c + 1]) below
  std::vector<int> rows;          // the entries' rows by column, in the given order within one
  std::vector<double> values;     // their values, alike
  struct Cell {
    int row;
    double value;
  };
  std::vector<Cell> column;  // one column, sorted by row
  // Columns under construction, by their number of entries below 64 (nearly
  // all columns are that short): set_col copies a column into the matrix, and
  // a column kept for reuse saves allocating and freeing one per column.
  std::vector<itpp::Sparse_Vec<double>> scratch;
};

// A column of `rows` rows with room for exactly `count` entries, empty, for
// building one column of a matrix before set_col copies it in (which copies
// at the column's own size). Columns of fewer than scratch.size() entries come
// from scratch, one kept per count, so building a matrix column by column
// allocates nothing after the first columns of each count; longer ones are
// made in `own`.
itpp::Sparse_Vec<double>& scratch_column(std::vector<itpp::Sparse_Vec<double>>& scratch,
                                         itpp::Sparse_Vec<double>& own, int rows, int count);

// Makes M the rows x cols matrix holding the given entries, each column
// allocated once at its exact size. Entries at one position are summed, in the
// order given. Entries whose sum is zero (or NaN) are kept as stored entries
// (IT++ drops zeros at its next count of the column). Within a column the
// entries are stored in ascending row order. Every index must lie inside the
// matrix; the caller checks. Built in place: IT++ matrices have no move, and
// assigning a finished one would copy every column.
void sparse_from_entries(int rows, int cols, const std::vector<SparseEntry>& entries, SparseBuildBuffers& buffers,
                         itpp::Sparse_Mat<double>& M);

// Sorts [first, last) stably by less: by insertion when the range is short,
// as the rows of a netlist's matrices nearly always are, otherwise by
// std::stable_sort (one node may meet millions of elements).
template <class It, class Less>
void stable_sort_short(It first, It last, Less less) {
  if (last - first > 16) {
    std::stable_sort(first, last, less);
    return;
  }
  for (It i = first; i != last; ++i)
    for (It j = i; j != first && less(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
}
