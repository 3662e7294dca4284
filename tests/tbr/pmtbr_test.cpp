// Poor man's TBR: the console lines, the basis against dense truth (weighted
// samples and DC responses in its span), the rank cut and the refusals.
#include "reduction/pmtbr.h"

#include "tbr_test_helpers.h"

#include <itpp/base/algebra/inv.h>
#include <itpp/base/algebra/svd.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using tbr_test::console_of;

const double kTwoPi = 6.283185307179586;

struct PmtbrRun {
  bool ok = false;
  itpp::mat V;
  std::string console;
};

PmtbrRun run_pmtbr(const truth::DenseCircuit& k, int q, int n, double fmax, double fmin) {
  PmtbrRun r;
  r.console = console_of([&] {
    r.ok = pmtbr_gauss(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), r.V, q, n,
                       fmax, fmin);
  });
  return r;
}

TEST(PmtbrGauss, PrintsItsLinesWithOneNodeLinePerNodeLargestFirst) {
  const truth::DenseCircuit k = truth::random_rc(40, 2, 21);
  const PmtbrRun r = run_pmtbr(k, 3, 4, 100.0, 0.01);
  ASSERT_TRUE(r.ok) << r.console;

  itpp::vec x(4), w(4);
  ASSERT_TRUE(gauss_legendre(x, w, 4, kTwoPi * 0.01, kTwoPi * 100.0));
  std::ostringstream expected;
  expected << "** The poor man's TBR using Gaussian quadrature ... \n"
           << "** The sampling points selected: \n";
  for (int i = 0; i < 4; ++i) expected << "** ->-> " << x(i) << "\n";
  expected << "** performing sampling ... \n"
           << "** performing  SVD ...\n"
           << "** adding DC point to the samplings\n";
  EXPECT_EQ(r.console, expected.str());
  EXPECT_GT(x(0), x(3));
  EXPECT_LT(x(0), kTwoPi * 100.0);
}

// The basis must hold G^-1 B and the q dominant left singular vectors of the
// dense weighted samples sqrt(w_k) (G + x_k C)^-1 B. q is put where the
// singular values drop most, so that the dominant subspace is well defined.
TEST(PmtbrGauss, BasisSpansDominantWeightedSamplesAndDcResponses) {
  const truth::DenseCircuit k = truth::random_rc(40, 2, 21);
  const int n = 6;
  const double fmin = 0.01, fmax = 100.0;
  itpp::vec x(n), w(n);
  ASSERT_TRUE(gauss_legendre(x, w, n, kTwoPi * fmin, kTwoPi * fmax));
  itpp::mat Z(40, n * 2);
  for (int i = 0; i < n; ++i) Z.set_cols(2 * i, std::sqrt(w(i)) * tbr_test::dense_samples(k, x(i)));
  itpp::mat U, Vsvd;
  itpp::vec sigma;
  ASSERT_TRUE(itpp::svd(Z, U, sigma, Vsvd));
  int q = 1;
  for (int i = 2; i <= 8; ++i)
    if (sigma(i - 1) / sigma(i) > sigma(q - 1) / sigma(q)) q = i;
  ASSERT_GT(sigma(q - 1), 3 * sigma(q)) << sigma;

  const PmtbrRun r = run_pmtbr(k, q, n, fmax, fmin);
  ASSERT_TRUE(r.ok) << r.console;
  ASSERT_EQ(r.V.rows(), 40);
  ASSERT_EQ(r.V.cols(), q + 2);
  EXPECT_LT(tbr_test::orthonormality_error(r.V), 1e-13);
  EXPECT_LT(tbr_test::outside_span(r.V, itpp::inv(k.G) * k.B), 1e-10);
  EXPECT_LT(tbr_test::outside_span(r.V, U.get_cols(0, q - 1)), 1e-8);
}

// The DC responses come from G factorised on the nodes' pencil with the first
// node's analysis, which saw L x_0 on the inductor currents' diagonal where G
// has nothing: they must still be G^-1 B.
TEST(PmtbrGauss, RlcDcResponsesFromTheNodesAnalysisAreInTheBasis) {
  const truth::DenseCircuit k = truth::rlc_ladder(8, 50.0, 1e-6, 1e-3, 5e-7);
  const PmtbrRun r = run_pmtbr(k, 2, 4, 1e4, 10.0);
  ASSERT_TRUE(r.ok) << r.console;
  ASSERT_EQ(r.V.cols(), 2 + 2);
  EXPECT_LT(tbr_test::orthonormality_error(r.V), 1e-13);
  EXPECT_LT(tbr_test::outside_span(r.V, itpp::inv(k.G) * k.B), 1e-10);
}

// A port whose B column is zero gives a zero DC column: the thin QR has an
// exactly zero pivot there and the basis is cut at it.
TEST(PmtbrGauss, ZeroDcColumnCutsTheBasisThere) {
  truth::DenseCircuit k = truth::random_rc(30, 3, 8);
  k.B.set_col(1, itpp::zeros(30));
  const PmtbrRun r = run_pmtbr(k, 3, 5, 100.0, 0.01);
  ASSERT_TRUE(r.ok) << r.console;
  EXPECT_EQ(r.V.cols(), 3 + 1);
  EXPECT_LT(tbr_test::orthonormality_error(r.V), 1e-13);
  EXPECT_LT(tbr_test::outside_span(r.V, itpp::inv(k.G) * k.B.get_col(0)), 1e-10);
}

TEST(PmtbrGauss, OutOfRangeArgumentsAreRefusedWithAnEmptyBasis) {
  const truth::DenseCircuit k = truth::random_rc(10, 2, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    int q, n;
    double fmax, fmin;
  };
  const Case cases[] = {
      {"no nodes", 2, 0, 100, 1},          {"fmin = fmax", 2, 3, 5, 5},
      {"fmin > fmax", 2, 3, 1, 100},       {"fmax not a number", 2, 3, nan, 1},
      {"q = 0", 0, 3, 100, 1},             {"q > n p", 7, 3, 100, 1},
      {"q + p > N", 9, 5, 100, 1},         {"negative q", -1, 3, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PmtbrRun r = run_pmtbr(k, c.q, c.n, c.fmax, c.fmin);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.V.size(), 0);
    EXPECT_NE(r.console.find("\n** Error: "), std::string::npos) << r.console;
    EXPECT_EQ(r.console.find("** performing"), std::string::npos) << r.console;
  }
}

// Node 2 hangs on a capacitor only: every shifted matrix is regular, G is not.
// The DC point cannot be solved, and no basis with non-finite columns comes out.
TEST(PmtbrGauss, SingularGIsReportedAtTheDcPoint) {
  truth::DenseCircuit k;
  k.G = itpp::mat("2 -1 0; -1 2 0; 0 0 0");
  k.C = itpp::mat("1 0 0; 0 1 -1; 0 -1 1");
  k.B = itpp::mat("-1; 0; 0");
  const PmtbrRun r = run_pmtbr(k, 1, 2, 10.0, 1.0);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.V.size(), 0);
  EXPECT_NE(r.console.find("** adding DC point to the samplings\n** Error: "), std::string::npos)
      << r.console;
}

}  // namespace
