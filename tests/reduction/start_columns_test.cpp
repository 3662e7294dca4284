// The start columns of the basis builders: for a voltage source between two
// non-ground nodes the basis must hold both of its port nodes, since the
// projection takes the arrangement's unit conductances out again. Checked
// against the port moments of the full circuit, computed densely.
#include "reduction/adaptive_tbr.h"
#include "reduction/krylov_basis.h"
#include "reduction/pmtbr.h"
#include "reduction/port_arrangement.h"
#include "reduction/projection.h"

#include "circuit_truth.h"
#include "mna_circuit.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/ls_solve.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

struct Arranged {
  itpp::Sparse_Mat<double> G, C, B;
  PortLayout layout;
  int floating = 0;  // count_floating_voltage_sources of the unarranged matrices
};

Arranged arrange(const mna::System& sys) {
  mna::SparseSystem s = mna::sparse(sys);
  Arranged a;
  a.floating = count_floating_voltage_sources(s.G, sys.first_inductor_index, sys.n_vsrc);
  EXPECT_EQ(arrange_ports(s.G, s.C, s.B, a.G, a.C, a.B, sys.first_inductor_index, sys.n_vsrc, a.layout),
            ArrangeStatus::ok);
  return a;
}

// An RC ladder over nodes 1 .. segments + 1 (10 ohm, 1 pF to ground at every
// node, 100 ohm to ground at node 1) with the given sources.
mna::System ladder(int segments, const std::vector<mna::Element>& sources) {
  mna::Netlist net;
  for (const mna::Element& e : sources) net.add(e.kind, e.a, e.b, e.value);
  for (int i = 1; i <= segments; ++i) net.add('R', i, i + 1, 10.0);
  for (int i = 1; i <= segments + 1; ++i) net.add('C', i, 0, 1e-12);
  net.add('R', 1, 0, 100.0);
  net.add('R', segments + 1, 0, 100.0);
  return mna::stamp(net);
}

// Every kind of port on a 24-segment ladder: a grounded current source, a
// voltage source between two inner nodes, a grounded voltage source behind
// 50 ohm (node 26), a current source between two inner nodes.
mna::System mixed_ports() {
  return ladder(24, {{'I', 1, 0, 0, 0, 0}, {'V', 6, 18, 0, 0, 0}, {'V', 26, 0, 0, 0, 0},
                     {'I', 10, 14, 0, 0, 0}, {'R', 25, 26, 50.0, 0, 0}});
}

TEST(StartColumns, AddTheFirstPortNodeOfEachVoltageSourceBetweenTwoNodes) {
  struct Case {
    const char* name;
    std::vector<mna::Element> sources;
    int added;
  };
  const Case cases[] = {
      {"grounded sources only", {{'I', 1, 0, 0, 0, 0}, {'V', 0, 5, 0, 0, 0}, {'I', 3, 7, 0, 0, 0}}, 0},
      {"one between two nodes", {{'I', 1, 0, 0, 0, 0}, {'V', 4, 9, 0, 0, 0}}, 1},
      {"two between nodes and one grounded",
       {{'V', 3, 0, 0, 0, 0}, {'V', 11, 2, 0, 0, 0}, {'I', 6, 0, 0, 0, 0}, {'V', 5, 8, 0, 0, 0}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Arranged a = arrange(ladder(12, c.sources));
    EXPECT_EQ(a.floating, c.added);
    itpp::Sparse_Mat<double> B_start;
    ASSERT_EQ(start_columns(a.B, a.layout, B_start), c.added);
    if (c.added == 0) {
      EXPECT_EQ(B_start.cols(), 0) << "nothing to copy: the builders take B_out itself";
      continue;
    }
    const itpp::mat B = truth::to_dense(a.B), S = truth::to_dense(B_start);
    ASSERT_EQ(S.cols(), B.cols() + c.added);
    EXPECT_EQ(S.get_cols(0, B.cols() - 1), B);
    // Column p + k: the unit vector at the +1 entry (first terminal) of the
    // k-th voltage-source column with two entries, in B's column order.
    int k = 0;
    for (int j = 0; j < B.cols(); ++j) {
      int entries = 0, plus = -1;
      for (int r = 0; r < B.rows(); ++r) {
        if (B(r, j) != 0.0) ++entries;
        if (B(r, j) == 1.0) plus = r;
      }
      const bool vsrc = std::find(a.layout.vsrc_port_cols.begin(), a.layout.vsrc_port_cols.end(), j) !=
                        a.layout.vsrc_port_cols.end();
      if (!vsrc || entries != 2) continue;
      itpp::vec unit(B.rows());
      unit.zeros();
      unit(plus) = 1.0;
      EXPECT_EQ(S.get_col(B.cols() + k), unit) << "column " << j;
      ++k;
    }
    EXPECT_EQ(k, c.added);
  }
}

// The reduced model of a Krylov basis of order q started from the start
// columns matches 2q port moments of the full circuit (voltage-source branches
// included), whatever the kind of port; started from B alone it is wrong
// already at DC.
TEST(StartColumns, KrylovModelMatchesTheFullCircuitsMoments) {
  const mna::System full = mixed_ports();
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    const Arranged a = arrange(full);
    itpp::Sparse_Mat<double> B_start;
    ASSERT_EQ(start_columns(a.B, a.layout, B_start), 1);
    for (bool with_start : {true, false}) {
      SCOPED_TRACE(with_start ? "from the start columns" : "from B alone");
      itpp::mat V;
      ASSERT_EQ(krylov_basis(order, a.G, a.C, with_start ? B_start : a.B, V), 0);
      ReducedModel m;
      project_model(a.G, a.C, a.B, m, V, full.first_inductor_index, full.n_vsrc, a.layout);
      for (int k = 0; k < 2 * order; ++k) {
        const double e = truth::relative_difference(truth::port_moment(m.Gr, m.Cr, m.Br, k),
                                                    truth::port_moment(full.G, full.C, full.B, k));
        if (with_start) {
          EXPECT_LT(e, 1e-8) << "moment " << k;
        } else if (k == 0) {
          EXPECT_GT(e, 1e-2) << "the common mode of the floating source is missing";
        }
      }
    }
  }
}

// With the extra columns a basis may have more columns than the circuit has
// internal nodes (here 3 against 2): the projection then keeps the whole
// internal space, and the model is the circuit itself at every frequency.
TEST(StartColumns, BasisWiderThanTheInternalNodesGivesTheExactModel) {
  const mna::System full = ladder(4, {{'I', 1, 0, 0, 0, 0}, {'V', 2, 4, 0, 0, 0}});
  const Arranged a = arrange(full);
  itpp::Sparse_Mat<double> B_start;
  ASSERT_EQ(start_columns(a.B, a.layout, B_start), 1);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(1, a.G, a.C, B_start, V), 0);
  ASSERT_GT(V.cols(), full.first_inductor_index - 1 - a.layout.n_isrc_nodes - a.layout.n_vsrc_nodes);
  ReducedModel m;
  project_model(a.G, a.C, a.B, m, V, full.first_inductor_index, full.n_vsrc, a.layout);
  for (double f : {0.0, 1e8, 1e10}) {
    SCOPED_TRACE(f);
    const std::complex<double> s(0.0, 2 * M_PI * f);
    EXPECT_LT(truth::relative_difference(truth::port_response(m.Gr, m.Cr, m.Br, s),
                                         truth::port_response(full.G, full.C, full.B, s)),
              1e-12);
  }
}

// The two TBR builders, which the tool does not call, take the start columns
// like the others: their bases then hold the responses at every
// voltage-source port node, (G' + s C)^-1 e at DC (poor man's TBR, which adds
// the zero-frequency columns) and at its first sampling point (adaptive TBR).
TEST(StartColumns, TbrBasesHoldTheResponsesAtEveryVoltagePortNode) {
  const mna::System full = mixed_ports();
  const Arranged a = arrange(full);
  itpp::Sparse_Mat<double> B_start;
  ASSERT_EQ(start_columns(a.B, a.layout, B_start), 1);
  const itpp::mat G = truth::to_dense(a.G), C = truth::to_dense(a.C);
  const int n = G.rows();
  itpp::mat E(n, a.layout.n_vsrc_nodes);
  E.zeros();
  for (int i = 0; i < a.layout.n_vsrc_nodes; ++i) E(a.layout.n_isrc_nodes + i, i) = 1.0;
  const double w1 = 2 * M_PI * 1e6;
  const itpp::mat at_dc = itpp::ls_solve(G, E);
  const itpp::mat at_w1 = itpp::ls_solve(G + w1 * C, E);

  for (bool with_start : {true, false}) {
    SCOPED_TRACE(with_start ? "from the start columns" : "from B alone");
    const itpp::Sparse_Mat<double>& B = with_start ? B_start : a.B;
    itpp::mat V;
    ASSERT_TRUE(pmtbr_gauss(a.G, a.C, B, V, 4, 4, 1e10, 1e6));
    const double pmtbr_gap = truth::outside_span(V, at_dc);
    ASSERT_TRUE(adp_tbr(a.G, a.C, B, V, 3, 6, 1e6, 1e10, 1e-3, 1e-14));
    const double adp_gap = truth::outside_span(V, at_w1);
    if (with_start) {
      EXPECT_LT(pmtbr_gap, 1e-9);
      EXPECT_LT(adp_gap, 1e-6);
    } else {
      EXPECT_GT(pmtbr_gap, 1e-2);
      EXPECT_GT(adp_gap, 1e-2);
    }
  }
}

}  // namespace
