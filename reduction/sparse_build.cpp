#include "reduction/sparse_build.h"

#include <cmath>
#include <numeric>

itpp::Sparse_Vec<double>& scratch_column(std::vector<itpp::Sparse_Vec<double>>& scratch,
                                         itpp::Sparse_Vec<double>& own, int rows, int count) {
  const bool kept = count < static_cast<int>(scratch.size());
  itpp::Sparse_Vec<double>& column = kept ? scratch[static_cast<size_t>(count)] : own;
  // A scratch column is only ever sized for its own count.
  if (!kept || column.size() != rows) column.set_size(rows, count);
  column.clear();
  return column;
}

void sparse_from_entries(int rows, int cols, const std::vector<SparseEntry>& entries, SparseBuildBuffers& b,
                         itpp::Sparse_Mat<double>& M) {
  M.set_size(0, 0, -1);        // frees what M held: set_size keeps the columns when their count stays
  M.set_size(rows, cols, -1);  // no data arrays yet: 48 bytes per column
  // A stable counting sort by column that copies row and value: the entries
  // are read once in their order and the columns then worked through in
  // sequence (gathering them through an index would wait on memory for nearly
  // every entry). The starts move on while placing and are shifted back once.
  std::vector<size_t>& start = b.col_start;
  start.assign(static_cast<size_t>(cols) + 1, 0);
  for (const SparseEntry& e : entries) ++start[static_cast<size_t>(e.col) + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  b.rows.resize(entries.size());
  b.values.resize(entries.size());
  for (const SparseEntry& e : entries) {
    const size_t at = start[e.col]++;
    b.rows[at] = e.row;
    b.values[at] = e.value;
  }
  std::copy_backward(start.begin(), start.end() - 1, start.end());
  start[0] = 0;

  using Cell = SparseBuildBuffers::Cell;
  std::vector<Cell>& column = b.column;
  if (b.scratch.empty()) b.scratch.resize(64);
  for (int c = 0; c < cols; ++c) {
    const size_t first = start[c], last = start[c + 1];
    if (first == last) continue;
    column.clear();
    for (size_t k = first; k < last; ++k) column.push_back({b.rows[k], b.values[k]});
    // Stably, so that the entries at one position keep their given order.
    stable_sort_short(column.begin(), column.end(), [](const Cell& x, const Cell& y) { return x.row < y.row; });
    int distinct = 0;
    for (size_t i = 0; i < column.size(); ++i) distinct += i == 0 || column[i].row != column[i - 1].row;
    itpp::Sparse_Vec<double> own;
    itpp::Sparse_Vec<double>& stored = scratch_column(b.scratch, own, rows, distinct);
    for (size_t i = 0; i < column.size();) {
      const int row = column[i].row;
      double sum = column[i].value;
      for (++i; i < column.size() && column[i].row == row; ++i) sum += column[i].value;
      // set_new appends without a search but drops zeros (and NaN); add_elem
      // keeps them as stored entries at the cost of one scan of the column.
      if (sum != 0.0 && !std::isnan(sum))
        stored.set_new(row, sum);
      else
        stored.add_elem(row, sum);
    }
    M.set_col(c, stored);
  }
}
