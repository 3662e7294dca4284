// Times each stage of one reduction, the way the driver runs them, so that the
// share of every stage besides the factorisation can be read off:
//
//   qurel_stages <netlist> delay <order>
//   qurel_stages <netlist> analog <order> <nsamp> <fmin> <fmax>
//
// prints "** stage <name>: <seconds>" for the parse, the exchange files (written
// and read back), the port arrangement, the basis, the projection and the
// writer (which appends to <netlist stem>_stages.sp, removed afterwards), then
// the total. The basis stage holds the factorisations and solves that
// lu_limit measures on their own.
#include "netlist/exchange_files.h"
#include "netlist/parser.h"
#include "netlist/writer.h"
#include "reduction/krylov_basis.h"
#include "reduction/port_arrangement.h"
#include "reduction/projection.h"
#include "reduction/sampling_basis.h"
#include "reduction/sparse_lu.h"
#include "util/path.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct StageClock {
  Clock::time_point start = Clock::now();
  Clock::time_point first = start;
  void lap(const char* stage) {
    const Clock::time_point now = Clock::now();
    std::printf("** stage %s: %g\n", stage, std::chrono::duration<double>(now - start).count());
    std::fflush(stdout);
    start = now;
  }
  void total() const {
    std::printf("** stage total: %g\n", std::chrono::duration<double>(Clock::now() - first).count());
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: qurel_stages <netlist> delay <order>\n"
               "       qurel_stages <netlist> analog <order> <nsamp> <fmin> <fmax>\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string path = argv[1];
  const std::string mode = argv[2];
  const int order = std::atoi(argv[3]);
  const bool analog = mode == "analog";
  if (order < 1 || (mode != "delay" && !analog) || argc != (analog ? 7 : 4)) return usage();
  const int nsamp = analog ? std::atoi(argv[4]) : 0;
  const double fmin = analog ? std::atof(argv[5]) : 0.0;
  const double fmax = analog ? std::atof(argv[6]) : 0.0;

  StageClock clock;
  ParsedCircuit circuit;
  {
    NetlistTables tables;
    if (read_netlist(path, tables) != 1) return 1;
    clock.lap("parse");
    if (!write_exchange_files(path, tables)) return 1;
  }
  clock.lap("exchange_write");
  if (!read_exchange_files(path, circuit)) return 1;
  clock.lap("exchange_read");

  itpp::Sparse_Mat<double> G, C, B;
  PortLayout layout;
  const int k = circuit.first_inductor_index;
  const int n_vsrc = circuit.n_vsrc;
  if (arrange_ports(circuit.G, circuit.C, circuit.B, G, C, B, k, n_vsrc, layout) != ArrangeStatus::ok) {
    std::printf("** the ports are outside the limits\n");
    return 1;
  }
  clock.lap("arrange");

  itpp::mat V;
  const int64_t status = analog ? sampling_basis(G, C, B, V, order, nsamp, fmax, fmin)
                                : krylov_basis(order, G, C, B, V);
  if (!lu_ok(status)) {
    std::printf("** the basis failed: %s\n", lu_status_text(status).c_str());
    return 1;
  }
  clock.lap("basis");

  ReducedModel model;
  project_model(G, C, B, model, V, k, n_vsrc, layout);
  clock.lap("project");

  const std::string stem = path_stem(path);
  const std::string output = stem + "_stages.sp";
  (void) std::remove(output.c_str());
  const ModelPorts ports{layout.n_isrc_nodes, layout.n_vsrc_nodes, circuit.isrc_names, circuit.vsrc_names,
                         circuit.isrc_terminals, circuit.vsrc_terminals};
  WriteSettings settings;
  settings.output = output;
  const WriteStatus written = write_reduced_netlist(model, ports, RealizeOptions(), settings);
  (void) std::remove(output.c_str());
  if (written != WriteStatus::ok) {
    std::printf("** the writer failed: %s\n", write_status_text(written));
    return 1;
  }
  clock.lap("write");
  clock.total();
  return 0;
}
