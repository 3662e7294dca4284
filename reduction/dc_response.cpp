/*
 * Computes the p x p DC port response P = B^T G^-1 B for a sparse real G and port matrix B.
 * dc_port_response factorises G once, solves for each port column and folds each solution into one
 * column of P through B's stored entries. port_block_product does the same folding for solutions
 * already held in a block whose columns lie ld apart.
 */
#include "reduction/dc_response.h"

#include "reduction/port_solves.h"
#include "reduction/sparse_columns.h"
#include "reduction/sparse_lu.h"

#include <utility>
#include <vector>

namespace {

using ColumnEntries = std::vector<std::vector<std::pair<int, double>>>;

// The stored entries of every column of B, read once.
ColumnEntries stored_columns(const itpp::Sparse_Mat<double>& B) {
  ColumnEntries columns(static_cast<size_t>(B.cols()));
  for (int i = 0; i < B.cols(); ++i) stored_column(B, i, columns[i]);
  return columns;
}

// Column j of P = B^T X from x, the column j of X.
void set_port_column(const ColumnEntries& B, const double* x, int j, itpp::mat& P) {
  // Row i of P is column i of B dotted with x over B's stored entries only.
  for (size_t i = 0; i < B.size(); ++i) {
    double sum = 0.0;
    for (const std::pair<int, double>& e : B[i]) sum += e.second * x[e.first];
    P(static_cast<int>(i), j) = sum;
  }
}

}  // namespace

void port_block_product(const itpp::Sparse_Mat<double>& B, const double* x, size_t ld, itpp::mat& P) {
  const ColumnEntries columns = stored_columns(B);
  const int p = B.cols();
  P.set_size(p, p);
  for (int j = 0; j < p; ++j) set_port_column(columns, x + static_cast<size_t>(j) * ld, j, P);
}

int64_t dc_port_response(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& B, itpp::mat& P) {
  const int p = B.cols();
  const CscMatrix A = csc_from_sparse(G);
  RealLu lu;
  int64_t status = lu.factorize(A);
  if (!lu_ok(status)) return status;
  // The solves use the numeric factors; the symbolic analysis is released before them.
  lu.release_symbolic();
  const ColumnEntries columns = stored_columns(B);
  P.set_size(p, p);
  std::vector<double> b, x(static_cast<size_t>(B.rows()));
  for (int j = 0; j < p; ++j) {
    dense_column(B, j, b);
    status = lu.solve(A, b.data(), x.data());
    // Returns at once; the columns of P before j are already set.
    if (!lu_ok(status)) return status;
    // An overflowed solution from a nearly singular factorisation is reported as kLuInvalidMatrix.
    if (!all_finite(x.data(), x.size())) return kLuInvalidMatrix;
    set_port_column(columns, x.data(), j, P);
  }
  return kLuOk;
}
