// Block Krylov basis, checked against explicitly computed dense moments.
#include "reduction/krylov_basis.h"

#include "circuit_truth.h"
#include "mna_circuit.h"
#include "reduction/sparse_lu.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/inv.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <cmath>

namespace {

using truth::orthonormality_error;
using truth::outside_span;

// [G^-1 B, (G^-1 C) G^-1 B, ...], `blocks` blocks, by dense inverses.
itpp::mat dense_krylov(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B, int blocks) {
  const itpp::mat Ginv = itpp::inv(G);
  itpp::mat K = Ginv * B, X = K;
  for (int i = 1; i < blocks; ++i) {
    X = Ginv * (C * X);
    K = itpp::concat_horizontal(K, X);
  }
  return K;
}

TEST(KrylovBasis, SpansTheExplicitMomentsAndIsOrthonormal) {
  struct Case {
    const char* name;
    int n, ports, order;
  };
  const Case cases[] = {{"one port", 30, 1, 5},
                        {"three ports", 40, 3, 4},
                        {"order one", 25, 2, 1},
                        // Blocks of 1500 x 80: large enough for the level-3 QR.
                        {"many ports", 1500, 80, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const truth::DenseCircuit k = truth::random_rc(c.n, c.ports, 17);
    itpp::mat V;
    ASSERT_EQ(krylov_basis(c.order, truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), V), 0);
    ASSERT_EQ(V.rows(), c.n);
    ASSERT_EQ(V.cols(), c.order * c.ports);
    // One pass of block Gram-Schmidt: orthogonality across blocks degrades
    // with the conditioning of the moments (about 1e-11 here).
    EXPECT_LT(orthonormality_error(V), 1e-10);
    const itpp::mat K = dense_krylov(k.G, k.C, k.B, c.order);
    // Same dimension and K inside span(V): the spaces are equal.
    EXPECT_LT(outside_span(V, K), 1e-9);
    // Block i spans the first i+1 moment blocks (the nesting of the blocks).
    for (int i = 0; i < c.order; ++i)
      EXPECT_LT(outside_span(V.get_cols(0, (i + 1) * c.ports - 1), K.get_cols(i * c.ports, (i + 1) * c.ports - 1)),
                1e-9);
  }
}

TEST(KrylovBasis, AnRlcCircuitWithMixedStampsSpansItsMoments) {
  // An RLC ladder: G holds the inductor's incidence stamp (not symmetric) and
  // C the inductance on the current's diagonal.
  mna::Netlist net;
  net.add('I', 1, 0);
  net.add('R', 1, 2, 2.0);
  net.add('C', 2, 0, 1e-3);
  net.add('L', 2, 3, 1e-2);
  net.add('R', 3, 4, 1.0);
  net.add('C', 4, 0, 2e-3);
  net.add('R', 4, 0, 5.0);
  net.add('R', 3, 0, 7.0);
  mna::System s = mna::stamp(net);
  const int order = 3;
  itpp::mat V;
  ASSERT_EQ(krylov_basis(order, truth::to_sparse(s.G), truth::to_sparse(s.C), truth::to_sparse(s.B), V), 0);
  ASSERT_EQ(V.cols(), order);
  EXPECT_LT(orthonormality_error(V), 1e-12);
  EXPECT_LT(outside_span(V, dense_krylov(s.G, s.C, s.B, order)), 1e-9);
}

TEST(KrylovBasis, CapacitanceFreeCircuitStillGivesOrderTimesPortsColumns) {
  truth::DenseCircuit k = truth::random_rc(12, 2, 5);
  itpp::Sparse_Mat<double> no_c(12, 12);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(3, truth::to_sparse(k.G), no_c, truth::to_sparse(k.B), V), 0);
  ASSERT_EQ(V.rows(), 12);
  ASSERT_EQ(V.cols(), 6);
  EXPECT_LT(outside_span(V.get_cols(0, 1), itpp::inv(k.G) * k.B), 1e-12);
  // Each later block is a QR of zero columns: orthonormal within itself.
  for (int b = 1; b < 3; ++b) EXPECT_LT(orthonormality_error(V.get_cols(2 * b, 2 * b + 1)), 1e-12);
  for (int i = 0; i < V.size(); ++i) EXPECT_TRUE(std::isfinite(V._elem(i)));
}

TEST(KrylovBasis, SingularConductanceMatrixIsReportedAndLeavesVEmpty) {
  struct Case {
    const char* name;
    mna::Netlist net;
  };
  std::vector<Case> cases(4);
  cases[0].name = "node tied to the rest only through a capacitor";
  cases[0].net.add('I', 1, 0);
  cases[0].net.add('R', 1, 0, 1.0);
  cases[0].net.add('C', 1, 2, 1.0);
  cases[0].net.add('C', 2, 0, 1.0);
  cases[1].name = "floating resistive sub-network";
  cases[1].net.add('I', 1, 0);
  cases[1].net.add('R', 1, 0, 1.0);
  cases[1].net.add('R', 2, 3, 1.0);
  cases[1].net.add('C', 2, 1, 1.0);
  // The inductor's stamps are taken out of G below: its current then has
  // an empty row and column there.
  cases[2].name = "inductor current without conductance entries";
  cases[2].net.add('I', 1, 0);
  cases[2].net.add('R', 1, 0, 1.0);
  cases[2].net.add('R', 1, 2, 1.0);
  cases[2].net.add('L', 2, 0, 1.0);
  cases[3].name = "a conductance that is not a number";
  cases[3].net.add('I', 1, 0);
  cases[3].net.add('R', 1, 2, 1.0);
  cases[3].net.add('R', 2, 0, 1.0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    mna::System s = mna::stamp(c.net);
    if (i == 2) s.G(1, 2) = s.G(2, 1) = 0.0;
    itpp::Sparse_Mat<double> G = truth::to_sparse(s.G);
    if (i == 3) G.add_elem(1, 1, std::nan(""));  // stored as a value (set would drop it)
    itpp::mat V(4, 4);
    const int64_t status = krylov_basis(2, G, truth::to_sparse(s.C), truth::to_sparse(s.B), V);
    EXPECT_NE(status, 0);
    EXPECT_EQ(V.size(), 0);
  }
}

TEST(KrylovBasis, MorePortsThanUnknownsGivesTheIdentityInsteadOfAWideQr) {
  const itpp::mat G("2 -1; -1 2"), B("1 0 1; 0 1 1");
  itpp::mat V;
  ASSERT_EQ(krylov_basis(3, truth::to_sparse(G), truth::to_sparse(itpp::eye(2)), truth::to_sparse(B), V), 0);
  EXPECT_EQ(V, itpp::eye(2));
}

TEST(KrylovBasis, ASolutionThatOverflowsIsReportedAsSingular) {
  // A factorisation that succeeds (the pivot is not zero) can still give a
  // solution beyond the range of doubles; it must not reach the basis.
  itpp::Sparse_Mat<double> G(2, 2), C(2, 2), B(2, 1);
  G.set(0, 0, 1e-310);
  G.set(1, 1, 1.0);
  C.set(0, 0, 1.0);
  B.set(0, 0, -1.0);
  itpp::mat V;
  EXPECT_NE(krylov_basis(2, G, C, B, V), 0);
  EXPECT_EQ(V.size(), 0);
}

TEST(KrylovBasis, ABasisBeyondTheSizeOfADenseMatrixIsRefusedBeforeAnyWork) {
  // 3 unknowns x 2 ports x 400 million blocks: 2.4e9 entries, more than an IT++
  // matrix can count. The refusal comes before any allocation.
  const itpp::mat G("2 -1 0; -1 2 -1; 0 -1 2"), B("1 0; 0 0; 0 1");
  itpp::mat V(3, 3);
  EXPECT_EQ(krylov_basis(400000000, truth::to_sparse(G), truth::to_sparse(itpp::eye(3)), truth::to_sparse(B), V),
            kLuBasisTooLarge);
  EXPECT_EQ(V.size(), 0);
  EXPECT_EQ(lu_status_text(kLuBasisTooLarge), "out of memory");
  // An ordinary order passes the check.
  EXPECT_EQ(krylov_basis(3, truth::to_sparse(G), truth::to_sparse(itpp::eye(3)), truth::to_sparse(B), V), 0);
  EXPECT_EQ(V.cols(), 6);
}

}  // namespace
