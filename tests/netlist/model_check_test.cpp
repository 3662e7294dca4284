// The check of written models: the full circuit's hybrid DC matrix recovered
// from the arranged circuit's response, judged against B^T G^-1 B of the MNA
// form with its voltage-source branches; the choice between the optimised and
// the default realisation, judged by the port response of what is realised;
// the frequencies of a model without a band.
#include "netlist/model_check.h"

#include "circuit_truth.h"
#include "reduction/dc_response.h"
#include "reduction/port_arrangement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

// A resistive circuit in the parser's MNA order: node voltages, inductor
// currents (none here), voltage-source branch currents; B's columns the
// voltage sources, then the current sources. A source's terminals are node
// indices, -1 for ground.
struct Source {
  int first;
  int second;
};

struct MnaCircuit {
  itpp::mat G, C, B;
  int n_nodes = 0;
  int n_vsrc = 0;
};

MnaCircuit resistive_circuit(int n_nodes, unsigned seed, const std::vector<Source>& vsrc,
                             const std::vector<Source>& isrc, int open_node) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> conductance(0.1, 10.0);
  MnaCircuit k;
  k.n_nodes = n_nodes;
  k.n_vsrc = static_cast<int>(vsrc.size());
  const int n = n_nodes + k.n_vsrc;
  k.G.set_size(n, n);
  k.C.set_size(n, n);
  k.B.set_size(n, k.n_vsrc + static_cast<int>(isrc.size()));
  k.G.zeros();
  k.C.zeros();
  k.B.zeros();
  auto resistor = [&k](int a, int b, double g) {
    k.G(a, a) += g;
    if (b >= 0) {
      k.G(b, b) += g;
      k.G(a, b) -= g;
      k.G(b, a) -= g;
    }
  };
  // A chain through every node but open_node, a few cross resistors and one
  // to ground; open_node (when >= 0) is reached by its voltage source alone,
  // so its port has no DC path of its own.
  int previous = -1;
  for (int i = 0; i < n_nodes; ++i) {
    if (i == open_node) continue;
    if (previous >= 0) resistor(previous, i, conductance(random));
    previous = i;
  }
  for (int i = 0; i + 3 < n_nodes; i += 2)
    if (i != open_node && i + 3 != open_node) resistor(i, i + 3, conductance(random));
  resistor(open_node == 0 ? 1 : 0, -1, conductance(random));
  for (int m = 0; m < k.n_vsrc; ++m) {
    const int branch = n_nodes + m;
    if (vsrc[m].first >= 0) {
      k.G(branch, vsrc[m].first) = -1.0;
      k.G(vsrc[m].first, branch) = 1.0;
    }
    if (vsrc[m].second >= 0) {
      k.G(branch, vsrc[m].second) = 1.0;
      k.G(vsrc[m].second, branch) = -1.0;
    }
    k.B(branch, m) = -1.0;
  }
  for (size_t l = 0; l < isrc.size(); ++l) {
    const int column = k.n_vsrc + static_cast<int>(l);
    if (isrc[l].first >= 0) k.B(isrc[l].first, column) = -1.0;
    if (isrc[l].second >= 0) k.B(isrc[l].second, column) = 1.0;
  }
  return k;
}

struct ArrangedCase {
  const char* name;
  std::vector<Source> vsrc;
  std::vector<Source> isrc;
  int open_node;
};

class HybridDcFromArranged : public ::testing::TestWithParam<ArrangedCase> {};

// What the tool holds after the arrangement and its zero-frequency solves
// (unit conductances at the voltage-source port nodes, the sources as
// injections, a start column per floating voltage source) gives back the
// hybrid DC matrix of the circuit with its sources, entry by entry.
TEST_P(HybridDcFromArranged, EqualsTheCircuitsOwnResponse) {
  const ArrangedCase& c = GetParam();
  MnaCircuit k = resistive_circuit(9, 7u, c.vsrc, c.isrc, c.open_node);
  const itpp::cmat truth = truth::port_response(k.G, k.C, k.B, 0.0);

  itpp::Sparse_Mat<double> G = truth::to_sparse(k.G), C = truth::to_sparse(k.C), B = truth::to_sparse(k.B);
  itpp::Sparse_Mat<double> G_out, C_out, B_out, B_start;
  PortLayout layout;
  ASSERT_EQ(arrange_ports(G, C, B, G_out, C_out, B_out, k.n_nodes + 1, k.n_vsrc, layout), ArrangeStatus::ok);
  const bool extra = start_columns(B_out, layout, B_start) > 0;
  itpp::mat P, H;
  ASSERT_EQ(dc_port_response(G_out, extra ? B_start : B_out, P), 0);
  ASSERT_TRUE(hybrid_dc_from_arranged(P, B_out, k.n_vsrc, H));
  ASSERT_EQ(H.rows(), truth.rows());
  double scale = 0.0;
  for (int i = 0; i < H.size(); ++i) scale = std::max(scale, std::abs(truth(i)));
  for (int j = 0; j < H.cols(); ++j) {
    for (int i = 0; i < H.rows(); ++i) {
      SCOPED_TRACE(std::to_string(i) + ", " + std::to_string(j));
      EXPECT_NEAR(H(i, j), truth(i, j).real(), 1e-12 * scale);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, HybridDcFromArranged,
    ::testing::Values(
        ArrangedCase{"current_sources_only", {}, {{2, -1}, {5, 7}}, -1},
        ArrangedCase{"grounded_voltage_source", {{3, -1}}, {{6, -1}}, -1},
        ArrangedCase{"voltage_source_whose_first_terminal_is_ground", {{-1, 4}}, {{1, 8}}, -1},
        ArrangedCase{"floating_voltage_sources_both_ways", {{2, 6}, {8, 5}, {-1, 0}}, {{3, -1}}, -1},
        // Its node has no DC path but through the source: admittance 0.
        ArrangedCase{"voltage_port_open_at_dc", {{4, -1}, {1, -1}}, {{7, -1}}, 4},
        ArrangedCase{"voltage_sources_only", {{2, 7}, {5, -1}}, {}, -1}),
    [](const ::testing::TestParamInfo<ArrangedCase>& info) { return std::string(info.param.name); });

// A reduced RLC model of one current-source port node and two internal nodes
// joined by a resistor g, which reach the port only through a capacitor and
// ground only through an inductor at node 2: the internal conductance block
// [[g, -g], [-g, g]] + leak at node 1 is singular (leak 0) or nearly so, as
// in a line of resistors in series with inductors.
ReducedModel series_rl_model(double g, double leak) {
  ReducedModel m;
  m.n_red_nodes = 3;
  m.n_red = 4;
  const double g_port = 0.02, c = 1e-13, l = 1e-9;
  m.Gr = itpp::mat(4, 4);
  m.Cr = itpp::mat(4, 4);
  m.Br = itpp::mat(4, 1);
  m.Gr.zeros();
  m.Cr.zeros();
  m.Br.zeros();
  m.Gr(0, 0) = g_port;
  m.Gr(1, 1) = g + leak;
  m.Gr(1, 2) = m.Gr(2, 1) = -g;
  m.Gr(2, 2) = g;
  m.Gr(2, 3) = 1.0;  // the inductor current leaves node 2 ...
  m.Gr(3, 2) = -1.0;  // ... and -v2 + s L i = 0
  m.Cr(0, 0) = m.Cr(1, 1) = c;
  m.Cr(0, 1) = m.Cr(1, 0) = -c;
  m.Cr(2, 2) = 2 * c;
  m.Cr(3, 3) = l;
  m.Br(0, 0) = -1.0;
  return m;
}

itpp::cmat written_response(const RealizedModel& realized, double f) {
  itpp::mat G, C, B;
  realized_mna(realized, G, C, B);
  return truth::port_response(G, C, B, std::complex<double>(0.0, 2 * M_PI * f));
}

enum class Kept { optimised, default_one, either };

struct OptimizeCase {
  const char* name;
  double g, leak;
  Kept kept;
};

class OptimizedRealisation : public ::testing::TestWithParam<OptimizeCase> {};

// With -d the realised model answers like the reduced model within 1e-6,
// whether the optimisation is kept (a regular conductance block) or declined
// with a warning that says why (node 2 joined to the rest only through an
// inductor and a capacitor leaves the block without a definite pivot).
TEST_P(OptimizedRealisation, AnswersLikeTheModelOrIsDeclined) {
  const OptimizeCase& c = GetParam();
  const ReducedModel model = series_rl_model(c.g, c.leak);
  RealizeOptions options;
  options.optimize = true;
  std::vector<double> frequencies = band_frequencies(1e3, 1e11);
  RealizedModel realized;
  std::vector<itpp::cmat> written;
  testing::internal::CaptureStdout();
  ASSERT_EQ(realize_for_writing(model, 1, 0, options, frequencies, realized, written), WriteStatus::ok);
  const std::string console = testing::internal::GetCapturedStdout();
  const bool declined = console.find("** Warning: model optimization is declined for this model: ") != std::string::npos;
  if (c.kept != Kept::either) {
    EXPECT_EQ(declined, c.kept == Kept::default_one) << console;
  }
  for (double f : frequencies) {
    if (f == 0.0) continue;
    SCOPED_TRACE(f);
    const itpp::cmat expected = truth::port_response(model.Gr, model.Cr, model.Br, {0.0, 2 * M_PI * f});
    EXPECT_LT(std::abs(written_response(realized, f)(0, 0) - expected(0, 0)), 1e-6 * std::abs(expected(0, 0)));
  }
  // At DC the inductor shorts node 2 and the capacitor opens: the port sees 50 ohm.
  EXPECT_NEAR(written_response(realized, 0.0)(0, 0).real(), 50.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, OptimizedRealisation,
    ::testing::Values(OptimizeCase{"regular", 0.5, 0.3, Kept::optimised},
                      OptimizeCase{"node_without_conductance", 0.0, 0.3, Kept::default_one},
                      OptimizeCase{"singular", 0.5, 0.0, Kept::either},
                      OptimizeCase{"nearly_singular", 0.5, 1e-13, Kept::either}),
    [](const ::testing::TestParamInfo<OptimizeCase>& info) { return std::string(info.param.name); });

// A single RC (1 kohm, 1 pF, tau = 1 ns) at a current-source port: the
// frequencies of delay mode sit a decade below 1 / (2 pi tau) to three above.
TEST(DynamicsFrequencies, FollowTheSlowestTimeConstantAtAPort) {
  RealizedModel rc;
  rc.n_nodes = 1;
  rc.resistors = {{1, 0, 1e3}};
  rc.capacitors = {{1, 0, 1e-12}};
  rc.isrc_ends = {SourceEnds{1, 0}};
  const std::vector<double> f = dynamics_frequencies(rc);
  ASSERT_EQ(f.size(), 6u);
  EXPECT_EQ(f[0], 0.0);
  for (int k = -1; k <= 3; ++k) EXPECT_NEAR(f[k + 2], std::pow(10.0, k) / (2 * M_PI * 1e-9), 1e-6 * f[k + 2]);
}

}  // namespace
