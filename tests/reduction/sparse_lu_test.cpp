// The UMFPACK wrapper and the exact-size sparse builder, checked against dense
// solves and scaled residuals.
#include "reduction/sparse_build.h"
#include "reduction/sparse_lu.h"

#include "circuit_truth.h"
#include "netlist_truth.h"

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
#include <fstream>
#include <random>
#include <sstream>
#include <string>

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

// For the G of a connected net of conductances the sum of all its entries is
// the net's total conductance to ground; against G's largest entry it says
// how far G lies from a singular matrix in units of rounding (summed in long
// double, so the sum is that of the stored values).
double ground_to_largest(const itpp::mat& G) {
  long double sum = 0.0L;
  double largest = 0.0;
  for (int i = 0; i < G.rows(); ++i)
    for (int j = 0; j < G.cols(); ++j) {
      sum += G(i, j);
      largest = std::max(largest, std::abs(G(i, j)));
    }
  return static_cast<double>(std::abs(sum)) / largest;
}

// An RC line of `segments` resistors r with one resistor r_ground from its far
// end to ground, as netlist text.
std::string line_text(int segments, const std::string& r, const std::string& r_ground) {
  std::string text = "I1 n0 0 1\n";
  for (int k = 0; k < segments; ++k)
    text += "R" + std::to_string(k) + " n" + std::to_string(k) + " n" + std::to_string(k + 1) + " " + r + "\n";
  return text + "Rg n" + std::to_string(segments) + " 0 " + r_ground + "\n";
}

// A mesh whose branches are 1 mOhm or 1 GOhm at random, 1 GOhm to ground at
// two corners.
std::string wide_mesh_text(int w) {
  std::string text = "I1 n0_0 0 1\n";
  std::mt19937 rng(7);
  int k = 0;
  auto node = [](int i, int j) { return "n" + std::to_string(i) + "_" + std::to_string(j); };
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < w; ++j) {
      if (i + 1 < w) text += "R" + std::to_string(k++) + " " + node(i, j) + " " + node(i + 1, j) + (rng() % 2 ? " 1m\n" : " 1G\n");
      if (j + 1 < w) text += "R" + std::to_string(k++) + " " + node(i, j) + " " + node(i, j + 1) + (rng() % 2 ? " 1m\n" : " 1G\n");
    }
  return text + "Rg1 " + node(0, 0) + " 0 1G\nRg2 " + node(w - 1, w - 1) + " 0 1G\n";
}

// A G whose smallest pivots are rounding noise is refused; circuits whose
// element values lie twelve decades apart, or whose units are far from 1, are
// not. Their conductance to ground tells them apart independently: a few
// rounding steps of the largest conductance, or far more.
TEST(SparseLu, GSingularToRoundingIsRefusedWideValueRangesAreNot) {
  struct Case {
    const char* name;
    itpp::mat G;
    bool refused;
  };
  auto read_g = [](const std::string& text) {
    truth::TextCircuit c;
    std::string why;
    EXPECT_TRUE(truth::read_circuit_text(text, {"I1"}, c, why)) << why;
    return c.G;
  };
  std::string fixture;
  {
    std::ifstream in(std::string(QUREL_TEST_DATA_DIR) + "/app/singular_to_rounding.sp");
    std::ostringstream all;
    all << in.rdbuf();
    fixture = all.str();
  }
  const Case cases[] = {
      {"a net's conductance to ground cancelled but for one rounding step", read_g(fixture), true},
      {"1 mOhm line, 1 GOhm to ground", read_g(line_text(100, "1m", "1G")), false},
      {"1 GOhm line, 1 mOhm to ground", read_g(line_text(100, "1G", "1m")), false},
      {"mesh of 1 mOhm and 1 GOhm branches", read_g(wide_mesh_text(20)), false},
      {"conductances of order 1e-15", 1e-15 * truth::random_rc(40, 3, 7).G, false},
      {"conductances of order 1e15", 1e15 * truth::random_rc(40, 3, 7).G, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.G.rows(), 1);
    const double ground = ground_to_largest(c.G);
    EXPECT_TRUE(c.refused ? ground < 1e-15 : ground > 1e-13) << ground;
    CscMatrix A = csc_from_sparse(truth::to_sparse(c.G));
    RealLu lu;
    const int64_t status = lu.factorize(A);
    if (c.refused) {
      EXPECT_EQ(status, kLuSingularToRounding);
      EXPECT_LT(lu.reciprocal_condition(), kLuMinReciprocalCondition);
      EXPECT_EQ(lu_status_text(status),
                "the matrix is singular to rounding: its reciprocal condition estimate is below 1e-14");
    } else {
      EXPECT_EQ(status, kLuOk) << lu_status_text(status);
      EXPECT_GE(lu.reciprocal_condition(), kLuMinReciprocalCondition);
    }
  }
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

