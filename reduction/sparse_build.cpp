#include "reduction/sparse_build.h"

#include <algorithm>
#include <cmath>

itpp::Sparse_Mat<double> sparse_from_entries(int rows, int cols, std::vector<SparseEntry>& entries) {
  // Counting sort by column, then a sort by row inside each column: O(nnz log d)
  // for columns of d entries, where a sort of all entries would be O(nnz log nnz).
  std::vector<size_t> starts(static_cast<size_t>(cols) + 1, 0);
  for (const SparseEntry& e : entries) ++starts[static_cast<size_t>(e.col) + 1];
  for (int c = 0; c < cols; ++c) starts[c + 1] += starts[c];
  std::vector<SparseEntry> by_col(entries.size());
  {
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const SparseEntry& e : entries) by_col[next[e.col]++] = e;
  }
  entries.clear();
  entries.shrink_to_fit();

  itpp::Sparse_Mat<double> M;
  M.set_size(rows, cols, -1);  // no data arrays yet: 48 bytes per column
  for (int c = 0; c < cols; ++c) {
    auto first = by_col.begin() + static_cast<std::ptrdiff_t>(starts[c]);
    auto last = by_col.begin() + static_cast<std::ptrdiff_t>(starts[c + 1]);
    if (first == last) continue;
    // A stable sort keeps the given order among duplicates, so sums are formed
    // in input order.
    std::stable_sort(first, last, [](const SparseEntry& a, const SparseEntry& b) { return a.row < b.row; });
    int distinct = 0;
    for (auto it = first; it != last; ++it)
      if (it == first || it->row != (it - 1)->row) ++distinct;
    itpp::Sparse_Vec<double> column(rows, distinct);
    for (auto it = first; it != last;) {
      const int row = it->row;
      double sum = it->value;
      for (++it; it != last && it->row == row; ++it) sum += it->value;
      // set_new appends without a search but drops zeros (and NaN); add_elem
      // keeps them as stored entries at the cost of one scan of the column.
      if (sum != 0.0 && !std::isnan(sum))
        column.set_new(row, sum);
      else
        column.add_elem(row, sum);
    }
    M.set_col(c, column);
  }
  return M;
}
