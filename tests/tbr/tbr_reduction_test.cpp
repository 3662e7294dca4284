// Both TBR-style builders end to end: port arrangement, basis, structure-
// preserving projection, and the reduced port response against the full MNA
// system's (voltage-source branches included).
#include "reduction/adaptive_tbr.h"
#include "reduction/pmtbr.h"
#include "reduction/port_arrangement.h"
#include "reduction/projection.h"
#include "netlist/writer.h"

#include "mna_circuit.h"
#include "netlist_truth.h"
#include "tbr_test_helpers.h"

#include <complex>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using tbr_test::console_of;

const double kTwoPi = 6.283185307179586;

// A ladder of `segments` series resistors r (nodes 1 .. segments + 1) with a
// capacitor c from every node to ground, and optionally a series inductor l
// in the middle segment; a voltage source drives node 1 and a current source
// feeds the last node. MNA order: nodes, inductor current, voltage branch;
// B's columns: the voltage source, then the current source.
using Mna = mna::System;

Mna ladder(int segments, double r, double c, double l) {
  const int nodes = segments + 1;
  mna::Netlist net;
  net.add('V', 1, 0);
  net.add('I', nodes, 0);
  for (int s = 0; s < segments; ++s) {
    const bool inductor = l > 0 && s == segments / 2;
    net.add(inductor ? 'L' : 'R', s + 1, s + 2, inductor ? l : r);
  }
  for (int i = 1; i <= nodes; ++i) net.add('C', i, 0, c);
  net.add('R', nodes, 0, 1e3);  // a leak at the far end keeps G regular
  return mna::stamp(net);
}

struct Arranged {
  itpp::Sparse_Mat<double> G, C, B;
  PortLayout layout;
};

bool arrange(const Mna& m, Arranged& a) {
  itpp::Sparse_Mat<double> G = truth::to_sparse(m.G), C = truth::to_sparse(m.C), B = truth::to_sparse(m.B);
  return arrange_ports(G, C, B, a.G, a.C, a.B, m.first_inductor_index, 1, a.layout) == ArrangeStatus::ok;
}

double worst_mismatch(const Mna& full, const ReducedModel& r, const std::vector<std::complex<double>>& points) {
  double worst = 0.0;
  for (const std::complex<double>& s : points)
    worst = std::max(worst, truth::relative_difference(truth::port_response(r.Gr, r.Cr, r.Br, s),
                                                       truth::port_response(full.G, full.C, full.B, s)));
  return worst;
}

struct CircuitCase {
  const char* name;
  double inductance;
};

class TbrReduction : public testing::TestWithParam<CircuitCase> {};

// Band 0.01 Hz .. 100 Hz; the ladder's poles run from about 0.2 to 4000 rad/s.
TEST_P(TbrReduction, ReducedPortResponseFollowsTheFullCircuitInTheBand) {
  const Mna full = ladder(60, 1.0, 1e-3, GetParam().inductance);
  const int n_full = full.G.rows();
  Arranged a;
  ASSERT_TRUE(arrange(full, a));

  std::vector<std::complex<double>> band;
  for (double f : {0.01, 0.1, 1.0, 10.0, 100.0}) band.emplace_back(0.0, kTwoPi * f);

  struct Builder {
    const char* name;
    bool ok;
    itpp::mat V;
  };
  std::vector<Builder> builders(2);
  builders[0].name = "adaptive TBR";
  (void)console_of([&] {
    builders[0].ok = adp_tbr(a.G, a.C, a.B, builders[0].V, 4, 100, 0.01, 100.0, 1e-6, 1e-10);
  });
  builders[1].name = "poor man's TBR";
  (void)console_of([&] { builders[1].ok = pmtbr_gauss(a.G, a.C, a.B, builders[1].V, 10, 12, 100.0, 0.01); });

  for (const Builder& b : builders) {
    SCOPED_TRACE(b.name);
    ASSERT_TRUE(b.ok);
    ASSERT_GT(b.V.cols(), 0);
    ReducedModel model;
    itpp::mat basis = b.V;  // the projection consumes its basis
    (void)console_of([&] { project_model(a.G, a.C, a.B, model, basis, full.first_inductor_index, 1, a.layout); });
    EXPECT_LT(model.Gr.rows(), n_full / 2);
    // About 2e-4 here for both (a random basis of the same size: 0.98).
    EXPECT_LT(worst_mismatch(full, model, band), 2e-3);
  }
  // The DC columns make the poor man's basis exact at s = 0.
  ReducedModel dc_model;
  (void)console_of([&] {
    project_model(a.G, a.C, a.B, dc_model, builders[1].V, full.first_inductor_index, 1, a.layout);
  });
  EXPECT_LT(worst_mismatch(full, dc_model, {0.0}), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Ladders, TbrReduction,
                         testing::Values(CircuitCase{"RC", 0.0}, CircuitCase{"RLC", 1e-2}),
                         [](const testing::TestParamInfo<CircuitCase>& info) { return info.param.name; });

// Each basis, projected and written as a netlist, gives a netlist whose own
// port response follows the full circuit's: "V1 n1 0" drives the near end and
// "I1 n61 0" feeds the far end of the RC ladder.
TEST(TbrReductionWritten, WrittenNetlistFollowsTheFullCircuit) {
  const Mna full = ladder(60, 1.0, 1e-3, 0.0);
  Arranged a;
  ASSERT_TRUE(arrange(full, a));
  std::vector<std::complex<double>> band;
  for (double f : {0.0, 0.01, 0.1, 1.0, 10.0, 100.0}) band.emplace_back(0.0, kTwoPi * f);

  for (int method = 0; method < 2; ++method) {
    SCOPED_TRACE(method == 0 ? "adaptive TBR" : "poor man's TBR");
    itpp::mat V;
    bool ok = false;
    (void)console_of([&] {
      ok = method == 0 ? adp_tbr(a.G, a.C, a.B, V, 4, 100, 0.01, 100.0, 1e-6, 1e-10)
                       : pmtbr_gauss(a.G, a.C, a.B, V, 10, 12, 100.0, 0.01);
    });
    ASSERT_TRUE(ok);
    ReducedModel model;
    (void)console_of([&] { project_model(a.G, a.C, a.B, model, V, full.first_inductor_index, 1, a.layout); });

    const std::string path = testing::TempDir() + "tbr_written_" + std::to_string(method) + ".sp";
    std::remove(path.c_str());
    WriteStatus status = WriteStatus::ok;
    (void)console_of([&] {
      const ModelPorts ports{a.layout.n_isrc_nodes, a.layout.n_vsrc_nodes, {"I1"}, {"V1"}, {"n61", "0"}, {"n1", "0"}};
      WriteSettings settings;
      settings.output = path;
      status = write_reduced_netlist(model, ports, RealizeOptions(), settings);
    });
    ASSERT_EQ(status, WriteStatus::ok) << write_status_text(status);
    // Ports in the full circuit's column order: the voltage source first.
    truth::TextCircuit written;
    std::string why;
    ASSERT_TRUE(truth::read_text_circuit(path, {"V1", "I1"}, written, why)) << why;
    std::remove(path.c_str());
    EXPECT_LT(written.G.rows(), full.G.rows() / 2);
    double worst = 0.0;
    for (const std::complex<double>& s : band)
      worst = std::max(worst, truth::relative_difference(truth::port_response(written.G, written.C, written.B, s),
                                                         truth::port_response(full.G, full.C, full.B, s)));
    EXPECT_LT(worst, 2e-3);
  }
}

}  // namespace
