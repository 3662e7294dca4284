// The diagonalising congruences: port blocks kept exactly, internal blocks
// diagonal, and the port response of the model unchanged up to rounding.
#include "linalg/congruences.h"

#include "circuit_truth.h"
#include "port_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/mat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using itpp::mat;
using cplx = std::complex<double>;

namespace {

const std::vector<cplx> kShifts = {cplx(0.0, 0.01), cplx(0.0, 1.0), cplx(0.0, 100.0),
                                   cplx(0.5, 0.0), cplx(3.0, -20.0)};

void expect_port_block_kept(const mat& in, const mat& out, int P) {
  for (int j = 0; j < P; ++j)
    for (int i = 0; i < P; ++i) EXPECT_EQ(out(i, j), in(i, j)) << "port entry " << i << "," << j;
}

void expect_internal_diagonal(const mat& M, int P, int n) {
  for (int j = P; j < n; ++j)
    for (int i = P; i < n; ++i)
      if (i != j) {
        EXPECT_EQ(M(i, j), 0.0) << "internal entry " << i << "," << j;
      }
}

double max_internal_off_diagonal(const mat& M, int P, int n) {
  double worst = 0.0;
  for (int j = P; j < n; ++j)
    for (int i = P; i < n; ++i)
      if (i != j) worst = std::max(worst, std::abs(M(i, j)));
  return worst;
}

// ------------------------------------------------------------ RC models

TEST(DiagonalizeBlock2, SortsTheInternalCapacitancesOfADiagonalPencil) {
  // One port node; the internal block of G is the identity and that of C is
  // diag(3, 1, 2). G(0, 1) couples the port to the internal unknown whose
  // eigenvalue is 3, which comes out last.
  const mat G("2 0.5 0 0; 0.5 1 0 0; 0 0 1 0; 0 0 0 1");
  const mat C("4 0 0 0; 0 3 0 0; 0 0 1 0; 0 0 0 2");
  mat G_out, C_out;
  ASSERT_TRUE(diagonalize_block2(G, C, G_out, C_out, 4, 1, 0));
  ASSERT_EQ(G_out.rows(), 4);
  ASSERT_EQ(C_out.cols(), 4);

  EXPECT_EQ(G_out(0, 0), 2.0);
  EXPECT_EQ(C_out(0, 0), 4.0);
  const double expected_c[] = {1.0, 2.0, 3.0};
  for (int i = 1; i < 4; ++i) {
    EXPECT_NEAR(C_out(i, i), expected_c[i - 1], 1e-14);
    EXPECT_NEAR(G_out(i, i), 1.0, 1e-14);
  }
  expect_internal_diagonal(C_out, 1, 4);
  expect_internal_diagonal(G_out, 1, 4);
  // The cross term follows its unknown to position 3, with V's sign.
  EXPECT_NEAR(std::abs(G_out(0, 3)), 0.5, 1e-15);
  EXPECT_EQ(G_out(3, 0), G_out(0, 3));
  EXPECT_NEAR(G_out(0, 1), 0.0, 1e-15);
  EXPECT_NEAR(G_out(0, 2), 0.0, 1e-15);
}

struct ModelCase {
  int n, n_isrc_nodes, n_vsrc_nodes;
  unsigned seed;
};

const std::vector<ModelCase> kModels = {
    {6, 2, 0, 1}, {9, 1, 2, 2}, {12, 3, 1, 3}, {3, 0, 1, 4}, {40, 4, 2, 5},
};

TEST(DiagonalizeBlock2, KeepsThePortResponseOfRandomRcModels) {
  for (const ModelCase& c : kModels) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " ports " << c.n_isrc_nodes << "+"
                                    << c.n_vsrc_nodes);
    const int P = c.n_isrc_nodes + c.n_vsrc_nodes;
    const truth::DenseCircuit k = truth::random_rc(c.n, std::max(P, 1), c.seed);
    mat G_out, C_out;
    ASSERT_TRUE(diagonalize_block2(k.G, k.C, G_out, C_out, c.n, c.n_isrc_nodes, c.n_vsrc_nodes));
    ASSERT_EQ(G_out.rows(), c.n);
    ASSERT_EQ(C_out.rows(), c.n);

    expect_port_block_kept(k.G, G_out, P);
    expect_port_block_kept(k.C, C_out, P);
    expect_internal_diagonal(G_out, P, c.n);
    expect_internal_diagonal(C_out, P, c.n);
    for (int i = P; i < c.n; ++i) EXPECT_NEAR(G_out(i, i), 1.0, 1e-12);
    for (int i = P + 1; i < c.n; ++i) EXPECT_LE(C_out(i - 1, i - 1), C_out(i, i));
    for (int i = P; i < c.n; ++i) EXPECT_GT(C_out(i, i), 0.0);

    if (P == 0) continue;  // no port response to compare
    for (const cplx s : kShifts) {
      SCOPED_TRACE(s);
      const itpp::cmat before = port_truth::response(k.G, k.C, mat(), P, s);
      const itpp::cmat after = port_truth::response(G_out, C_out, mat(), P, s);
      EXPECT_LT(port_truth::relative_difference(after, before), 1e-11);
    }
  }
}

TEST(DiagonalizeBlock2, ModelWithoutInternalUnknownsIsCopied) {
  const truth::DenseCircuit k = truth::random_rc(3, 3, 9);
  mat G_out("1 2; 3 4"), C_out;
  EXPECT_TRUE(diagonalize_block2(k.G, k.C, G_out, C_out, 3, 2, 1));
  EXPECT_EQ(G_out, k.G);
  EXPECT_EQ(C_out, k.C);
}

TEST(DiagonalizeBlock2, IndefiniteConductanceBlockIsReportedButStillFormed) {
  const mat G("1 0 0; 0 1 0; 0 0 -1");
  const mat C("1 0 0; 0 2 0; 0 0 3");
  mat G_out, C_out;
  EXPECT_FALSE(diagonalize_block2(G, C, G_out, C_out, 3, 1, 0));
  EXPECT_EQ(G_out.rows(), 3);
  EXPECT_EQ(G_out.cols(), 3);
  EXPECT_EQ(C_out.rows(), 3);
  EXPECT_EQ(C_out.cols(), 3);
  expect_port_block_kept(G, G_out, 1);
  expect_port_block_kept(C, C_out, 1);
}

// ----------------------------------------------------------- RLC models

// A random RC model with inductors among its nodes and to ground; some
// internal nodes carry no inductor, so the internal block of Gamma is singular.
mat some_inductors(int n, unsigned seed) {
  std::vector<port_truth::Inductor> list;
  for (int i = 0; i + 1 < n; i += 2) list.push_back({i, (i + 3) % n, 2.0 + (seed % 5) + i});
  list.push_back({n - 1, -1, 7.5});
  return port_truth::reciprocal_inductance(n, list);
}

TEST(DiagonalizeBlock3, KeepsThePortResponseAndCarriesCapacitanceAlong) {
  for (const ModelCase& c : kModels) {
    const int P = c.n_isrc_nodes + c.n_vsrc_nodes;
    if (P == 0 || c.n - P < 2) continue;
    SCOPED_TRACE(testing::Message() << "n " << c.n << " P " << P);
    const truth::DenseCircuit k = truth::random_rc(c.n, P, c.seed);
    const mat Gamma = some_inductors(c.n, c.seed);
    mat G_out, C_out, Gamma_out;
    ASSERT_TRUE(diagonalize_block3(k.G, k.C, Gamma, G_out, C_out, Gamma_out, c.n,
                                   c.n_isrc_nodes, c.n_vsrc_nodes));
    ASSERT_EQ(Gamma_out.rows(), c.n);
    ASSERT_EQ(Gamma_out.cols(), c.n);

    expect_port_block_kept(k.G, G_out, P);
    expect_port_block_kept(k.C, C_out, P);
    expect_port_block_kept(Gamma, Gamma_out, P);
    expect_internal_diagonal(G_out, P, c.n);
    expect_internal_diagonal(Gamma_out, P, c.n);
    for (int i = P; i < c.n; ++i) EXPECT_NEAR(G_out(i, i), 1.0, 1e-12);
    // Ascending eigenvalues, up to the rounding of the zero ones (nodes
    // without an inductor).
    const double scale = std::abs(Gamma_out(c.n - 1, c.n - 1));
    for (int i = P + 1; i < c.n; ++i)
      EXPECT_LE(Gamma_out(i - 1, i - 1), Gamma_out(i, i) + 1e-13 * scale);
    // The capacitance block is not diagonal in the new unknowns and must not
    // be cleared.
    EXPECT_GT(max_internal_off_diagonal(C_out, P, c.n), 1e-6);

    for (const cplx s : kShifts) {
      SCOPED_TRACE(s);
      const itpp::cmat before = port_truth::response(k.G, k.C, Gamma, P, s);
      const itpp::cmat after = port_truth::response(G_out, C_out, Gamma_out, P, s);
      EXPECT_LT(port_truth::relative_difference(after, before), 1e-11);
    }
  }
}

TEST(DiagonalizeBlock3, ModelWithoutInternalUnknownsIsCopied) {
  const truth::DenseCircuit k = truth::random_rc(2, 2, 3);
  const mat Gamma("3 -1; -1 1");
  mat G_out, C_out, Gamma_out("5");
  EXPECT_TRUE(diagonalize_block3(k.G, k.C, Gamma, G_out, C_out, Gamma_out, 2, 1, 1));
  EXPECT_EQ(G_out, k.G);
  EXPECT_EQ(C_out, k.C);
  EXPECT_EQ(Gamma_out, Gamma);
}

}  // namespace
