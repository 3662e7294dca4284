// The netlist parser: stamps and numbering by name, SPICE values and line
// formats, the port response of parsed circuits against circuit theory, and
// every refusal.
#include "netlist/exchange_files.h"
#include "netlist/parser.h"

#include "circuit_truth.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <itpp/base/specmat.h>

#include <complex>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

using Key = std::pair<std::string, std::string>;
using NameMap = std::map<Key, double>;
using Numbers = std::map<std::string, int>;

// A stamp list as the map keyed by names that it stands for.
NameMap by_names(const NetlistTables& t, const StampMap& stamps) {
  NameMap m;
  for (const Stamp& s : stamps) {
    const Key key(t.names.at(s.row), t.names.at(s.col));
    auto it = m.find(key);
    if (it == m.end())
      m.emplace(key, s.value);
    else
      it->second += s.value;
  }
  return m;
}

Numbers unknowns_by_name(const NetlistTables& t) {
  Numbers m;
  for (size_t id = 0; id < t.names.size(); ++id)
    if (t.unknowns[id] >= 0) m[t.names[id]] = t.unknowns[id];
  return m;
}

Numbers ports_by_name(const NetlistTables& t) {
  Numbers m;
  for (size_t id = 0; id < t.names.size(); ++id)
    if (t.ports[id] > 0) m[t.names[id]] = t.ports[id];
  return m;
}

// Parses text as the netlist "net.sp"; out receives standard output.
int parse_text(const ScratchDir& scratch, const std::string& text, NetlistTables& t, std::string& out) {
  const std::string path = scratch.write("net.sp", text);
  testing::internal::CaptureStdout();
  const int result = read_netlist(path, t);
  out = testing::internal::GetCapturedStdout();
  return result;
}

// Reads the fixture tests/data/netlist/<name>, copied into scratch, whose
// path it returns; out receives standard output.
std::string read_fixture(const ScratchDir& scratch, const std::string& name, NetlistTables& t, std::string& out) {
  const std::string path = scratch.copy_fixture(name);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_netlist(path, t), 1);
  out = testing::internal::GetCapturedStdout();
  return path;
}

// Parses text, writes and reads back the exchange files.
ParsedCircuit parse_and_read(const ScratchDir& scratch, const std::string& text) {
  const std::string path = scratch.write("circuit.sp", text);
  ParsedCircuit c;
  EXPECT_EQ(parse_netlist(path), 1);
  EXPECT_TRUE(read_exchange_files(path, c));
  return c;
}

TEST(Parser, ResistorAndVoltageSource) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "R1 a b 1k\nV1 a 0 1\n", t, out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}, {"a", 1}, {"b", 2}, {"V1", 3}}));
  EXPECT_EQ(ports_by_name(t), (Numbers{{"V1", 1}}));
  const double g = 1.0 / 1000.0;
  EXPECT_EQ(by_names(t, t.g_stamps), (NameMap{{{"a", "a"}, g},
                                              {{"b", "b"}, g},
                                              {{"a", "b"}, -g},
                                              {{"b", "a"}, -g},
                                              {{"V1", "a"}, -1.0},
                                              {{"a", "V1"}, 1.0}}));
  // Zero diagonals for nodes first met in an R card, none for the source.
  EXPECT_EQ(by_names(t, t.c_stamps), (NameMap{{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}}));
  EXPECT_EQ(by_names(t, t.b_stamps), (NameMap{{{"V1", "V1"}, -1.0}}));
  EXPECT_EQ(t.n_nodes, 2);
  EXPECT_EQ(t.n_vsrc, 1);
  EXPECT_EQ(t.n_isrc, 0);
  EXPECT_EQ(t.vsrc_terminals, (std::vector<std::string>{"a", "0"}));
}

struct StampCase {
  const char* what;
  const char* netlist;
  NameMap g, c, b;
};

TEST(Parser, StampsOfEveryCard) {
  const StampCase cases[] = {
      {"resistors to ground on either side", "R1 a 0 2\nR2 0 b 4\n",
       {{{"a", "a"}, 0.5}, {{"b", "b"}, 0.25}}, {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}}, {}},
      {"parallel resistors add", "R1 a b 2\nR2 b a 4\n",
       {{{"a", "a"}, 0.75}, {{"b", "b"}, 0.75}, {{"a", "b"}, -0.75}, {{"b", "a"}, -0.75}},
       {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}}, {}},
      {"capacitors like resistors", "C1 a b 2\nC2 a 0 3\n",
       {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}},
       {{{"a", "a"}, 5.0}, {{"b", "b"}, 2.0}, {{"a", "b"}, -2.0}, {{"b", "a"}, -2.0}}, {}},
      {"controlled source with node3 ground", "G1 a b 0 c 2\n",
       {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}, {{"c", "c"}, 0.0}, {{"a", "c"}, -2.0}, {{"b", "c"}, 2.0}},
       {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}, {{"c", "c"}, 0.0}}, {}},
      {"controlled source with node1 ground", "G1 0 b c d 3\n",
       {{{"b", "b"}, 0.0}, {{"c", "c"}, 0.0}, {{"d", "d"}, 0.0}, {{"b", "c"}, -3.0}, {{"b", "d"}, 3.0}},
       {{{"b", "b"}, 0.0}, {{"c", "c"}, 0.0}, {{"d", "d"}, 0.0}}, {}},
      {"controlled source adds to a resistor", "R1 a c 1\nG1 a 0 c 0 2\n",
       {{{"a", "a"}, 1.0}, {{"c", "c"}, 1.0}, {{"a", "c"}, 1.0}, {{"c", "a"}, -1.0}},
       {{{"a", "a"}, 0.0}, {{"c", "c"}, 0.0}}, {}},
      {"inductor", "L1 a b 1n\n",
       {{{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}, {{"L1", "a"}, -1.0}, {{"L1", "b"}, 1.0}, {{"a", "L1"}, 1.0},
        {{"b", "L1"}, -1.0}},
       {{{"L1", "L1"}, 1e-9}, {{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}}, {}},
      {"inductor across one node: the later setting stays", "L1 a a 2\n",
       {{{"a", "a"}, 0.0}, {{"L1", "a"}, 1.0}, {{"a", "L1"}, -1.0}}, {{{"L1", "L1"}, 2.0}, {{"a", "a"}, 0.0}}, {}},
      {"current sources", "I1 a 0 1\nI2 0 b 1\nI3 a b 1\n", {}, {},
       {{{"a", "I1"}, -1.0}, {{"b", "I2"}, 1.0}, {{"a", "I3"}, -1.0}, {{"b", "I3"}, 1.0}}},
      {"floating voltage source", "V1 a b 1\n",
       {{{"V1", "a"}, -1.0}, {{"a", "V1"}, 1.0}, {{"V1", "b"}, 1.0}, {{"b", "V1"}, -1.0}}, {},
       {{{"V1", "V1"}, -1.0}}},
      {"voltage source from ground", "V1 0 b 1\n", {{{"V1", "b"}, 1.0}, {{"b", "V1"}, -1.0}}, {},
       {{{"V1", "V1"}, -1.0}}},
      {"a node first met in a source gets no zero diagonal", "V1 a 0 1\nR1 a b 1\n",
       {{{"V1", "a"}, -1.0}, {{"a", "V1"}, 1.0}, {{"a", "a"}, 1.0}, {{"b", "b"}, 1.0}, {{"a", "b"}, -1.0},
        {{"b", "a"}, -1.0}},
       {{{"b", "b"}, 0.0}}, {{{"V1", "V1"}, -1.0}}},
      {"a node may share its name with a current source", "I1 I1 0 0\nR1 I1 0 1\n", {{{"I1", "I1"}, 1.0}}, {},
       {{{"I1", "I1"}, -1.0}}},
  };
  for (const StampCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    NetlistTables t;
    std::string out;
    ASSERT_EQ(parse_text(scratch, c.netlist, t, out), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(by_names(t, t.g_stamps), c.g);
    EXPECT_EQ(by_names(t, t.c_stamps), c.c);
    EXPECT_EQ(by_names(t, t.b_stamps), c.b);
  }
}

// An inductor to ground stamps its other node alone, as a resistor does: the
// branch equation v(a) = L di/dt and the current leaving a (or entering b).
TEST(Parser, InductorToGroundStampsItsOtherNode) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "L1 a 0 2e-9\nL2 0 b 3e-9\nR1 a b 1\n", t, out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}, {"a", 1}, {"b", 2}, {"L1", 3}, {"L2", 4}}));
  EXPECT_EQ(by_names(t, t.c_stamps),
            (NameMap{{{"L1", "L1"}, 2e-9}, {{"L2", "L2"}, 3e-9}, {{"a", "a"}, 0.0}, {{"b", "b"}, 0.0}}));
  EXPECT_EQ(by_names(t, t.g_stamps),
            (NameMap{{{"L1", "a"}, -1.0}, {{"a", "L1"}, 1.0}, {{"L2", "b"}, 1.0}, {{"b", "L2"}, -1.0},
                     {{"a", "a"}, 1.0}, {{"b", "b"}, 1.0}, {{"a", "b"}, -1.0}, {{"b", "a"}, -1.0}}));
}

// Between ground and ground an inductor is left out with a warning, as a
// resistor or a capacitor is: its unknown would have an empty row in G.
TEST(Parser, InductorFromGroundToGroundIsIgnoredWithAWarning) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "R1 a 0 1\nL1 0 0 2n\n", t, out), 1);
  EXPECT_NE(out.find("line 2, card \"L1 0 0 2n\": both nodes are ground; the card is ignored"),
            std::string::npos)
      << out;
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}, {"a", 1}}));
  EXPECT_EQ(by_names(t, t.c_stamps), (NameMap{{{"a", "a"}, 0.0}}));
}

// Nodes in order of first mention (node1 before node2, the four of a G card
// in order), then the inductors, then the voltage sources; ports: voltage
// sources, then current sources.
TEST(Parser, NumberingOfUnknownsAndPorts) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "V1 x 0 1\nL1 y z 1n\nI1 w 0 1\nV2 y 0 1\nG1 p q r s 1\nL2 p q 1n\nI2 0 x 1\n", t, out),
            1);
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0},
                                          {"x", 1},
                                          {"y", 2},
                                          {"z", 3},
                                          {"w", 4},
                                          {"p", 5},
                                          {"q", 6},
                                          {"r", 7},
                                          {"s", 8},
                                          {"L1", 9},
                                          {"L2", 10},
                                          {"V1", 11},
                                          {"V2", 12}}));
  EXPECT_EQ(ports_by_name(t), (Numbers{{"V1", 1}, {"V2", 2}, {"I1", 3}, {"I2", 4}}));
  EXPECT_EQ(t.n_nodes, 8);
  EXPECT_EQ(t.n_vsrc, 2);
  EXPECT_EQ(t.n_isrc, 2);
  EXPECT_EQ(t.vsrc_terminals, (std::vector<std::string>{"x", "0", "y", "0"}));
  EXPECT_EQ(t.isrc_terminals, (std::vector<std::string>{"w", "0", "0", "x"}));
}

// Values as SPICE reads them: the first letter after the number is the scale.
TEST(Parser, ScaleSuffixes) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  const std::string netlist =
      "C1 c1 0 1pF\nC2 c2 0 10pF\nC3 c3 0 5m\nC4 c4 0 2.2u\nC5 c5 0 1.5e-13\nC6 c6 0 3fF\nC7 c7 0 1uF\n"
      "R1 r1 0 1meg\nR2 r2 0 2.2K\nR3 r3 0 2200\nR4 r4 0 1MEGohm\nR5 r5 0 10k\n"
      "L1 l1 m1 1nH\nL2 l2 m2 4.7uH\nG1 g1 0 g2 0 2m\n";
  ASSERT_EQ(parse_text(scratch, netlist, t, out), 1);
  const NameMap g = by_names(t, t.g_stamps), c = by_names(t, t.c_stamps);
  const std::pair<const char*, double> capacitors[] = {{"c1", 1e-12}, {"c2", 1e-11}, {"c3", 5e-3},  {"c4", 2.2e-6},
                                                       {"c5", 1.5e-13}, {"c6", 3e-15}, {"c7", 1e-6}, {"L1", 1e-9},
                                                       {"L2", 4.7e-6}};
  for (const auto& [name, value] : capacitors) EXPECT_DOUBLE_EQ(c.at({name, name}), value) << name;
  const std::pair<const char*, double> resistors[] = {
      {"r1", 1e6}, {"r2", 2200.0}, {"r3", 2200.0}, {"r4", 1e6}, {"r5", 1e4}};
  for (const auto& [name, value] : resistors) EXPECT_DOUBLE_EQ(g.at({name, name}), 1.0 / value) << name;
  EXPECT_DOUBLE_EQ(g.at({"g1", "g2"}), 2e-3);
}

// The multiplier m= of R, C, L and G cards: m elements in parallel, R/m,
// C*m, L/m, G*m, in the spellings that ngspice reads (each checked against
// ngspice -b); inline comments (; and // anywhere, $ where a field begins) end
// the card, and neither a node named m nor a value such as 1m is the
// multiplier.
TEST(Parser, MultiplierAsSpiceReadsIt) {
  struct Case {
    const char* card;
    char matrix;  // 'G' or 'C'
    const char* row;
    const char* col;
    double value;
  };
  const Case cases[] = {
      {"R1 a 0 10 m=2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 M=2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m = 2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m =2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m= 2", 'G', "a", "a", 0.2},
      {"R1 a 0 10\tm\t=\t2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=.5", 'G', "a", "a", 0.05},
      {"R1 a 0 10 m=+2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=2k", 'G', "a", "a", 200.0},
      {"R1 a 0 10 m=500m", 'G', "a", "a", 0.05},
      {"R1 a 0 10 m=2MEG", 'G', "a", "a", 2e5},
      {"R1 a 0 10 m=2x", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=2 tc1=0", 'G', "a", "a", 0.2},
      {"R1 a 0 10 tc1=0 m=2", 'G', "a", "a", 0.2},
      {"R1 a 0 10 tc1 = 0 M = 2 tc2=0", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=2 m=4", 'G', "a", "a", 0.4},
      {"R1 a 0 1m", 'G', "a", "a", 1000.0},
      {"R1 m 0 10", 'G', "m", "m", 0.1},
      {"R1 a m 10 m=2", 'G', "a", "m", -0.2},
      {"R1 a 0 10 ; m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10;m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10; m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10 $ m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10 $m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10 // m=2", 'G', "a", "a", 0.1},
      {"R1 a 0 10 m=2;m=4", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=2// m=4", 'G', "a", "a", 0.2},
      {"R1 a 0 10 m=2 ; m=0", 'G', "a", "a", 0.2},
      {"C1 a 0 1p m=3", 'C', "a", "a", 3e-12},
      {"C1 a 0 1p IC=0 M=2", 'C', "a", "a", 2e-12},
      {"C1 a b 1p m=2", 'C', "a", "b", -2e-12},
      {"L1 a b 1n m=4", 'C', "L1", "L1", 0.25e-9},
      {"L1 a b 1u ic=0 m = 4", 'C', "L1", "L1", 0.25e-6},
      {"G1 a 0 b 0 2m m=3", 'G', "a", "b", 6e-3},
      {"G1 a 0 b 0 2m M = 0.5", 'G', "a", "b", 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    ScratchDir scratch;
    NetlistTables t;
    std::string out;
    ASSERT_EQ(parse_text(scratch, std::string("* t\n") + c.card + "\n", t, out), 1);
    EXPECT_EQ(out, "");
    const NameMap m = by_names(t, c.matrix == 'G' ? t.g_stamps : t.c_stamps);
    ASSERT_EQ(m.count({c.row, c.col}), 1u);
    EXPECT_DOUBLE_EQ(m.at({c.row, c.col}), c.value);
  }
}

// CRLF line ends, tab-separated and tab-indented cards, blank lines, a
// continuation line, dot commands, and cards after .end, which are not read.
TEST(Parser, LineFormats) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  (void) read_fixture(scratch, "formatting.sp", t, out);
  EXPECT_EQ(out, "");
  const double g1 = 1.0 / 1000.0;
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}, {"a", 1}, {"b", 2}, {"V1", 3}}));
  const NameMap g = by_names(t, t.g_stamps);
  EXPECT_DOUBLE_EQ(g.at({"a", "a"}), g1);
  EXPECT_DOUBLE_EQ(g.at({"b", "b"}), g1);  // R2 b 0 2.2K stands after .end
  EXPECT_DOUBLE_EQ(g.at({"a", "b"}), -g1);
  EXPECT_EQ(g.at({"V1", "a"}), -1.0);
  EXPECT_DOUBLE_EQ(by_names(t, t.c_stamps).at({"b", "b"}), 1e-12);
  EXPECT_EQ(ports_by_name(t), (Numbers{{"V1", 1}}));  // so does I1 b 0 0
  EXPECT_TRUE(t.isrc_terminals.empty());
}

// ---------------------------------------------------------------- against circuit theory

std::complex<double> response(const ParsedCircuit& c, std::complex<double> s, int i = 0, int j = 0) {
  return truth::port_response(truth::to_dense(c.G), truth::to_dense(c.C), truth::to_dense(c.B), s)(i, j);
}

// A voltage-source port sees the admittance of what it drives, a
// current-source port the impedance.
TEST(Parser, PortResponsesOfSmallCircuits) {
  ScratchDir scratch;
  const double R = 2200.0, C = 1e-11, L = 1e-9;
  const ParsedCircuit rc = parse_and_read(scratch, "* RC\nV1 in 0 1\nR1 in out 2.2k\nC1 out 0 10pF\n");
  const ParsedCircuit rl = parse_and_read(scratch, "* RL\nI1 a 0 0\nR1 a b 2.2k\nL1 b c 1nH\nR2 c 0 1meg\n");
  for (double w : {1e3, 1e7, 1e8, 1e9, 1e11}) {
    SCOPED_TRACE(w);
    const std::complex<double> s(0.0, w);
    const std::complex<double> y_rc = s * C / (1.0 + s * R * C);
    EXPECT_LT(std::abs(response(rc, s) - y_rc), 1e-10 * std::abs(y_rc));
    const std::complex<double> z_rl = R + s * L + 1e6;
    EXPECT_LT(std::abs(response(rl, s) - z_rl), 1e-10 * std::abs(z_rl));
  }
}

// G out 0 in 0 gm drives gm v(in) out of node out: with 500 ohm there,
// v(out) = -gm 500 v(in).
TEST(Parser, ControlledSourceDrivesItsOutputAsSpiceDoes) {
  ScratchDir scratch;
  const ParsedCircuit c =
      parse_and_read(scratch, "* gm stage\nV1 in 0 1\nR1 in 0 1k\nG1 out 0 in 0 2m\nR2 out 0 500\n");
  // Unknowns: in, out, V1. DC solution for the source at 1 V.
  const itpp::mat G = truth::to_dense(c.G), B = truth::to_dense(c.B);
  const itpp::cmat H = truth::port_response(G, truth::to_dense(c.C), B, 0.0);
  // The admittance seen by V1 is R1 alone: the controlled source takes no current from "in".
  EXPECT_NEAR(H(0, 0).real(), 1e-3, 1e-15);
  // With B = I the response is G^-1 itself; x = G^-1 B u for u = 1.
  const itpp::cmat G_inverse = truth::port_response(G, truth::to_dense(c.C), itpp::eye(3), 0.0);
  std::complex<double> x[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = 0.0;
    for (int k = 0; k < 3; ++k) x[i] += G_inverse(i, k) * B(k, 0);
  }
  EXPECT_NEAR(x[0].real(), 1.0, 1e-12);   // v(in)
  EXPECT_NEAR(x[1].real(), -1.0, 1e-12);  // v(out) = -2e-3 * 500
}

// An RC line written as a netlist has the port response of the same line
// stamped directly, whatever order the parser numbers its nodes in.
TEST(Parser, RcLineMatchesDirectStamping) {
  ScratchDir scratch;
  const int segments = 12;
  std::string text = "* RC line\nI1 n0 0 0\nI2 n" + std::to_string(segments) + " 0 0\n";
  for (int i = 0; i < segments; ++i)
    text += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) + " 0.5k\n";
  for (int i = 0; i <= segments; ++i) text += "C" + std::to_string(i) + " 0 n" + std::to_string(i) + " 0.2p\n";
  text += "Rg n" + std::to_string(segments) + " 0 1meg\n";
  const ParsedCircuit c = parse_and_read(scratch, text);
  const truth::DenseCircuit line = truth::rc_line(segments, 500.0, 2e-13, 1e6);
  for (double w : {0.0, 1e6, 1e9, 1e10}) {
    SCOPED_TRACE(w);
    const std::complex<double> s(0.0, w);
    const itpp::cmat expected = truth::port_response(line.G, line.C, line.B, s);
    const itpp::cmat got = truth::port_response(truth::to_dense(c.G), truth::to_dense(c.C), truth::to_dense(c.B), s);
    EXPECT_LT(truth::relative_difference(got, expected), 1e-12);
  }
}

// The same netlist in a circuit simulator: an AC analysis of ngspice gives
// the voltage at the current source's node, which is the port response when
// the values are read as the simulator reads them.
TEST(Parser, ScaleSuffixesAgreeWithNgspice) {
  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  ScratchDir scratch;
  const std::string netlist = ScratchDir::read_file(std::string(QUREL_TEST_DATA_DIR) + "/netlist/suffixes.sp");
  const ParsedCircuit c = parse_and_read(scratch, netlist);
  // The deck: the elements as they stand, the port driven by an AC current of 1 A.
  std::string deck;
  std::istringstream lines(netlist);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("I1 ", 0) != 0) deck += line + "\n";
  deck += "I1 0 n1 DC 0 AC 1\n.control\nac lin 4 1e5 1e8\nwrdata response.txt v(n1)\nquit 0\n.endc\n.end\n";
  (void) scratch.write("deck.cir", deck);
  const std::string command = "cd '" + scratch.dir.string() + "' && ngspice -b deck.cir > ngspice.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ScratchDir::read_file(scratch.path("ngspice.log"));
  std::istringstream rows(ScratchDir::read_file(scratch.path("response.txt")));
  int points = 0;
  double f = 0.0, re = 0.0, im = 0.0;
  while (rows >> f >> re >> im) {
    SCOPED_TRACE(f);
    const std::complex<double> simulated(re, im);
    const std::complex<double> parsed = response(c, std::complex<double>(0.0, 6.283185307179586 * f));
    // ngspice writes nine significant digits.
    EXPECT_LT(std::abs(parsed - simulated), 1e-7 * std::abs(simulated)) << parsed << " vs " << simulated;
    ++points;
  }
  EXPECT_EQ(points, 4);
}

// Tens of thousands of names, met again near and far from where they were
// first named: the numbering by first mention, and every conductance, against
// a map-based account of the same cards.
TEST(Parser, ManyNodesNumberedByFirstMention) {
  std::mt19937_64 rng(99);
  std::vector<std::string> pool;
  for (int k = 0; k < 20000; ++k)
    pool.push_back((k % 3 == 0 ? "net_with_a_long_common_start_" : k % 3 == 1 ? "n" : "N") + std::to_string(k));
  std::string text = "* many nodes\n";
  Numbers expected_unknowns = {{"0", 0}};
  NameMap expected_g;
  const double conductances[] = {1.0, 0.5, 0.25, 0.1};
  auto meet = [&](const std::string& node) {
    if (!expected_unknowns.count(node)) {
      const int number = static_cast<int>(expected_unknowns.size());
      expected_unknowns[node] = number;
      expected_g[{node, node}] += 0.0;
    }
  };
  for (int k = 0; k < 60000; ++k) {
    // Mostly names near the last ones, as extracted netlists list them, some
    // anywhere in the pool, some ground.
    const size_t near = static_cast<size_t>(k / 3) % pool.size();
    const std::string a = pool[rng() % 4 == 0 ? rng() % pool.size() : (near + rng() % 8) % pool.size()];
    const std::string b = rng() % 10 == 0 ? "0" : pool[(near + rng() % 50) % pool.size()];
    if (a == b) continue;
    const double g = conductances[rng() % 4];
    text += "R" + std::to_string(k) + " " + a + " " + b + " " + std::to_string(1.0 / g) + "\n";
    meet(a);
    if (b != "0") {
      meet(b);
      expected_g[{a, b}] -= g;
      expected_g[{b, a}] -= g;
      expected_g[{b, b}] += g;
    }
    expected_g[{a, a}] += g;
  }
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, text, t, out), 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(unknowns_by_name(t), expected_unknowns);
  // Sums formed in card order on both sides, from the same doubles: equal to
  // the last bit.
  EXPECT_EQ(by_names(t, t.g_stamps), expected_g);
  NameMap expected_c;
  for (const auto& [node, number] : expected_unknowns)
    if (number > 0) expected_c[{node, node}] = 0.0;
  EXPECT_EQ(by_names(t, t.c_stamps), expected_c);
}

TEST(Parser, LongSourceNamesAreKeptWhole) {
  ScratchDir scratch;
  const std::string v = "V" + std::string(300, 'v'), i = "I" + std::string(200, 'x') + "_qurel_y";
  const ParsedCircuit c = parse_and_read(scratch, v + " a 0 1\n" + i + " a 0 0\nR1 a 0 1\n");
  EXPECT_EQ(c.vsrc_names, std::vector<std::string>{v});
  EXPECT_EQ(c.isrc_names, std::vector<std::string>{i});
}

// ---------------------------------------------------------------- as SPICE reads them

// Parses text as path's netlist and reads the exchange files back; out
// receives standard output.
ParsedCircuit parse_capturing(const std::string& path, std::string& out) {
  ParsedCircuit c;
  testing::internal::CaptureStdout();
  const int parsed = parse_netlist(path);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(parsed, 1) << out;
  if (parsed == 1) {
    EXPECT_TRUE(read_exchange_files(path, c));
  }
  return c;
}

// Each variant gives the MNA matrices of the netlist that SPICE reads it as,
// entry for entry, with the variant's own warnings ("@" stands for its path).
TEST(Parser, ReadsNetlistsAsSpiceDoes) {
  struct Case {
    const char* what;
    const char* variant;
    const char* plain;
    const char* warnings;
  };
  const Case cases[] = {
      {"node names in any case", "I1 A 0 0\nR1 a B 1\nR2 b 0 2\nC1 B 0 1p\nV1 0 b 1\n",
       "I1 a 0 0\nR1 a b 1\nR2 b 0 2\nC1 b 0 1p\nV1 0 b 1\n", ""},
      // Nodes and elements are named apart: node l1 is not inductor L1.
      {"nodes named like inductors and sources but for case", "V1 v1 0 1\nR1 v1 l1 1\nL1 l1 x 1n\nR2 x 0 1\n",
       "V1 p 0 1\nR1 p q 1\nL1 q x 1n\nR2 x 0 1\n", ""},
      {"gnd in any case is ground", "I1 a gnd 0\nR1 a GND 1\nC1 Gnd a 1p\nR2 gnd 0 5\nG1 a 0 gND a 2\n",
       "I1 a 0 0\nR1 a 0 1\nC1 0 a 1p\nG1 a 0 0 a 2\n",
       "** Warning: @, line 4, card \"R2 gnd 0 5\": both nodes are ground; the card is ignored\n"
       "** Warning: @: 5 cards name the node gnd, which is read as ground (node 0), as SPICE reads it\n"},
      {"one gnd", "I1 a 0 0\nR1 a gnd 1\n", "I1 a 0 0\nR1 a 0 1\n",
       "** Warning: @: 1 card names the node gnd, which is read as ground (node 0), as SPICE reads it\n"},
      {"names that only begin like gnd are nodes", "I1 a 0 0\nR1 a gnd1 1\nR2 gnd1 0 1\nR3 a gn 1\nR4 gn 0 1\n",
       "I1 a 0 0\nR1 a x 1\nR2 x 0 1\nR3 a y 1\nR4 y 0 1\n", ""},
      {".END", "I1 a 0 0\nR1 a 0 1\n.END\nR2 a 0 1\nV1 a 0 1\n", "I1 a 0 0\nR1 a 0 1\n", ""},
      {".end indented, with more on its line", "I1 a 0 0\nR1 a 0 1\n\t .End of netlist\nR2 a 0 1\n",
       "I1 a 0 0\nR1 a 0 1\n", ""},
      {"nothing after .end can refuse the netlist", "I1 a 0 0\nR1 a 0 1\n.end\n.subckt x a\nM1 a b c d n\nR2 a\n",
       "I1 a 0 0\nR1 a 0 1\n", ""},
      {".ends, .endc and .end2 are not .end", "I1 a 0 0\n.ends\n.endc\n.end2\nR1 a 0 1\n", "I1 a 0 0\nR1 a 0 1\n", ""},
      {"a byte-order mark before the first card", "\xEF\xBB\xBFI1 a 0 0\nR1 a 0 1\n", "I1 a 0 0\nR1 a 0 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string variant_path = scratch.write("variant.sp", c.variant);
    const std::string plain_path = scratch.write("plain.sp", c.plain);
    std::string variant_out, plain_out;
    const ParsedCircuit variant = parse_capturing(variant_path, variant_out);
    const ParsedCircuit plain = parse_capturing(plain_path, plain_out);
    EXPECT_EQ(plain_out, "");
    std::string warnings = c.warnings;
    for (size_t at = warnings.find('@'); at != std::string::npos; at = warnings.find('@', at))
      warnings.replace(at, 1, variant_path);
    EXPECT_EQ(variant_out, warnings);
    EXPECT_TRUE(truth::to_dense(variant.G) == truth::to_dense(plain.G));
    EXPECT_TRUE(truth::to_dense(variant.C) == truth::to_dense(plain.C));
    EXPECT_TRUE(truth::to_dense(variant.B) == truth::to_dense(plain.B));
    EXPECT_EQ(variant.first_inductor_index, plain.first_inductor_index);
  }
}

// ---------------------------------------------------------------- refusals and warnings

struct ErrorCase {
  const char* netlist;
  const char* message;  // the whole line after "** Error: <path>, "
};

TEST(Parser, MalformedCardsRefuseTheNetlist) {
  const ErrorCase cases[] = {
      {"R1 a b\n",
       "line 1, card \"R1 a b\": too few fields (R, C, L, V and I cards need 4, G cards 6); the first line is read "
       "as a card, so a title must begin with *"},
      {"Resistor network\n",
       "line 1, card \"Resistor network\": too few fields (R, C, L, V and I cards need 4, G cards 6); the first line "
       "is read as a card, so a title must begin with *"},
      {"* t\nG1 a b c 0\n", "line 2, card \"G1 a b c 0\": too few fields (R, C, L, V and I cards need 4, G cards 6)"},
      {"* t\nV1 a 0\n", "line 2, card \"V1 a 0\": too few fields (R, C, L, V and I cards need 4, G cards 6)"},
      {"* t\nR1 a b abc\n", "line 2, card \"R1 a b abc\": the value \"abc\" is not a number"},
      {"* t\nC1 a 0 nan\n", "line 2, card \"C1 a 0 nan\": the value \"nan\" is not a number"},
      {"* t\nL1 a b inf\n", "line 2, card \"L1 a b inf\": the value \"inf\" is not a number"},
      {"* t\nG1 a 0 b 0 x\n", "line 2, card \"G1 a 0 b 0 x\": the value \"x\" is not a number"},
      {"* t\nR1 a b 0\n", "line 2, card \"R1 a b 0\": a resistance of 0 has no finite conductance"},
      {"* t\nR1 a b 0k\n", "line 2, card \"R1 a b 0k\": a resistance of 0 has no finite conductance"},
      {"* t\nR1 a b 1e-320\n", "line 2, card \"R1 a b 1e-320\": the conductance of the resistance is not finite"},
      {"* t\nC1 a b 1e999\n", "line 2, card \"C1 a b 1e999\": the value \"1e999\" is not finite"},
      {"* t\nR1 a b 1e303meg\n", "line 2, card \"R1 a b 1e303meg\": the value \"1e303meg\" is not finite"},
      {"* t\nV1 0 0 1\n", "line 2, card \"V1 0 0 1\": both nodes of the source are ground"},
      {"* t\nI1 a a 1\n", "line 2, card \"I1 a a 1\": both nodes of the source are the same node"},
      {"* t\nL1 a b 1n\nL1 c d 1n\n", "line 3, card \"L1 c d 1n\": the inductor L1 is defined twice (first on line 2)"},
      {"* t\nV1 a 0 1\nV1 b 0 1\n",
       "line 3, card \"V1 b 0 1\": the voltage source V1 is defined twice (first on line 2)"},
      {"* t\nI1 a 0 1\nR1 a 0 1\nI1 b 0 1\n",
       "line 4, card \"I1 b 0 1\": the current source I1 is defined twice (first on line 2)"},
      {"* t\nR1 L1 0 1\nL1 a b 1n\n",
       "line 3, card \"L1 a b 1n\": the inductor L1 has the name of a node first named on line 2"},
      {"* t\nL1 a b 1n\nR1 L1 0 1\n", "line 3, card \"R1 L1 0 1\": the node L1 has the name of the inductor of line 2"},
      {"* t\nV1 a 0 1\nC1 V1 0 1\n",
       "line 3, card \"C1 V1 0 1\": the node V1 has the name of the voltage source of line 2"},
      {"* t\nV1 V1 0 1\n",
       "line 2, card \"V1 V1 0 1\": the voltage source V1 has the name of a node first named on line 2"},
      {"* t\nR1 a\rb 0 1\n", "line 2, card \"R1 a\\x0db 0 1\": the name \"a\\x0db\" holds a white-space character"},
      // Element names compare without regard to case, as node names do.
      {"* t\nV1 a 0 1\nv1 b 0 1\n", "line 3, card \"v1 b 0 1\": the voltage source v1 is defined twice (first on line 2)"},
      {"* t\nl1 a b 1n\nL1 c d 1n\n", "line 3, card \"L1 c d 1n\": the inductor L1 is defined twice (first on line 2)"},
      {"* t\nI1 a A 1\n", "line 2, card \"I1 a A 1\": both nodes of the source are the same node"},
      {"* t\nV1 GND 0 1\n", "line 2, card \"V1 GND 0 1\": both nodes of the source are ground"},
      // The multiplier m=: a positive finite number, written m=<value>.
      {"* t\nR1 a b 10 m=0\n", "line 2, card \"R1 a b 10 m=0\": the value \"0\" of m is not a positive finite number"},
      {"* t\nC1 a b 1p m=-2\n",
       "line 2, card \"C1 a b 1p m=-2\": the value \"-2\" of m is not a positive finite number"},
      {"* t\nL1 a b 1n M=abc\n",
       "line 2, card \"L1 a b 1n M=abc\": the value \"abc\" of m is not a positive finite number"},
      {"* t\nG1 a 0 b 0 1m m=1e999\n",
       "line 2, card \"G1 a 0 b 0 1m m=1e999\": the value \"1e999\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m=inf\n",
       "line 2, card \"R1 a b 10 m=inf\": the value \"inf\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m={2}\n",
       "line 2, card \"R1 a b 10 m={2}\": the value \"{2}\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m=2,3\n",
       "line 2, card \"R1 a b 10 m=2,3\": the value \"2,3\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m=2=3\n",
       "line 2, card \"R1 a b 10 m=2=3\": the value \"2=3\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m==2\n",
       "line 2, card \"R1 a b 10 m==2\": the value \"=2\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m=2 m=0\n",
       "line 2, card \"R1 a b 10 m=2 m=0\": the value \"0\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m= tc1=0\n",
       "line 2, card \"R1 a b 10 m= tc1=0\": the value \"tc1=0\" of m is not a positive finite number"},
      {"* t\nR1 a b 10 m=\n", "line 2, card \"R1 a b 10 m=\": m= has no value"},
      {"* t\nR1 a b 10 m =\n", "line 2, card \"R1 a b 10 m =\": m= has no value"},
      {"* t\nR1 a b 10 m= ;2\n", "line 2, card \"R1 a b 10 m= ;2\": m= has no value"},
      // A continuation line carries on its card, as SPICE joins them; an m
      // there is not read, so the card is refused rather than stamped
      // without it.
      {"* t\nR1 a b 10\n+ m=2\n",
       "line 3, card \"+ m=2\": the multiplier m stands on a continuation line, which is not read; write it on the "
       "line of its card"},
      {"* t\nG1 a 0 b 0 1m\n* comment\n+m=2\n",
       "line 4, card \"+m=2\": the multiplier m stands on a continuation line, which is not read; write it on the "
       "line of its card"},
      {"* t\nC1 a 0 1p tc1=0\n+ tc2=0 m = 0\n",
       "line 3, card \"+ tc2=0 m = 0\": the multiplier m stands on a continuation line, which is not read; write it "
       "on the line of its card"},
      {"* t\nR1 a b 10 m\n",
       "line 2, card \"R1 a b 10 m\": the field \"m\" has no \"=\" after it (a multiplier is written m=<value>)"},
      {"* t\nR1 a b 10 M 2\n",
       "line 2, card \"R1 a b 10 M 2\": the field \"M\" has no \"=\" after it (a multiplier is written m=<value>)"},
      {"* t\nR1 a b 1e-300 m=1e10\n",
       "line 2, card \"R1 a b 1e-300 m=1e10\": the conductance of the resistance times m=1e10 is not finite"},
      {"* t\nC1 a b 1e300 m=1e10\n",
       "line 2, card \"C1 a b 1e300 m=1e10\": the value \"1e300\" times m=1e10 is not finite"},
      {"* t\nL1 a b 1e300 m=1e-10\n",
       "line 2, card \"L1 a b 1e300 m=1e-10\": the value \"1e300\" divided by m=1e-10 is not finite"},
      {"* t\nG1 a 0 b 0 1e300 m=1e10\n",
       "line 2, card \"G1 a 0 b 0 1e300 m=1e10\": the value \"1e300\" times m=1e10 is not finite"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.netlist);
    ScratchDir scratch;
    const std::string path = scratch.write("bad.sp", c.netlist);
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_netlist(path), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "** Error: " + path + ", " + c.message + "\n");
    // No exchange file, whatever its name: the netlist stands alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.dir), {}), 1);
  }
}

TEST(Parser, SubcircuitsAreRefusedInAnyCase) {
  for (const char* netlist : {".subckt inv a b\nR1 a b 1\n.ends\n", "* t\nR1 a 0 1\n.SUBCKT inv a b\nR2 a b 1\n.ENDS\n",
                              ".SubCkt buf in out\n"}) {
    SCOPED_TRACE(netlist);
    ScratchDir scratch;
    const std::string path = scratch.write("sub.sp", netlist);
    testing::internal::CaptureStdout();
    EXPECT_EQ(parse_netlist(path), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Should no subckts \n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.dir), {}), 1);
  }
}

TEST(Parser, UnreadableNetlist) {
  NetlistTables t;
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_netlist("/nonexistent/dir/net.sp", t), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Could not open file: /nonexistent/dir/net.sp\n");
}

TEST(Parser, CardsTheModelCannotHoldAreCountedInWarnings) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  const std::string path = read_fixture(scratch, "ignored_cards.sp", t, out);
  EXPECT_EQ(out,
            "** Warning: " + path + ": 2 K cards (mutual inductance) ignored; the reduced model leaves them out\n" +
                "** Warning: " + path +
                ": 1 E card (voltage-controlled voltage source) ignored; the reduced model leaves it out\n" +
                "** Warning: " + path +
                ": 1 F card (current-controlled current source) ignored; the reduced model leaves it out\n" +
                "** Warning: " + path +
                ": 1 H card (current-controlled voltage source) ignored; the reduced model leaves it out\n" +
                "** Warning: " + path +
                ": 3 X cards (subcircuit instance) ignored; the reduced model leaves them out\n" +
                "** Warning: " + path +
                ": 3 .include/.lib lines (the files they name are not read) ignored; the reduced model leaves them "
                "out\n");
  // The cards it can hold stand after .END, where nothing is read.
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}}));
}

// A transmission line, a switch or a behavioural source changes the circuit:
// the cards of every letter that the parser does not read are counted, one
// line per kind, in either case; comments, continuation lines and dot
// commands are not.
TEST(Parser, CardsOfEveryUnreadLetterAreCountedInWarnings) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  const std::string path = read_fixture(scratch, "unread_cards.sp", t, out);
  std::string expected;
  for (const char* kind : {"1 A card (code-model instance) ignored; the reduced model leaves it out",
                           "1 B card (behavioural source) ignored; the reduced model leaves it out",
                           "1 N card (Verilog-A or numerical device) ignored; the reduced model leaves it out",
                           "1 O card (lossy transmission line) ignored; the reduced model leaves it out",
                           "1 P card (coupled multiconductor line) ignored; the reduced model leaves it out",
                           "1 S card (voltage-controlled switch) ignored; the reduced model leaves it out",
                           "2 T cards (lossless transmission line) ignored; the reduced model leaves them out",
                           "1 U card (uniform RC line) ignored; the reduced model leaves it out",
                           "1 W card (current-controlled switch) ignored; the reduced model leaves it out",
                           "3 Y cards (single lossy transmission line) ignored; the reduced model leaves them out",
                           "1 Z card (MESFET) ignored; the reduced model leaves it out"})
    expected += "** Warning: " + path + ": " + kind + "\n";
  EXPECT_EQ(out, expected);
  // The cards it reads, and nothing of the others.
  EXPECT_EQ(unknowns_by_name(t), (Numbers{{"0", 0}, {"a", 1}, {"b", 2}}));
  EXPECT_EQ(by_names(t, t.g_stamps),
            (NameMap{{{"a", "a"}, 2.0}, {{"b", "b"}, 2.0}, {{"a", "b"}, -1.0}, {{"b", "a"}, -1.0}}));
  EXPECT_EQ(ports_by_name(t), (Numbers{{"I1", 1}}));
}

// A continuation line of a card that takes no m, or one that gives no m, is
// read as before: not at all, and without a word.
TEST(Parser, ContinuationLinesWithoutAMultiplierAreNotRead) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "* t\nR1 a 0 2\n+ tc1=0\nI1 a 0 0\n+ m=2\nV1 b 0 1\n+m=3\nR2 b 0 4\n", t, out), 1);
  EXPECT_EQ(out, "");
  NameMap g = by_names(t, t.g_stamps);
  EXPECT_EQ(g[NameMap::key_type("a", "a")], 0.5);
  EXPECT_EQ(g[NameMap::key_type("b", "b")], 0.25);
}

TEST(Parser, GroundToGroundElementsAreIgnoredWithAWarning) {
  ScratchDir scratch;
  NetlistTables t;
  std::string out;
  ASSERT_EQ(parse_text(scratch, "* t\nR1 0 0 1k\nC1 0 0 1p\nI1 a 0 0\nR2 a 0 2\n", t, out), 1);
  const std::string path = scratch.path("net.sp");
  EXPECT_EQ(out,
            "** Warning: " + path + ", line 2, card \"R1 0 0 1k\": both nodes are ground; the card is ignored\n" +
                "** Warning: " + path + ", line 3, card \"C1 0 0 1p\": both nodes are ground; the card is ignored\n");
  EXPECT_EQ(by_names(t, t.g_stamps), (NameMap{{{"a", "a"}, 0.5}}));
  EXPECT_TRUE(by_names(t, t.c_stamps).empty());  // "a" was first met in the source
}

// The parser stops at the device and says so; how the run ends (status 1,
// after its files are undone) is the command line's decision.
TEST(Parser, NonlinearDevicesStopTheReading) {
  for (const char* netlist : {"* t\nR1 a 0 1\nM1 d g s b nmos\n", "Diode clamp test\nR1 a 0 1\n", "q1 c b e npn\n",
                              "* t\nJ1 d g s jmod\nR2 a 0 1\n"}) {
    SCOPED_TRACE(netlist);
    ScratchDir scratch;
    const std::string path = scratch.write("nl.sp", netlist);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse_netlist(path), kParseNonlinearDevice);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: None-linear element detected, please run varnex_split first.\n");
    for (const char* suffix : {".data", ".dataG", ".dataC", ".dataB"})
      EXPECT_FALSE(scratch.exists("nl" + std::string(suffix))) << suffix;
    NetlistTables t;
    testing::internal::CaptureStderr();
    EXPECT_EQ(read_netlist(path, t), kParseNonlinearDevice);
    (void) testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t.g_stamps.empty());
    EXPECT_TRUE(t.names.empty());
  }
}

}  // namespace
