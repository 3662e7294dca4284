// The reduced-netlist writer on small models: exact lines where the elements
// can be worked out by hand, and otherwise the port response of the written
// netlist against B^T (G + sC)^-1 B of the model it was given.
#include "netlist/writer.h"

#include "circuit_truth.h"
#include "netlist_truth.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Model {
  itpp::mat Gr, Cr, Br;
  int n_src = 0, n_vsrc = 0, n_red = 0, n_red_nodes = 0, n_isrc_nodes = 0, n_vsrc_nodes = 0;
  std::vector<std::string> isrc_names, vsrc_names, isrc_terminals, vsrc_terminals;
};

itpp::mat zeros(int rows, int cols) {
  itpp::mat M(rows, cols);
  M.zeros();
  return M;
}

class Writer : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty());
    output_ = dir_ + "/out.sp";
  }
  void TearDown() override { remove_scratch_dir(dir_); }

  WriteStatus write(const Model& m, int piece_index, bool single, bool optimize) {
    ReducedModel model;
    model.Gr = m.Gr;
    model.Cr = m.Cr;
    model.Br = m.Br;
    model.n_red = m.n_red;
    model.n_red_nodes = m.n_red_nodes;
    const ModelPorts ports{m.n_isrc_nodes, m.n_vsrc_nodes, m.isrc_names, m.vsrc_names, m.isrc_terminals,
                           m.vsrc_terminals};
    RealizeOptions options;
    options.optimize = optimize;
    WriteSettings settings;
    settings.output = output_;
    settings.piece_index = piece_index;
    settings.single = single;
    return write_reduced_netlist(model, ports, options, settings);
  }

  std::string dir_, output_;
};

// Three port nodes and no internal one, so the congruence changes nothing and
// every element follows from the matrices by hand. Port node 1 is netlist node
// "2", port node 2 is "7" (numeric names), port node 3 is "vin" of a voltage
// source; the current source on node 7 is a marker.
Model ports_only_model() {
  Model m;
  m.n_src = 3;
  m.n_vsrc = 1;
  m.n_red = m.n_red_nodes = 3;
  m.n_isrc_nodes = 2;
  m.n_vsrc_nodes = 1;
  m.Gr = zeros(4, 4);
  m.Gr.set_submatrix(0, 0, itpp::mat("3 -1 0; -1 2 -0.5; 0 -0.5 1.5"));
  m.Gr(3, 2) = -1.0;  // V1's branch row: -1 at the node of its first terminal
  m.Gr(2, 3) = 1.0;
  m.Cr = zeros(4, 4);
  // Row 1 sums to exactly 0.0 and the pair (1, 2) is 0.0: neither gives a capacitor.
  m.Cr.set_submatrix(0, 0, itpp::mat("2e-13 -5e-14 1e-14; -5e-14 5e-14 0; 1e-14 0 3e-14"));
  m.Br = zeros(4, 3);
  m.Br(3, 0) = -1.0;  // V1
  m.Br(0, 1) = -1.0;  // I1 from node 2 to ground
  m.Br(1, 2) = 1.0;   // I_qurel_5 from ground to node 7
  m.vsrc_names = {"V1"};
  m.vsrc_terminals = {"vin", "0"};
  m.isrc_names = {"I1", "I_qurel_5"};
  m.isrc_terminals = {"2", "0", "0", "7"};
  return m;
}

struct PiecesCase {
  int piece_index;
  bool single;
};

class WriterPieces : public Writer, public ::testing::WithParamInterface<PiecesCase> {};

TEST_P(WriterPieces, WritesTheHandWorkedElementsAfterWhatTheFileHeld) {
  const PiecesCase& c = GetParam();
  write_file(output_, "* before\n");
  ASSERT_EQ(write(ports_only_model(), c.piece_index, c.single, false), WriteStatus::ok);
  const std::string s = "_intercon_" + std::to_string(c.piece_index);
  std::string expected = "* before\n";
  expected += "C0" + s + " 2 7 5e-14\n";
  expected += "C1" + s + " 2 vin -1e-14\n";
  expected += "C2" + s + " 2 0 1.6e-13\n";
  expected += "C3" + s + " vin 0 4e-14\n";
  expected += "R0" + s + " 2 7 1\n";
  expected += "R1" + s + " 7 vin 2\n";
  expected += "R2" + s + " 2 0 0.5\n";
  expected += "R3" + s + " 7 0 2\n";
  expected += "R4" + s + " vin 0 1\n";
  expected += "I1 2 0 0\n";
  expected += "V1 vin 0 0\n";
  if (c.single) expected += "\n.end\n";
  EXPECT_EQ(read_file(output_), expected);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterPieces,
                         ::testing::Values(PiecesCase{0, true}, PiecesCase{3, false},
                                           PiecesCase{12, true}),
                         [](const ::testing::TestParamInfo<PiecesCase>& info) {
                           return "piece" + std::to_string(info.param.piece_index) +
                                  (info.param.single ? "_single" : "_split");
                         });

TEST_F(Writer, PortNodeWithoutElementsIsStillNamedInItsSourceLine) {
  Model m;
  m.n_src = 2;
  m.n_red = m.n_red_nodes = 2;
  m.n_isrc_nodes = 2;
  m.Gr = itpp::mat("2 0; 0 0");
  m.Cr = zeros(2, 2);
  m.Br = itpp::mat("-1 0; 0 1");
  m.isrc_names = {"I1", "I2"};
  m.isrc_terminals = {"p", "0", "0", "x"};
  ASSERT_EQ(write(m, 0, true, false), WriteStatus::ok);
  EXPECT_EQ(read_file(output_), "R0_intercon_0 p 0 0.5\nI1 p 0 0\nI2 0 x 0\n\n.end\n");
}

TEST_F(Writer, CurrentSourceBetweenTwoNodesKeepsBothNames) {
  Model m;
  m.n_src = 1;
  m.n_red = m.n_red_nodes = 2;
  m.n_isrc_nodes = 2;
  m.Gr = itpp::mat("1.5 -0.5; -0.5 1");
  m.Cr = zeros(2, 2);
  m.Br = itpp::mat("-1; 1");
  m.isrc_names = {"Iab"};
  m.isrc_terminals = {"a", "b"};
  ASSERT_EQ(write(m, 1, false, false), WriteStatus::ok);
  EXPECT_EQ(read_file(output_),
            "R0_intercon_1 a b 2\nR1_intercon_1 a 0 1\nR2_intercon_1 b 0 2\nIab a b 0\n");
}

// A model with internal nodes and a voltage-source port: random symmetric
// positive definite node blocks, so the congruence really rotates.
Model rc_model_with_internal_nodes(unsigned seed) {
  const truth::DenseCircuit k = truth::random_rc(6, 2, seed);
  Model m;
  m.n_src = 2;
  m.n_vsrc = 1;
  m.n_red = m.n_red_nodes = 6;
  m.n_isrc_nodes = 1;
  m.n_vsrc_nodes = 1;
  m.Gr = zeros(7, 7);
  m.Gr.set_submatrix(0, 0, k.G);
  m.Gr(6, 1) = -1.0;
  m.Gr(1, 6) = 1.0;
  m.Cr = zeros(7, 7);
  m.Cr.set_submatrix(0, 0, k.C);
  m.Br = zeros(7, 2);
  m.Br(6, 0) = -1.0;  // V1 in its branch row
  m.Br(0, 1) = -1.0;  // I1 at port node 1
  m.vsrc_names = {"V1"};
  m.vsrc_terminals = {"vb", "0"};
  m.isrc_names = {"I1"};
  m.isrc_terminals = {"2", "0"};
  return m;
}

void expect_same_response(const Model& m, const std::string& written,
                          const std::vector<std::string>& ports, double tolerance) {
  TextCircuit circuit;
  std::string why;
  ASSERT_TRUE(read_text_circuit(written, ports, circuit, why)) << why;
  for (double f : {0.0, 0.002, 0.05, 0.5, 5.0, 50.0}) {
    SCOPED_TRACE(f);
    const std::complex<double> s(0.0, 2.0 * M_PI * f);
    EXPECT_LT(truth::relative_difference(truth::port_response(circuit.G, circuit.C, circuit.B, s),
                                         truth::port_response(m.Gr, m.Cr, m.Br, s)),
              tolerance);
  }
}

TEST_F(Writer, RcModelWithInternalNodesAnswersLikeTheModel) {
  for (unsigned seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    std::remove(output_.c_str());
    const Model m = rc_model_with_internal_nodes(seed);
    ASSERT_EQ(write(m, 2, true, false), WriteStatus::ok);
    const std::string text = read_file(output_);
    // Internal nodes are numbered after the two port nodes and carry the suffix.
    EXPECT_TRUE(std::regex_search(text, std::regex("\\s[3-6]_intercon_2 ")));
    EXPECT_FALSE(std::regex_search(text, std::regex("\\s[12]_intercon_2 ")));
    EXPECT_NE(text.find("\nI1 2 0 0\nV1 vb 0 0\n\n.end\n"), std::string::npos);
    expect_same_response(m, output_, {"V1", "I1"}, 1e-9);
  }
}

TEST_F(Writer, RcModelIsWrittenAlikeWithAndWithoutOptimization) {
  const Model m = rc_model_with_internal_nodes(5);
  testing::internal::CaptureStdout();
  ASSERT_EQ(write(m, 0, true, false), WriteStatus::ok);
  const std::string plain = read_file(output_);
  std::remove(output_.c_str());
  ASSERT_EQ(write(m, 0, true, true), WriteStatus::ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(read_file(output_), plain);
}

// One port node, one internal node joined to one inductor-like unknown:
// Gamma = E L^-1 E' has the single internal entry 1 / L = 1e9.
Model rlc_model() {
  Model m;
  m.n_src = 1;
  m.n_red_nodes = 2;
  m.n_red = 3;
  m.n_isrc_nodes = 1;
  m.Gr = itpp::mat("2 -1 0; -1 1.5 1; 0 -1 0");
  m.Cr = itpp::mat("1e-13 0 0; 0 2e-13 0; 0 0 1e-9");
  m.Br = itpp::mat("-1; 0; 0");
  m.isrc_names = {"I1"};
  m.isrc_terminals = {"a", "0"};
  return m;
}

TEST_F(Writer, RlcModelGetsItsInductorToGround) {
  const Model m = rlc_model();
  testing::internal::CaptureStdout();
  ASSERT_EQ(write(m, 0, true, false), WriteStatus::ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string text = read_file(output_);
  // The inductance does not depend on the sign the rotation gives the node.
  EXPECT_NE(text.find("\nL0_intercon_0 2_intercon_0 0 1e-09\nI1 a 0 0\n"), std::string::npos)
      << text;
  expect_same_response(m, output_, {"I1"}, 1e-9);
}

TEST_F(Writer, RlcModelWithOptimizationIsAnnouncedAndAnswersLikeTheModel) {
  const Model m = rlc_model();
  testing::internal::CaptureStdout();
  ASSERT_EQ(write(m, 0, true, true), WriteStatus::ok);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "** model optimization ...\n");
  expect_same_response(m, output_, {"I1"}, 1e-9);
}

struct FailureCase {
  const char* name;
  WriteStatus status;
  Model (*make)();
  void (*spoil)(Model&, std::string& output);
};

Model rc_model() { return rc_model_with_internal_nodes(7); }

class WriterFailures : public Writer, public ::testing::WithParamInterface<FailureCase> {};

// Nothing of a model that cannot be written reaches the file.
TEST_P(WriterFailures, AppendNothing) {
  const FailureCase& c = GetParam();
  Model m = c.make();
  c.spoil(m, output_);
  write_file(dir_ + "/out.sp", "* before\n");
  EXPECT_EQ(write(m, 0, true, false), c.status);
  EXPECT_EQ(read_file(dir_ + "/out.sp"), "* before\n");
}

INSTANTIATE_TEST_SUITE_P(
    Writer, WriterFailures,
    ::testing::Values(
        FailureCase{"singular_inductance", WriteStatus::singular_inductance, rlc_model,
                    [](Model& m, std::string&) { m.Cr(2, 2) = 0.0; }},
        // The port node joined to the inductor: Gamma gets a port row.
        FailureCase{"port_node_on_inductor", WriteStatus::port_on_inductor, rlc_model,
                    [](Model& m, std::string&) {
                      m.Gr(0, 2) = 1.0;
                      m.Gr(2, 0) = -1.0;
                    }},
        FailureCase{
            "nan_in_conductance", WriteStatus::not_finite, rc_model,
            [](Model& m, std::string&) { m.Gr(3, 4) = std::numeric_limits<double>::quiet_NaN(); }},
        FailureCase{
            "infinite_capacitance", WriteStatus::not_finite, rc_model,
            [](Model& m, std::string&) { m.Cr(0, 0) = std::numeric_limits<double>::infinity(); }},
        // A row sum far below the smallest normal number has no finite reciprocal.
        FailureCase{"resistance_overflows", WriteStatus::not_finite, rc_model,
                    [](Model& m, std::string&) {
                      for (int i = 0; i < 6; ++i) m.Gr(0, i) = m.Gr(i, 0) = 0.0;
                      m.Gr(0, 0) = 1e-320;
                    }},
        FailureCase{"conductance_not_positive_definite", WriteStatus::congruence_failed, rc_model,
                    [](Model& m, std::string&) {
                      for (int i = 2; i < 6; ++i) m.Gr(i, i) = -m.Gr(i, i);
                    }},
        FailureCase{"output_in_missing_directory", WriteStatus::output_not_writable, rc_model,
                    [](Model&, std::string& output) { output += ".d/missing/out.sp"; }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
