// Sampling by order: the shifts, and the basis against the full circuit's port
// response.
#include "reduction/sampling_basis.h"
#include "reduction/sparse_products.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <cmath>
#include <complex>
#include <string>

namespace {

const double kTwoPi = 6.283185307179586;

// H_r(s) of the circuit projected onto V: (V'B)' (V'GV + s V'CV)^-1 V'B.
itpp::cmat reduced_response(const truth::DenseCircuit& k, const itpp::mat& V, double s) {
  const itpp::mat Gr = project_sparse(V, truth::to_sparse(k.G));
  const itpp::mat Cr = project_sparse(V, truth::to_sparse(k.C));
  const itpp::mat Br = V.transpose() * k.B;
  return truth::port_response(Gr, Cr, Br, s);
}

// The largest relative deviation of the model on V from the full circuit at
// the real shifts s.
double worst_error_at(const truth::DenseCircuit& k, const itpp::mat& V, const itpp::vec& s) {
  double worst = 0.0;
  for (int i = 0; i < s.size(); ++i)
    worst = std::max(worst, truth::relative_difference(reduced_response(k, V, s(i)),
                                                       truth::port_response(k.G, k.C, k.B, s(i))));
  return worst;
}

std::string captured_run(const truth::DenseCircuit& k, itpp::mat& V, int order, int nsamp,
                         double fmax, double fmin, int64_t& status) {
  testing::internal::CaptureStdout();
  status = sampling_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), V,
                          order, nsamp, fmax, fmin);
  return testing::internal::GetCapturedStdout();
}

TEST(SamplingShifts, SpreadLogarithmicallyOverTheAngularRange) {
  struct Case {
    const char* name;
    int nsamp;
    double fmin, fmax;
    std::vector<double> expected;
  };
  std::vector<double> defaults;
  for (int k = 0; k < 10; ++k) defaults.push_back(kTwoPi * std::pow(10.0, 6.0 * k / 9.0));
  const Case cases[] = {
      {"defaults of the command line", 10, 1.0, 1e6, defaults},
      {"one shift is 2 pi fmax", 1, 1e3, 1e9, {kTwoPi * 1e9}},
      {"equal ends give equal shifts", 3, 5e4, 5e4, {kTwoPi * 5e4, kTwoPi * 5e4, kTwoPi * 5e4}},
      {"fmin above fmax runs downwards", 3, 1e4, 1e2, {kTwoPi * 1e4, kTwoPi * 1e3, kTwoPi * 1e2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const itpp::vec s = sampling_shifts(c.nsamp, c.fmin, c.fmax);
    ASSERT_EQ(s.size(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < s.size(); ++i) EXPECT_NEAR(s(i), c.expected[i], 1e-13 * c.expected[i]) << i;
  }
  EXPECT_EQ(sampling_shifts(0, 1.0, 10.0).size(), 0);
}

TEST(SamplingBasis, OrthonormalExactAtDcAndAtEverySampledShift) {
  const truth::DenseCircuit k = truth::random_rc(30, 2, 9);
  // order = nsamp p keeps every singular vector, so V spans all samples and the
  // projected model interpolates the full one at each shift, and at s = 0.
  const double fmin = 0.01, fmax = 10.0;
  itpp::mat V;
  int64_t status;
  const std::string out = captured_run(k, V, 8, 4, fmax, fmin, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out, "** performing sampling ...\n** processing ...\n** optimizing ...\n");
  ASSERT_EQ(V.rows(), 30);
  EXPECT_EQ(V.cols(), 10);
  EXPECT_LT(truth::orthonormality_error(V), 1e-12);

  EXPECT_LT(worst_error_at(k, V, itpp::vec("0")), 1e-11);
  EXPECT_LT(worst_error_at(k, V, sampling_shifts(4, fmin, fmax)), 1e-10);
}

TEST(SamplingBasis, CompressedBasisStaysExactAtDc) {
  // order 1 keeps a single singular vector: the model is no longer exact at
  // the shifts, but the columns of G^-1 B keep it exact at zero frequency.
  const truth::DenseCircuit k = truth::rc_line(40, 5.0, 1e-3, 50.0);
  itpp::mat V;
  int64_t status;
  (void) captured_run(k, V, 1, 6, 1e3, 1.0, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(V.cols(), 3);
  EXPECT_LT(truth::orthonormality_error(V), 1e-12);
  EXPECT_LT(worst_error_at(k, V, itpp::vec("0")), 1e-11);
}

// G is factorised on the union pattern of G and C with the analysis of the
// first shift. In an RLC circuit that analysis saw L s on the inductor
// currents' diagonal, where G alone has nothing, and C-only couplings that
// are explicit zeros of G: the zero-frequency columns must still make the
// model exact at DC, whether it keeps all samples or compresses them.
TEST(SamplingBasis, RlcModelExactAtDcWithGFactorisedOnTheShiftsAnalysis) {
  const truth::DenseCircuit k = truth::rlc_ladder(8, 50.0, 1e-6, 1e-3, 5e-7);
  const double fmin = 10.0, fmax = 1e4;
  struct Case {
    int order;
    bool exact_at_shifts;
  };
  for (const Case c : {Case{8, true}, Case{1, false}}) {
    SCOPED_TRACE(c.order);
    itpp::mat V;
    int64_t status;
    (void) captured_run(k, V, c.order, 4, fmax, fmin, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(V.cols(), c.order + 2);
    EXPECT_LT(truth::orthonormality_error(V), 1e-12);
    EXPECT_LT(worst_error_at(k, V, itpp::vec("0")), 1e-11);
    if (c.exact_at_shifts) {
      EXPECT_LT(worst_error_at(k, V, sampling_shifts(4, fmin, fmax)), 1e-10);
    }
  }
}

// The basis keeps the dominant singular directions of the samples, those
// with the largest singular values, besides G^-1 B. Above the circuit's
// poles the samples turn towards C^-1 B, so those directions lie well
// outside the span of G^-1 B and must come from the samples themselves.
TEST(SamplingBasis, KeepsTheDominantSingularDirectionsOfTheSamples) {
  const truth::DenseCircuit k = truth::random_rc(30, 2, 9);
  const int order = 2, nsamp = 6;
  const double fmin = 1e4, fmax = 1e6;
  itpp::mat Z(30, nsamp * 2);
  for (int i = 0; i < nsamp; ++i) {
    const double s = kTwoPi * fmin * std::pow(fmax / fmin, static_cast<double>(i) / (nsamp - 1));
    Z.set_cols(2 * i, itpp::ls_solve(k.G + s * k.C, k.B));
  }
  itpp::mat U, W;
  itpp::vec sigma;
  ASSERT_TRUE(itpp::svd(Z, U, sigma, W));
  // A clear gap below the kept directions, so that they are well defined.
  ASSERT_LT(sigma(order), 1e-2 * sigma(order - 1));
  itpp::mat dc_basis, R;
  ASSERT_TRUE(itpp::qr(itpp::ls_solve(k.G, k.B), dc_basis, R));
  dc_basis = dc_basis.get_cols(0, 1);

  itpp::mat V;
  int64_t status;
  (void) captured_run(k, V, order, nsamp, fmax, fmin, status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(V.cols(), order + 2);
  EXPECT_LT(truth::orthonormality_error(V), 1e-12);
  for (int i = 0; i < order; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(truth::outside_span(dc_basis, U.get_cols(i, i)), 0.1);
    EXPECT_LT(truth::outside_span(V, U.get_cols(i, i)), 1e-8);
  }
}

TEST(SamplingBasis, EmptyPortColumnCutsTheBasisAtItsDcColumn) {
  truth::DenseCircuit k = truth::random_rc(20, 3, 4);
  k.B.set_col(1, itpp::zeros(20));  // a port that injects nothing
  itpp::mat V;
  int64_t status;
  (void) captured_run(k, V, 2, 3, 10.0, 0.1, status);
  ASSERT_EQ(status, 0);
  // W = [u0 u1 | G^-1 b0, 0, G^-1 b2]: cut right before the zero column, so the
  // independent G^-1 b2 after it is dropped too.
  ASSERT_EQ(V.cols(), 3);
  EXPECT_LT(truth::orthonormality_error(V), 1e-12);
  const itpp::vec x0 = itpp::ls_solve(k.G, k.B.get_col(0));
  EXPECT_LT(itpp::norm(x0 - V * (V.transpose() * x0)), 1e-12 * itpp::norm(x0));
  const itpp::vec x2 = itpp::ls_solve(k.G, k.B.get_col(2));
  EXPECT_GT(itpp::norm(x2 - V * (V.transpose() * x2)), 1e-3 * itpp::norm(x2));
}

TEST(SamplingBasis, OrderBeyondTheSingularVectorsTakesThemAll) {
  struct Case {
    const char* name;
    int n, ports, order, nsamp;
    int columns;  // of V
  };
  const Case cases[] = {
      // U has nsamp p = 6 columns; the 8 requested become 6, plus 2 DC columns.
      {"fewer samples than the order", 20, 2, 8, 3, 8},
      // order + p > N: W keeps N - p singular vectors so that its thin QR fits.
      {"order plus ports above the unknowns", 5, 2, 4, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const truth::DenseCircuit k = truth::random_rc(c.n, c.ports, 21);
    itpp::mat V;
    int64_t status;
    (void) captured_run(k, V, c.order, c.nsamp, 1e2, 1e-2, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(V.cols(), c.columns);
    EXPECT_LT(truth::orthonormality_error(V), 1e-12);
    EXPECT_LT(worst_error_at(k, V, itpp::vec("0")), 1e-11);
  }
}

TEST(SamplingBasis, OneShiftAndEqualEndsStillGiveAValidBasis) {
  const truth::DenseCircuit k = truth::random_rc(16, 2, 3);
  struct Case {
    int nsamp;
    double fmin, fmax;
    int columns;
  };
  // One shift: U has p = 2 columns. Equal ends: 3 copies of the same 2
  // solutions, of which only 2 singular vectors are not zero-energy; order 2.
  const Case cases[] = {{1, 1.0, 5.0, 4}, {3, 2.0, 2.0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nsamp);
    itpp::mat V;
    int64_t status;
    (void) captured_run(k, V, 2, c.nsamp, c.fmax, c.fmin, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(V.cols(), c.columns);
    const double s = kTwoPi * c.fmax;
    EXPECT_LT(truth::relative_difference(reduced_response(k, V, s),
                                         truth::port_response(k.G, k.C, k.B, s)),
              1e-10);
  }
}

TEST(SamplingBasis, SingularMatricesAreReportedWithAnEmptyBasis) {
  // Nodes 0 and 1 float together in G: every shifted matrix is regular (C ties
  // them to ground), G alone is not.
  const itpp::mat G_floating("1 -1 0; -1 1 0; 0 0 1");
  const itpp::mat C("1 0 0; 0 1 0; 0 0 1");
  const itpp::mat B("-1; 0; 0");
  // Node 2 has nothing in either matrix: already the first shift is singular.
  const itpp::mat G_empty_node("1 -1 0; -1 2 0; 0 0 0");
  const itpp::mat C_empty_node("1 0 0; 0 1 0; 0 0 0");
  struct Case {
    const char* name;
    itpp::mat G, C;
  };
  const Case cases[] = {{"singular G", G_floating, C}, {"singular pencil", G_empty_node, C_empty_node}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itpp::mat V("1 2; 3 4");
    testing::internal::CaptureStdout();
    const int64_t status = sampling_basis(truth::to_sparse(c.G), truth::to_sparse(c.C),
                                          truth::to_sparse(B), V, 1, 2, 10.0, 1.0);
    (void) testing::internal::GetCapturedStdout();
    EXPECT_NE(status, 0);
    EXPECT_EQ(V.size(), 0);
  }
}

TEST(SamplingBasis, ArgumentsOutsideThePreconditionsAreRefused) {
  const truth::DenseCircuit k = truth::random_rc(8, 1, 2);
  struct Case {
    const char* name;
    int order, nsamp;
    double fmax, fmin;
  };
  const Case cases[] = {{"no shift", 2, 0, 10.0, 1.0},
                        {"zero fmin", 2, 3, 10.0, 0.0},
                        {"negative fmax", 2, 3, -10.0, 1.0},
                        {"fmin not a number", 2, 3, 10.0, std::nan("")},
                        {"order zero", 0, 3, 10.0, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itpp::mat V;
    int64_t status;
    const std::string out = captured_run(k, V, c.order, c.nsamp, c.fmax, c.fmin, status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(V.size(), 0);
    EXPECT_EQ(out, "");
  }
}

}  // namespace
