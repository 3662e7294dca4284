// The inductance congruence of RLC models: the internal block of Gamma is
// rotated to its eigenbasis and keeps only diagonal entries of at least 1.0.
#include "netlist/inductance_diagonalization.h"

#include "circuit_truth.h"
#include "port_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/mat.h>

#include <cmath>
#include <complex>
#include <vector>

using itpp::mat;
using cplx = std::complex<double>;

namespace {

const std::vector<cplx> kShifts = {cplx(0.0, 0.01), cplx(0.0, 1.0), cplx(0.0, 100.0),
                                   cplx(0.5, 0.0)};

void expect_port_block_kept(const mat& in, const mat& out, int P) {
  for (int j = 0; j < P; ++j)
    for (int i = 0; i < P; ++i) EXPECT_EQ(out(i, j), in(i, j)) << "port entry " << i << "," << j;
}

TEST(DiagonalizeInductance, KeepsDiagonalEntriesOfAtLeastOne) {
  // An internal block that is diagonal already: the singular vectors are unit
  // vectors, the rotation only reorders it (by descending magnitude), and the
  // transformed diagonal holds the input values exactly.
  const int n = 7, P = 2;
  const double internal[] = {1.0, 0.9999999, -2.0, 5.0, 1e-300};
  mat Gamma(n, n);
  Gamma.zeros();
  Gamma(0, 0) = 0.25;  // a port entry below 1.0 is not touched
  Gamma(1, 1) = 3.0;
  Gamma(0, 2) = Gamma(2, 0) = -0.5;
  for (int i = 0; i < n - P; ++i) Gamma(P + i, P + i) = internal[i];
  const truth::DenseCircuit k = truth::random_rc(n, P, 17);

  mat G_out, C_out, Gamma_out;
  ASSERT_TRUE(diagonalize_inductance(G_out, C_out, Gamma_out, k.G, k.C, Gamma, n, 1, 1));
  ASSERT_EQ(Gamma_out.rows(), n);
  ASSERT_EQ(Gamma_out.cols(), n);

  // Descending magnitudes 5, -2, 1.0, 0.9999999, 1e-300: only 5 and 1.0 stay.
  const double expected[] = {5.0, 0.0, 1.0, 0.0, 0.0};
  for (int i = 0; i < n - P; ++i) EXPECT_EQ(Gamma_out(P + i, P + i), expected[i]) << i;
  for (int j = P; j < n; ++j)
    for (int i = P; i < n; ++i)
      if (i != j) {
        EXPECT_EQ(Gamma_out(i, j), 0.0);
      }
  expect_port_block_kept(Gamma, Gamma_out, P);
  // The cross term of the internal unknown with value 1.0 moved with it.
  EXPECT_EQ(std::abs(Gamma_out(0, 4)), 0.5);
  EXPECT_EQ(Gamma_out(4, 0), Gamma_out(0, 4));

  // G and C are rotated, not cleared: the RC port response stays.
  expect_port_block_kept(k.G, G_out, P);
  expect_port_block_kept(k.C, C_out, P);
  for (const cplx s : kShifts) {
    SCOPED_TRACE(s);
    EXPECT_LT(port_truth::relative_difference(port_truth::response(G_out, C_out, mat(), P, s),
                                              port_truth::response(k.G, k.C, mat(), P, s)),
              1e-12);
  }
}

TEST(DiagonalizeInductance, KeepsThePortResponseWhenOnlyNoiseIsCleared) {
  // Inductors on some internal nodes, none on others: the internal block of
  // Gamma is singular, its non-zero eigenvalues are well above 1.0 (at least
  // 5.4 here), and its zero eigenvalues come out as rounding noise that the
  // clearing removes. The response of the model with G, C and Gamma is then
  // unchanged.
  struct Case {
    int n, n_isrc_nodes, n_vsrc_nodes;
    unsigned seed;
    std::vector<port_truth::Inductor> inductors;
    int rank;  // of the internal block of Gamma
  };
  const std::vector<Case> cases = {
      {6, 1, 1, 4, {{0, 3, 20.0}, {3, 4, 50.0}, {5, -1, 8.0}}, 3},
      {10, 2, 1, 5, {{0, 4, 1e3}, {4, 5, 4e3}, {5, 8, 2.5e3}, {8, -1, 1e4}, {2, 9, 3e3}}, 4},
      {5, 0, 2, 6, {{0, 2, 12.0}, {2, 3, 30.0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n);
    const int P = c.n_isrc_nodes + c.n_vsrc_nodes;
    const truth::DenseCircuit k = truth::random_rc(c.n, P, c.seed);
    const mat Gamma = port_truth::reciprocal_inductance(c.n, c.inductors);
    mat G_out, C_out, Gamma_out;
    ASSERT_TRUE(diagonalize_inductance(G_out, C_out, Gamma_out, k.G, k.C, Gamma, c.n,
                                       c.n_isrc_nodes, c.n_vsrc_nodes));
    expect_port_block_kept(k.G, G_out, P);
    expect_port_block_kept(k.C, C_out, P);
    expect_port_block_kept(Gamma, Gamma_out, P);
    int kept = 0;
    for (int j = P; j < c.n; ++j)
      for (int i = P; i < c.n; ++i) {
        if (i != j) {
          EXPECT_EQ(Gamma_out(i, j), 0.0);
        }
        if (i == j && Gamma_out(i, i) != 0.0) {
          EXPECT_GE(Gamma_out(i, i), 1.0);
          ++kept;
        }
      }
    EXPECT_EQ(kept, c.rank);
    for (const cplx s : kShifts) {
      SCOPED_TRACE(s);
      EXPECT_LT(port_truth::relative_difference(port_truth::response(G_out, C_out, Gamma_out, P, s),
                                                port_truth::response(k.G, k.C, Gamma, P, s)),
                1e-10);
    }
  }
}

TEST(DiagonalizeInductance, ModelWithoutInternalUnknownsIsCopied) {
  const truth::DenseCircuit k = truth::random_rc(3, 3, 8);
  const mat Gamma("2 -1 0; -1 1 0; 0 0 0.5");
  mat G_out("1"), C_out, Gamma_out;
  EXPECT_TRUE(diagonalize_inductance(G_out, C_out, Gamma_out, k.G, k.C, Gamma, 3, 1, 2));
  EXPECT_EQ(G_out, k.G);
  EXPECT_EQ(C_out, k.C);
  EXPECT_EQ(Gamma_out, Gamma);
}

}  // namespace
