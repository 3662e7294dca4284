// The dense factorisations, checked by what they must satisfy (Q'Q = I,
// A = QR, V'BV = I, V'AV = diag(d)) and against spectra fixed by construction.
#include "linalg/dense_factorizations.h"

#include "test_matrices.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/converters.h>
#include <itpp/base/mat.h>
#include <itpp/base/vec.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using itpp::cmat;
using itpp::mat;
using itpp::vec;
using cplx = std::complex<double>;

namespace {

using test_matrices::cidentity;
using test_matrices::identity;
using test_matrices::max_abs;
using test_matrices::random_cmat;
using test_matrices::random_mat;

// Householder reflection I - 2 v v^H / (v^H v): exactly orthogonal (unitary)
// in exact arithmetic and formed without any LAPACK routine.
cmat reflection(const cmat& v) {
  const int n = v.rows();
  double vv = 0.0;
  for (int i = 0; i < n; ++i) vv += std::norm(v(i, 0));
  cmat H(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      H(i, j) = (i == j ? 1.0 : 0.0) - 2.0 * v(i, 0) * std::conj(v(j, 0)) / vv;
  return H;
}

mat real_reflection(int n, unsigned seed) {
  const cmat H = reflection(itpp::to_cmat(random_mat(n, 1, seed)));
  mat R(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) R(i, j) = H(i, j).real();
  return R;
}

double max_abs(const vec& v) {
  double worst = 0.0;
  for (int i = 0; i < v.size(); ++i) worst = std::max(worst, std::abs(v(i)));
  return worst;
}

template <typename V>
double euclid(const V& v) {
  double sum = 0.0;
  for (int i = 0; i < v.size(); ++i) sum += std::norm(v(i));
  return std::sqrt(sum);
}

// ---------------------------------------------------------------- thin QR

struct QrCase {
  const char* name;
  int m, n;
  int zero_column;  // -1: none
};

class ThinQr : public ::testing::TestWithParam<QrCase> {};

TEST_P(ThinQr, ReproducesTheInputWithOrthonormalColumns) {
  const QrCase c = GetParam();
  mat A = random_mat(c.m, c.n, 11u + static_cast<unsigned>(c.m));
  if (c.zero_column >= 0)
    for (int i = 0; i < c.m; ++i) A(i, c.zero_column) = 0.0;
  const mat A_before = A;

  mat Q, R;
  Q = random_mat(2, 7, 1);  // previous contents and size do not matter
  R = random_mat(9, 1, 2);
  ASSERT_TRUE(thin_qr(A, Q, R));

  ASSERT_EQ(Q.rows(), c.m);
  ASSERT_EQ(Q.cols(), c.n);
  ASSERT_EQ(R.rows(), c.n);
  ASSERT_EQ(R.cols(), c.n);
  EXPECT_EQ(max_abs(A - A_before), 0.0) << "input changed";
  EXPECT_LT(max_abs(Q.transpose() * Q - identity(c.n)), 1e-13);
  EXPECT_LT(max_abs(A - Q * R), 1e-13 * std::max(1.0, max_abs(A)));
  for (int j = 0; j < c.n; ++j)
    for (int i = j + 1; i < c.n; ++i) EXPECT_EQ(R(i, j), 0.0) << i << "," << j;

  if (c.zero_column >= 0) {
    EXPECT_EQ(R(c.zero_column, c.zero_column), 0.0);
    EXPECT_EQ(first_zero_pivot(R), c.zero_column);
  } else {
    EXPECT_EQ(first_zero_pivot(R), c.n);
  }
}

// The in-place form factorises the input itself: the same factors, with no copy.
TEST_P(ThinQr, InPlaceGivesTheSameFactorsInTheInputsStorage) {
  const QrCase c = GetParam();
  mat A = random_mat(c.m, c.n, 11u + static_cast<unsigned>(c.m));
  if (c.zero_column >= 0)
    for (int i = 0; i < c.m; ++i) A(i, c.zero_column) = 0.0;
  mat Q, R;
  ASSERT_TRUE(thin_qr(A, Q, R));

  mat work = A;
  const double* storage = work._data();
  mat R_in_place;
  ASSERT_TRUE(thin_qr_in_place(work, R_in_place));
  EXPECT_EQ(work._data(), storage);
  EXPECT_EQ(work, Q);
  EXPECT_EQ(R_in_place, R);
  EXPECT_LT(max_abs(A - work * R_in_place), 1e-13 * std::max(1.0, max_abs(A)));
}

// Orthonormalising keeps the columns before the first zero pivot: they are
// orthonormal and span the input's leading columns, and a zero column drops
// itself and everything after it.
TEST_P(ThinQr, OrthonormaliseKeepsTheColumnsBeforeTheFirstZeroPivot) {
  const QrCase c = GetParam();
  mat A = random_mat(c.m, c.n, 11u + static_cast<unsigned>(c.m));
  if (c.zero_column >= 0)
    for (int i = 0; i < c.m; ++i) A(i, c.zero_column) = 0.0;
  const int kept = c.zero_column >= 0 ? c.zero_column : c.n;

  mat W = A;
  ASSERT_TRUE(orthonormalise_in_place(W));
  if (kept == 0) {
    EXPECT_EQ(W.size(), 0);
    return;
  }
  ASSERT_EQ(W.rows(), c.m);
  ASSERT_EQ(W.cols(), kept);
  EXPECT_LT(max_abs(W.transpose() * W - identity(kept)), 1e-13);
  const mat leading = A.get_cols(0, kept - 1);
  EXPECT_LT(max_abs(W * (W.transpose() * leading) - leading), 1e-13 * std::max(1.0, max_abs(A)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ThinQr,
                         ::testing::Values(QrCase{"tall_5x3", 5, 3, -1},
                                           QrCase{"square_4x4", 4, 4, -1},
                                           QrCase{"one_column", 6, 1, -1},
                                           QrCase{"one_by_one", 1, 1, -1},
                                           QrCase{"second_column_zero", 5, 3, 1},
                                           QrCase{"first_column_zero", 7, 4, 0},
                                           QrCase{"tall_400x40_blocked", 400, 40, -1}),
                         [](const ::testing::TestParamInfo<QrCase>& i) { return i.param.name; });

TEST(ThinQr, SquareQIsOrthogonalBothWays) {
  const mat A = random_mat(6, 6, 5);
  mat Q, R;
  ASSERT_TRUE(thin_qr(A, Q, R));
  EXPECT_LT(max_abs(Q * Q.transpose() - identity(6)), 1e-13);
}

TEST(ThinQrComplex, ReproducesTheInputWithUnitaryColumns) {
  struct Case { int m, n, zero_column; };
  for (const Case c : {Case{5, 3, -1}, Case{4, 4, -1}, Case{8, 3, 2}, Case{200, 30, -1}}) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n << " zero column " << c.zero_column);
    cmat A = random_cmat(c.m, c.n, 3u + static_cast<unsigned>(c.n));
    if (c.zero_column >= 0)
      for (int i = 0; i < c.m; ++i) A(i, c.zero_column) = 0.0;
    const cmat A_before = A;
    cmat Q, R;
    ASSERT_TRUE(thin_qr_complex(A, Q, R));
    ASSERT_EQ(Q.rows(), c.m);
    ASSERT_EQ(Q.cols(), c.n);
    ASSERT_EQ(R.rows(), c.n);
    ASSERT_EQ(R.cols(), c.n);
    EXPECT_EQ(max_abs(A - A_before), 0.0);
    EXPECT_LT(max_abs(Q.hermitian_transpose() * Q - cidentity(c.n)), 1e-13);
    EXPECT_LT(max_abs(A - Q * R), 1e-13 * max_abs(A));
    for (int j = 0; j < c.n; ++j)
      for (int i = j + 1; i < c.n; ++i) EXPECT_EQ(R(i, j), cplx(0.0, 0.0));
    if (c.zero_column >= 0) {
      EXPECT_EQ(R(c.zero_column, c.zero_column), cplx(0.0, 0.0));
    }
  }
}

// ------------------------------------------------ thin QR of large blocks

// Blocks of 1500 x 80, large enough for the Cholesky QR: what every block
// gets, whichever factorisation serves it, is Q'Q = I and A = QR; those the
// Cholesky QR cannot serve (a zero column, dependent or badly scaled columns)
// must come out as the Householder QR gives them, exact zero pivots
// included. The block sits inside a taller array (leading dimension m + 7),
// as the node rows of a basis do.
struct BlockCase {
  const char* name;
  int zero_column;     // -1: none
  int repeat_from;     // columns from here on repeat the first ones; -1: none
  double scale;        // every entry times this
  double condition;    // > 0: singular values graded from 1 down to 1/condition
};

// What differs between a real block and a complex one: its random entries,
// the exact reflection, the adjoint, the identity and the first exactly zero
// pivot of R.
mat random_block(const mat&, int m, int n, unsigned seed) { return random_mat(m, n, seed); }
cmat random_block(const cmat&, int m, int n, unsigned seed) { return random_cmat(m, n, seed); }
mat exact_reflection(const mat&, int n, unsigned seed) { return real_reflection(n, seed); }
cmat exact_reflection(const cmat&, int n, unsigned seed) { return reflection(random_cmat(n, 1, seed)); }
mat adjoint(const mat& A) { return A.transpose(); }
cmat adjoint(const cmat& A) { return A.hermitian_transpose(); }
mat identity_like(const mat&, int n) { return identity(n); }
cmat identity_like(const cmat&, int n) { return cidentity(n); }
int first_zero(const mat& R) { return first_zero_pivot(R); }
int first_zero(const cmat& R) {
  for (int j = 0; j < R.cols(); ++j)
    if (R(j, j) == cplx(0.0, 0.0)) return j;
  return R.cols();
}

// Builds the case's 1500 x 80 block inside a taller array, factors it with
// factor(a, m, n, lda, R) and checks the factors; seed picks the entries.
// The block and its factors are left in A, Q and R.
template <typename M, typename Factor>
void check_block_factor(const BlockCase& c, unsigned seed, Factor factor, M& A, M& Q, M& R) {
  const M kind;
  const int m = 1500, n = 80, above = 3, below = 4, ld = m + above + below;
  A = random_block(kind, m, n, seed);
  if (c.condition > 0.0) {
    // A = U diag(s) H with orthonormal U (from a QR built without this code)
    // and an exact reflection H.
    M U, R_unused;
    itpp::qr(random_block(kind, m, n, seed + 1), U, R_unused);
    U = U.get_cols(0, n - 1);
    M S(n, n);
    S.zeros();
    for (int i = 0; i < n; ++i) S(i, i) = std::pow(c.condition, -static_cast<double>(i) / (n - 1));
    A = U * S * exact_reflection(kind, n, seed + 2);
  }
  if (c.repeat_from >= 0)
    for (int j = c.repeat_from; j < n; ++j) A.set_col(j, A.get_col(j - c.repeat_from));
  if (c.zero_column >= 0)
    for (int i = 0; i < m; ++i) A(i, c.zero_column) = 0.0;
  A *= c.scale;

  M whole = random_block(kind, ld, n, seed + 3);
  whole.set_submatrix(above, 0, A);
  const M before = whole;
  ASSERT_TRUE(factor(whole._data() + above, m, n, ld, R));

  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < above; ++i) ASSERT_EQ(whole(i, j), before(i, j)) << "row above, column " << j;
    for (int i = above + m; i < ld; ++i) ASSERT_EQ(whole(i, j), before(i, j)) << "row below, column " << j;
  }
  Q = whole.get_rows(above, above + m - 1);
  ASSERT_EQ(R.rows(), n);
  ASSERT_EQ(R.cols(), n);
  EXPECT_LT(max_abs(adjoint(Q) * Q - identity_like(kind, n)), 1e-13);
  EXPECT_LT(max_abs(A - Q * R), 1e-13 * max_abs(A));
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) ASSERT_EQ(std::abs(R(i, j)), 0.0) << i << "," << j;
  // The rank cut: exactly at a zero column, nowhere else (a repeated column
  // leaves a tiny pivot, not an exact zero, as Householder's reflections do).
  EXPECT_EQ(first_zero(R), c.zero_column >= 0 ? c.zero_column : n);
}

class ThinQrBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ThinQrBlock, OrthonormalFactorThatReproducesTheBlock) {
  mat A, Q, R;
  check_block_factor(GetParam(), 31, thin_qr_block, A, Q, R);
}

const BlockCase kBlockCases[] = {
    BlockCase{"well_conditioned", -1, -1, 1.0, 0.0},
    BlockCase{"zero_column", 30, -1, 1.0, 0.0},
    BlockCase{"first_column_zero", 0, -1, 1.0, 0.0},
    BlockCase{"repeated_block", -1, 40, 1.0, 0.0},
    BlockCase{"repeated_block_and_zero_column", 50, 40, 1.0, 0.0},
    BlockCase{"graded_condition_1e3", -1, -1, 1.0, 1e3},
    BlockCase{"graded_condition_1e7", -1, -1, 1.0, 1e7},
    BlockCase{"graded_condition_1e12", -1, -1, 1.0, 1e12},
    BlockCase{"squares_would_overflow", -1, -1, 1e155, 0.0},
    BlockCase{"squares_would_underflow", -1, -1, 1e-160, 0.0}};

INSTANTIATE_TEST_SUITE_P(Blocks, ThinQrBlock, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& i) { return i.param.name; });

// The same blocks complex, as the adaptive sampling factors them: Q^H Q = I,
// A = QR, and Householder's exact zero pivots where the Cholesky QR must not
// serve.
class ThinQrComplexBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ThinQrComplexBlock, UnitaryFactorThatReproducesTheBlock) {
  cmat A, Q, R;
  ASSERT_NO_FATAL_FAILURE(check_block_factor(GetParam(), 41, thin_qr_complex_block, A, Q, R));

  // The copying and in-place forms give the block's own factors.
  cmat Q_copy, R_copy, in_place = A, R_in_place;
  ASSERT_TRUE(thin_qr_complex(A, Q_copy, R_copy));
  ASSERT_TRUE(thin_qr_complex_in_place(in_place, R_in_place));
  EXPECT_EQ(max_abs(Q_copy - Q), 0.0);
  EXPECT_EQ(max_abs(R_copy - R), 0.0);
  EXPECT_EQ(max_abs(in_place - Q), 0.0);
  EXPECT_EQ(max_abs(R_in_place - R), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ThinQrComplexBlock, ::testing::ValuesIn(kBlockCases),
                         [](const ::testing::TestParamInfo<BlockCase>& i) { return i.param.name; });

// ---------------------------------------------------------- first zero pivot

TEST(FirstZeroPivot, CutsAtTheFirstExactZeroOnTheDiagonal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  mat nan_then_zero("1 0; 0 0");
  nan_then_zero(0, 0) = nan;
  mat nan_only("1 0; 0 1");
  nan_only(1, 1) = nan;
  struct Case {
    const char* name;
    mat R;
    int expected;
  };
  const std::vector<Case> cases = {
      {"no zero", mat("2 1 1; 0 -3 1; 0 0 1e-300"), 3},
      {"zero in the middle", mat("2 1 1; 0 0 1; 0 0 0"), 1},
      {"zero first", mat("0 1; 0 5"), 0},
      {"negative zero counts", mat("1 0; 0 -0.0"), 1},
      {"subnormal is not zero", mat("1 0; 0 1e-320"), 2},
      {"nan passed over, zero behind it found", nan_then_zero, 1},
      {"nan is not zero", nan_only, 2},
      {"wide stops at rows", mat("1 2 0; 0 3 0"), 2},
      {"tall stops at columns", mat("1 2; 0 3; 0 0"), 2},
      {"empty", mat(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_zero_pivot(c.R), c.expected);
  }
}

// ------------------------------------------------- independent columns

// A block of an unpivoted QR that has an exactly zero pivot keeps a basis of
// its whole span: checked against the span itself (every nonzero column of A
// inside the kept columns, which are orthonormal) and against the rank known
// by construction; the columns before the first zero pivot, and the whole
// factor when nothing after it carries rank, stay bit for bit.
TEST(IndependentColumns, KeepsTheSpanPastAnExactlyZeroPivot) {
  struct Case {
    const char* name;
    int m, n;
    std::vector<int> zero_columns;
    int rank;
    int lead = 0;  // rows of the array above the block (its leading dimension is m + 2 lead)
  };
  const std::vector<Case> cases = {
      {"no zero pivot", 9, 4, {}, 4},
      {"first column zero", 9, 4, {0}, 3},
      {"middle column zero", 9, 4, {1}, 3},
      {"two zero columns apart", 9, 5, {0, 2}, 3},
      {"trailing columns zero: the cut stays", 9, 4, {2, 3}, 2},
      {"every column zero", 6, 3, {0, 1, 2}, 0},
      {"one row, first entry zero (wide)", 1, 6, {0}, 1},
      {"wide, first column zero", 3, 7, {0}, 3},
      {"wide, every column but the last zero", 3, 5, {0, 1, 2, 3}, 1},
      {"inside a larger array", 40, 6, {0, 3}, 4, 5},
      {"tall enough for several row blocks", 5000, 20, {0}, 19},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mat A = random_mat(c.m, c.n, 31u + static_cast<unsigned>(c.m * c.n));
    for (int j : c.zero_columns)
      for (int i = 0; i < c.m; ++i) A(i, j) = 0.0;
    mat Q, R;
    if (c.m >= c.n) {
      ASSERT_TRUE(thin_qr(A, Q, R));
    } else {
      ASSERT_TRUE(itpp::qr(A, Q, R));
    }
    // The factor inside a taller array, as the projection's row blocks lie.
    const int ld = c.m + 2 * c.lead;
    mat array = random_mat(ld, Q.cols(), 7u);
    array.set_submatrix(c.lead, 0, Q);
    const mat before = array;

    const int rank = independent_columns_in_place(array._data() + c.lead, c.m, ld, R);
    ASSERT_EQ(rank, c.rank);
    const int cut = first_zero_pivot(R);
    for (int j = 0; j < Q.cols(); ++j) {
      const bool unchanged = j < cut || rank == cut;
      for (int i = 0; i < ld; ++i) {
        if (unchanged || i < c.lead || i >= c.lead + c.m) {
          ASSERT_EQ(array(i, j), before(i, j)) << i << "," << j;
        }
      }
    }
    if (rank == 0) continue;
    const mat kept = array.get(c.lead, c.lead + c.m - 1, 0, rank - 1);
    EXPECT_LT(max_abs(kept.transpose() * kept - identity(rank)), 1e-13);
    for (int j = 0; j < c.n; ++j) {
      if (std::find(c.zero_columns.begin(), c.zero_columns.end(), j) != c.zero_columns.end()) continue;
      const mat a = A.get_cols(j, j);
      EXPECT_LT(max_abs(a - kept * (kept.transpose() * a)), 1e-13 * max_abs(a)) << "column " << j;
    }
  }
}

// ------------------------------------------------------------------- SVD

// A = H1 D H2 with reflections H1, H2 and D holding `values` on its diagonal
// in scrambled order: its singular values are |values|, known exactly.
mat with_singular_values(int m, int n, const std::vector<double>& values) {
  mat D(m, n);
  D.zeros();
  for (size_t i = 0; i < values.size(); ++i) D(static_cast<int>(i), static_cast<int>(i)) = values[i];
  return real_reflection(m, 21) * D * real_reflection(n, 22);
}

TEST(LeftSvd, SingularValuesAndVectorsOfKnownMatrices) {
  struct Case {
    int m, n;
    std::vector<double> values;  // on the diagonal, any order and sign
  };
  const std::vector<Case> cases = {
      {5, 3, {2.0, -7.0, 0.5}},
      {3, 5, {1.0, 4.0, 3.0}},
      {4, 4, {0.0, 1e-3, 10.0, 2.0}},
      {300, 12, {9, 1, 8, 2, 7, 3, 6, 4, 5, 0.25, 0.125, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n);
    const mat A = with_singular_values(c.m, c.n, c.values);
    const mat A_before = A;
    const int mn = std::min(c.m, c.n);
    std::vector<double> expected;
    for (double v : c.values) expected.push_back(std::abs(v));
    std::sort(expected.rbegin(), expected.rend());

    mat U;
    vec s;
    ASSERT_TRUE(left_svd(A, U, s));
    ASSERT_EQ(U.rows(), c.m);
    ASSERT_EQ(U.cols(), mn);
    ASSERT_EQ(s.size(), mn);
    EXPECT_EQ(max_abs(A - A_before), 0.0);
    for (int i = 0; i < mn; ++i) EXPECT_NEAR(s(i), expected[static_cast<size_t>(i)], 1e-13 * expected[0]);
    EXPECT_LT(max_abs(U.transpose() * U - identity(mn)), 1e-13);
    // Column i is a left singular vector of s(i): |A' u_i| = s_i, and the
    // columns together span the range of A.
    for (int i = 0; i < mn; ++i)
      EXPECT_NEAR(euclid(A.transpose() * U.get_col(i)), s(i), 1e-12 * expected[0]);
    EXPECT_LT(max_abs(U * (U.transpose() * A) - A), 1e-12 * expected[0]);
  }
}

// The in-place forms give the same decomposition, bit for bit, and leave the
// input empty.
TEST(LeftSvdInPlace, SameVectorsAndValuesAsTheCopyingForm) {
  const std::vector<std::pair<int, int>> shapes = {{5, 3}, {3, 5}, {1, 1}, {300, 12}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.first << "x" << shape.second);
    const mat A = random_mat(shape.first, shape.second, 41u);
    mat U;
    vec s;
    ASSERT_TRUE(left_svd(A, U, s));
    mat work = A;
    mat U_in_place = random_mat(2, 2, 3);  // previous contents do not matter
    vec s_in_place;
    ASSERT_TRUE(left_svd_in_place(work, U_in_place, s_in_place));
    EXPECT_EQ(work.size(), 0);
    EXPECT_EQ(U_in_place, U);
    EXPECT_EQ(s_in_place, s);

    const cmat Ac = random_cmat(shape.first, shape.second, 43u);
    cmat Uc;
    vec sc;
    ASSERT_TRUE(left_svd_complex(Ac, Uc, sc));
    cmat work_c = Ac;
    cmat Uc_in_place;
    vec sc_in_place;
    ASSERT_TRUE(left_svd_complex_in_place(work_c, Uc_in_place, sc_in_place));
    EXPECT_EQ(work_c.size(), 0);
    EXPECT_EQ(Uc_in_place, Uc);
    EXPECT_EQ(sc_in_place, sc);
  }
}

TEST(LeftSvdComplex, SingularValuesAndVectorsOfKnownMatrices) {
  struct Case {
    int m, n;
    std::vector<double> values;
  };
  const std::vector<Case> cases = {{5, 3, {2.0, 7.0, 0.5}}, {3, 5, {1.0, 4.0, 3.0}}, {60, 6, {1, 6, 2, 5, 3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m << "x" << c.n);
    cmat D(c.m, c.n);
    D.zeros();
    // Complex diagonal entries of modulus `values`: the phases do not change
    // the singular values.
    for (size_t i = 0; i < c.values.size(); ++i)
      D(static_cast<int>(i), static_cast<int>(i)) = std::polar(c.values[i], 0.7 * static_cast<double>(i) + 0.3);
    const cmat A = reflection(random_cmat(c.m, 1, 31)) * D * reflection(random_cmat(c.n, 1, 32));
    std::vector<double> expected = c.values;
    std::sort(expected.rbegin(), expected.rend());
    const int mn = std::min(c.m, c.n);

    cmat U;
    vec s;
    ASSERT_TRUE(left_svd_complex(A, U, s));
    ASSERT_EQ(U.rows(), c.m);
    ASSERT_EQ(U.cols(), mn);
    ASSERT_EQ(s.size(), mn);
    for (int i = 0; i < mn; ++i) EXPECT_NEAR(s(i), expected[static_cast<size_t>(i)], 1e-13 * expected[0]);
    EXPECT_LT(max_abs(U.hermitian_transpose() * U - cidentity(mn)), 1e-13);
    for (int i = 0; i < mn; ++i)
      EXPECT_NEAR(euclid(A.hermitian_transpose() * U.get_col(i)), s(i), 1e-12 * expected[0]);
    EXPECT_LT(max_abs(U * (U.hermitian_transpose() * A) - A), 1e-12 * expected[0]);
  }
}

// ------------------------------------------------- generalized eigenproblem

void expect_eigenpairs(const mat& A_sym, const mat& B_sym, const vec& d, const mat& V,
                       const std::vector<double>& expected) {
  const int n = A_sym.rows();
  ASSERT_EQ(d.size(), n);
  ASSERT_EQ(V.rows(), n);
  ASSERT_EQ(V.cols(), n);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(d(i), expected[static_cast<size_t>(i)], 1e-12 * std::abs(expected.back()));
  mat D(n, n);
  D.zeros();
  for (int i = 0; i < n; ++i) D(i, i) = d(i);
  EXPECT_LT(max_abs(V.transpose() * B_sym * V - identity(n)), 1e-12);
  EXPECT_LT(max_abs(V.transpose() * A_sym * V - D), 1e-12 * std::abs(expected.back()));
}

TEST(EigSymGeneral, IdentityBGivesTheOrdinarySpectrumAscending) {
  const mat A("2 1 0; 1 2 0; 0 0 -4");  // eigenvalues -4, 1, 3
  vec d;
  mat V;
  ASSERT_TRUE(eig_sym_general(A, identity(3), d, V));
  expect_eigenpairs(A, identity(3), d, V, {-4.0, 1.0, 3.0});
  EXPECT_LT(max_abs(V.transpose() * V - identity(3)), 1e-13);
}

TEST(EigSymGeneral, GeneralPencilWithKnownEigenvalues) {
  // B = L L' and A = L M L' with M = H diag(lambda) H': then A v = lambda B v
  // exactly for the lambdas chosen here.
  const int n = 6;
  mat L(n, n);
  L.zeros();
  const mat noise = random_mat(n, n, 41);
  for (int j = 0; j < n; ++j) {
    L(j, j) = 1.0 + 0.5 * j;
    for (int i = j + 1; i < n; ++i) L(i, j) = 0.3 * noise(i, j);
  }
  const std::vector<double> lambda = {5.0, -1.0, 0.25, 3.0, 100.0, 0.0};
  mat Lam(n, n);
  Lam.zeros();
  for (int i = 0; i < n; ++i) Lam(i, i) = lambda[static_cast<size_t>(i)];
  const mat H = real_reflection(n, 42);
  const mat B = L * L.transpose();
  mat A = L * H * Lam * H.transpose() * L.transpose();
  A = 0.5 * (A + A.transpose());
  std::vector<double> sorted = lambda;
  std::sort(sorted.begin(), sorted.end());

  const mat A_before = A, B_before = B;
  vec d;
  mat V;
  ASSERT_TRUE(eig_sym_general(A, B, d, V));
  EXPECT_EQ(max_abs(A - A_before), 0.0);
  EXPECT_EQ(max_abs(B - B_before), 0.0);
  expect_eigenpairs(A, B, d, V, sorted);
}

TEST(EigSymGeneral, ReadsOnlyTheUpperTriangles) {
  const mat A_sym("4 1 2; 1 3 0.5; 2 0.5 6");
  const mat B_sym("2 0.5 0; 0.5 2 0.25; 0 0.25 1");
  mat A = A_sym, B = B_sym;
  for (int j = 0; j < 3; ++j)
    for (int i = j + 1; i < 3; ++i) {
      A(i, j) = 1e3 * (i + 1);
      B(i, j) = -7.0;
    }
  vec d, d_sym;
  mat V, V_sym;
  ASSERT_TRUE(eig_sym_general(A, B, d, V));
  ASSERT_TRUE(eig_sym_general(A_sym, B_sym, d_sym, V_sym));
  EXPECT_EQ(max_abs(d - d_sym), 0.0);
  EXPECT_EQ(max_abs(V - V_sym), 0.0);
  mat D(3, 3);
  D.zeros();
  for (int i = 0; i < 3; ++i) D(i, i) = d(i);
  EXPECT_LT(max_abs(V.transpose() * B_sym * V - identity(3)), 1e-13);
  EXPECT_LT(max_abs(V.transpose() * A_sym * V - D), 1e-12);
}

TEST(EigSymGeneral, IndefiniteBIsReportedAsFailure) {
  const mat A = identity(2);
  const mat B("1 0; 0 -1");
  vec d;
  mat V;
  EXPECT_FALSE(eig_sym_general(A, B, d, V));
  EXPECT_EQ(d.size(), 2);
  EXPECT_EQ(V.rows(), 2);
  EXPECT_EQ(V.cols(), 2);
}

// ------------------------------------------------ real basis, energy order

TEST(RealBasisFromComplex, RotatesTheFirstEntryOntoThePositiveAxis) {
  cmat U(2, 3);
  U(0, 0) = cplx(0, 1);   U(1, 0) = cplx(0, 2);   // (j, 2j) -> (1, 2)
  U(0, 1) = cplx(-2, 0);  U(1, 1) = cplx(1, 1);   // (-2, 1 + j) -> (2, -1)
  U(0, 2) = cplx(3, 4);   U(1, 2) = cplx(-4, 3);  // phase of 3 + 4j: (5, 0)
  const mat expected("1 2 5; 2 -1 0");
  const mat W = real_basis_from_complex(U);
  ASSERT_EQ(W.rows(), 2);
  ASSERT_EQ(W.cols(), 3);
  EXPECT_LT(max_abs(W - expected), 1e-15);
}

TEST(RealBasisFromComplex, ZeroFirstEntryKeepsTheRealPart) {
  cmat U(2, 1);
  U(0, 0) = cplx(0, 0);
  U(1, 0) = cplx(-3, 8);
  const mat W = real_basis_from_complex(U);
  EXPECT_EQ(W(0, 0), 0.0);
  EXPECT_EQ(W(1, 0), -3.0);
}

// Q Y formed by blocks of rows: the same basis as the whole product made
// real, across block boundaries (4096 rows a block for 8 columns) and for
// the leading k columns of a wider Y.
TEST(RealBasisFromProduct, EqualsTheWholeProductMadeReal) {
  struct Case { int m, c, y_cols, k; };
  for (const Case t : {Case{1, 1, 1, 1}, Case{7, 3, 3, 2}, Case{10000, 12, 12, 8},
                       Case{4097, 5, 9, 9}}) {
    SCOPED_TRACE(testing::Message() << t.m << " x " << t.c << ", k " << t.k);
    const cmat Q = random_cmat(t.m, t.c, 51);
    const cmat Y = random_cmat(t.c, t.y_cols, 52);
    const mat expected = real_basis_from_complex(Q * Y.get_cols(0, t.k - 1));
    mat V("1 2; 3 4");
    real_basis_from_product(Q, Y, t.k, V);
    ASSERT_EQ(V.rows(), t.m);
    ASSERT_EQ(V.cols(), t.k);
    EXPECT_LT(max_abs(V - expected), 1e-13 * max_abs(expected));
    // The first row is rotated onto the positive axis: real, non-negative.
    for (int i = 0; i < t.k; ++i) EXPECT_GE(V(0, i), 0.0);
  }
}

TEST(OrderByEnergy, CountsLeadingValuesWhoseSumExceedsTheThreshold) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    vec s;
    double tol;
    int expected;
  };
  vec with_nan("4 3 2");
  with_nan(1) = nan;
  const std::vector<Case> cases = {
      {"empty", vec(), 0.1, 0},
      {"first value enough", vec("3 1 0"), 0.3, 1},
      {"threshold reached but not exceeded", vec("1 1"), 0.0, 2},
      {"all zeros", vec("0 0 0 0"), 1e-7, 4},
      {"tail below tolerance", vec("10 1 1e-9 1e-10"), 1e-7, 2},
      {"not sorted, taken as they come", vec("1 10 1"), 0.5, 2},
      {"nan takes all", with_nan, 0.5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int k = -5;
    order_by_energy(c.s, c.tol, k);
    EXPECT_EQ(k, c.expected);
  }
}

}  // namespace
