// Both TBR-style builders end to end: port arrangement, basis, structure-
// preserving projection, and the reduced port response against the full MNA
// system's (voltage-source branches included).
#include "reduction/adaptive_tbr.h"
#include "reduction/pmtbr.h"
#include "reduction/port_arrangement.h"
#include "reduction/projection.h"
#include "netlist/writer.h"

#include "tbr_test_helpers.h"

#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tbr_test::console_of;

const double kTwoPi = 6.283185307179586;

// A ladder of `segments` series resistors r (nodes 1 .. segments + 1) with a
// capacitor c from every node to ground, and optionally a series inductor l
// in the middle segment; a voltage source drives node 1 and a current source
// feeds the last node. Stamped in MNA order: nodes, inductor current, voltage
// branch; B's columns: the voltage source, then the current source.
struct Mna {
  itpp::mat G, C, B;
  int first_inductor_index = 0;
};

Mna ladder(int segments, double r, double c, double l) {
  const int nodes = segments + 1;
  const int inductors = l > 0 ? 1 : 0;
  const int size = nodes + inductors + 1;
  Mna m;
  m.first_inductor_index = nodes + 1;
  m.G = itpp::zeros(size, size);
  m.C = itpp::zeros(size, size);
  m.B = itpp::zeros(size, 2);
  const int middle = segments / 2;
  for (int s = 0; s < segments; ++s) {
    const int a = s, b = s + 1;  // rows of nodes s + 1 and s + 2
    if (inductors && s == middle) {
      const int row = nodes;
      m.C(row, row) = l;
      m.G(row, a) = -1.0;
      m.G(row, b) = 1.0;
      m.G(a, row) = 1.0;
      m.G(b, row) = -1.0;
      continue;
    }
    m.G(a, a) += 1 / r;
    m.G(b, b) += 1 / r;
    m.G(a, b) -= 1 / r;
    m.G(b, a) -= 1 / r;
  }
  for (int i = 0; i < nodes; ++i) m.C(i, i) += c;
  m.G(nodes - 1, nodes - 1) += 1e-3;  // a leak at the far end keeps G regular
  const int branch = size - 1;
  m.G(branch, 0) = -1.0;
  m.G(0, branch) = 1.0;
  m.B(branch, 0) = -1.0;
  m.B(nodes - 1, 1) = -1.0;
  return m;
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

// The MNA system of a written netlist of R, C, L, V and I lines (values as
// plain numbers), stamped like the ladder: nodes in order of appearance, then
// inductor currents, then voltage branches; B's columns the voltage sources,
// then the current sources, each in file order.
bool read_back(const std::string& path, Mna& m) {
  std::ifstream in(path.c_str());
  if (!in) return false;
  struct Card {
    char kind;
    int a, b;
    double value;
  };
  std::map<std::string, int> node_of;
  node_of["0"] = 0;
  std::vector<Card> cards;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, n1, n2, value;
    if (!(words >> name >> n1 >> n2 >> value)) continue;
    const char kind = static_cast<char>(std::toupper(name[0]));
    if (std::string("RCLVI").find(kind) == std::string::npos) continue;
    for (const std::string& node : {n1, n2})
      if (!node_of.count(node)) node_of[node] = static_cast<int>(node_of.size());
    cards.push_back({kind, node_of[n1], node_of[n2], std::stod(value)});
  }
  const int nodes = static_cast<int>(node_of.size()) - 1;
  int n_l = 0, n_v = 0, n_i = 0;
  for (const Card& c : cards) {
    n_l += c.kind == 'L';
    n_v += c.kind == 'V';
    n_i += c.kind == 'I';
  }
  const int size = nodes + n_l + n_v;
  m.first_inductor_index = nodes + 1;
  m.G = itpp::zeros(size, size);
  m.C = itpp::zeros(size, size);
  m.B = itpp::zeros(size, n_v + n_i);
  auto stamp = [](itpp::mat& M, int a, int b, double v) {
    if (a > 0) M(a - 1, a - 1) += v;
    if (b > 0) M(b - 1, b - 1) += v;
    if (a > 0 && b > 0) {
      M(a - 1, b - 1) -= v;
      M(b - 1, a - 1) -= v;
    }
  };
  auto incidence = [&m](int row, int a, int b) {
    if (a > 0) {
      m.G(row, a - 1) = -1.0;
      m.G(a - 1, row) = 1.0;
    }
    if (b > 0) {
      m.G(row, b - 1) = 1.0;
      m.G(b - 1, row) = -1.0;
    }
  };
  int l = 0, v = 0, i = 0;
  for (const Card& c : cards) {
    switch (c.kind) {
      case 'R': stamp(m.G, c.a, c.b, 1.0 / c.value); break;
      case 'C': stamp(m.C, c.a, c.b, c.value); break;
      case 'L': {
        const int row = nodes + l++;
        m.C(row, row) = c.value;
        incidence(row, c.a, c.b);
        break;
      }
      case 'V': {
        const int row = nodes + n_l + v;
        incidence(row, c.a, c.b);
        m.B(row, v++) = -1.0;
        break;
      }
      case 'I': {
        const int col = n_v + i++;
        if (c.a > 0) m.B(c.a - 1, col) = -1.0;
        if (c.b > 0) m.B(c.b - 1, col) = 1.0;
        break;
      }
    }
  }
  return true;
}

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
    Mna written;
    ASSERT_TRUE(read_back(path, written));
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
