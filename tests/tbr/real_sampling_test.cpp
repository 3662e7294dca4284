// Real multi-point sampling against dense solves, and the real projection
// against W^T G W formed densely.
#include "reduction/real_sampling.h"

#include "tbr_test_helpers.h"

#include <itpp/base/random.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using tbr_test::console_of;
using tbr_test::dense_samples;

// Each case pairs a list of real shifts with a name, and the name becomes the test's suffix
// through the generator at the end of the instantiation.
struct ShiftCase {
  const char* name;
  std::vector<double> shifts;
};

class SampleRealPoints : public testing::TestWithParam<ShiftCase> {};

// The new columns follow the caller's, point outer and port inner, and each
// equals the dense solution at its shift; the caller's columns stay as they were.
TEST_P(SampleRealPoints, AppendsDenseSolutionsBehindExistingColumns) {
  const truth::DenseCircuit k = truth::random_rc(30, 3, 5);
  // The two random columns stand for earlier samples; `before` keeps a copy so the check below can
  // show the call appended behind them without touching them.
  itpp::mat X = itpp::randn(30, 2);
  const itpp::mat before = X;
  const std::vector<double>& shifts = GetParam().shifts;
  // The shifts are copied element by element into an itpp vector; the "none" case gives a vector
  // of size 0, so X must keep exactly its two columns.
  itpp::vec s(static_cast<int>(shifts.size()));
  for (int i = 0; i < s.size(); ++i) s(i) = shifts[i];

  bool ok = false;
  const std::string out = console_of([&] {
    ok = sample_real_points(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), X, s);
  });
  ASSERT_TRUE(ok);
  // A successful sampling run must print nothing at all.
  EXPECT_EQ(out, "");
  ASSERT_EQ(X.rows(), 30);
  // random_rc(30, 3, 5) gives three ports, so each shift adds three columns: the "three" case ends
  // with 2 + 3 * 3 = 11 columns.
  ASSERT_EQ(X.cols(), 2 + 3 * s.size());
  EXPECT_EQ(X.get_cols(0, 1), before);
  for (int p = 0; p < s.size(); ++p) {
    SCOPED_TRACE(s(p));
    const itpp::mat expected = dense_samples(k, s(p));
    // The block of shift p starts after the two original columns; for p = 1 that is columns 5 to
    // 7.
    EXPECT_LT(truth::relative_difference(X.get_cols(2 + 3 * p, 4 + 3 * p), expected), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Shifts, SampleRealPoints,
                         testing::Values(ShiftCase{"none", {}}, ShiftCase{"one", {2.0}},
                                         ShiftCase{"three", {0.5, 7.0, 1e3}},
                                         ShiftCase{"descending", {1e4, 1.0, 1e-3}}),
                         [](const testing::TestParamInfo<ShiftCase>& info) { return info.param.name; });

TEST(SampleRealPointsIntoEmpty, AnEmptyMatrixReceivesExactlyTheSamples) {
  const truth::DenseCircuit k = truth::rc_line(6, 10.0, 1e-3, 50.0);
  itpp::mat X;
  itpp::vec s("3 300");
  ASSERT_TRUE(sample_real_points(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), X, s));
  // The line's system has seven unknowns; two shifts filling four columns means two ports per
  // shift, and columns 2 and 3 belong to s = 300.
  ASSERT_EQ(X.rows(), 7);
  ASSERT_EQ(X.cols(), 4);
  EXPECT_LT(truth::relative_difference(X.get_cols(2, 3), dense_samples(k, 300.0)), 1e-12);
}

TEST(SampleRealPointsColumns, ColumnOfShiftIAndPortJIsTheDenseSolution) {
  const truth::DenseCircuit k = truth::random_rc(14, 3, 5);
  itpp::vec shifts("0.5 3 40");
  itpp::mat Z;
  ASSERT_TRUE(sample_real_points(truth::to_sparse(k.G), truth::to_sparse(k.C),
                                 truth::to_sparse(k.B), Z, shifts));
  ASSERT_EQ(Z.rows(), 14);
  // Three shifts times three ports; column i * 3 + j holds shift i and port j, so shift 1, port 2
  // is column 5.
  ASSERT_EQ(Z.cols(), 9);
  for (int i = 0; i < 3; ++i) {
    const itpp::mat X = itpp::ls_solve(k.G + shifts(i) * k.C, k.B);
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(testing::Message() << "shift " << i << " port " << j);
      const itpp::vec x = X.get_col(j);
      // The tolerance scales with the largest entry of the reference column, so small and large
      // responses are held to the same relative accuracy.
      EXPECT_LT(itpp::max(itpp::abs(Z.get_col(i * 3 + j) - x)), 1e-13 * itpp::max(itpp::abs(x)));
    }
  }
}

// G(0,1) = -1 and C(0,1) = +0.5: the entry cancels exactly at the second shift
// (s = 2) but not at the first, whose analysis must still serve.
TEST(SampleRealPointsColumns, EntryThatCancelsAtALaterShiftKeepsTheAnalysisValid) {
  // G(0,1) + s C(0,1) = -1 + 0.5 s is -0.5 at s = 1 and exactly 0 at s = 2, so the nonzero pattern
  // of the shifted matrix changes between the first and second shifts.
  const itpp::mat G("3 -1 0; -1 3 -1; 0 -1 3");
  const itpp::mat C("1 0.5 0; 0.5 1 0; 0 0 1");
  const itpp::mat B("-1; 0; 0");
  itpp::mat Z;
  ASSERT_TRUE(sample_real_points(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), Z,
                                 itpp::vec("1 2 4")));
  for (int i = 0; i < 3; ++i) {
    // With a single port, column i holds shift i.
    const double s = (i == 0) ? 1.0 : (i == 1 ? 2.0 : 4.0);
    const itpp::vec x = itpp::ls_solve(G + s * C, itpp::vec("-1 0 0"));
    EXPECT_LT(itpp::max(itpp::abs(Z.get_col(i) - x)), 1e-14) << "shift " << s;
  }
}

// G + sC singular at the second shift only: the failure is reported, names the
// shift, and the columns of the first shift do not stay behind.
TEST(SampleRealPointsFailure, SingularShiftLeavesTheMatrixAsItWas) {
  // Row and column 0 are coupled to nothing, so the first pivot is 1 - 0.25 s: 0.75 at s = 1,
  // exactly 0 at s = 4, and the call must stop there before s = 9.
  itpp::mat G("1 0 0; 0 2 -1; 0 -1 2"), C("-0.25 0 0; 0 1 0; 0 0 1"), B("1; 0; 1");
  itpp::mat X = itpp::ones(3, 1);
  bool ok = true;
  const std::string out = console_of([&] {
    ok = sample_real_points(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), X,
                            itpp::vec("1 4 9"));
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "** Error: G + sC cannot be factorised at s = 4: the matrix is singular\n");
  // X must come back as its single column of ones, with none of the three columns from s = 1 left
  // appended.
  EXPECT_EQ(X, itpp::ones(3, 1));
}

TEST(SampleRealPointsFailure, FloatingNodeIsReported) {
  // Node 2 has no element at all: every shifted matrix is structurally singular.
  itpp::mat G("2 -1 0; -1 2 0; 0 0 0"), C("1 0 0; 0 1 0; 0 0 0"), B("1; 0; 0");
  itpp::mat X;
  bool ok = true;
  const std::string out = console_of([&] {
    ok = sample_real_points(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), X,
                            itpp::vec("1"));
  });
  EXPECT_FALSE(ok);
  EXPECT_TRUE(tbr_test::starts_with(out, "** Error: ")) << out;
  // X started empty and must stay empty.
  EXPECT_EQ(X.cols(), 0);
}

TEST(SampleRealPointsFailure, BadArgumentsAreRefusedWithoutSampling) {
  const truth::DenseCircuit k = truth::random_rc(8, 2, 1);
  const auto G = truth::to_sparse(k.G), C = truth::to_sparse(k.C), B = truth::to_sparse(k.B);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    itpp::Sparse_Mat<double> g, c, b;
    itpp::mat X;
    itpp::vec s;
  };
  // Each case is wrong in one way only; the NaN sits behind a valid shift, so the check cannot
  // stop at the first element. The NaN and infinite shifts are built from a raw array.
  const std::vector<Case> cases = {
      {"rows of X", G, C, B, itpp::ones(5, 2), itpp::vec("1")},
      {"shift not a number", G, C, B, itpp::mat(), itpp::vec(std::vector<double>{1.0, nan}.data(), 2)},
      {"infinite shift", G, C, B, itpp::mat(), itpp::vec(std::vector<double>{HUGE_VAL}.data(), 1)},
      {"no ports", G, C, itpp::Sparse_Mat<double>(8, 0), itpp::mat(), itpp::vec("1")},
      {"C of another size", G, truth::to_sparse(itpp::eye(7)), B, itpp::mat(), itpp::vec("1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    itpp::mat X = c.X;
    bool ok = true;
    const std::string out = console_of([&] { ok = sample_real_points(c.g, c.c, c.b, X, c.s); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(tbr_test::starts_with(out, "** Error: ")) << out;
    // On every refusal, X must equal its input exactly.
    EXPECT_EQ(X, c.X);
  }
}

// A non-symmetric G, so that a projection that assumed symmetry would show.
TEST(ProjectRealBasis, EqualsDenseCongruenceAndIgnoresTrailingColumns) {
  // Resetting the generator makes the random G, C, B and V the same on every run.
  itpp::RNG_reset(3);
  itpp::mat G = itpp::randn(12, 12), C = itpp::randn(12, 12), B = itpp::randn(12, 2);
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      if ((i * 7 + j * 3) % 4 == 0) G(i, j) = C(j, i) = 0.0;  // some sparsity
  itpp::mat V = itpp::randn(12, 5);
  // With q = 3, columns 3 and 4 are filled with NaN; any use of them would carry NaN into the
  // result and fail the comparisons.
  for (int q : {5, 3}) {
    SCOPED_TRACE(q);
    itpp::mat Vq = V;
    // Trailing columns must play no part: poison them.
    for (int c = q; c < 5; ++c)
      for (int r = 0; r < 12; ++r) Vq(r, c) = std::numeric_limits<double>::quiet_NaN();
    itpp::mat Gr, Cr, Br;
    ASSERT_TRUE(project_real_basis(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), Gr,
                                   Cr, Br, Vq, q));
    // The reference uses the first q columns of the clean V.
    const itpp::mat W = V.get_cols(0, q - 1);
    EXPECT_LT(truth::relative_difference(Gr, W.transpose() * G * W), 1e-13);
    EXPECT_LT(truth::relative_difference(Cr, W.transpose() * C * W), 1e-13);
    EXPECT_LT(truth::relative_difference(Br, W.transpose() * B), 1e-13);
    // Br has q rows and one column per port of B.
    EXPECT_EQ(Br.rows(), q);
    EXPECT_EQ(Br.cols(), 2);
  }
}

TEST(ProjectRealBasis, ColumnCountOutOfRangeIsRefused) {
  const truth::DenseCircuit k = truth::random_rc(6, 1, 2);
  // V is the first three columns of the 6 by 6 identity, so q may range from 1 to 3.
  const itpp::mat V = itpp::eye(6).get_cols(0, 2);
  struct Case {
    int q;
    itpp::mat V;
  };
  // q = 0, q = 4 and q = -1 fall outside 1..3; the last case has the right q but a V with 5 rows
  // against 6 unknowns.
  for (const Case& c : {Case{0, V}, Case{4, V}, Case{-1, V}, Case{2, itpp::eye(5)}}) {
    SCOPED_TRACE(c.q);
    // The outputs start non-empty, so the checks below show that a refusal clears them.
    itpp::mat Gr = itpp::ones(2, 2), Cr = Gr, Br = Gr;
    bool ok = true;
    const std::string out = console_of([&] {
      ok = project_real_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), Gr,
                              Cr, Br, c.V, c.q);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(tbr_test::starts_with(out, "** Error: ")) << out;
    EXPECT_EQ(Gr.size(), 0);
    EXPECT_EQ(Cr.size(), 0);
    EXPECT_EQ(Br.size(), 0);
  }
}

}  // namespace
