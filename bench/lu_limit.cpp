// The factorisation floor of a reduction: what any implementation of the
// tool's algorithms must spend on a netlist, measured without the rest of the
// tool.
//
//   lu_limit <netlist> delay <order> [refine]
//     factorises G once and runs order x p solves, each port's on the Krylov
//     recursion's right-hand sides (its vector, then C times the solution);
//   lu_limit <netlist> analog <nsamp> <fmin> <fmax> [refine]
//     factorises G and G + s C at the nsamp real shifts of the "by_order"
//     method (one symbolic analysis, made at the first shift) and runs p solves
//     per factorisation: the zero-frequency columns G^-1 B are part of the
//     method's basis, so like the tool it makes nsamp + 1 factorisations;
//   lu_limit <netlist> complex <points> <fmin> <fmax> [refine]
//     factorises G + j w C at <points> frequencies spread logarithmically over
//     the range and runs p solves per frequency (the solver work of an
//     adaptive run that sampled that many frequencies).
//
// The netlist is read by the tool's own parser (in memory: no exchange files),
// the matrix is built straight in compressed columns over the node and
// inductor unknowns (a unit conductance at every voltage-source node, as the
// port arrangement gives the engines), and every factorisation and solve goes
// through the tool's sparse LU wrapper. Iterative refinement is off unless
// "refine" is given: the floor is what the solves need (the delay-mode basis
// runs them without refinement too). The stages are timed and
// printed as "** limit <stage>: <seconds>"; a failed factorisation or a solve
// that is not finite ends the program with status 1.
#include "netlist/parser.h"
#include "reduction/port_solves.h"
#include "reduction/sampling_basis.h"
#include "reduction/sparse_lu.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int usage() {
  std::fprintf(stderr,
               "usage: lu_limit <netlist> delay <order> [refine]\n"
               "       lu_limit <netlist> analog <nsamp> <fmin> <fmax> [refine]\n"
               "       lu_limit <netlist> complex <points> <fmin> <fmax> [refine]\n");
  return 2;
}

// The pencil G + s C in compressed columns from the stamps of G and C (given
// on the engines' 0-based unknowns by `index`, negative for what the engines do
// not see): a counting pass sizes the columns, a second pass fills them, then
// each column is sorted by row and its duplicates summed in place. 24 bytes per
// stamp, O(stamps) besides the sort of each short column.
template <class Index>
ShiftedPencil pencil_from_stamps(int64_t n, const StampMap& g, const StampMap& c, Index index,
                                 const std::vector<int64_t>& unit_diagonal) {
  std::vector<int64_t> starts(static_cast<size_t>(n) + 1, 0);
  auto count = [&](const StampMap& stamps) {
    for (const Stamp& s : stamps)
      if (index(s.row) >= 0 && index(s.col) >= 0) ++starts[static_cast<size_t>(index(s.col)) + 1];
  };
  count(g);
  count(c);
  for (int64_t d : unit_diagonal) ++starts[static_cast<size_t>(d) + 1];
  for (int64_t k = 0; k < n; ++k) starts[k + 1] += starts[k];

  ShiftedPencil pencil;
  CscMatrix& m = pencil.matrix;
  const size_t total = static_cast<size_t>(starts[n]);
  m.n_rows = m.n_cols = n;
  m.row_indices.resize(total);
  pencil.g_values.assign(total, 0.0);
  pencil.c_values.assign(total, 0.0);
  std::vector<int64_t> next(starts.begin(), starts.end() - 1);
  auto fill = [&](const StampMap& stamps, std::vector<double>& values) {
    for (const Stamp& s : stamps) {
      const int64_t r = index(s.row), col = index(s.col);
      if (r < 0 || col < 0) continue;
      const size_t at = static_cast<size_t>(next[col]++);
      m.row_indices[at] = r;
      values[at] = s.value;
    }
  };
  fill(g, pencil.g_values);
  fill(c, pencil.c_values);
  for (int64_t d : unit_diagonal) {
    const size_t at = static_cast<size_t>(next[d]++);
    m.row_indices[at] = d;
    pencil.g_values[at] = 1.0;
  }

  struct Cell {
    int64_t row;
    double g, c;
  };
  std::vector<Cell> column;
  m.col_starts.assign(static_cast<size_t>(n) + 1, 0);
  size_t kept = 0;
  for (int64_t col = 0; col < n; ++col) {
    column.clear();
    for (int64_t at = starts[col]; at < starts[col + 1]; ++at)
      column.push_back({m.row_indices[at], pencil.g_values[at], pencil.c_values[at]});
    std::sort(column.begin(), column.end(), [](const Cell& a, const Cell& b) { return a.row < b.row; });
    // kept never passes starts[col], so the compaction writes behind the reads.
    for (size_t k = 0; k < column.size(); ++k) {
      if (k > 0 && column[k].row == column[k - 1].row) {
        pencil.g_values[kept - 1] += column[k].g;
        pencil.c_values[kept - 1] += column[k].c;
        continue;
      }
      m.row_indices[kept] = column[k].row;
      pencil.g_values[kept] = column[k].g;
      pencil.c_values[kept] = column[k].c;
      ++kept;
    }
    m.col_starts[col + 1] = static_cast<int64_t>(kept);
  }
  m.row_indices.resize(kept);
  pencil.g_values.resize(kept);
  pencil.c_values.resize(kept);
  m.values = pencil.g_values;
  return pencil;
}

// One port's right-hand side: its few (row, value) entries. Kept sparse, as
// the tool keeps B, so that the limit's memory holds no dense n-vector per
// port that no implementation needs.
using PortEntries = std::vector<std::pair<int64_t, double>>;

// The engines' view of a parsed netlist: the pencil over node and inductor
// unknowns and one right-hand side per port.
struct LimitCircuit {
  ShiftedPencil pencil;
  std::vector<PortEntries> rhs;
};

// Runs solve(b) for every port's right-hand side, scattered into the dense b
// (all zeros on entry and on return).
template <class Solve>
void for_each_port(const LimitCircuit& circuit, std::vector<double>& b, Solve solve) {
  for (const PortEntries& port : circuit.rhs) {
    for (const auto& [r, v] : port) b[static_cast<size_t>(r)] += v;
    solve(b.data());
    for (const auto& [r, v] : port) b[static_cast<size_t>(r)] = 0.0;
  }
}

bool build_circuit(NetlistTables& t, LimitCircuit& out) {
  int64_t n_unknowns = 0;
  for (int u : t.unknowns) n_unknowns = std::max<int64_t>(n_unknowns, u);
  const int64_t n = n_unknowns - t.n_vsrc;  // the voltage-source branches are cut
  if (n < 1) return false;
  // Unknown u (1-based) of a name id, -1 for ground, branches and non-unknowns.
  auto index = [&](int id) -> int64_t {
    const int u = t.unknowns[static_cast<size_t>(id)];
    return (u >= 1 && u <= n) ? u - 1 : -1;
  };
  // Voltage sources: a unit conductance and a unit injection at each terminal node.
  std::unordered_map<std::string, int> id_of;
  if (!t.vsrc_terminals.empty())
    for (size_t id = 0; id < t.names.size(); ++id) id_of.emplace(t.names[id], static_cast<int>(id));
  std::vector<PortEntries> rhs;
  std::vector<int64_t> unit_diagonal;
  for (int k = 0; k < t.n_vsrc; ++k) {
    PortEntries b;
    for (int side = 0; side < 2; ++side) {
      const auto found = id_of.find(t.vsrc_terminals[static_cast<size_t>(2 * k + side)]);
      const int64_t r = found == id_of.end() ? -1 : index(found->second);
      if (r < 0) continue;
      unit_diagonal.push_back(r);
      b.emplace_back(r, side == 0 ? 1.0 : -1.0);
    }
    rhs.push_back(std::move(b));
  }
  // Current sources: their B entries at their nodes.
  std::vector<PortEntries> isrc(static_cast<size_t>(t.n_isrc));
  for (const Stamp& s : t.b_stamps) {
    const int port = t.ports[static_cast<size_t>(s.col)] - t.n_vsrc - 1;
    const int64_t r = index(s.row);
    if (port >= 0 && port < t.n_isrc && r >= 0) isrc[static_cast<size_t>(port)].emplace_back(r, s.value);
  }
  for (auto& b : isrc) rhs.push_back(std::move(b));
  out.pencil = pencil_from_stamps(n, t.g_stamps, t.c_stamps, index, unit_diagonal);
  out.rhs = std::move(rhs);
  return !out.rhs.empty();
}

bool finite(const std::vector<double>& x) { return all_finite(x.data(), x.size()); }

[[noreturn]] void fail(const char* what, int64_t status) {
  std::printf("** limit failed: %s (%s)\n", what, lu_status_text(status).c_str());
  std::exit(1);
}

// Delay mode: one factorisation of G, order x p solves on the Krylov
// recursion's right-hand sides: a port's vector, then C times the previous
// solution (scaled to a largest entry of 1, which changes no solve's cost).
// UMFPACK's forward solve skips the zero entries of a right-hand side, so
// solving with the sparse port vectors order times over would measure less
// than the method's solves, whose right-hand sides after the first are dense.
// The products with C are timed with the solves: the method needs them too.
void run_delay(LimitCircuit& circuit, int order, bool refine) {
  const CscMatrix& A = circuit.pencil.matrix;  // values hold G
  const std::vector<double>& c_values = circuit.pencil.c_values;
  const size_t n = static_cast<size_t>(A.n_rows);
  RealLu lu;
  lu.set_iterative_refinement(refine);
  Clock::time_point t0 = Clock::now();
  int64_t status = lu.analyze(A);
  if (!lu_ok(status)) fail("symbolic analysis of G", status);
  std::printf("** limit analyse: %g\n", seconds_since(t0));
  t0 = Clock::now();
  status = lu.factorize(A);
  if (!lu_ok(status)) fail("factorisation of G", status);
  lu.release_symbolic();
  std::printf("** limit factorise: %g\n", seconds_since(t0));
  t0 = Clock::now();
  std::vector<double> b(n, 0.0), x(n);
  for (const PortEntries& port : circuit.rhs) {
    std::fill(b.begin(), b.end(), 0.0);
    for (const auto& [r, v] : port) b[static_cast<size_t>(r)] += v;
    for (int k = 0; k < order; ++k) {
      status = lu.solve(A, b.data(), x.data());
      if (!lu_ok(status) || !finite(x)) fail("solve with G", status);
      if (k + 1 == order) break;
      std::fill(b.begin(), b.end(), 0.0);
      for (size_t col = 0; col < n; ++col)
        for (int64_t at = A.col_starts[col]; at < A.col_starts[col + 1]; ++at)
          b[static_cast<size_t>(A.row_indices[at])] += c_values[static_cast<size_t>(at)] * x[col];
      double largest = 0.0;
      for (double v : b) largest = std::max(largest, std::fabs(v));
      if (largest > 0.0)
        for (double& v : b) v /= largest;
    }
  }
  std::printf("** limit solves: %g (%zu)\n", seconds_since(t0), order * circuit.rhs.size());
}

// Analog "by_order": one analysis at the first shift, then the factorisation
// of G and of every real shift, each with its p solves.
void run_real_shifts(LimitCircuit& circuit, const itpp::vec& shifts, bool refine) {
  ShiftedPencil& pencil = circuit.pencil;
  const size_t n = static_cast<size_t>(pencil.matrix.n_rows);
  RealLu lu;
  lu.set_iterative_refinement(refine);
  double analyse = 0.0, factorise = 0.0, solves = 0.0;
  std::vector<double> b(n, 0.0), x(n);
  set_real_shift(pencil, shifts(0));
  Clock::time_point t0 = Clock::now();
  int64_t status = lu.analyze(pencil.matrix);
  if (!lu_ok(status)) fail("symbolic analysis of G + s C", status);
  analyse = seconds_since(t0);
  // Shift 0 (G itself), then the shifts in order.
  for (int i = -1; i < shifts.size(); ++i) {
    set_real_shift(pencil, i < 0 ? 0.0 : shifts(i));
    t0 = Clock::now();
    status = lu.factorize(pencil.matrix);
    if (!lu_ok(status)) fail(i < 0 ? "factorisation of G" : "factorisation of G + s C", status);
    if (i == shifts.size() - 1) lu.release_symbolic();
    factorise += seconds_since(t0);
    t0 = Clock::now();
    for_each_port(circuit, b, [&](const double* rhs) {
      const int64_t solved = lu.solve(pencil.matrix, rhs, x.data());
      if (!lu_ok(solved) || !finite(x)) fail("solve with G + s C", solved);
    });
    solves += seconds_since(t0);
  }
  std::printf("** limit analyse: %g\n** limit factorise: %g (%d)\n** limit solves: %g (%zu)\n", analyse,
              factorise, shifts.size() + 1, solves, (shifts.size() + 1) * circuit.rhs.size());
}

// Adaptive: one analysis, a complex factorisation and p solves per frequency.
void run_complex(LimitCircuit& circuit, int points, double fmin, double fmax, bool refine) {
  ShiftedPencil& pencil = circuit.pencil;
  const size_t n = static_cast<size_t>(pencil.matrix.n_rows);
  ComplexLu lu;
  lu.set_iterative_refinement(refine);
  double analyse = 0.0, factorise = 0.0, solves = 0.0;
  std::vector<double> b(n, 0.0), xr(n), xi(n);
  for (int i = 0; i < points; ++i) {
    const double f = points == 1 ? fmax : fmin * std::pow(fmax / fmin, static_cast<double>(i) / (points - 1));
    set_imaginary_shift(pencil, 6.283185307179586 * f);
    Clock::time_point t0 = Clock::now();
    if (i == 0) {
      const int64_t status = lu.analyze(pencil.matrix);
      if (!lu_ok(status)) fail("symbolic analysis of G + jwC", status);
      analyse = seconds_since(t0);
      t0 = Clock::now();
    }
    const int64_t status = lu.factorize(pencil.matrix);
    if (!lu_ok(status)) fail("factorisation of G + jwC", status);
    if (i == points - 1) lu.release_symbolic();
    factorise += seconds_since(t0);
    t0 = Clock::now();
    for_each_port(circuit, b, [&](const double* rhs) {
      const int64_t solved = lu.solve(pencil.matrix, rhs, nullptr, xr.data(), xi.data());
      if (!lu_ok(solved) || !finite(xr) || !finite(xi)) fail("solve with G + jwC", solved);
    });
    solves += seconds_since(t0);
  }
  std::printf("** limit analyse: %g\n** limit factorise: %g\n** limit solves: %g (%zu)\n", analyse,
              factorise, solves, static_cast<size_t>(points) * circuit.rhs.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string path = argv[1];
  const std::string mode = argv[2];
  const int count = std::atoi(argv[3]);
  const bool frequencies = mode == "analog" || mode == "complex";
  const int fixed = frequencies ? 6 : 4;
  if (count < 1 || (mode != "delay" && !frequencies) || argc < fixed || argc > fixed + 1) return usage();
  const bool refine = argc == fixed + 1 && std::string(argv[fixed]) == "refine";
  if (argc == fixed + 1 && !refine) return usage();
  const double fmin = frequencies ? std::atof(argv[4]) : 0.0;
  const double fmax = frequencies ? std::atof(argv[5]) : 0.0;
  if (frequencies && !(fmin > 0.0 && fmax > 0.0)) return usage();

  Clock::time_point t0 = Clock::now();
  LimitCircuit circuit;
  {
    NetlistTables tables;
    if (read_netlist(path, tables) != 1) return 1;
    std::printf("** limit read: %g\n", seconds_since(t0));
    if (!build_circuit(tables, circuit)) {
      std::printf("** limit failed: the netlist has no unknowns or no ports\n");
      return 1;
    }
  }
  std::printf("** limit parse: %g\n", seconds_since(t0));
  std::printf("** limit unknowns: %lld, entries: %zu, ports: %zu\n",
              static_cast<long long>(circuit.pencil.matrix.n_rows), circuit.pencil.g_values.size(),
              circuit.rhs.size());

  if (mode == "delay")
    run_delay(circuit, count, refine);
  else if (mode == "analog")
    run_real_shifts(circuit, sampling_shifts(count, fmin, fmax), refine);
  else
    run_complex(circuit, count, fmin, fmax, refine);
  return 0;
}
