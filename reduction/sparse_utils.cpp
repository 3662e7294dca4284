#include "reduction/sparse_utils.h"

#include "reduction/sparse_build.h"
#include "reduction/sparse_columns.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <utility>

namespace {

// Writes one table row per line; the matrix is read through cell(i, j).
template <class Cell>
void write_table(const char* file_name, int rows, int cols, Cell cell) {
  std::ofstream out(file_name, std::ios::out | std::ios::trunc);
  if (!out) return;
  out << std::endl;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) out << cell(i, j) << "  ";
    out << std::endl;
  }
}

}  // namespace

void swap_sparse_cols(itpp::Sparse_Mat<double>& S, int a, int b, int n) {
  for (int i = 0; i < n; ++i) {
    const double x = S(i, a);
    S.clear_elem(i, a);
    const double y = S(i, b);
    S.set(i, a, y);
    S.clear_elem(i, b);
    S.set(i, b, x);
  }
}

void swap_sparse_rows(itpp::Sparse_Mat<double>& S, int a, int b, int n) {
  for (int i = 0; i < n; ++i) {
    const double x = S(a, i);
    S.clear_elem(a, i);
    const double y = S(b, i);
    S.set(a, i, y);
    S.clear_elem(b, i);
    S.set(b, i, x);
  }
}

void dump_sparse_matrix(const itpp::Sparse_Mat<double>& S, const char* file_name) {
  // The table runs row by row while the matrix is stored by columns: gather
  // the entries per row once (ascending columns, since columns are visited in
  // order) instead of searching a column for every one of the rows x cols cells.
  const int rows = S.rows();
  std::vector<std::vector<std::pair<int, double>>> by_row(static_cast<size_t>(rows));
  std::vector<std::pair<int, double>> column;
  for (int c = 0; c < S.cols(); ++c) {
    stored_column(S, c, column);
    for (const auto& e : column) by_row[e.first].emplace_back(c, e.second);
  }
  std::ofstream out(file_name, std::ios::out | std::ios::trunc);
  if (!out) return;
  out << std::endl;
  for (int i = 0; i < rows; ++i) {
    const auto& row = by_row[i];
    size_t next = 0;
    for (int j = 0; j < S.cols(); ++j) {
      double v = 0.0;
      if (next < row.size() && row[next].first == j) v = row[next++].second;
      out << v << "  ";
    }
    out << std::endl;
  }
}

void dump_matrix(const itpp::mat& M, const char* file_name) {
  write_table(file_name, M.rows(), M.cols(), [&M](int i, int j) { return M(i, j); });
}

void renumber_sparse(const itpp::Sparse_Mat<double>& A, const std::vector<int>& row_target, int rows,
                     const std::vector<int>& col_source, itpp::Sparse_Mat<double>& out) {
  const int cols = static_cast<int>(col_source.size());
  out.set_size(0, 0, -1);        // frees what out held: set_size keeps the columns when their count stays
  out.set_size(rows, cols, -1);  // no data arrays yet: each column is sized below
  std::vector<std::pair<int, double>> column;
  std::vector<itpp::Sparse_Vec<double>> scratch(64);
  itpp::Sparse_Vec<double> own;
  for (int j = 0; j < cols; ++j) {
    stored_column(A, col_source[j], column);
    size_t kept = 0;
    for (const auto& e : column) {
      const int target = row_target[e.first];
      if (target >= 0) column[kept++] = {target, e.second};
    }
    if (kept == 0) continue;
    column.resize(kept);
    std::sort(column.begin(), column.end(),
              [](const std::pair<int, double>& x, const std::pair<int, double>& y) { return x.first < y.first; });
    itpp::Sparse_Vec<double>& result = scratch_column(scratch, own, rows, static_cast<int>(kept));
    // set_new appends without searching the column; it skips exact zeros (the
    // stored zeros were already dropped) and NaN, which add_elem keeps.
    for (const auto& e : column) {
      if (!std::isnan(e.second))
        result.set_new(e.first, e.second);
      else
        result.add_elem(e.first, e.second);
    }
    out.set_col(j, result);
  }
}
