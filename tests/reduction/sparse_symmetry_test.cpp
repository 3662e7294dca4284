// The exact symmetry test of a leading block, against the dense comparison.
#include "reduction/sparse_symmetry.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

bool dense_symmetric(const itpp::mat& A, int m) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      if (A(i, j) != A(j, i)) return false;
  return true;
}

TEST(SparseSymmetry, LeadingBlockIsTestedExactly) {
  struct Case {
    const char* what;
    int row, col;    // the entry changed in a symmetric matrix
    double value;
    int m;           // the leading block tested
    bool symmetric;
  };
  const double g = 0.1;
  const Case cases[] = {
      {"unchanged", 0, 0, 0.0, 6, true},
      {"one entry one bit larger", 1, 3, std::nextafter(-g, 0.0), 6, false},
      {"one entry without its mirror", 4, 0, 1e-30, 6, false},
      {"a diagonal entry", 2, 2, 7.0, 6, true},
      {"an asymmetry outside the block", 6, 1, 5.0, 6, true},
      {"an asymmetry at its edge", 5, 1, 5.0, 6, false},
      {"a NaN", 1, 2, NAN, 6, false},
      {"an empty block", 1, 2, 5.0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A symmetric 8 x 8 band with an explicit zero stored on one side only.
    itpp::mat A(8, 8);
    A.zeros();
    for (int i = 0; i < 8; ++i) {
      A(i, i) = 3.0;
      for (int j : {i + 1, i + 3})
        if (j < 8) A(i, j) = A(j, i) = -g * (j + 1);
    }
    if (c.value != 0.0 || std::isnan(c.value)) A(c.row, c.col) = c.value;
    itpp::Sparse_Mat<double> S = truth::to_sparse(A);
    S.add_elem(7, 2, 0.0);  // a stored zero without its mirror counts as absent
    EXPECT_EQ(leading_block_is_symmetric(S, c.m), c.symmetric);
    if (!std::isnan(c.value)) {
      EXPECT_EQ(dense_symmetric(A, c.m), c.symmetric) << "the case itself";
    }
  }
}

TEST(SparseSymmetry, AgreesWithTheDenseTestOnRandomMatrices) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> index(0, 29);
  for (int trial = 0; trial < 50; ++trial) {
    itpp::mat A(30, 30);
    A.zeros();
    for (int k = 0; k < 60; ++k) {
      const int i = index(random), j = index(random);
      A(i, j) = A(j, i) = 1.0 + k;
    }
    if (trial % 2 == 1) A(index(random), index(random)) += 0.5;
    EXPECT_EQ(leading_block_is_symmetric(truth::to_sparse(A), 30), dense_symmetric(A, 30));
  }
}

}  // namespace
