// Port arrangement: hand-checked layouts, equality with the literal composition
// of element swaps on random circuits, refusals and the fatal path.
#include "reduction/port_arrangement.h"
#include "reduction/sparse_utils.h"

#include "circuit_truth.h"
#include "mna_circuit.h"

#include <gtest/gtest.h>
#include <itpp/base/matfunc.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>
#include <unistd.h>

namespace {

struct Arranged {
  itpp::mat G, C, B;  // dense copies of the arranged matrices
  PortLayout layout;
};

// The arrangement exactly as defined: exchanges of unknowns through the
// element swaps, scans of the matrices as they are at each moment, then the cut.
Arranged arrange_by_swaps(mna::SparseSystem s, int k, int n_vsrc) {
  const int N = s.B.rows(), p = s.B.cols(), Nn = N - n_vsrc;
  auto exchange = [&](int a, int b) {
    swap_sparse_rows(s.B, a, b, p);
    swap_sparse_rows(s.C, a, b, N);
    swap_sparse_cols(s.C, a, b, N);
    swap_sparse_rows(s.G, a, b, N);
    swap_sparse_cols(s.G, a, b, N);
  };
  Arranged out;
  int pos = 0;
  for (int j = 0; j < p; ++j) {
    bool moved = false;
    for (int r = 0; r < Nn; ++r) {
      if (s.B(r, j) != 0.0) {
        exchange(r, pos++);
        moved = true;
      }
    }
    if (moved) out.layout.isrc_port_cols.push_back(j);
  }
  out.layout.n_isrc_nodes = pos;
  out.layout.vsrc_port_cols.assign(n_vsrc, -1);
  int l = 0;
  bool seen = false;
  for (int r = Nn; r < N; ++r) {
    for (int c = 0; c <= k - 2; ++c) {
      const double g = s.G(r, c);
      if (g == 0.0) continue;
      exchange(c, pos);
      int j = 0;
      while (s.B(r, j) == 0.0) ++j;
      out.layout.vsrc_port_cols[l] = j;
      s.G.set(pos, pos, s.G(pos, pos) + 1.0);
      EXPECT_TRUE(g == 1.0 || g == -1.0);
      s.B.set(pos, j, g == -1.0 ? 1.0 : -1.0);
      ++pos;
      seen = true;
    }
    if (seen) ++l;
  }
  out.layout.n_vsrc_nodes = pos - out.layout.n_isrc_nodes;
  out.G = truth::to_dense(s.G).get(0, Nn - 1, 0, Nn - 1);
  out.C = truth::to_dense(s.C).get(0, Nn - 1, 0, Nn - 1);
  out.B = truth::to_dense(s.B).get(0, Nn - 1, 0, p - 1);
  return out;
}

ArrangeStatus arrange(const mna::System& sys, Arranged& out) {
  mna::SparseSystem s = mna::sparse(sys);
  itpp::Sparse_Mat<double> G_out, C_out, B_out;
  const ArrangeStatus status =
      arrange_ports(s.G, s.C, s.B, G_out, C_out, B_out, sys.first_inductor_index, sys.n_vsrc, out.layout);
  if (status == ArrangeStatus::ok) {
    out.G = truth::to_dense(G_out);
    out.C = truth::to_dense(C_out);
    out.B = truth::to_dense(B_out);
  }
  return status;
}

// A random connected circuit whose port sources own distinct nodes: current
// and voltage sources to ground (either terminal) and between two nodes,
// resistors, capacitors, inductors and transconductances, in shuffled order.
mna::Netlist random_netlist(unsigned seed) {
  std::mt19937 rng(seed);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto value = [&]() { return std::uniform_real_distribution<double>(0.5, 5.0)(rng); };
  const int nodes = uniform(10, 24);
  std::vector<int> free_nodes(nodes);
  for (int i = 0; i < nodes; ++i) free_nodes[i] = i + 1;
  std::shuffle(free_nodes.begin(), free_nodes.end(), rng);
  auto take = [&]() {
    const int n = free_nodes.back();
    free_nodes.pop_back();
    return n;
  };
  std::vector<mna::Element> elements;
  auto source = [&](char kind) {
    switch (uniform(0, 2)) {
      case 0: elements.push_back({kind, take(), 0, 0.0, 0, 0}); break;
      case 1: elements.push_back({kind, 0, take(), 0.0, 0, 0}); break;
      default: {
        const int a = take();
        elements.push_back({kind, a, take(), 0.0, 0, 0});
      }
    }
  };
  const int n_i = uniform(0, 3), n_v = uniform(n_i == 0 ? 1 : 0, 3);
  for (int i = 0; i < n_i; ++i) source('I');
  for (int i = 0; i < n_v; ++i) source('V');
  for (int i = 2; i <= nodes; ++i) elements.push_back({'R', i, uniform(1, i - 1), value(), 0, 0});
  elements.push_back({'R', uniform(1, nodes), 0, value(), 0, 0});
  for (int e = 0; e < nodes; ++e) {
    const int a = uniform(1, nodes), b = uniform(1, nodes);
    if (a == b) continue;
    switch (uniform(0, 3)) {
      case 0: elements.push_back({'C', a, b, value(), 0, 0}); break;
      case 1: elements.push_back({'C', a, 0, value(), 0, 0}); break;
      case 2: elements.push_back({'L', a, b, value(), 0, 0}); break;
      default: elements.push_back({'T', a, b, value(), uniform(0, nodes), uniform(0, nodes)});
    }
  }
  std::shuffle(elements.begin(), elements.end(), rng);
  mna::Netlist net;
  for (const mna::Element& e : elements) net.add(e.kind, e.a, e.b, e.value, e.c, e.d);
  net.nodes = nodes;
  return net;
}

TEST(PortArrangement, EqualsTheSwapCompositionOnRandomCircuits) {
  int with_inductors = 0, with_both_kinds = 0;
  for (unsigned seed = 1; seed <= 120; ++seed) {
    SCOPED_TRACE(seed);
    const mna::System sys = mna::stamp(random_netlist(seed));
    const Arranged expected = arrange_by_swaps(mna::sparse(sys), sys.first_inductor_index, sys.n_vsrc);
    Arranged fast;
    ASSERT_EQ(arrange(sys, fast), ArrangeStatus::ok);
    EXPECT_EQ(fast.G, expected.G);  // exact, entry by entry
    EXPECT_EQ(fast.C, expected.C);
    EXPECT_EQ(fast.B, expected.B);
    EXPECT_EQ(fast.layout.n_isrc_nodes, expected.layout.n_isrc_nodes);
    EXPECT_EQ(fast.layout.n_vsrc_nodes, expected.layout.n_vsrc_nodes);
    EXPECT_EQ(fast.layout.isrc_port_cols, expected.layout.isrc_port_cols);
    EXPECT_EQ(fast.layout.vsrc_port_cols, expected.layout.vsrc_port_cols);
    with_inductors += sys.n_inductors > 0;
    with_both_kinds += sys.n_vsrc > 0 && sys.B.cols() > sys.n_vsrc;
  }
  // The random family must actually exercise the mixed cases.
  EXPECT_GT(with_inductors, 50);
  EXPECT_GT(with_both_kinds, 30);
}

// Nodes 1..7 and one inductor. Columns of B: V1 (2 -> 0), V2 (0 -> 6),
// V3 (4 -> 1), I1 (7 -> 0), I2 (3 -> 5). Traced by hand: the current-source
// step places 7, then 3 and 5; node 1 is pushed to position 6 and node 2 to 4
// on the way. The voltage-source step then places 2, 6, and 4 before 1.
TEST(PortArrangement, HandTracedLayoutOfBothPortKinds) {
  mna::Netlist net;
  net.add('V', 2, 0);
  net.add('V', 0, 6);
  net.add('V', 4, 1);
  net.add('I', 7, 0);
  net.add('I', 3, 5);
  for (int i = 1; i < 7; ++i) net.add('R', i, i + 1, 1.0 / i);  // conductance i between i and i+1
  net.add('R', 7, 0, 0.125);                                     // 8 from node 7 to ground
  net.add('C', 3, 0, 2.0);
  net.add('L', 5, 6, 1e-9);
  const mna::System sys = mna::stamp(net);
  Arranged a;
  ASSERT_EQ(arrange(sys, a), ArrangeStatus::ok);

  EXPECT_EQ(a.layout.n_isrc_nodes, 3);
  EXPECT_EQ(a.layout.n_vsrc_nodes, 4);
  EXPECT_EQ(a.layout.isrc_port_cols, std::vector<int>({3, 4}));
  EXPECT_EQ(a.layout.vsrc_port_cols, std::vector<int>({0, 1, 2}));

  const int order[] = {7, 3, 5, 2, 6, 4, 1};  // node at each arranged position
  ASSERT_EQ(a.G.rows(), 8);                    // 7 nodes and the inductor; branches cut
  for (int i = 0; i < 7; ++i) {
    for (int j = 0; j < 7; ++j) {
      const double unit = (i == j && i >= 3) ? 1.0 : 0.0;  // voltage-source port nodes
      EXPECT_EQ(a.G(i, j), sys.G(order[i] - 1, order[j] - 1) + unit) << i << "," << j;
      EXPECT_EQ(a.C(i, j), sys.C(order[i] - 1, order[j] - 1));
    }
    EXPECT_EQ(a.G(i, 7), sys.G(order[i] - 1, 7));  // inductor column keeps its place
    EXPECT_EQ(a.G(7, i), sys.G(7, order[i] - 1));
  }
  EXPECT_EQ(a.C(7, 7), 1e-9);

  itpp::mat B(8, 5);
  B.zeros();
  B(3, 0) = 1.0;   // V1's first terminal (node 2)
  B(4, 1) = -1.0;  // V2's second terminal (node 6)
  B(5, 2) = 1.0;   // V3: node 4 first terminal,
  B(6, 2) = -1.0;  //     node 1 second terminal
  B(0, 3) = -1.0;  // I1 at node 7
  B(1, 4) = -1.0;  // I2 from node 3
  B(2, 4) = 1.0;   //    to node 5
  EXPECT_EQ(a.B, B);
}

TEST(PortArrangement, CurrentSourcesAloneGiveThePermutedMatricesWithoutUnitConductances) {
  mna::Netlist net;
  net.add('R', 1, 2, 2.0);
  net.add('R', 2, 3, 4.0);
  net.add('R', 3, 7, 5.0);
  for (int i = 4; i <= 7; ++i) net.add('R', i - 1, i, 1.0);
  net.add('C', 3, 0, 1.0);
  net.add('I', 7, 0);
  net.add('I', 3, 0);
  const mna::System sys = mna::stamp(net);
  Arranged a;
  ASSERT_EQ(arrange(sys, a), ArrangeStatus::ok);
  EXPECT_EQ(a.layout.n_isrc_nodes, 2);
  EXPECT_EQ(a.layout.n_vsrc_nodes, 0);
  EXPECT_EQ(a.layout.isrc_port_cols, std::vector<int>({0, 1}));
  EXPECT_TRUE(a.layout.vsrc_port_cols.empty());
  // Node 7 first, then node 3, found at its position after node 7's exchange
  // pushed node 1 to the back; node 2 has made room for node 3.
  const int order[] = {7, 3, 2, 4, 5, 6, 1};
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      EXPECT_EQ(a.G(i, j), sys.G(order[i] - 1, order[j] - 1));  // no unit conductance anywhere
      EXPECT_EQ(a.C(i, j), sys.C(order[i] - 1, order[j] - 1));
    }
  EXPECT_EQ(a.B(0, 0), -1.0);
  EXPECT_EQ(a.B(1, 1), -1.0);
}

TEST(PortArrangement, NodeDiagonalOfMinusOneBecomesZeroNotMinusOne) {
  // The unit conductance is added arithmetically: a diagonal of exactly -1
  // (possible with transconductances) must end as 0, where an element-wise
  // set of the zero sum would write nothing and leave -1 behind.
  mna::Netlist net;
  net.add('V', 1, 0);
  net.add('R', 1, 2, 1.0);
  net.add('R', 2, 0, 1.0);
  mna::System sys = mna::stamp(net);
  sys.G(0, 0) = -1.0;
  Arranged a;
  ASSERT_EQ(arrange(sys, a), ArrangeStatus::ok);
  EXPECT_EQ(a.G(0, 0), 0.0);
  EXPECT_EQ(a.B(0, 0), 1.0);
}

TEST(PortArrangement, RefusesCircuitsOutsideThePortLimitsWithoutChangingAnything) {
  struct Case {
    const char* name;
    std::vector<mna::Element> sources;
    ArrangeStatus expected;
  };
  const Case cases[] = {
      {"two current sources at one node", {{'I', 2, 0, 0, 0, 0}, {'I', 3, 2, 0, 0, 0}}, ArrangeStatus::shared_port_node},
      {"current and voltage source at one node", {{'V', 1, 0, 0, 0, 0}, {'I', 0, 1, 0, 0, 0}},
       ArrangeStatus::shared_port_node},
      {"two voltage sources at one node", {{'V', 1, 2, 0, 0, 0}, {'V', 0, 2, 0, 0, 0}}, ArrangeStatus::shared_port_node},
      {"current source between ground and ground", {{'I', 1, 0, 0, 0, 0}, {'I', 0, 0, 0, 0, 0}},
       ArrangeStatus::port_without_node},
      {"voltage source between ground and ground", {{'V', 0, 0, 0, 0, 0}, {'I', 2, 0, 0, 0, 0}},
       ArrangeStatus::port_without_node},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mna::Netlist net;
    for (const mna::Element& e : c.sources) net.add(e.kind, e.a, e.b);
    net.add('R', 1, 2, 1.0);
    net.add('R', 2, 3, 1.0);
    net.add('R', 3, 0, 1.0);
    net.add('C', 2, 0, 1.0);
    net.add('L', 1, 3, 1.0);
    const mna::System sys = mna::stamp(net);
    mna::SparseSystem s = mna::sparse(sys);
    itpp::Sparse_Mat<double> G_out(1, 1), C_out(1, 1), B_out(1, 1);
    G_out.set(0, 0, 42.0);
    PortLayout layout;
    layout.n_isrc_nodes = 7;
    layout.vsrc_port_cols = {9};
    EXPECT_EQ(arrange_ports(s.G, s.C, s.B, G_out, C_out, B_out, sys.first_inductor_index, sys.n_vsrc, layout),
              c.expected);
    EXPECT_EQ(truth::to_dense(s.G), sys.G);
    EXPECT_EQ(truth::to_dense(s.C), sys.C);
    EXPECT_EQ(truth::to_dense(s.B), sys.B);
    EXPECT_EQ(G_out.rows(), 1);
    EXPECT_EQ(G_out(0, 0), 42.0);
    EXPECT_EQ(layout.n_isrc_nodes, 7);
    EXPECT_EQ(layout.n_vsrc_nodes, 0);
    EXPECT_TRUE(layout.isrc_port_cols.empty());
    EXPECT_EQ(layout.vsrc_port_cols, std::vector<int>({9}));
    EXPECT_STRNE(arrange_status_text(c.expected), arrange_status_text(ArrangeStatus::ok));
  }
}

// The arrangement says what it found and changes nothing; how the run ends
// (status 1, after its files are undone) is the command line's decision.
TEST(PortArrangement, VoltageSourceRowWithoutUnitEntryIsReported) {
  mna::Netlist net;
  net.add('I', 1, 0);
  net.add('V', 0, 2);
  net.add('R', 1, 2, 1.0);
  net.add('R', 2, 0, 1.0);
  mna::System sys = mna::stamp(net);
  sys.G(2, 1) = -2.0;  // the branch row of V at node 2 (the parser would write +1)
  mna::SparseSystem s = mna::sparse(sys);
  itpp::Sparse_Mat<double> G_out, C_out, B_out;
  PortLayout layout;
  testing::internal::CaptureStdout();
  EXPECT_EQ(arrange_ports(s.G, s.C, s.B, G_out, C_out, B_out, sys.first_inductor_index, sys.n_vsrc, layout),
            ArrangeStatus::voltage_source_row);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "G_val: -2\nerror: MNA voltage source error\n");
  EXPECT_EQ(truth::to_dense(s.G), sys.G);
  EXPECT_EQ(truth::to_dense(s.B), sys.B);
  EXPECT_EQ(layout.n_vsrc_nodes, 0);
  EXPECT_TRUE(layout.vsrc_port_cols.empty());
  EXPECT_STRNE(arrange_status_text(ArrangeStatus::voltage_source_row), arrange_status_text(ArrangeStatus::ok));
}

}  // namespace
