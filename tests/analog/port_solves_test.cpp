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

// G's solutions on the analysis of a shifted pencil: G's own pattern lacks
// what only C stores, yet the solutions are G^-1 B, and the shifts that
// follow reuse the same analysis.
TEST(SolveDcOnShiftAnalysis, GSolvedOnTheShiftsAnalysisThenTheShiftsFollow) {
  const truth::DenseCircuit k = truth::rlc_ladder(6, 50.0, 1e-6, 1e-3, 5e-7);
  const int n = k.G.rows();
  const int p = k.B.cols();
  const itpp::Sparse_Mat<double> B = truth::to_sparse(k.B);
  ShiftedPencil pencil = shifted_pencil(truth::to_sparse(k.G), truth::to_sparse(k.C));
  RealLu lu;
  lu.set_iterative_refinement(false);
  itpp::mat dc(n, p);
  int64_t analysis = -99, factorisation = -99;
  ASSERT_EQ(solve_dc_on_shift_analysis(pencil, lu, B, 1e4, dc._data(), static_cast<size_t>(n),
                                       analysis, factorisation),
            0);
  EXPECT_EQ(analysis, 0);
  EXPECT_EQ(factorisation, 0);
  EXPECT_LT(truth::relative_difference(dc, itpp::ls_solve(k.G, k.B)), 1e-12);

  itpp::mat Z(n, 2 * p);
  int failed = 0;
  ASSERT_EQ(solve_shifts(pencil, lu, B, itpp::vec("1e4 3e5"), Z._data(), static_cast<size_t>(n),
                         failed),
            0);
  EXPECT_LT(truth::relative_difference(Z.get_cols(p, 2 * p - 1),
                                       itpp::ls_solve(k.G + 3e5 * k.C, k.B)),
            1e-12);
}

// Nodes 0 and 1 float together in G, so the pencil analyses at the shift but
// G itself cannot be factorised: that status is returned as G's.
TEST(SolveDcOnShiftAnalysis, SingularGIsReportedAsItsFactorisation) {
  const itpp::mat G("1 -1 0; -1 1 0; 0 0 1"), C("1 0 0; 0 1 0; 0 0 1"), B("-1; 0; 0");
  ShiftedPencil pencil = shifted_pencil(truth::to_sparse(G), truth::to_sparse(C));
  RealLu lu;
  std::vector<double> out(3, 0.0);
  int64_t analysis = -99, factorisation = -99;
  const int64_t status = solve_dc_on_shift_analysis(pencil, lu, truth::to_sparse(B), 2.0,
                                                    out.data(), 3, analysis, factorisation);
  EXPECT_EQ(analysis, 0);
  EXPECT_EQ(factorisation, kLuSingularMatrix);
  EXPECT_EQ(status, kLuSingularMatrix);
}

}  // namespace
