// Thin QR factors grown block by block, checked by what they must satisfy
// (Q^H Q = I, X = Q R with R upper triangular) and by X's singular values
// computed from X itself, on blocks that are easy and on blocks that lie
// (nearly) in the span of the columns before them.
#include "linalg/growing_qr.h"

#include "test_matrices.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/mat.h>
#include <itpp/base/vec.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using itpp::cmat;
using cplx = std::complex<double>;

namespace {

using test_matrices::cidentity;
using test_matrices::max_abs;
using test_matrices::random_cmat;

// Appends the columns of M to Q, as a sampler does, then factors them.
bool append(GrowingQr& f, const cmat& M) {
  const int old_cols = f.Q.cols();
  if (old_cols == 0) {
    f.Q = M;
  } else {
    f.Q.set_size(f.Q.rows(), old_cols + M.cols(), true);
    f.Q.set_submatrix(0, old_cols, M);
  }
  return factor_new_columns(f);
}

// The blocks of each case, built from the columns before them.
struct GrowCase {
  const char* name;
  int m;
  std::vector<int> widths;
  // Block k (k >= 1) from X (all columns before it) and a fresh random block.
  cmat (*later)(const cmat& X, const cmat& fresh);
};

cmat fresh_block(const cmat&, const cmat& fresh) { return fresh; }

// Exactly the first columns again: nothing of the block is outside the span.
cmat repeated(const cmat& X, const cmat& fresh) { return X.get_cols(0, fresh.cols() - 1); }

// Combinations of the columns before, plus a part of 1e-9 outside their span.
cmat nearly_in_span(const cmat& X, const cmat& fresh) {
  return X * random_cmat(X.cols(), fresh.cols(), 61) + cplx(1e-9, 0.0) * fresh;
}

// A sample and its conjugate at a low frequency: x = a + j 1e-10 b beside
// conj(x), so the block is nearly dependent on itself.
cmat conjugate_pairs(const cmat&, const cmat& fresh) {
  cmat B(fresh.rows(), fresh.cols());
  for (int j = 0; j + 1 < fresh.cols(); j += 2)
    for (int i = 0; i < fresh.rows(); ++i) {
      const cplx x(fresh(i, j).real(), 1e-10 * fresh(i, j + 1).real());
      B(i, j) = x;
      B(i, j + 1) = std::conj(x);
    }
  return B;
}

// Columns graded from 1 down to 1e-12.
cmat graded(const cmat&, const cmat& fresh) {
  cmat B = fresh;
  for (int j = 0; j < B.cols(); ++j)
    for (int i = 0; i < B.rows(); ++i) B(i, j) *= std::pow(1e-12, static_cast<double>(j) / (B.cols() - 1));
  return B;
}

cmat with_zero_column(const cmat&, const cmat& fresh) {
  cmat B = fresh;
  for (int i = 0; i < B.rows(); ++i) B(i, 1) = 0.0;
  return B;
}

class GrowingQrCases : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowingQrCases, FactorsOfAllColumnsAfterEveryBlock) {
  const GrowCase c = GetParam();
  GrowingQr f;
  cmat X;
  unsigned seed = 70;
  for (size_t k = 0; k < c.widths.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "block " << k);
    const cmat fresh = random_cmat(c.m, c.widths[k], seed++);
    const cmat M = k == 0 ? fresh : c.later(X, fresh);
    ASSERT_TRUE(append(f, M));
    if (k == 0) {
      X = M;
    } else {
      const int old_cols = X.cols();
      X.set_size(c.m, old_cols + M.cols(), true);
      X.set_submatrix(0, old_cols, M);
    }
    const int n = X.cols();
    ASSERT_EQ(f.Q.rows(), c.m);
    ASSERT_EQ(f.Q.cols(), n);
    ASSERT_EQ(f.factored(), n);
    ASSERT_EQ(f.R.cols(), n);
    EXPECT_LT(max_abs(f.Q.hermitian_transpose() * f.Q - cidentity(n)), 1e-13);
    EXPECT_LT(max_abs(X - f.Q * f.R), 1e-13 * max_abs(X));
    for (int j = 0; j < n; ++j)
      for (int i = j + 1; i < n; ++i) ASSERT_EQ(f.R(i, j), cplx(0.0, 0.0)) << i << "," << j;
    // X's singular values are R's.
    const itpp::vec s_x = itpp::svd(X);
    const itpp::vec s_r = itpp::svd(f.R);
    ASSERT_EQ(s_r.size(), s_x.size());
    for (int i = 0; i < s_x.size(); ++i) EXPECT_NEAR(s_r(i), s_x(i), 1e-12 * s_x(0)) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, GrowingQrCases,
    ::testing::Values(GrowCase{"fresh_blocks", 300, {4, 8, 6}, fresh_block},
                      GrowCase{"repeated_columns", 300, {6, 4, 6}, repeated},
                      GrowCase{"nearly_in_span", 300, {6, 6, 6}, nearly_in_span},
                      GrowCase{"conjugate_pairs", 300, {8, 8, 4}, conjugate_pairs},
                      GrowCase{"graded_columns", 300, {5, 7}, graded},
                      GrowCase{"zero_column", 300, {4, 3}, with_zero_column},
                      // Blocks wide and tall enough for the Cholesky QR.
                      GrowCase{"tall_blocks", 20000, {16, 24}, fresh_block},
                      GrowCase{"tall_blocks_nearly_in_span", 20000, {24, 24}, nearly_in_span}),
    [](const ::testing::TestParamInfo<GrowCase>& i) { return i.param.name; });

TEST(GrowingQr, NoNewColumnsLeaveTheFactorsAlone) {
  GrowingQr f;
  EXPECT_TRUE(factor_new_columns(f));
  EXPECT_EQ(f.Q.cols(), 0);
  ASSERT_TRUE(append(f, random_cmat(20, 3, 80)));
  const cmat Q = f.Q, R = f.R;
  EXPECT_TRUE(factor_new_columns(f));
  EXPECT_EQ(max_abs(f.Q - Q), 0.0);
  EXPECT_EQ(max_abs(f.R - R), 0.0);
}

}  // namespace
