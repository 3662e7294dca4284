// Small helpers shared by the TBR tests: dense reference solves, subspace
// checks and console capture.
#pragma once

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/mat.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <iostream>
#include <string>

namespace tbr_test {

// (G + s C)^-1 B by a dense LAPACK solve, independent of the sparse solver.
inline itpp::mat dense_samples(const truth::DenseCircuit& k, double s) {
  return itpp::ls_solve(k.G + s * k.C, k.B);
}

// max over columns of ||(I - V V^T) y|| / ||y||: how far the columns of Y lie
// outside the span of the orthonormal columns of V.
inline double outside_span(const itpp::mat& V, const itpp::mat& Y) {
  double worst = 0.0;
  for (int c = 0; c < Y.cols(); ++c) {
    const itpp::vec y = Y.get_col(c);
    const itpp::vec r = y - V * (V.transpose() * y);
    worst = std::max(worst, itpp::norm(r) / itpp::norm(y));
  }
  return worst;
}

// ||V^T V - I||, the largest entry.
inline double orthonormality_error(const itpp::mat& V) {
  itpp::mat E = V.transpose() * V;
  double worst = 0.0;
  for (int i = 0; i < E.rows(); ++i)
    for (int j = 0; j < E.cols(); ++j) worst = std::max(worst, std::fabs(E(i, j) - (i == j ? 1.0 : 0.0)));
  return worst;
}

// Everything written on standard output while f runs.
template <class F>
std::string console_of(F f) {
  testing::internal::CaptureStdout();
  f();
  std::cout.flush();
  return testing::internal::GetCapturedStdout();
}

inline bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace tbr_test
