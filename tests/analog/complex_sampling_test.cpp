// The union pattern of G and C and the complex samples (G + j w C)^-1 B.
#include "reduction/complex_sampling.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>

#include <complex>
#include <vector>

namespace {

struct Stored {
  int row, col;
  double value;
};

// IT++ appends a new row at the end of its column, so the entries keep the
// order given here within each column.
itpp::Sparse_Mat<double> in_storage_order(int n, const std::vector<Stored>& entries) {
  itpp::Sparse_Mat<double> A(n, n);
  for (const Stored& e : entries) A.set(e.row, e.col, e.value);
  return A;
}

std::vector<double> as_vector(const itpp::vec& v) { return std::vector<double>(v._data(), v._data() + v.size()); }
std::vector<int> as_vector(const itpp::ivec& v) { return std::vector<int>(v._data(), v._data() + v.size()); }

TEST(MergePatterns, GRowsInStorageOrderThenCsExtraRows) {
  // Column 0: G stores rows 2, 0 (in that order), C stores 1 and 2; row 1 is
  // C's extra row and follows G's rows although its index is smaller.
  // Column 1: only C. Column 2: only G, plus an explicit zero that G does not
  // count as stored. Column 3: both store row 3.
  itpp::Sparse_Mat<double> G = in_storage_order(4, {{2, 0, 5.0}, {0, 0, 4.0}, {2, 2, 7.0}, {3, 3, 9.0}});
  G.add_elem(1, 2, 0.0);
  const itpp::Sparse_Mat<double> C =
      in_storage_order(4, {{1, 0, 0.5}, {2, 0, 0.25}, {3, 1, 2.0}, {0, 1, 1.5}, {3, 3, 3.0}});
  const itpp::Sparse_Mat<double> B(4, 1);

  UnionPattern pattern;
  merge_patterns(G, C, B, pattern);
  EXPECT_EQ(as_vector(pattern.rows), (std::vector<int>{2, 0, 1, 3, 0, 2, 3}));
  EXPECT_EQ(as_vector(pattern.cols), (std::vector<int>{0, 0, 0, 1, 1, 2, 3}));
  EXPECT_EQ(as_vector(pattern.g_values), (std::vector<double>{5.0, 4.0, 0.0, 0.0, 0.0, 7.0, 9.0}));
  EXPECT_EQ(as_vector(pattern.c_values), (std::vector<double>{0.25, 0.0, 0.5, 2.0, 1.5, 0.0, 3.0}));

  // The cached compressed form holds the same entries, sorted by row.
  const CscMatrix& m = pattern.compressed.matrix;
  EXPECT_EQ(m.col_starts, (std::vector<int64_t>{0, 3, 5, 6, 7}));
  EXPECT_EQ(m.row_indices, (std::vector<int64_t>{0, 1, 2, 0, 3, 2, 3}));
  EXPECT_EQ(pattern.compressed.g_values, (std::vector<double>{4.0, 0.0, 5.0, 0.0, 0.0, 7.0, 9.0}));
  EXPECT_EQ(pattern.compressed.c_values, (std::vector<double>{0.0, 0.5, 0.25, 1.5, 2.0, 0.0, 3.0}));
}

class SampleComplexPoints : public testing::Test {
 protected:
  void SetUp() override {
    k = truth::random_rc(12, 2, 17);
    G = truth::to_sparse(k.G);
    C = truth::to_sparse(k.C);
    B = truth::to_sparse(k.B);
    merge_patterns(G, C, B, pattern);
  }
  itpp::cvec dense_solution(double w, int port) const {
    return itpp::ls_solve(itpp::to_cmat(k.G, w * k.C), itpp::to_cvec(k.B.get_col(port)));
  }
  truth::DenseCircuit k;
  itpp::Sparse_Mat<double> G, C, B;
  UnionPattern pattern;
};

TEST_F(SampleComplexPoints, SolutionAndConjugatePerPortAppendedInOrder) {
  // X already holds one column: the new ones follow it.
  itpp::cmat X(12, 1);
  for (int r = 0; r < 12; ++r) X(r, 0) = std::complex<double>(r, -r);
  const itpp::cmat before = X;
  const itpp::vec w("0 1.5 40");
  ASSERT_EQ(sample_complex_points(pattern, B, X, w), 0);
  ASSERT_EQ(X.rows(), 12);
  ASSERT_EQ(X.cols(), 1 + 2 * 2 * 3);
  EXPECT_EQ(X.get_col(0), before.get_col(0));
  for (int kk = 0; kk < 3; ++kk)
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(testing::Message() << "point " << kk << " port " << j);
      const itpp::cvec x = dense_solution(w(kk), j);
      const int col = 1 + 2 * (kk * 2 + j);
      EXPECT_LT(itpp::max(itpp::abs(X.get_col(col) - x)), 1e-13 * itpp::max(itpp::abs(x)));
      EXPECT_EQ(X.get_col(col + 1), itpp::conj(X.get_col(col)));
    }
  // At w = 0 the sample is G^-1 b, real, and equals its own conjugate.
  EXPECT_EQ(itpp::max(itpp::abs(itpp::imag(X.get_col(1)))), 0.0);
}

TEST_F(SampleComplexPoints, EmptyFrequencyListLeavesXAlone) {
  itpp::cmat X;
  ASSERT_EQ(sample_complex_points(pattern, B, X, itpp::vec()), 0);
  EXPECT_EQ(X.size(), 0);
  itpp::cmat Y("1+2i; 3");
  ASSERT_EQ(sample_complex_points(pattern, B, Y, itpp::vec()), 0);
  EXPECT_EQ(Y, itpp::cmat("1+2i; 3"));
}

TEST_F(SampleComplexPoints, FirstCallShapesAnEmptyX) {
  itpp::cmat X;
  ASSERT_EQ(sample_complex_points(pattern, B, X, itpp::vec("7")), 0);
  EXPECT_EQ(X.rows(), 12);
  EXPECT_EQ(X.cols(), 4);
  EXPECT_LT(itpp::max(itpp::abs(X.get_col(2) - dense_solution(7.0, 1))), 1e-13);
}

// The adaptive loop samples a few frequencies per call on one factorisation
// object, which keeps the analysis of the first call: every later call must
// still factorise each of its own frequencies.
TEST_F(SampleComplexPoints, CallsOnOneFactorisationObjectSampleTheirOwnFrequencies) {
  ComplexLu lu;
  itpp::cmat X;
  const std::vector<itpp::vec> calls = {itpp::vec("0.5 3"), itpp::vec("40"), itpp::vec("1e4 0")};
  std::vector<double> sampled;
  for (const itpp::vec& w : calls) {
    ASSERT_EQ(sample_complex_points(pattern, B, X, w, lu), 0);
    for (int i = 0; i < w.size(); ++i) sampled.push_back(w(i));
  }
  ASSERT_EQ(X.cols(), 2 * 2 * static_cast<int>(sampled.size()));
  for (size_t kk = 0; kk < sampled.size(); ++kk)
    for (int j = 0; j < 2; ++j) {
      SCOPED_TRACE(testing::Message() << "w " << sampled[kk] << " port " << j);
      const itpp::cvec x = dense_solution(sampled[kk], j);
      const int col = 2 * (static_cast<int>(kk) * 2 + j);
      EXPECT_LT(itpp::max(itpp::abs(X.get_col(col) - x)), 1e-13 * itpp::max(itpp::abs(x)));
    }
}

TEST(SampleComplexPointsFailure, SingularMatrixIsReportedAndXKept) {
  // Node 2 stores nothing in G or C: G + j w C is singular at every w.
  const itpp::mat G("2 -1 0; -1 2 0; 0 0 0"), C("1 0 0; 0 1 0; 0 0 0"), B("-1; 0; 0");
  UnionPattern pattern;
  merge_patterns(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), pattern);
  itpp::cmat X("1; 2; 3");
  EXPECT_NE(sample_complex_points(pattern, truth::to_sparse(B), X, itpp::vec("1 2")), 0);
  EXPECT_EQ(X, itpp::cmat("1; 2; 3"));
}

}  // namespace
