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

using truth::orthonormality_error;
using truth::outside_span;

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
