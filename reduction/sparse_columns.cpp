/*
 * Reads a const sparse matrix through copies of its columns, one at a time: the stored pairs of
 * one column, the count of those pairs over all columns, or one column spread into a dense vector.
 */
#include "reduction/sparse_columns.h"

void stored_column(const itpp::Sparse_Mat<double>& A, int c, std::vector<std::pair<int, double>>& out) {
  out.clear();
  // get_col copies the column: nnz() and get_nz are non-const, and nnz()
  // drops the stored zeros first.
  itpp::Sparse_Vec<double> col = A.get_col(c);
  const int used = col.nnz();
  out.reserve(static_cast<size_t>(used));
  for (int k = 0; k < used; ++k) {
    int r;
    double v;
    col.get_nz(k, r, v);
    out.emplace_back(r, v);
  }
}

size_t stored_entry_count(const itpp::Sparse_Mat<double>& A) {
  size_t count = 0;
  // Each column is copied in turn, so counting costs one pass over every entry; the total matches
  // what stored_column lists column by column.
  for (int c = 0; c < A.cols(); ++c) count += static_cast<size_t>(A.get_col(c).nnz());
  return count;
}

void dense_column(const itpp::Sparse_Mat<double>& B, int j, std::vector<double>& b) {
  b.assign(static_cast<size_t>(B.rows()), 0.0);
  itpp::Sparse_Vec<double> col = B.get_col(j);
  const int used = col.nnz();
  for (int k = 0; k < used; ++k) {
    int r;
    double v;
    col.get_nz(k, r, v);
    b[static_cast<size_t>(r)] = v;
  }
}
