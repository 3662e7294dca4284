/*
 * Real-shift sampling and projection of a circuit given as sparse G, C and B. Callers either reach
 * sample_points_on_pencil through sample_real_points, which builds a fresh pencil and
 * factorisation, or call it with a pencil and factorisation of their own. sample_points_on_pencil
 * checks shapes, shifts and sizes, grows X once, and lets solve_shifts write every point's port
 * solutions straight into it. project_real_basis reads the leading q columns of V in place to form
 * the small dense model. samples_left_svd turns a sample matrix into singular vectors. Each
 * routine prints one error line and returns false on failure.
 */
#include "reduction/real_sampling.h"

#include "linalg/dense_factorizations.h"
#include "reduction/port_solves.h"
#include "reduction/sparse_products.h"

#include <cmath>
#include <cstdint>
#include <iostream>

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

bool sample_points_on_pencil(ShiftedPencil& pencil, RealLu& lu, const itpp::Sparse_Mat<double>& B,
                             itpp::mat& X, const itpp::vec& s) {
  const int n = B.rows();
  const int p = B.cols();
  const int c0 = X.cols();
  if (n < 1 || p < 1 || pencil.matrix.n_rows != n || pencil.matrix.n_cols != n) {
    std::cout << "** Error: sampling needs a pencil of n x n and B of n x p with n, p >= 1; got "
              << pencil.matrix.n_rows << " x " << pencil.matrix.n_cols << " and B " << n << " x "
              << p << std::endl;
    return false;
  }
  // A matrix with no columns may have any row count, since set_size below gives it n rows; only
  // existing columns must match n.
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
  // Both the column count and the entry count must fit in an int. For example, K = 1000, p = 3 and
  // n = 1e6 give 3000 columns but 3e9 entries, so the call fails.
  if (static_cast<int64_t>(K) * p + c0 > INT32_MAX ||
      (static_cast<int64_t>(K) * p + c0) * n > INT32_MAX) {
    std::cout << "** Error: sampling " << K << " points of " << p
              << " ports exceeds the entries a matrix can hold" << std::endl;
    return false;
  }

  // The new columns are written in place behind the caller's; on failure the
  // matrix is cut back to the columns it arrived with.
  X.set_size(n, c0 + K * p, true);
  int failed;
  const int64_t status = solve_shifts(pencil, lu, B, s, X._data() + static_cast<size_t>(c0) * n,
                                      static_cast<size_t>(n), failed);
  if (lu_ok(status)) return true;
  if (status == kLuInvalidMatrix)
    std::cout << "** Error: the solution of (G + sC) X = B at s = " << s(failed) << " is not finite"
              << std::endl;
  else
    std::cout << "** Error: G + sC cannot be factorised at s = " << s(failed) << ": "
              << lu_status_text(status) << std::endl;
  // Shrinking with copy keeps the original columns and drops any partly written ones.
  X.set_size(n, c0, true);
  return false;
}

bool sample_real_points(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& X, const itpp::vec& s) {
  if (!circuit_shapes_ok(G, C, B, "sampling")) return false;
  ShiftedPencil pencil = shifted_pencil(G, C);
  RealLu lu;
  lu.set_iterative_refinement(false);
  return sample_points_on_pencil(pencil, lu, B, X, s);
}

bool project_real_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& Gr, itpp::mat& Cr,
                        itpp::mat& Br, const itpp::mat& V, int q) {
  // Emptied first, so every failure path below leaves the outputs empty.
  Gr.set_size(0, 0);
  Cr.set_size(0, 0);
  Br.set_size(0, 0);
  if (!circuit_shapes_ok(G, C, B, "the projection")) return false;
  if (q < 1 || q > V.cols() || V.rows() != B.rows()) {
    std::cout << "** Error: the projection cannot use " << q << " columns of a basis of "
              << V.rows() << " x " << V.cols() << " for " << B.rows() << " unknowns" << std::endl;
    return false;
  }
  // The leading q columns are read where they stand in V.
  BlockBasis W = whole_basis(V);
  W.m = q;
  W.blocks[0].cols = q;
  Gr = project_sparse(W, G);
  Cr = project_sparse(W, C);
  Br = transpose_times_sparse(W, B);
  return true;
}

bool samples_left_svd(itpp::mat& X, itpp::mat& U, itpp::vec& sigma) {
  // An empty matrix would reach LAPACK's argument check, which ends the run.
  if (X.rows() >= 1 && X.cols() >= 1 && left_svd_in_place(X, U, sigma)) return true;
  // On failure X is emptied here, so no partial decomposition remains in it.
  X.set_size(0, 0);
  std::cout << "** Error: the singular value decomposition of the samples failed" << std::endl;
  return false;
}
