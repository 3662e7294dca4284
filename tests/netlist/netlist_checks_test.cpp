// The checks of a parsed netlist's stamps. The structural check for a
// singular conductance matrix: a table of small netlists, each judged against
// the rank of its G computed densely from the parsed stamps (truth
// independent of the check's row sums and unions). The symmetry by stamps:
// against the assembled matrix.
#include "netlist/dc_paths.h"
#include "netlist/netlist_checks.h"
#include "netlist/parser.h"

#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/mat.h>

#include <map>
#include <string>

namespace {

// The smallest singular value of G relative to the largest (0 for G = 0), G
// summed from the stamps in long double (so that these small exact
// cancellations stay zero).
double relative_smallest_singular_value(const NetlistTables& t) {
  int n = 0;
  for (int u : t.unknowns) n = std::max(n, u);
  std::vector<long double> sums(static_cast<size_t>(n) * n, 0.0L);
  for (const Stamp& s : t.g_stamps) {
    const int r = t.unknowns[s.row], c = t.unknowns[s.col];
    if (r >= 1 && c >= 1) sums[static_cast<size_t>(r - 1) * n + (c - 1)] += s.value;
  }
  itpp::mat G(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) G(r, c) = static_cast<double>(sums[static_cast<size_t>(r) * n + c]);
  const itpp::vec sv = itpp::svd(G);
  return sv(0) == 0.0 ? 0.0 : sv(sv.size() - 1) / sv(0);
}

struct Case {
  const char* what;
  const char* netlist;
  DcFault::Kind kind;
  const char* name;  // the node or inductor named
  int net_nodes;
  bool rank_in_double = true;  // whether the rank of G shows in double precision
};

TEST(DcPaths, FindsWhatMakesGSingularAndNothingElse) {
  const Case cases[] = {
      {"resistors to ground", "I1 a 0 0\nR1 a b 1\nR2 b 0 1\nC1 b 0 1e-12\n", DcFault::none, "", 0},
      {"every pin a current source", "I1 a 0 0\nI2 c 0 0\nR1 a b 1\nR2 b c 1\nC1 b 0 1e-12\n",
       DcFault::floating_net, "a", 3},
      {"a capacitor-only island beside a grounded net",
       "I1 a 0 0\nR1 a 0 1\nC1 x 0 1e-12\nC2 x y 1e-12\n", DcFault::floating_net, "x", 1},
      {"a title read as a card", "Rline input output 5\nI1 a 0 0\nR1 a 0 1\n", DcFault::floating_net,
       "input", 2},
      {"a node named only by a source", "I1 a 0 0\nR1 b 0 1\nI2 b a 0\n", DcFault::floating_net, "a", 1},
      {"an inductor to ground ties its net", "I1 a 0 0\nL1 a 0 1e-9\nR1 a b 1\nC1 b 0 1e-12\n",
       DcFault::none, "", 0},
      {"an island of inductors", "I1 a 0 0\nR1 a 0 1\nL1 x y 1e-9\nC1 y 0 1e-12\nI2 x 0 0\n",
       DcFault::floating_net, "x", 2},
      {"a grounded voltage source ties its net", "V1 a 0 0\nR1 a b 1\nC1 b 0 1e-12\n", DcFault::none, "", 0},
      {"a voltage source between two nodes of a floating net", "I1 a 0 0\nV1 a b 0\nR1 b c 1\nC1 c 0 1e-12\n",
       DcFault::floating_net, "a", 3},
      {"a G card controlled from ground ties", "I1 a 0 0\nR1 a b 1\nG1 a 0 b 0 1e-3\nC1 b 0 1e-12\n",
       DcFault::none, "", 0},
      {"a G card controlled inside the net does not", "I1 a 0 0\nR1 a b 1\nG1 a 0 a b 1e-3\nC1 b 0 1e-12\n",
       DcFault::floating_net, "a", 2},
      {"a conductance to ground 1e12 times smaller ties", "I1 a 0 0\nR1 a b 1\nR2 b 0 1e12\n", DcFault::none,
       "", 0},
      // G = [1 + 1e16, -1e16; -1e16, 1e16] is regular (its determinant is
      // 1e16) but 1 + 1e16 rounds to 1e16: a sum of the row in stamp order
      // would call the net floating.
      {"a conductance to ground that a large one hides in rounding ties",
       "I1 a 0 0\nR2 a 0 1\nR1 a b 1e-16\nC1 b 0 1e-12\n", DcFault::none, "", 0, false},
      {"conductances to ground that cancel exactly", "I1 a 0 0\nR1 a 0 1\nR2 a 0 1\nR3 a 0 -0.5\n",
       DcFault::floating_net, "a", 1},
      {"inductors in parallel to ground", "I1 a 0 0\nR1 a 0 1\nL1 a 0 1e-9\nL2 0 a 2e-9\n",
       DcFault::inductor_loop, "L2", 0},
      {"a ring of inductors", "I1 a 0 0\nR1 a 0 1\nL1 a b 1e-9\nL2 b c 1e-9\nL3 c a 1e-9\nC1 b 0 1e-12\n",
       DcFault::inductor_loop, "L3", 0},
      {"inductors in series to ground", "I1 a 0 0\nR1 a 0 1\nL1 a b 1e-9\nL2 b 0 1e-9\n", DcFault::none, "",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    NetlistTables t;
    testing::internal::CaptureStdout();
    const int read = read_netlist(scratch.write("net.sp", c.netlist), t);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(read, 1);
    const DcFault fault = find_dc_fault(t);
    EXPECT_EQ(fault.kind, c.kind);
    if (c.kind != DcFault::none) {
      ASSERT_GE(fault.id, 0);
      EXPECT_EQ(t.names[fault.id], c.name);
      if (c.kind == DcFault::floating_net) {
        EXPECT_EQ(fault.net_nodes, c.net_nodes);
      }
      EXPECT_LT(relative_smallest_singular_value(t), 1e-15) << "the truth: G is singular";
    } else if (c.rank_in_double) {
      EXPECT_GT(relative_smallest_singular_value(t), 1e-14) << "the truth: G is regular";
    }
  }
}

// An inductor whose row holds no node entry (both of its ends ground, which
// the parser leaves out with a warning) is a loop of its own.
TEST(DcPaths, InductorWithoutNodeEntryIsALoop) {
  NetlistTables t;
  t.names = {"0", "a", "L1"};
  t.unknowns = {0, 1, 2};
  t.ports = {0, 0, 0};
  t.n_nodes = 1;
  t.g_stamps = {{1, 1, 1.0}};
  t.c_stamps = {{2, 2, 1e-9}};
  const DcFault fault = find_dc_fault(t);
  EXPECT_EQ(fault.kind, DcFault::inductor_loop);
  EXPECT_EQ(fault.id, 2);
}

// The cause names the node and the card line that first names it (a title
// read as a card is line 1) and lists the likely causes; a loop names its
// closing inductor.
TEST(DcPaths, CauseNamesTheNodeAndItsLine) {
  ScratchDir scratch;
  struct Text {
    const char* netlist;
    const char* cause;
  };
  const Text texts[] = {
      {"Rline input output 5\nI1 a 0 0\nR1 a 0 1\n",
       "the node input (line 1) and the 1 node joined to it have no DC path to ground, so the conductance "
       "matrix is singular (likely causes: a net whose pins are all current sources or capacitors, an island "
       "of capacitors or inductors, a title read as a card on line 1: a title must begin with *)"},
      {"* x a\nI1 a 0 0\nR1 a 0 1\nI2 0 x 0\nC1 x 0 1e-12\n",
       "the node x (line 4) has no DC path to ground, so the conductance matrix is singular (likely causes: "
       "a net whose pins are all current sources or capacitors, an island of capacitors or inductors, a "
       "title read as a card on line 1: a title must begin with *)"},
      {"I1 a 0 0\nR1 a 0 1\nL1 a 0 1e-9\n* L2\nL2 a 0 2e-9\n",
       "the inductor L2 (line 5) closes a loop of inductors (ground counts as a node), whose current nothing "
       "fixes at DC, so the conductance matrix is singular (likely cause: inductors in parallel or in a ring "
       "without resistance)"},
      {"I1 a 0 0\nR1 a 0 1\n", ""},
  };
  for (const Text& c : texts) {
    SCOPED_TRACE(c.netlist);
    const std::string path = scratch.write("net.sp", c.netlist);
    NetlistTables t;
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_netlist(path, t), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dc_fault_cause(path, t), c.cause);
  }
}

// Symmetric by its stamps only when it is symmetric; a G card from a node to
// ground leaves the question open unless the next card mirrors it.
TEST(NetlistChecks, ConductanceIsSymmetricByStampsOnlyWhenItIs) {
  struct Case {
    const char* what;
    const char* netlist;
    bool by_stamps;
  };
  const Case cases[] = {
      {"resistors, inductors, sources", "I1 a 0 0\nR1 a b 3\nR2 b a 7\nL1 b c 1e-9\nV1 c 0 0\nR3 c 0 1\n", true},
      {"a G card that acts as a conductance", "I1 a 0 0\nR1 a b 3\nG1 a b a b 0.5\nR2 b 0 1\n", true},
      {"a G card from a node to ground", "I1 a 0 0\nR1 a b 3\nG1 b 0 a 0 0.5\nR2 b 0 1\n", false},
      {"two G cards that mirror each other", "I1 a 0 0\nR1 a b 3\nG1 b 0 a 0 0.5\nG2 a 0 b 0 0.5\nR2 b 0 1\n",
       true},
      {"the same two apart", "I1 a 0 0\nR1 a b 3\nG1 b 0 a 0 0.5\nR2 b 0 1\nG2 a 0 b 0 0.5\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    NetlistTables t;
    testing::internal::CaptureStdout();
    ASSERT_EQ(read_netlist(scratch.write("net.sp", c.netlist), t), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(stamps_keep_conductance_symmetric(t), c.by_stamps);
    // The node block as assembled, in stamp order: symmetric when the
    // stamps say so.
    std::map<std::pair<int, int>, double> g;
    for (const Stamp& s : t.g_stamps)
      if (t.unknowns[s.row] <= t.n_nodes && t.unknowns[s.col] <= t.n_nodes) g[{s.row, s.col}] += s.value;
    bool symmetric = true;
    for (const auto& e : g) {
      const auto mirror = g.find({e.first.second, e.first.first});
      if (mirror == g.end() || mirror->second != e.second) symmetric = false;
    }
    if (c.by_stamps) {
      EXPECT_TRUE(symmetric);
    }
  }
}

}  // namespace
