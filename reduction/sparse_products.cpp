#include "reduction/sparse_products.h"

namespace {

// Calls f(row, value) for every stored entry of column c. get_col copies the
// column, which keeps the const matrix untouched (IT++'s nz accessors are
// non-const) and costs O(entries of the column).
template <class F>
void for_each_stored(const itpp::Sparse_Mat<double>& A, int c, F f) {
  itpp::Sparse_Vec<double> col = A.get_col(c);
  const int used = col.nnz();
  for (int p = 0; p < used; ++p) {
    int r;
    double v;
    col.get_nz(p, r, v);
    f(r, v);
  }
}

}  // namespace

itpp::mat transpose_times_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A) {
  const int m = W.cols();
  const int k = A.cols();
  itpp::mat out(m, k);
  out.zeros();
  if (m == 0) return out;
  const int ldw = W.rows();
  const double* w = W._data();
  double* o = out._data();
  for (int c = 0; c < k; ++c) {
    double* oc = o + static_cast<size_t>(c) * m;
    // column c of W^T A = sum over stored (r, v) of v * W(r, :)^T
    for_each_stored(A, c, [&](int r, double v) {
      for (int i = 0; i < m; ++i) oc[i] += v * w[r + static_cast<size_t>(i) * ldw];
    });
  }
  return out;
}

itpp::mat sparse_times_dense(const itpp::Sparse_Mat<double>& A, const itpp::mat& X) {
  const int n = A.rows();
  const int k = A.cols();
  const int m = X.cols();
  itpp::mat out(n, m);
  out.zeros();
  if (m == 0) return out;
  double* o = out._data();
  const double* x = X._data();
  const int ldx = X.rows();
  for (int c = 0; c < k; ++c) {
    for_each_stored(A, c, [&](int r, double v) {
      for (int j = 0; j < m; ++j) o[r + static_cast<size_t>(j) * n] += v * x[c + static_cast<size_t>(j) * ldx];
    });
  }
  return out;
}

itpp::mat project_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A) {
  return transpose_times_sparse(W, A) * W;
}
