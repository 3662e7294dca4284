// Dense matrices for the linear-algebra tests: seeded random ones, identities,
// and the largest entry by magnitude that the residual checks compare.
#pragma once

#include <itpp/base/converters.h>
#include <itpp/base/mat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace test_matrices {

inline itpp::mat random_mat(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist;
  itpp::mat A(m, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) A(i, j) = dist(gen);
  return A;
}

inline itpp::cmat random_cmat(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> dist;
  itpp::cmat A(m, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) A(i, j) = std::complex<double>(dist(gen), dist(gen));
  return A;
}

template <typename M>
double max_abs(const M& A) {
  double worst = 0.0;
  for (int j = 0; j < A.cols(); ++j)
    for (int i = 0; i < A.rows(); ++i) worst = std::max(worst, std::abs(A(i, j)));
  return worst;
}

inline itpp::mat identity(int n) {
  itpp::mat I(n, n);
  I.zeros();
  for (int i = 0; i < n; ++i) I(i, i) = 1.0;
  return I;
}

inline itpp::cmat cidentity(int n) { return itpp::to_cmat(identity(n)); }

}  // namespace test_matrices
