/*
 * Dense reference computations that the reduction tests compare against: conversions between IT++
 * dense and sparse matrices, port responses and moments by dense solves and an explicit inverse,
 * error measures over matrices and spans, and builders of small MNA test circuits. The functions
 * share no state; each takes its inputs by value or const reference and returns a fresh result.
 * random_rc draws from its own seeded generator, so equal seeds give equal circuits.
 */
#include "circuit_truth.h"

#include <itpp/base/algebra/inv.h>
#include <itpp/base/converters.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace truth {

// Only nonzero entries are stored, so the sparse result never holds explicit zeros.
itpp::Sparse_Mat<double> to_sparse(const itpp::mat& A) {
  itpp::Sparse_Mat<double> S(A.rows(), A.cols());
  for (int c = 0; c < A.cols(); ++c)
    for (int r = 0; r < A.rows(); ++r)
      if (A(r, c) != 0.0) S.set(r, c, A(r, c));
  return S;
}

// Stored zeros come out as zeros; every other position starts at zero.
itpp::mat to_dense(const itpp::Sparse_Mat<double>& A) {
  itpp::mat D(A.rows(), A.cols());
  D.zeros();
  for (int c = 0; c < A.cols(); ++c) {
    itpp::Sparse_Vec<double> col = A.get_col(c);
    for (int p = 0; p < col.nnz(); ++p) {
      int r;
      double v;
      col.get_nz(p, r, v);
      D(r, c) = v;
    }
  }
  return D;
}

// A is built entry by entry because s is complex; the plain transpose equals the conjugate
// transpose here, since Bc is real.
itpp::cmat port_response(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B,
                         std::complex<double> s) {
  const int n = G.rows();
  itpp::cmat A(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A(i, j) = G(i, j) + s * C(i, j);
  itpp::cmat Bc = itpp::to_cmat(B);
  itpp::cmat X = itpp::ls_solve(A, Bc);
  return Bc.transpose() * X;
}

// G must be invertible; with two negations k = 2 gives B^T G^-1 C G^-1 C G^-1 B with a plus sign.
itpp::mat port_moment(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B, int k) {
  itpp::mat Ginv = itpp::inv(G);
  itpp::mat X = Ginv * B;
  for (int i = 0; i < k; ++i) X = -(Ginv * (C * X));
  return B.transpose() * X;
}

double relative_difference(const itpp::cmat& a, const itpp::cmat& b) {
  double diff = 0.0, scale = 0.0;
  for (int i = 0; i < b.rows(); ++i)
    for (int j = 0; j < b.cols(); ++j) {
      diff = std::max(diff, std::abs(a(i, j) - b(i, j)));
      scale = std::max(scale, std::abs(b(i, j)));
    }
  // A reference of all zeros falls back to the absolute difference; the loop runs over b's shape,
  // so a must be at least that large.
  return scale > 0.0 ? diff / scale : diff;
}

double relative_difference(const itpp::mat& a, const itpp::mat& b) {
  return relative_difference(itpp::to_cmat(a), itpp::to_cmat(b));
}

double per_entry_difference(const itpp::cmat& a, const itpp::cmat& b) {
  double worst = 0.0;
  for (int i = 0; i < b.rows(); ++i)
    for (int j = 0; j < b.cols(); ++j) {
      // For b_ii = 4, b_jj = 1 and a difference of 0.2 the entry scores 0.2 / 2 = 0.1.
      const double e = std::abs(a(i, j) - b(i, j)) / std::sqrt(std::abs(b(i, i)) * std::abs(b(j, j)));
      // Returned at once because std::max(worst, NaN) keeps worst, which would drop the NaN.
      if (std::isnan(e)) return e;
      worst = std::max(worst, e);
    }
  return worst;
}

double orthonormality_error(const itpp::mat& V) {
  // Without columns there is no product to take a maximum over, so the error is 0.
  if (V.cols() == 0) return 0.0;
  return itpp::max(itpp::max(itpp::abs(V.transpose() * V - itpp::eye(V.cols()))));
}

double outside_span(const itpp::mat& V, const itpp::mat& Y) {
  double worst = 0.0;
  for (int c = 0; c < Y.cols(); ++c) {
    const itpp::vec y = Y.get_col(c);
    // Assumes orthonormal columns of V; a zero column y gives a NaN ratio, which std::max then
    // drops.
    const itpp::vec r = y - V * (V.transpose() * y);
    worst = std::max(worst, itpp::norm(r) / itpp::norm(y));
  }
  return worst;
}

itpp::cmat conjugate_pair_samples(const DenseCircuit& k, const std::vector<double>& freqs) {
  const double two_pi = 6.283185307179586;
  const int n = k.G.rows(), p = k.B.cols();
  const itpp::cmat Bc = itpp::to_cmat(k.B);
  // 2 p columns per frequency: for p = 2 and two frequencies, 8 columns.
  itpp::cmat X(n, 2 * p * static_cast<int>(freqs.size()));
  int col = 0;
  for (double f : freqs) {
    // to_cmat(real, imag) builds G + j 2 pi f C from its real and imaginary parts.
    const itpp::cmat S = itpp::ls_solve(itpp::to_cmat(k.G, two_pi * f * k.C), Bc);
    for (int j = 0; j < p; ++j) {
      X.set_col(col++, S.get_col(j));
      X.set_col(col++, itpp::conj(S.get_col(j)));
    }
  }
  return X;
}

double projected_residual(const DenseCircuit& k, const itpp::cmat& Q, double f) {
  const std::complex<double> jw(0.0, 6.283185307179586 * f);
  const itpp::cmat A = itpp::to_cmat(k.G) + jw * itpp::to_cmat(k.C);
  const itpp::cmat Bc = itpp::to_cmat(k.B);
  const itpp::cmat Xr = itpp::ls_solve(Q.H() * A * Q, Q.H() * Bc);
  // The largest singular value is the 2-norm of the residual block.
  return itpp::max(itpp::svd(A * Q * Xr - Bc));
}

DenseCircuit rc_line(int segments, double r, double c, double r_ground) {
  const int n = segments + 1;
  DenseCircuit k;
  k.G.set_size(n, n);
  k.G.zeros();
  k.C.set_size(n, n);
  k.C.zeros();
  for (int i = 0; i < segments; ++i) {
    const double g = 1.0 / r;
    k.G(i, i) += g;
    k.G(i + 1, i + 1) += g;
    k.G(i, i + 1) -= g;
    k.G(i + 1, i) -= g;
  }
  // Grounding only the far node still makes G nonsingular, since every node reaches it through the
  // series resistors.
  k.G(n - 1, n - 1) += 1.0 / r_ground;
  for (int i = 0; i < n; ++i) k.C(i, i) += c;
  k.B.set_size(n, 2);
  k.B.zeros();
  k.B(0, 0) = -1.0;
  k.B(n - 1, 1) = -1.0;
  return k;
}

DenseCircuit random_rc(int n, int ports, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> g_dist(0.1, 10.0), c_dist(1e-3, 1.0);
  std::uniform_int_distribution<int> pick(0, n - 1);
  DenseCircuit k;
  k.G.set_size(n, n);
  k.G.zeros();
  k.C.set_size(n, n);
  k.C.zeros();
  auto stamp = [](itpp::mat& M, int a, int b, double v) {
    M(a, a) += v;
    M(b, b) += v;
    M(a, b) -= v;
    M(b, a) -= v;
  };
  // pick(rng) % i lies in 0 .. i-1, so node i joins an earlier node and every node is connected to
  // node 0.
  for (int i = 1; i < n; ++i) stamp(k.G, i, pick(rng) % i, g_dist(rng));  // a spanning tree
  for (int e = 0; e < n; ++e) {
    const int a = pick(rng), b = pick(rng);
    // Equal endpoints are skipped, since their stamp would cancel to nothing.
    if (a != b) stamp(k.G, a, b, g_dist(rng));
    const int c1 = pick(rng), c2 = pick(rng);
    if (c1 != c2) stamp(k.C, c1, c2, c_dist(rng));
  }
  for (int i = 0; i < n; ++i) {
    // The small conductance to ground makes the Laplacian G positive definite.
    k.G(i, i) += 1e-2;
    k.C(i, i) += c_dist(rng);
  }
  k.B.set_size(n, ports);
  k.B.zeros();
  // Requires ports <= n.
  for (int j = 0; j < ports; ++j) k.B(j, j) = -1.0;
  return k;
}

DenseCircuit rlc_ladder(int m, double r_ground, double c_ground, double l,
                                      double c_couple) {
  // m node voltages plus m-1 inductor currents: for m = 3, rows 3 and 4 are the currents.
  const int n = 2 * m - 1;
  DenseCircuit k;
  k.G.set_size(n, n);
  k.G.zeros();
  k.C.set_size(n, n);
  k.C.zeros();
  for (int i = 0; i < m; ++i) {
    k.G(i, i) = 1.0 / r_ground;
    k.C(i, i) = c_ground;
  }
  for (int i = 0; i + 1 < m; ++i) {
    const int u = m + i;  // the current from node i to node i + 1
    // The incidence entries are +1 / -1 in the node rows and -1 / +1 in the current rows, so G is
    // not symmetric.
    k.G(i, u) = 1.0;
    k.G(i + 1, u) = -1.0;
    k.G(u, i) = -1.0;
    k.G(u, i + 1) = 1.0;
    k.C(u, u) = l;
  }
  // Indexes node 2, so m must be at least 3.
  k.C(0, 0) += c_couple;
  k.C(2, 2) += c_couple;
  k.C(0, 2) = -c_couple;
  k.C(2, 0) = -c_couple;
  k.B.set_size(n, 2);
  k.B.zeros();
  k.B(0, 0) = -1.0;
  k.B(m - 1, 1) = -1.0;
  return k;
}

}  // namespace truth
