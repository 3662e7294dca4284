#include "reduction/real_sampling.h"

#include "reduction/sparse_lu.h"
#include "reduction/sparse_products.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace {

// Column j of B as n dense values (b must hold n zeros on entry).
void dense_column(const itpp::Sparse_Mat<double>& B, int j, std::vector<double>& b) {
  itpp::Sparse_Vec<double> col = B.get_col(j);
  const int used = col.nnz();
  for (int k = 0; k < used; ++k) {
    int r;
    double v;
    col.get_nz(k, r, v);
    b[r] = v;
  }
}

bool all_finite(const double* x, size_t count) {
  return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

}  // namespace

bool circuit_shapes_ok(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, const char* who) {
  const int n = B.rows();
  const int p = B.cols();
  if (n >= 1 && p >= 1 && G.rows() == n && G.cols() == n && C.rows() == n && C.cols() == n)
    return true;
  std::cout << "** Error: " << who << " needs G and C of n x n and B of n x p with n, p >= 1; got G "
            << G.rows() << " x " << G.cols() << ", C " << C.rows() << " x " << C.cols() << ", B "
            << n << " x " << p << std::endl;
  return false;
}

bool sample_real_points(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& X, const itpp::vec& s) {
  if (!circuit_shapes_ok(G, C, B, "sampling")) return false;
  const int n = B.rows();
  const int p = B.cols();
  const int c0 = X.cols();
  if (c0 > 0 && X.rows() != n) {
    std::cout << "** Error: sampling cannot append columns of " << n << " values to a matrix of "
              << X.rows() << " rows" << std::endl;
    return false;
  }
  const int K = s.size();
  if (K < 1) return true;
  for (int k = 0; k < K; ++k) {
    if (!std::isfinite(s(k))) {
      std::cout << "** Error: sampling at a shift that is not a finite number (" << s(k) << ")"
                << std::endl;
      return false;
    }
  }
  if (static_cast<int64_t>(K) * p + c0 > INT32_MAX) {
    std::cout << "** Error: sampling " << K << " points of " << p
              << " ports exceeds the columns a matrix can hold" << std::endl;
    return false;
  }

  ShiftedPencil pencil = shifted_pencil(G, C);
  RealLu lu;
  // The new columns are written in place behind the caller's; on failure the
  // matrix is cut back to the columns it arrived with.
  X.set_size(n, c0 + K * p, true);
  std::vector<double> b(static_cast<size_t>(n));
  for (int k = 0; k < K; ++k) {
    set_real_shift(pencil, s(k));
    int64_t status = 0;
    if (k == 0) status = lu.analyze(pencil.matrix);
    if (lu_ok(status)) status = lu.factorize(pencil.matrix);
    // The last point frees the analysis before its solves, so at most one
    // set of factors and no spare analysis is held while solving.
    if (k == K - 1) lu.release_symbolic();
    for (int j = 0; j < p && lu_ok(status); ++j) {
      std::fill(b.begin(), b.end(), 0.0);
      dense_column(B, j, b);
      double* x = X._data() + static_cast<size_t>(c0 + k * p + j) * n;
      status = lu.solve(pencil.matrix, b.data(), x);
      if (lu_ok(status) && !all_finite(x, static_cast<size_t>(n))) {
        std::cout << "** Error: the solution of (G + sC) X = B at s = " << s(k)
                  << " is not finite" << std::endl;
        X.set_size(n, c0, true);
        return false;
      }
    }
    if (!lu_ok(status)) {
      std::cout << "** Error: G + sC cannot be factorised at s = " << s(k) << ": "
                << lu_status_text(status) << std::endl;
      X.set_size(n, c0, true);
      return false;
    }
  }
  return true;
}

bool project_real_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& Gr, itpp::mat& Cr,
                        itpp::mat& Br, const itpp::mat& V, int q) {
  Gr.set_size(0, 0);
  Cr.set_size(0, 0);
  Br.set_size(0, 0);
  if (!circuit_shapes_ok(G, C, B, "the projection")) return false;
  if (q < 1 || q > V.cols() || V.rows() != B.rows()) {
    std::cout << "** Error: the projection cannot use " << q << " columns of a basis of "
              << V.rows() << " x " << V.cols() << " for " << B.rows() << " unknowns" << std::endl;
    return false;
  }
  if (q == V.cols()) {
    Gr = project_sparse(V, G);
    Cr = project_sparse(V, C);
    Br = transpose_times_sparse(V, B);
  } else {
    const itpp::mat W = V.get_cols(0, q - 1);
    Gr = project_sparse(W, G);
    Cr = project_sparse(W, C);
    Br = transpose_times_sparse(W, B);
  }
  return true;
}
