// Circuits whose reduced netlists used to be written without a word although
// they did not simulate like the original: voltage-source ports between two
// non-ground nodes, G cards, inductors to ground, node names that read like
// generated ones. Each is reduced by qurel_cmd and judged in ngspice against
// the original netlist, at DC (operating point) and over a sweep (AC). And
// the circuits that no model can describe (a port node joined to an
// inductor, a singular conductance matrix), refused alike in every mode.
#include "netlist_truth.h"
#include "spice_run.h"
#include "scratch_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One point per decade from 1 Hz to 10 GHz: index k is 10^k Hz.
const char* const kDecades = "dec 1 1 1e10";

double worst(const std::vector<double>& e, size_t from = 0, size_t to = SIZE_MAX) {
  if (e.empty()) return INFINITY;
  double w = 0.0;
  for (size_t k = from; k < to && k < e.size(); ++k) w = std::max(w, std::isnan(e[k]) ? INFINITY : e[k]);
  return w;
}

// What a reduced netlist shows against its original in ngspice.
struct Fidelity {
  double dc = INFINITY;          // worst relative port error at DC
  std::vector<double> band;      // relative port error per frequency of the sweep
};

class ModelFidelity : public ScratchTest {
 protected:
  // Runs qurel_cmd on netlist (in the scratch directory) with the options,
  // writing reduced.sp; expects a written model.
  bool reduce(const std::string& netlist, const std::string& options) {
    run_ = run_tool(dir_, "-i " + netlist + " -o reduced.sp " + options);
    EXPECT_EQ(run_.exit_status, 0);
    const bool done = run_.out.find("** done") != std::string::npos;
    EXPECT_TRUE(done) << run_.out;
    return done;
  }

  // ngspice's port responses of a netlist of the scratch directory, cached for
  // the originals (which several reductions are judged against).
  bool respond(const std::string& netlist, const std::vector<std::string>& ports,
               const std::string& sweep, bool at_dc, SpiceResponses& result) {
    const std::string key = netlist + (at_dc ? " op" : " ac " + sweep);
    const bool cached = netlist != "reduced.sp";
    if (cached && cache_.count(key) != 0) {
      result = cache_[key];
      return true;
    }
    std::string why;
    const bool ok = at_dc ? simulate_ports_dc(dir_, path(netlist), ports, result, why)
                          : simulate_ports(dir_, path(netlist), ports, sweep, result, why);
    if (!ok) {
      ADD_FAILURE() << why;
      return false;
    }
    if (cached) cache_[key] = result;
    return true;
  }

  // reduced.sp against original, at DC and over the sweep.
  Fidelity judge(const std::string& original, const std::string& sweep) {
    Fidelity f;
    const std::vector<std::string> ports = source_names(path(original), true);
    SpiceResponses a, b;
    if (respond(original, ports, sweep, true, a) && respond("reduced.sp", ports, sweep, true, b))
      f.dc = worst(relative_errors(b, a));
    if (respond(original, ports, sweep, false, a) && respond("reduced.sp", ports, sweep, false, b))
      f.band = relative_errors(b, a);
    EXPECT_FALSE(f.band.empty());
    return f;
  }

  ToolRun run_;
  std::map<std::string, SpiceResponses> cache_;
};

struct ModeCase {
  const char* label;
  const char* options;
  const char* sweep;  // the band the model is built for and judged over
  double dc_bound;
  double band_bound;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

std::string mode_name(const ::testing::TestParamInfo<ModeCase>& info) { return info.param.label; }

// The three modes, each at a setting that describes the fixtures below: delay
// mode over 1 Hz to 1 GHz, the sampling methods over the 1 MHz to 10 GHz they
// are built for (adaptive models have no zero-frequency columns).
const ModeCase kModes[] = {
    {"delay", "-q 4", "dec 1 1 1e9", 1e-9, 1e-3},
    {"by_order", "-m analog -b 1e6 -a 1e10 -q 10", "dec 5 1e6 1e10", 1e-9, 1e-3},
    {"adaptive", "-m analog --alg adaptive -b 1e6 -a 1e10 -e 1e-3", "dec 5 1e6 1e10", 1e-3, 1e-3},
};

// ---------------------------------------------------------------------------
// Voltage-source ports between two non-ground nodes.

// The 20-segment ladder with a voltage source between nodes 5 and 15, and the
// 40-segment ladder that adds a grounded voltage source and a current source
// between two nodes to it: exact at DC at every order, within 1e-3 up to
// 100 MHz at order 4 in delay mode, better as the order grows.
TEST_F(ModelFidelity, FloatingVoltagePortInDelayModeMatchesAtDcAndImprovesWithOrder) {
  for (const char* fixture : {"vport_ladder.sp", "vport_mixed.sp"}) {
    SCOPED_TRACE(fixture);
    copy_fixture(fixture, dir_);
    std::vector<double> high;
    for (int order : {1, 2, 4}) {
      SCOPED_TRACE(order);
      ASSERT_TRUE(reduce(fixture, "-q " + std::to_string(order)));
      const Fidelity f = judge(fixture, kDecades);
      std::printf("%s -q %d: DC %.2e, up to 100 MHz %.2e, 1-10 GHz %.2e\n", fixture, order, f.dc,
                  worst(f.band, 0, 9), worst(f.band, 9));
      EXPECT_LT(f.dc, 1e-9);
      if (order == 4) {
        EXPECT_LT(worst(f.band, 0, 9), 1e-3);
      }
      high.push_back(worst(f.band, 7));
    }
    EXPECT_LT(high[1], high[0]);
    EXPECT_LT(high[2], high[1]);
  }
}

// The basis starts from three columns for the ladder's two ports, and the
// driver's order bound and sampling-point raise count them: n = 22 unknowns
// allow order (22 - 3) / 2 - 3 = 6, and one sampling point gives (1 + 1) x 3 = 6
// columns, enough for order 6 (with two columns per point these would be
// order 8, and one point would be raised to 6 / 2 = 3).
TEST_F(ModelFidelity, OrderBoundAndSamplingPointsCountTheStartColumns) {
  copy_fixture("vport_ladder.sp", dir_);
  ToolRun run = run_tool(dir_, "-i vport_ladder.sp -o reduced.sp -q 7");
  EXPECT_NE(run.out.find("** Warning: reduced order is too large, please set it smaller than 6\n"),
            std::string::npos)
      << run.out;
  run = run_tool(dir_, "-i vport_ladder.sp -o reduced.sp -m analog -n 1 -q 6");
  EXPECT_EQ(run.out.find("** Warning: not enough sampling points"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("** done"), std::string::npos) << run.out;
}

class FloatingVoltagePort : public ModelFidelity, public ::testing::WithParamInterface<ModeCase> {};

// The mixed ports, on the ladder and on an 8 x 8 mesh of random values, in
// each mode over the band the model is built for.
TEST_P(FloatingVoltagePort, ModelMatchesAtDcAndOverTheBand) {
  const ModeCase& c = GetParam();
  for (const char* fixture : {"vport_mixed.sp", "vport_mesh.sp"}) {
    SCOPED_TRACE(fixture);
    copy_fixture(fixture, dir_);
    ASSERT_TRUE(reduce(fixture, c.options));
    const Fidelity f = judge(fixture, c.sweep);
    std::printf("%s %s: DC %.2e, band %.2e\n", fixture, c.label, f.dc, worst(f.band));
    EXPECT_LT(f.dc, c.dc_bound);
    EXPECT_LT(worst(f.band), c.band_bound);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, FloatingVoltagePort, ::testing::ValuesIn(kModes), mode_name);

// ---------------------------------------------------------------------------
// Inductors to ground.

class InductorToGround : public ModelFidelity, public ::testing::WithParamInterface<ModeCase> {};

// An inductor from an inner node to ground (behind 5 ohm) is stamped like any
// element, and the reduced model, realised with inductors to ground, answers
// like the line at DC (where it shorts its node) and over the band.
TEST_P(InductorToGround, AtAnInnerNodeGivesAModelThatMatches) {
  const ModeCase& c = GetParam();
  copy_fixture("inductor_to_ground.sp", dir_);
  ASSERT_TRUE(reduce("inductor_to_ground.sp", c.options));
  EXPECT_EQ(run_.out.find("Inductance should not"), std::string::npos);
  const Fidelity f = judge("inductor_to_ground.sp", c.sweep);
  std::printf("inductor_to_ground.sp %s: DC %.2e, band %.2e\n", c.label, f.dc, worst(f.band));
  EXPECT_LT(f.dc, c.dc_bound);
  EXPECT_LT(worst(f.band), c.band_bound);
}

// At a port node the inductor joins the port to an inductor, which inductors
// from nodes to ground cannot realise: refused in every mode alike, and
// copied unreduced.
TEST_P(InductorToGround, AtAPortNodeIsRefusedInEveryMode) {
  const ModeCase& c = GetParam();
  copy_fixture("port_inductor_to_ground.sp", dir_);
  const ToolRun run = run_tool(dir_, std::string("-i port_inductor_to_ground.sp -o out.sp ") + c.options);
  EXPECT_NE(run.out.find("** Error: port_inductor_to_ground.sp is not reduced: a port node is joined "
                         "to an inductor, which inductors to ground cannot realise\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("** done"), std::string::npos);
  EXPECT_NE(read_file(path("out.sp")).find("* port_inductor_to_ground.sp is not reduced\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, InductorToGround, ::testing::ValuesIn(kModes), mode_name);

// ---------------------------------------------------------------------------
// G cards: a conductance matrix that is not symmetric.

// The line with a G card, in delay mode with and without -d (which changes
// nothing for an RC model): exact at DC, within 1e-3 up to 1 GHz at order 5,
// better as the order grows; the part of the model that resistors cannot
// hold is written as G cards.
TEST_F(ModelFidelity, GCardCircuitInDelayModeMatchesAndImprovesWithOrder) {
  copy_fixture("vccs_line.sp", dir_);
  for (const char* optimise : {"", " -d"}) {
    SCOPED_TRACE(optimise);
    std::vector<double> band;
    for (int order : {2, 3, 5}) {
      SCOPED_TRACE(order);
      ASSERT_TRUE(reduce("vccs_line.sp", "-q " + std::to_string(order) + optimise));
      EXPECT_NE(read_file(path("reduced.sp")).find("\nG0_intercon_0 "), std::string::npos);
      const Fidelity f = judge("vccs_line.sp", "dec 1 1 1e9");
      std::printf("vccs_line.sp -q %d%s: DC %.2e, up to 1 GHz %.2e\n", order, optimise, f.dc, worst(f.band));
      EXPECT_LT(f.dc, 1e-9);
      band.push_back(worst(f.band));
    }
    EXPECT_LT(band[2], 1e-3);
    EXPECT_LT(band[1], band[0]);
    EXPECT_LT(band[2], band[1]);
  }
}

class GCards : public ModelFidelity, public ::testing::WithParamInterface<ModeCase> {};

// The same line in every mode.
TEST_P(GCards, ModelMatchesInEveryMode) {
  const ModeCase& c = GetParam();
  copy_fixture("vccs_line.sp", dir_);
  ASSERT_TRUE(reduce("vccs_line.sp", c.options));
  const Fidelity f = judge("vccs_line.sp", c.sweep);
  std::printf("vccs_line.sp %s: DC %.2e, band %.2e\n", c.label, f.dc, worst(f.band));
  EXPECT_LT(f.dc, c.dc_bound);
  EXPECT_LT(worst(f.band), c.band_bound);
}

INSTANTIATE_TEST_SUITE_P(Modes, GCards, ::testing::ValuesIn(kModes), mode_name);

// An RLC model with a G card: -d's congruence needs a symmetric conductance
// matrix, so the default one is used after a warning, and the model matches.
TEST_F(ModelFidelity, GCardRlcCircuitWithOptimisationUsesTheDefaultCongruence) {
  copy_fixture("vccs_rlc_line.sp", dir_);
  ASSERT_TRUE(reduce("vccs_rlc_line.sp", "-q 5 -d"));
  EXPECT_NE(run_.out.find("** Warning: model optimization needs a symmetric conductance matrix, which G "
                          "cards break; the default congruence is used\n"),
            std::string::npos)
      << run_.out;
  const Fidelity f = judge("vccs_rlc_line.sp", "dec 1 1 1e9");
  std::printf("vccs_rlc_line.sp -q 5 -d: DC %.2e, up to 1 GHz %.2e\n", f.dc, worst(f.band));
  EXPECT_LT(f.dc, 1e-9);
  EXPECT_LT(worst(f.band), 1e-3);
}

// ---------------------------------------------------------------------------
// Node names that read like generated ones.

// The node lines of reduced.sp (nodes: the fields after the element name up
// to the value), lower-cased.
std::vector<std::string> written_nodes(const std::string& text) {
  std::vector<std::string> nodes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) {
      for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      f.push_back(word);
    }
    if (f.size() < 4 || f[0][0] == '*') continue;
    nodes.insert(nodes.end(), f.begin() + 1, f.end() - 1);
  }
  return nodes;
}

// The port node "3_INTERCON_0" equals internal node 3 of piece 0 as SPICE
// compares names: the generated names take another suffix, the port stays a
// node of its own and the model matches.
TEST_F(ModelFidelity, PortNodeNamedLikeAGeneratedNodeStaysApart) {
  copy_fixture("name_clash.sp", dir_);
  ASSERT_TRUE(reduce("name_clash.sp", "-q 2"));
  const std::string written = read_file(path("reduced.sp"));
  EXPECT_NE(written.find("R0_intercon_0_1 "), std::string::npos) << written;
  for (const std::string& node : written_nodes(written))
    EXPECT_TRUE(node == "3_intercon_0" || node == "in" || node == "0" ||
                node.find("_intercon_0_1") != std::string::npos)
        << node;
  const Fidelity f = judge("name_clash.sp", "dec 1 1 1e10");
  std::printf("name_clash.sp -q 2: DC %.2e, 1 Hz-10 GHz %.2e\n", f.dc, worst(f.band));
  EXPECT_LT(f.dc, 1e-9);
  EXPECT_LT(worst(f.band, 0, 9), 1e-3);
}

// Split netlists: piece 1 is too small and is copied with its node
// "3_intercon_2", which piece 2's model would make up for its internal node
// 3. The whole output simulates like the two pieces side by side.
TEST_F(ModelFidelity, GeneratedNamesAvoidTheNamesOfOtherPieces) {
  const std::string piece1 = "I1 a 0 0\nR1 a 3_intercon_2 10\nC1 3_intercon_2 0 1e-13\nR2 3_intercon_2 0 100\n";
  // A ten-segment RC line with a current-source port at each end.
  std::string piece2 = "I2 in 0 0\nI3 out 0 0\nRload out 0 1000\n";
  for (int i = 1; i <= 10; ++i) {
    const std::string from = i == 1 ? "in" : "n" + std::to_string(i - 1);
    const std::string to = i == 10 ? "out" : "n" + std::to_string(i);
    piece2 += "Rs" + std::to_string(i) + " " + from + " " + to + " 10\nCs" + std::to_string(i) + " " + to +
              " 0 1e-13\n";
  }
  write_file(path("split.int"), piece1 + "**qurel_intercon_divide**\n" + piece2 + "**qurel_intercon_divide**\n");
  write_file(path("split.info"), "0 2\n");
  write_file(path("whole.sp"), piece1 + piece2);
  const ToolRun run = run_tool(dir_, "-i split.sp -o reduced.sp -q 2");
  ASSERT_EQ(run.exit_status, 0);
  ASSERT_NE(run.out.find("** done"), std::string::npos) << run.out;
  const std::string written = read_file(path("reduced.sp"));
  EXPECT_NE(written.find("R0_intercon_2_1 "), std::string::npos) << written;
  const Fidelity f = judge("whole.sp", "dec 1 1 1e10");
  std::printf("two pieces, -q 2: DC %.2e, 1 Hz-10 GHz %.2e\n", f.dc, worst(f.band));
  EXPECT_LT(f.dc, 1e-9);
  EXPECT_LT(worst(f.band, 0, 9), 1e-3);
}

// ---------------------------------------------------------------------------
// Conductance matrices that are singular.

struct RefusalCase {
  const char* label;
  const char* options;
};

const RefusalCase kModesAtOrderOne[] = {
    {"delay", "-q 1"}, {"by_order", "-m analog -q 1"}, {"adaptive", "-m analog --alg adaptive -q 1"}};

class SingularConductance : public ScratchTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  // Runs the tool on the fixture and expects a refusal with message and an
  // unreduced copy.
  void expect_refusal(const std::string& fixture, const std::string& message) {
    copy_fixture(fixture, dir_);
    const ToolRun run = run_tool(dir_, "-i " + fixture + " -o out.sp " + GetParam().options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("** Error: " + fixture + " is not reduced: " + message), std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("** done"), std::string::npos);
    EXPECT_NE(read_file(path("out.sp")).find("* " + fixture + " is not reduced\n"), std::string::npos);
  }
};

// A net of eight nodes whose pins are all current sources has no DC path to
// ground: G is singular, although rounding leaves the solver a tiny pivot
// rather than a zero one. Refused in every mode before any factorisation,
// with the first node of the net, its line and the likely causes named.
TEST_P(SingularConductance, FloatingNetIsRefusedWithItsNodeNamed) {
  expect_refusal("floating_net.sp",
                 "the node a (line 3) and the 7 nodes joined to it have no DC path to ground, so the "
                 "conductance matrix is singular (likely causes: a net whose pins are all current sources "
                 "or capacitors, an island of capacitors or inductors, a title read as a card on line 1: a "
                 "title must begin with *)\n");
}

// Every node has a resistor to ground, but two G cards cancel the conductance
// of a and b: the structure gives no hint, and the solver's singular pivot is
// what refuses it, with the likely causes of that kind.
TEST_P(SingularConductance, CancellingGCardsAreRefusedByTheSolver) {
  expect_refusal("cancelling_g_cards.sp",
                 "the sparse LU factorisation failed (the matrix is singular); likely causes: negative "
                 "resistances or G cards that cancel a net's conductance to ground, element values too far "
                 "apart for double precision\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, SingularConductance, ::testing::ValuesIn(kModesAtOrderOne),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.label);
                         });

}  // namespace
