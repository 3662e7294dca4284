// Structure-preserving projection, checked against the full circuit's port
// response (the original MNA system with its voltage-source branches) and
// against the exact values the netlist writer relies on.
#include "reduction/krylov_basis.h"
#include "reduction/port_arrangement.h"
#include "reduction/projection.h"

#include "circuit_truth.h"
#include "mna_circuit.h"

#include <gtest/gtest.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/algebra/svd.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/random.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <complex>
#include <random>

namespace {

double max_abs(const itpp::mat& a) { return a.size() == 0 ? 0.0 : itpp::max(itpp::max(itpp::abs(a))); }

// A circuit after the port arrangement, ready for a basis.
struct Arranged {
  itpp::Sparse_Mat<double> G, C, B;
  PortLayout layout;
  int k = 1;
  int n_vsrc = 0;
};

Arranged arrange(const mna::System& sys) {
  mna::SparseSystem s = mna::sparse(sys);
  Arranged a;
  a.k = sys.first_inductor_index;
  a.n_vsrc = sys.n_vsrc;
  EXPECT_EQ(arrange_ports(s.G, s.C, s.B, a.G, a.C, a.B, a.k, a.n_vsrc, a.layout), ArrangeStatus::ok);
  return a;
}

// The projection consumes its basis; the tests keep theirs.
ReducedModel project(const Arranged& a, const itpp::mat& V, std::string* console = nullptr) {
  ReducedModel model;
  itpp::mat consumed = V;
  testing::internal::CaptureStdout();
  project_model(a.G, a.C, a.B, model, consumed, a.k, a.n_vsrc, a.layout);
  const std::string out = testing::internal::GetCapturedStdout();
  if (console) *console = out;
  return model;
}

ReducedModel reduce(const mna::System& sys, int order) {
  const Arranged a = arrange(sys);
  itpp::mat V;
  EXPECT_EQ(krylov_basis(order, a.G, a.C, a.B, V), 0);
  return project(a, V);
}

// Relative mismatch of the first `count` moments of the two systems.
double moment_mismatch(const mna::System& full, const ReducedModel& r, int first, int count) {
  double worst = 0.0;
  for (int k = first; k < first + count; ++k) {
    const itpp::mat expected = truth::port_moment(full.G, full.C, full.B, k);
    worst = std::max(worst, truth::relative_difference(truth::port_moment(r.Gr, r.Cr, r.Br, k), expected));
  }
  return worst;
}

double response_mismatch(const mna::System& full, const ReducedModel& r, std::complex<double> s) {
  return truth::relative_difference(truth::port_response(r.Gr, r.Cr, r.Br, s),
                                    truth::port_response(full.G, full.C, full.B, s));
}

// An RC mesh of rows x cols nodes with capacitors to ground, resistors to
// ground at the corners, and the given port sources (added first).
mna::Netlist rc_mesh(int rows, int cols, const std::vector<mna::Element>& sources, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(0.5, 2.0);
  mna::Netlist net;
  for (const mna::Element& e : sources) net.add(e.kind, e.a, e.b, e.value, e.c, e.d);
  auto node = [cols](int i, int j) { return i * cols + j + 1; };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) {
      if (j + 1 < cols) net.add('R', node(i, j), node(i, j + 1), value(rng));
      if (i + 1 < rows) net.add('R', node(i, j), node(i + 1, j), value(rng));
      net.add('C', node(i, j), 0, 1e-3 * value(rng));
    }
  net.add('R', node(0, 0), 0, 10.0);
  net.add('R', node(rows - 1, cols - 1), 0, 10.0);
  return net;
}

// A two-dimensional RLC line: the mesh above with inductors in series on
// some horizontal branches.
mna::Netlist rlc_mesh(int rows, int cols, const std::vector<mna::Element>& sources, unsigned seed) {
  mna::Netlist net = rc_mesh(rows, cols, sources, seed);
  const int first_extra = net.nodes + 1;
  int extra = first_extra;
  for (int i = 0; i < rows; ++i) {
    const int a = i * cols + 1, b = i * cols + 2;  // the first horizontal branch of row i
    net.add('R', a, extra, 0.3);
    net.add('L', extra, b, 1e-4 * (i + 1));
    ++extra;
  }
  return net;
}

const std::vector<mna::Element> kCurrentPorts = {{'I', 1, 0, 0, 0, 0}, {'I', 0, 12, 0, 0, 0}};
const std::vector<mna::Element> kMixedPorts = {{'V', 5, 0, 0, 0, 0}, {'I', 1, 0, 0, 0, 0}, {'V', 8, 11, 0, 0, 0}};

const std::vector<mna::Element> kGroundedPorts = {{'V', 5, 0, 0, 0, 0}, {'I', 1, 0, 0, 0, 0}, {'V', 0, 11, 0, 0, 0}};

// One inductor, so that the reduced conductance matrix is invertible from
// order 2 on: at order 1 the node basis holds DC solutions only, across which
// no inductor sees a voltage, and the reduced inductor rows of G vanish.
mna::Netlist one_inductor_mesh() {
  mna::Netlist net = rc_mesh(4, 4, kCurrentPorts, 7);
  net.add('L', 6, 17, 1e-3);
  net.add('R', 17, 0, 3.0);
  return net;
}

TEST(Projection, MatchesTheLeadingMomentsOfTheFullCircuit) {
  // A congruence with a basis holding q Krylov blocks of a symmetric (RC) or
  // structure-preserved (RLC) system matches 2q moments at s = 0. Voltage
  // sources to ground count as well: each then owns one port node, so the
  // arranged system's blocks span what the original system needs.
  struct Case {
    const char* name;
    mna::Netlist net;
    int order;
  };
  const Case cases[] = {
      {"RC, current sources, order 2", rc_mesh(4, 5, kCurrentPorts, 1), 2},
      {"RC, current sources, order 3", rc_mesh(4, 5, kCurrentPorts, 1), 3},
      {"RC, grounded voltage and current sources, order 3", rc_mesh(4, 5, kGroundedPorts, 2), 3},
      {"RL, one inductor, order 2", one_inductor_mesh(), 2},
      {"RLC, four inductors, grounded sources, order 4", rlc_mesh(4, 5, kGroundedPorts, 4), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const mna::System sys = mna::stamp(c.net);
    const ReducedModel r = reduce(sys, c.order);
    EXPECT_LT(r.n_red + sys.n_vsrc, sys.G.rows());  // a real reduction
    EXPECT_LT(moment_mismatch(sys, r, 0, 2 * c.order), 1e-9);
  }
}

TEST(Projection, ApproachesTheFullResponseAsTheOrderGrows) {
  // A voltage source between two nodes gives two port nodes for one port, so
  // moments are not matched exactly; the response still converges.
  for (const mna::Netlist& net : {rc_mesh(6, 6, kMixedPorts, 2), rlc_mesh(6, 6, kMixedPorts, 4)}) {
    const mna::System sys = mna::stamp(net);
    double previous = 1e300;
    for (int order : {1, 4, 8}) {
      SCOPED_TRACE(order);
      const ReducedModel r = reduce(sys, order);
      double worst = 0.0;
      for (double w : {1.0, 10.0, 100.0, 1000.0, 1e4})
        worst = std::max(worst, response_mismatch(sys, r, std::complex<double>(0.0, w)));
      EXPECT_LT(worst, previous / 2);
      previous = worst;
    }
    EXPECT_LT(previous, 3e-3);
  }
}

TEST(Projection, PrintsTheCircuitKind) {
  std::string console;
  const mna::System rc = mna::stamp(rc_mesh(3, 4, kCurrentPorts, 1));
  const Arranged a = arrange(rc);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(2, a.G, a.C, a.B, V), 0);
  ReducedModel r = project(a, V, &console);
  EXPECT_EQ(console, "** This is an RC circuit \n");
  EXPECT_EQ(r.n_red, r.n_red_nodes);

  const mna::System rl = mna::stamp(one_inductor_mesh());
  const Arranged b = arrange(rl);
  ASSERT_EQ(krylov_basis(2, b.G, b.C, b.B, V), 0);
  r = project(b, V, &console);
  EXPECT_EQ(console, "** this is an RLC/RLCK circuit \n");
  EXPECT_EQ(r.n_red, r.n_red_nodes + 1);
}

// Two RC lines side by side, coupled only by capacitors; the second one's
// DC path to ground is an inductor from its middle node (and, with
// resistor_to_ground, a resistor at its near end too). Current-source ports
// at both ends of the first line and at the far end of the second. At DC the
// first two ports drive no current through the inductor: their DC solutions,
// the first columns of a delay-mode basis, are exactly zero in its row.
mna::Netlist coupled_lines_with_grounded_inductor(bool resistor_to_ground) {
  const int a_segments = 30, b_segments = 20;
  auto a = [](int k) { return 1 + k; };                // a0 .. a30: nodes 1 .. 31
  auto b = [](int k) { return 1 + a_segments + 1 + k; };  // b0 .. b20: nodes 32 .. 52
  mna::Netlist net;
  net.add('I', a(0), 0);
  net.add('I', a(a_segments), 0);
  net.add('I', b(b_segments), 0);
  net.add('R', a(0), 0, 36.0);
  for (int k = 0; k < a_segments; ++k) {
    net.add('R', a(k), a(k + 1), 7.0 + 0.1 * (k % 5));
    net.add('C', a(k + 1), 0, (5.0 + 0.2 * (k % 3)) * 1e-15);
  }
  for (int k = 0; k < b_segments; ++k) {
    net.add('R', b(k), b(k + 1), 6.5 + 0.1 * (k % 4));
    net.add('C', b(k + 1), 0, (4.8 + 0.2 * (k % 3)) * 1e-15);
  }
  for (int k = 0; k < 4; ++k) net.add('C', a(3 + 7 * k), b(2 + 5 * k), (2.0 + 0.1 * k) * 1e-15);
  net.add('L', b(b_segments / 2), 0, 4.3e-9);
  if (resistor_to_ground) net.add('R', b(0), 0, 50.0);
  return net;
}

TEST(Projection, InductorThatTheFirstPortsDoNotDriveAtDcIsKept) {
  for (bool resistor : {false, true}) {
    SCOPED_TRACE(resistor ? "inductor and resistor to ground" : "inductor alone to ground");
    const mna::System sys = mna::stamp(coupled_lines_with_grounded_inductor(resistor));
    double previous_band = 1e300;
    for (int order : {2, 4, 8}) {
      SCOPED_TRACE(order);
      const ReducedModel r = reduce(sys, order);
      EXPECT_EQ(r.n_red - r.n_red_nodes, 1) << "the inductor's direction is kept";
      // The Krylov basis holds G^-1 B: the model's DC response is the circuit's.
      EXPECT_LT(truth::per_entry_difference(truth::port_response(r.Gr, r.Cr, r.Br, 0.0),
                                            truth::port_response(sys.G, sys.C, sys.B, 0.0)),
                1e-9);
      double band = 0.0;
      for (double f : {1e8, 1e9, 3e9, 1e10}) {
        const std::complex<double> s(0.0, 6.283185307179586 * f);
        band = std::max(band, truth::per_entry_difference(truth::port_response(r.Gr, r.Cr, r.Br, s),
                                                          truth::port_response(sys.G, sys.C, sys.B, s)));
      }
      EXPECT_LT(band, previous_band);
      previous_band = band;
    }
    // 0.08 and 0.01 at order 2, 2e-14 at order 8.
    EXPECT_LT(previous_band, 1e-9);
  }
}

// A basis with chosen exact zeros in its internal-node or inductor rows.
itpp::mat basis_with_zero_columns(int n, int first_row, int last_row, int columns, std::vector<int> zero_columns,
                                  unsigned seed) {
  itpp::RNG_reset(seed);
  itpp::mat V = itpp::randn(n, columns);
  for (int c : zero_columns)
    for (int r = first_row; r <= last_row; ++r) V(r, c) = 0.0;
  return V;
}

// An orthonormal basis of the span of the columns of A, from the singular
// values that stand out of rounding: the truth for the projection's rank cuts.
itpp::mat span_basis(const itpp::mat& A) {
  itpp::mat U, Vt;
  itpp::vec s;
  EXPECT_TRUE(itpp::svd(A, U, s, Vt));
  int rank = 0;
  while (rank < s.size() && s(rank) > 1e-12 * s(0)) ++rank;
  return rank == 0 ? itpp::mat() : U.get_cols(0, rank - 1);
}

TEST(Projection, RankCutsDropOnlyDependentDirections) {
  // RL circuit: 2 port nodes, 16 other nodes (rows 2..16 internal after the
  // two ports and the extra node), one inductor current (row 17). A column
  // that is exactly zero in a block of rows gives an exactly zero pivot of
  // its QR, but the columns after it still add their directions.
  const mna::System sys = mna::stamp(one_inductor_mesh());
  const Arranged a = arrange(sys);
  const int n = a.B.rows(), P = 2, last_node = a.k - 2;
  ASSERT_EQ(n, 18);
  struct Case {
    const char* name;
    int first_row, last_row, columns;
    std::vector<int> zero_columns;
    int node_rank, inductor_rank;
  };
  const Case cases[] = {
      {"no zero column", P, last_node, 3, {}, 3, 1},
      {"first node column zero", P, last_node, 3, {0}, 2, 1},
      {"middle node column zero", P, last_node, 3, {1}, 2, 1},
      {"last node column zero", P, last_node, 3, {2}, 2, 1},
      {"first and last node columns zero", P, last_node, 3, {0, 2}, 1, 1},
      {"all node columns zero", P, last_node, 3, {0, 1, 2}, 0, 1},
      {"inductor rows zero", last_node + 1, n - 1, 3, {0, 1, 2}, 3, 0},
      {"first inductor entry zero, more columns than inductor rows", last_node + 1, n - 1, 3, {0}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const itpp::mat V = basis_with_zero_columns(n, c.first_row, c.last_row, c.columns, c.zero_columns, 3);
    std::string console;
    const ReducedModel r = project(a, V, &console);
    EXPECT_EQ(console, "** this is an RLC/RLCK circuit \n");
    EXPECT_EQ(r.n_red_nodes, P + c.node_rank);
    EXPECT_EQ(r.n_red, P + c.node_rank + c.inductor_rank);
    EXPECT_EQ(r.Gr.rows(), r.n_red);

    // The same model as the projection onto diag(I_P, Un, Ul), Un and Ul
    // orthonormal bases of the spans of V's node rows and inductor rows.
    const itpp::mat Un = span_basis(V.get_rows(P, last_node));
    const itpp::mat Ul = span_basis(V.get_rows(last_node + 1, n - 1));
    ASSERT_EQ(Un.cols(), c.node_rank);
    ASSERT_EQ(Ul.cols(), c.inductor_rank);
    itpp::mat W(n, P + Un.cols() + Ul.cols());
    W.zeros();
    for (int i = 0; i < P; ++i) W(i, i) = 1.0;
    if (Un.cols() > 0) W.set_submatrix(P, P, Un);
    if (Ul.cols() > 0) W.set_submatrix(last_node + 1, P + Un.cols(), Ul);
    const itpp::mat G = truth::to_dense(a.G), C = truth::to_dense(a.C), B = truth::to_dense(a.B);
    for (double w : {0.0, 10.0, 1e3}) {
      const std::complex<double> s(0.0, w);
      EXPECT_LT(truth::relative_difference(
                    truth::port_response(r.Gr, r.Cr, r.Br, s),
                    truth::port_response(W.transpose() * G * W, W.transpose() * C * W, W.transpose() * B, s)),
                1e-10)
          << w;
    }
  }
}

// The model of a basis that spans everything must be the full circuit again.
TEST(Projection, BasisWiderThanTheInternalRowsKeepsTheWholeCircuit) {
  // 3 x 3 mesh, one inductor: 2 current-source port nodes, 8 other nodes, one
  // inductor row; order 5 gives 10 columns, more than either block has rows.
  mna::Netlist net = rc_mesh(3, 3, {{'I', 1, 0, 0, 0, 0}, {'I', 0, 9, 0, 0, 0}}, 5);
  net.add('L', 5, 10, 1e-3);
  net.add('R', 10, 0, 2.0);
  const mna::System sys = mna::stamp(net);
  const Arranged a = arrange(sys);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(5, a.G, a.C, a.B, V), 0);
  ASSERT_EQ(V.cols(), 10);
  const ReducedModel r = project(a, V);
  EXPECT_EQ(r.n_red_nodes, 10);
  EXPECT_EQ(r.n_red, 11);
  for (double w : {0.0, 1.0, 100.0, 1e4})
    EXPECT_LT(response_mismatch(sys, r, std::complex<double>(0.0, w)), 1e-10) << w;
}

TEST(Projection, EmptyBasisGivesThePortNodeModel) {
  const mna::System sys = mna::stamp(rc_mesh(3, 4, kMixedPorts, 6));
  const Arranged a = arrange(sys);
  const int P = a.layout.n_isrc_nodes + a.layout.n_vsrc_nodes;
  ASSERT_EQ(P, 4);
  const itpp::mat V(a.B.rows(), 0);
  const ReducedModel r = project(a, V);
  EXPECT_EQ(r.n_red, P);
  EXPECT_EQ(r.n_red_nodes, P);
  ASSERT_EQ(r.Gr.rows(), P + sys.n_vsrc);
  const itpp::mat G = truth::to_dense(a.G), C = truth::to_dense(a.C);
  for (int i = 0; i < P; ++i)
    for (int j = 0; j < P; ++j) {
      const double unit = (i == j && i >= a.layout.n_isrc_nodes) ? 1.0 : 0.0;
      EXPECT_EQ(r.Gr(i, j), G(i, j) - unit);
      EXPECT_EQ(r.Cr(i, j), C(i, j));
    }
}

TEST(Projection, SourceStampsHoldTheExactValuesTheWriterSearchesFor) {
  // V1 from node 5 to ground, V2 from ground to node 11, V3 between nodes 8
  // and 2, I1 from node 1 to ground, I2 between nodes 12 and 7.
  const std::vector<mna::Element> sources = {{'V', 5, 0, 0, 0, 0}, {'V', 0, 11, 0, 0, 0}, {'V', 8, 2, 0, 0, 0},
                                             {'I', 1, 0, 0, 0, 0}, {'I', 12, 7, 0, 0, 0}};
  const mna::System sys = mna::stamp(rc_mesh(4, 4, sources, 8));
  const Arranged a = arrange(sys);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(2, a.G, a.C, a.B, V), 0);
  const ReducedModel r = project(a, V);
  const int n_red = r.n_red, p = 5, n_vsrc = 3;
  const itpp::mat Ga = truth::to_dense(a.G), Ba = truth::to_dense(a.B);
  const int P = a.layout.n_isrc_nodes + a.layout.n_vsrc_nodes;
  ASSERT_EQ(P, 7);
  ASSERT_EQ(r.Gr.rows(), n_red + n_vsrc);
  ASSERT_EQ(r.Br.cols(), p);

  // Current sources: exactly the arranged B, nothing in the branch rows.
  for (int c : {3, 4})
    for (int i = 0; i < n_red + n_vsrc; ++i) EXPECT_EQ(r.Br(i, c), i < n_red ? Ba(i, c) : 0.0) << i << "," << c;

  // Original node of each arranged port position, found through the diagonal:
  // the port block keeps the arranged diagonal, less the unit conductance.
  const int first_terminal[] = {5, 0, 8}, second_terminal[] = {0, 11, 2};
  for (int l = 0; l < n_vsrc; ++l) {
    SCOPED_TRACE(l);
    const int c = a.layout.vsrc_port_cols[l];
    EXPECT_EQ(c, l);
    const int branch = n_red + l;
    for (int i = 0; i < n_red + n_vsrc; ++i) {
      // Branch row: -1 at the first terminal's port node, +1 at the second's.
      const double expected = i < n_red ? -Ba(i, c) + 0.0 : 0.0;
      EXPECT_EQ(r.Gr(branch, i), expected) << i;
      EXPECT_FALSE(std::signbit(r.Gr(branch, i)) && r.Gr(branch, i) == 0.0) << i;
      EXPECT_EQ(r.Gr(i, branch), i < n_red ? Ba(i, c) : 0.0) << i;
      EXPECT_EQ(r.Cr(branch, i), 0.0);
      EXPECT_EQ(r.Cr(i, branch), 0.0);
      EXPECT_EQ(r.Br(i, c), i == branch ? -1.0 : 0.0) << i;
    }
    // The port nodes of this source: the rows where the arranged B holds +1/-1.
    for (int i = 0; i < P; ++i) {
      if (Ba(i, c) == 0.0) continue;
      const int node = Ba(i, c) == 1.0 ? first_terminal[l] : second_terminal[l];
      ASSERT_GT(node, 0);
      // The unit conductance is gone: the node's own conductance is back.
      EXPECT_NEAR(r.Gr(i, i), sys.G(node - 1, node - 1), 1e-14 * sys.G(node - 1, node - 1));
      EXPECT_EQ(r.Gr(i, i), Ga(i, i) - 1.0);
    }
  }
  // Current-source port nodes keep the arranged diagonal exactly.
  for (int i = 0; i < a.layout.n_isrc_nodes; ++i) EXPECT_EQ(r.Gr(i, i), Ga(i, i));
  // The model is the original circuit's: it approaches its response.
  EXPECT_LT(response_mismatch(sys, r, std::complex<double>(0.0, 1.0)), 0.2);
}

TEST(Projection, ThinQrGivesTheModelOfTheFullHouseholderQr) {
  // The inductor rows of V were to be factorised by the full QR (Q square);
  // the thin QR keeps the same leading columns. Build W the long way here and
  // compare the projections.
  const mna::System sys = mna::stamp(rlc_mesh(4, 5, kCurrentPorts, 3));
  const Arranged a = arrange(sys);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(2, a.G, a.C, a.B, V), 0);
  const int n = a.B.rows(), P = 2, node_end = a.k - 1, m = V.cols();
  ASSERT_GE(n - node_end, m);  // tall inductor block: the thin path
  auto full_qr_block = [](const itpp::mat& rows) {
    itpp::mat Q, R;
    itpp::qr(rows, Q, R);
    int rank = 0;
    while (rank < std::min(R.rows(), R.cols()) && R(rank, rank) != 0.0) ++rank;
    return Q.get_cols(0, rank - 1);
  };
  const itpp::mat Qn = full_qr_block(V.get_rows(P, node_end - 1));
  const itpp::mat Ql = full_qr_block(V.get_rows(node_end, n - 1));
  const int size = P + Qn.cols() + Ql.cols();
  itpp::mat W(n, size);
  W.zeros();
  for (int i = 0; i < P; ++i) W(i, i) = 1.0;
  W.set_submatrix(P, P, Qn);
  W.set_submatrix(node_end, P + Qn.cols(), Ql);
  const itpp::mat G = truth::to_dense(a.G), C = truth::to_dense(a.C), B = truth::to_dense(a.B);
  const itpp::mat Gp = W.transpose() * G * W, Cp = W.transpose() * C * W, Bp = W.transpose() * B;

  const ReducedModel r = project(a, V);
  ASSERT_EQ(r.n_red, size);
  EXPECT_EQ(r.n_red_nodes, P + Qn.cols());
  EXPECT_LT(max_abs(r.Gr - Gp), 1e-12 * max_abs(Gp));
  EXPECT_LT(max_abs(r.Cr - Cp), 1e-12 * max_abs(Cp));
  EXPECT_LT(max_abs(r.Br - Bp), 1e-15);
}

// ------------------------------------------------------------- many ports

// A 30 x 30 RC mesh with 30 current-source ports, one on every row: the node
// rows of a basis of four Krylov blocks (870 x 120) are large enough for the
// level-3 QR.
mna::Netlist many_port_mesh() {
  std::vector<mna::Element> ports;
  for (int k = 0; k < 30; ++k) ports.push_back({'I', 30 * k + 1 + (7 * k) % 30, 0, 0, 0, 0});
  return rc_mesh(30, 30, ports, 9);
}

// The model of W = diag(I_P, Qn) with Qn the Householder QR of the node rows
// of V (the full factorisation of IT++, cut at its first exactly zero pivot),
// formed densely: the model the projection gave before its level-3 QR.
struct DenseModel {
  itpp::mat Gr, Cr, Br;
  int rank = 0;
};
DenseModel householder_model(const Arranged& a, const itpp::mat& V) {
  const int n = a.B.rows(), P = a.layout.n_isrc_nodes + a.layout.n_vsrc_nodes;
  itpp::mat Q, R;
  itpp::qr(V.get_rows(P, n - 1), Q, R);
  DenseModel model;
  while (model.rank < std::min(R.rows(), R.cols()) && R(model.rank, model.rank) != 0.0) ++model.rank;
  itpp::mat W(n, P + model.rank);
  W.zeros();
  for (int i = 0; i < P; ++i) W(i, i) = 1.0;
  if (model.rank > 0) W.set_submatrix(P, P, Q.get_cols(0, model.rank - 1));
  model.Gr = W.transpose() * truth::to_dense(a.G) * W;
  model.Cr = W.transpose() * truth::to_dense(a.C) * W;
  model.Br = W.transpose() * truth::to_dense(a.B);
  return model;
}

TEST(Projection, ManyPortsGiveTheModelOfTheHouseholderProjection) {
  const mna::System sys = mna::stamp(many_port_mesh());
  const Arranged a = arrange(sys);
  itpp::mat V;
  ASSERT_EQ(krylov_basis(4, a.G, a.C, a.B, V), 0);
  ASSERT_EQ(V.cols(), 120);
  const DenseModel reference = householder_model(a, V);
  ASSERT_EQ(reference.rank, 120);

  itpp::mat consumed = V;
  ReducedModel r;
  testing::internal::CaptureStdout();
  project_model(a.G, a.C, a.B, r, consumed, a.k, a.n_vsrc, a.layout);
  (void) testing::internal::GetCapturedStdout();
  EXPECT_EQ(consumed.size(), 0) << "the basis is consumed";
  EXPECT_EQ(r.n_red_nodes, 30 + reference.rank);
  EXPECT_EQ(r.n_red, r.n_red_nodes);
  // The same span, so the same port response (the bases differ in rounding
  // and in the signs of their columns), and the moments of the full circuit.
  for (double w : {0.0, 10.0, 100.0, 1e3, 1e4}) {
    const std::complex<double> s(0.0, w);
    EXPECT_LT(truth::relative_difference(truth::port_response(r.Gr, r.Cr, r.Br, s),
                                         truth::port_response(reference.Gr, reference.Cr, reference.Br, s)),
              1e-10)
        << w;
  }
  EXPECT_LT(moment_mismatch(sys, r, 0, 8), 1e-9);
}

TEST(Projection, RankDeficientBasesKeepTheHouseholderRankCut) {
  // Neither basis can take the level-3 QR: a C without entries makes every
  // block after the first the unit vectors of the port nodes (their node rows
  // are exactly zero, the first exactly zero pivot cuts the basis there), and
  // a repeated block leaves tiny pivots that the Householder QR keeps.
  const mna::System sys = mna::stamp(many_port_mesh());
  struct Case {
    const char* name;
    bool without_c;
  };
  for (const Case c : {Case{"C without entries", true}, Case{"repeated block", false}}) {
    SCOPED_TRACE(c.name);
    Arranged a = arrange(sys);
    if (c.without_c) a.C = itpp::Sparse_Mat<double>(a.C.rows(), a.C.cols());
    itpp::mat V;
    ASSERT_EQ(krylov_basis(c.without_c ? 4 : 2, a.G, a.C, a.B, V), 0);
    if (!c.without_c) V = itpp::concat_horizontal(V, V);
    ASSERT_EQ(V.cols(), 120);
    const DenseModel reference = householder_model(a, V);
    const ReducedModel r = project(a, V);
    EXPECT_EQ(r.n_red_nodes, 30 + reference.rank);
    EXPECT_EQ(reference.rank, c.without_c ? 30 : 120);
    // Both bases hold G^-1 B: the model is exact at s = 0.
    EXPECT_LT(truth::relative_difference(truth::port_response(r.Gr, r.Cr, r.Br, 0.0),
                                         truth::port_response(sys.G, sys.C, sys.B, 0.0)),
              1e-10);
  }
}

}  // namespace
