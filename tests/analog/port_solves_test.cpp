// The port solves shared by the samplers: solutions against dense solves,
// written at the caller's stride, and a solution that overflows refused.
#include "reduction/port_solves.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/stat/misc_stat.h>

#include <cmath>
#include <vector>

namespace {

TEST(SolvePorts, EachPortSolvedIntoItsColumnAtTheCallersStride) {
  const truth::DenseCircuit k = truth::random_rc(12, 3, 7);
  const CscMatrix A = csc_from_sparse(truth::to_sparse(k.G));
  RealLu lu;
  lu.set_iterative_refinement(false);
  ASSERT_EQ(lu.factorize(A), 0);
  const int n = 12, ld = 15;  // three rows of padding after each column
  std::vector<double> out(static_cast<size_t>(ld) * 3, -7.0);
  ASSERT_EQ(solve_ports(lu, A, truth::to_sparse(k.B), 3, out.data(), ld), 0);
  const itpp::mat X = itpp::ls_solve(k.G, k.B);
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    for (int r = 0; r < n; ++r)
      EXPECT_NEAR(out[j * ld + r], X(r, j), 1e-12 * itpp::max(itpp::abs(X.get_col(j))));
    for (int r = n; r < ld; ++r) EXPECT_EQ(out[j * ld + r], -7.0);
  }
}

// 1e300 / 1e-300 overflows although the matrix is regular and the solver
// reports success: the solution must not reach a sample matrix.
TEST(SolvePorts, SolutionThatOverflowsIsAnInvalidMatrix) {
  const CscMatrix A = csc_from_sparse(truth::to_sparse(itpp::mat("1e-300 0; 0 1")));
  RealLu lu;
  ASSERT_EQ(lu.factorize(A), 0);
  std::vector<double> out(4, 0.0);
  EXPECT_EQ(solve_ports(lu, A, truth::to_sparse(itpp::mat("0 1e300; 1 0")), 2, out.data(), 2),
            kLuInvalidMatrix);
  EXPECT_EQ(out[0], 0.0);  // the first port's solution is fine
  EXPECT_EQ(out[1], 1.0);
}

}  // namespace
