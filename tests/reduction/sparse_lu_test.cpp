// The UMFPACK wrapper and the exact-size sparse builder, checked against dense
// solves and scaled residuals.
#include "reduction/sparse_build.h"
#include "reduction/sparse_lu.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/math/misc.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/stat/misc_stat.h>

#include <cmath>
#include <complex>

namespace {

double scaled_residual(const itpp::mat& A, const itpp::vec& x, const itpp::vec& b) {
  return itpp::norm(A * x - b) / (itpp::norm(A, "fro") * itpp::norm(x) + itpp::norm(b));
}

TEST(SparseLu, RealSolveHasSmallScaledResidual) {
  truth::DenseCircuit k = truth::random_rc(40, 3, 7);
  CscMatrix A = csc_from_sparse(truth::to_sparse(k.G));
  RealLu lu;
  ASSERT_TRUE(lu_ok(lu.factorize(A)));
  itpp::vec b = k.B.get_col(1);
  itpp::vec x(40);
  ASSERT_TRUE(lu_ok(lu.solve(A, b._data(), x._data())));
  EXPECT_LT(scaled_residual(k.G, x, b), 1e-14);
}

TEST(SparseLu, SingularMatrixIsReportedNotSolved) {
  itpp::mat G("1 -1 0; -1 1 0; 0 0 2");  // nodes 0 and 1 float together
  CscMatrix A = csc_from_sparse(truth::to_sparse(G));
  RealLu lu;
  const int64_t status = lu.factorize(A);
  EXPECT_FALSE(lu_ok(status));
  EXPECT_EQ(lu_status_text(status), "the matrix is singular");
}

TEST(SparseLu, OneAnalysisServesEveryShiftOfThePencil) {
  truth::DenseCircuit k = truth::random_rc(30, 2, 3);
  ShiftedPencil pencil = shifted_pencil(truth::to_sparse(k.G), truth::to_sparse(k.C));
  RealLu lu;
  ASSERT_TRUE(lu_ok(lu.analyze(pencil.matrix)));
  for (double s : {0.5, 10.0, 1e4}) {
    SCOPED_TRACE(s);
    set_real_shift(pencil, s);
    ASSERT_TRUE(lu_ok(lu.factorize(pencil.matrix)));
    itpp::vec b = k.B.get_col(0), x(30);
    ASSERT_TRUE(lu_ok(lu.solve(pencil.matrix, b._data(), x._data())));
    EXPECT_LT(scaled_residual(k.G + s * k.C, x, b), 1e-14);
  }
}

TEST(SparseLu, PencilKeepsCancelledPositionsAsExplicitZeros) {
  itpp::mat G("2 -1; -1 2"), C("1 1; 1 1");
  ShiftedPencil pencil = shifted_pencil(truth::to_sparse(G), truth::to_sparse(C));
  set_real_shift(pencil, 1.0);  // the off-diagonal entries cancel
  ASSERT_EQ(pencil.matrix.row_indices.size(), 4u);
  EXPECT_EQ(pencil.matrix.values[1], 0.0);
  RealLu lu;
  EXPECT_TRUE(lu_ok(lu.factorize(pencil.matrix)));
}

TEST(SparseLu, ComplexSolveMatchesDenseSolve) {
  truth::DenseCircuit k = truth::random_rc(25, 2, 11);
  ShiftedPencil pencil = shifted_pencil(truth::to_sparse(k.G), truth::to_sparse(k.C));
  const double w = 3.0;
  set_imaginary_shift(pencil, w);
  ComplexLu lu;
  ASSERT_TRUE(lu_ok(lu.factorize(pencil.matrix)));
  itpp::vec b = k.B.get_col(1), xr(25), xi(25);
  ASSERT_TRUE(lu_ok(lu.solve(pencil.matrix, b._data(), nullptr, xr._data(), xi._data())));
  itpp::cmat A = itpp::to_cmat(k.G, w * k.C);
  itpp::cvec expected = itpp::ls_solve(A, itpp::to_cvec(b));
  for (int i = 0; i < 25; ++i) {
    EXPECT_NEAR(xr(i), expected(i).real(), 1e-12 * itpp::max(itpp::abs(expected)));
    EXPECT_NEAR(xi(i), expected(i).imag(), 1e-12 * itpp::max(itpp::abs(expected)));
  }
}

TEST(SparseBuild, SumsDuplicatesKeepsZerosAndSizesColumnsExactly) {
  std::vector<SparseEntry> entries = {{2, 0, 1.5}, {0, 0, 1.0}, {2, 0, 0.5}, {1, 1, 0.0}, {0, 2, -3.0}};
  SparseBuildBuffers buffers;
  itpp::Sparse_Mat<double> M;
  sparse_from_entries(3, 3, entries, buffers, M);
  EXPECT_EQ(M(2, 0), 2.0);
  EXPECT_EQ(M(0, 0), 1.0);
  EXPECT_EQ(M(0, 2), -3.0);
  itpp::Sparse_Vec<double> zero_col = M.get_col(1);
  EXPECT_EQ(zero_col.get_nz_indices().size(), 0);  // IT++ drops the stored zero when counting
  EXPECT_EQ(truth::to_dense(M), itpp::mat("1 0 -3; 0 0 0; 2 0 0"));
}

// The same buffers and the same matrix serve a second build of another shape,
// here with a column long enough to be sorted by std::stable_sort: duplicates
// are summed in their given order (1e16 + 1 - 1e16 is 0, 1e16 - 1e16 + 1 is 1).
TEST(SparseBuild, BuffersAndMatrixServeTheNextBuild) {
  SparseBuildBuffers buffers;
  itpp::Sparse_Mat<double> M;
  std::vector<SparseEntry> first = {{0, 0, 1.0}, {1, 2, 2.0}, {2, 1, 3.0}};
  sparse_from_entries(3, 3, first, buffers, M);
  std::vector<SparseEntry> second;
  itpp::mat expected(40, 2);
  expected.zeros();
  for (int r = 39; r >= 0; --r) {
    second.push_back({r, 1, double(r)});
    expected(r, 1) = r;
  }
  for (double v : {1e16, -1e16, 1.0}) second.push_back({7, 0, v});
  for (double v : {1e16, 1.0, -1e16}) second.push_back({8, 0, v});
  expected(7, 0) = 1.0;
  expected(8, 0) = 0.0;
  sparse_from_entries(40, 2, second, buffers, M);
  EXPECT_EQ(M.rows(), 40);
  EXPECT_EQ(M.cols(), 2);
  EXPECT_EQ(truth::to_dense(M), expected);
}

}  // namespace

