// Port responses of node-matrix models, used as the truth that a congruence
// leaving the port nodes alone must preserve: for T = diag(I_P, V) with V
// invertible, the leading P x P block of (T' Y T)^-1 equals that of Y^-1.
#pragma once

#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/base/mat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace port_truth {

// The first P unit vectors of R^n: the port nodes of a reduced model.
inline itpp::mat port_columns(int n, int P) {
  itpp::mat E(n, P);
  E.zeros();
  for (int i = 0; i < P; ++i) E(i, i) = 1.0;
  return E;
}

// Hp(s) = E' (G + s C + Gamma / s)^-1 E by a dense LU solve (Gamma may be empty).
inline itpp::cmat response(const itpp::mat& G, const itpp::mat& C, const itpp::mat& Gamma, int P,
                           std::complex<double> s) {
  const int n = G.rows();
  itpp::cmat Y = itpp::to_cmat(G) + s * itpp::to_cmat(C);
  if (Gamma.rows() > 0) Y += itpp::to_cmat(Gamma) / s;
  const itpp::cmat E = itpp::to_cmat(port_columns(n, P));
  itpp::cmat X;
  if (!itpp::ls_solve(Y, E, X)) return itpp::cmat();
  return E.hermitian_transpose() * X;
}

// max |a - b| / max |b|.
inline double relative_difference(const itpp::cmat& a, const itpp::cmat& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols() || b.rows() == 0) return 1e300;
  double diff = 0.0, scale = 0.0;
  for (int j = 0; j < b.cols(); ++j)
    for (int i = 0; i < b.rows(); ++i) {
      diff = std::max(diff, std::abs(a(i, j) - b(i, j)));
      scale = std::max(scale, std::abs(b(i, j)));
    }
  return diff / scale;
}

// A symmetric positive semidefinite reciprocal-inductance matrix E L^-1 E' of
// inductors between the listed node pairs (second node -1: ground).
struct Inductor {
  int a, b;
  double inverse_l;
};

inline itpp::mat reciprocal_inductance(int n, const std::vector<Inductor>& inductors) {
  itpp::mat Gamma(n, n);
  Gamma.zeros();
  for (const Inductor& l : inductors) {
    Gamma(l.a, l.a) += l.inverse_l;
    if (l.b >= 0) {
      Gamma(l.b, l.b) += l.inverse_l;
      Gamma(l.a, l.b) -= l.inverse_l;
      Gamma(l.b, l.a) -= l.inverse_l;
    }
  }
  return Gamma;
}

}  // namespace port_truth
