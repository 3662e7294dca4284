#include "netlist/dc_paths.h"

#include "util/line_split.h"
#include "util/message_text.h"
#include "util/name_index.h"
#include "util/text_io.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <vector>

namespace {

struct DisjointSets {
  std::vector<int> parent;
  explicit DisjointSets(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int find(int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  // False when a and b were joined already.
  bool join(int a, int b) {
    a = find(a);
    b = find(b);
    if (a == b) return false;
    parent[std::max(a, b)] = std::min(a, b);
    return true;
  }
};

// Whether the exact sum of the values is zero. The running sum is kept as
// partial sums that do not overlap in their bits (each addition split into
// its rounded sum and the exact rounding error), so no bit is lost; such a
// list sums to zero only when every partial is zero.
bool exact_sum_is_zero(const double* values, size_t count, std::vector<double>& partials) {
  partials.clear();
  for (size_t k = 0; k < count; ++k) {
    double x = values[k];
    size_t kept = 0;
    for (double y : partials) {
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double high = x + y;
      const double low = y - (high - x);
      if (low != 0.0) partials[kept++] = low;
      x = high;
    }
    partials.resize(kept);
    partials.push_back(x);
  }
  return std::all_of(partials.begin(), partials.end(), [](double p) { return p == 0.0; });
}

// The number of the first line of the netlist whose card (R, C, L, G, V or I)
// names `name` as a node (a field after the first) or, with as_element, as
// its own name (the first field); 0 when there is none or the netlist cannot
// be read.
long first_line_naming(const std::string& path, const std::string& name, bool as_element) {
  TextReader in;
  if (!open_reader(in, path)) return 0;
  std::string_view line;
  std::vector<std::string_view> fields;
  long number = 0;
  while (read_line(in, line)) {
    ++number;
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    split_line(line, " \t", fields);
    if (fields.empty() || std::string_view("RrCcLlGgVvIi").find(fields[0][0]) == std::string_view::npos)
      continue;
    if (as_element) {
      if (same_name(fields[0], name)) return number;
      continue;
    }
    for (size_t k = 1; k < fields.size(); ++k)
      if (same_name(fields[k], name)) return number;
  }
  return 0;
}

}  // namespace

DcFault find_dc_fault(const NetlistTables& t) {
  DcFault fault;
  const size_t m = t.names.size();
  const int N = t.n_nodes;
  int last_unknown = 0;
  for (size_t id = 0; id < m; ++id) last_unknown = std::max(last_unknown, t.unknowns[id]);
  const int last_inductor = last_unknown - t.n_vsrc;  // inductors: N + 1 .. last_inductor
  auto is_unknown = [&](int id) { return t.unknowns[id] >= 1; };
  auto is_node = [&](int id) { return t.unknowns[id] >= 1 && t.unknowns[id] <= N; };
  auto counts_in_sum = [&](const Stamp& s) { return s.value != 0.0 && is_unknown(s.row) && is_node(s.col); };

  // One pass: nets (the unknowns joined by the off-diagonal entries of G)
  // and, per row, the rounded sum over the node columns with a bound on its
  // rounding error. A sum beyond its bound is not zero, and ties its net:
  // that settles every net of a sound circuit without exact sums.
  DisjointSets nets(m);
  std::vector<double> sum(m, 0.0), magnitude(m, 0.0);
  std::vector<int> terms(m, 0);
  for (const Stamp& s : t.g_stamps) {
    if (s.value != 0.0 && s.row != s.col && is_unknown(s.row) && is_unknown(s.col)) nets.join(s.row, s.col);
    if (!counts_in_sum(s)) continue;
    sum[s.row] += s.value;
    magnitude[s.row] += std::fabs(s.value);
    ++terms[s.row];
  }
  std::vector<char> tied(m, 0);
  for (size_t id = 0; id < m; ++id) {
    // |rounded - exact| <= (terms - 1) u sum|v| (u = 2^-53), with room to spare.
    if (terms[id] > 0 && std::fabs(sum[id]) > terms[id] * 0x1p-52 * magnitude[id])
      tied[nets.find(static_cast<int>(id))] = 1;
  }
  sum = std::vector<double>();
  magnitude = std::vector<double>();

  // The rows of nets not tied so far, summed exactly (their values gathered
  // by row first). None in a sound circuit.
  auto open_net = [&](int id) { return !tied[nets.find(id)]; };
  bool any_open = false;
  for (size_t id = 0; id < m && !any_open; ++id) any_open = terms[id] > 0 && open_net(static_cast<int>(id));
  if (any_open) {
    std::vector<size_t> start(m + 1, 0);
    for (size_t id = 0; id < m; ++id)
      start[id + 1] = start[id] + (open_net(static_cast<int>(id)) ? static_cast<size_t>(terms[id]) : 0);
    auto doubtful = [&](const Stamp& s) { return counts_in_sum(s) && open_net(s.row); };
    std::vector<double> values(start[m]);
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (const Stamp& s : t.g_stamps)
      if (doubtful(s)) values[fill[s.row]++] = s.value;
    std::vector<double> partials;
    std::vector<char> nonzero(m, 0);
    for (size_t id = 0; id < m; ++id) {
      const size_t count = start[id + 1] - start[id];
      if (count > 0 && !exact_sum_is_zero(values.data() + start[id], count, partials)) nonzero[id] = 1;
    }
    for (size_t id = 0; id < m; ++id)
      if (nonzero[id]) tied[nets.find(static_cast<int>(id))] = 1;
  }

  for (size_t id = 0; id < m; ++id) {
    if (!is_node(static_cast<int>(id)) || !open_net(static_cast<int>(id))) continue;
    if (fault.kind == DcFault::none || t.unknowns[id] < t.unknowns[fault.id]) {
      fault.kind = DcFault::floating_net;
      fault.id = static_cast<int>(id);
    }
  }
  if (fault.kind == DcFault::floating_net) {
    const int root = nets.find(fault.id);
    for (size_t id = 0; id < m; ++id)
      if (is_node(static_cast<int>(id)) && nets.find(static_cast<int>(id)) == root) ++fault.net_nodes;
    return fault;
  }
  if (last_inductor <= N) return fault;

  // Loops of inductors: each inductor joins its nodes (ground, id 0, where it
  // has one node entry, or none); one that joins two nodes joined already
  // closes a loop.
  std::vector<int> first(m, 0), second(m, 0);
  std::vector<int> inductors;
  for (size_t id = 0; id < m; ++id)
    if (t.unknowns[id] > N && t.unknowns[id] <= last_inductor) inductors.push_back(static_cast<int>(id));
  for (const Stamp& s : t.g_stamps) {
    const int u = t.unknowns[s.row];
    if (s.value == 0.0 || u <= N || u > last_inductor || !is_node(s.col)) continue;
    if (first[s.row] == 0)
      first[s.row] = s.col;
    else if (first[s.row] != s.col && second[s.row] == 0)
      second[s.row] = s.col;
  }
  std::sort(inductors.begin(), inductors.end(), [&](int a, int b) { return t.unknowns[a] < t.unknowns[b]; });
  DisjointSets loops(m);
  for (int l : inductors) {
    if (!loops.join(first[l], second[l])) {
      fault.kind = DcFault::inductor_loop;
      fault.id = l;
      return fault;
    }
  }
  return fault;
}

std::string dc_fault_cause(const std::string& path, const NetlistTables& tables) {
  const DcFault fault = find_dc_fault(tables);
  if (fault.kind == DcFault::none) return std::string();
  const std::string& name = tables.names[fault.id];
  const long line = first_line_naming(path, name, fault.kind == DcFault::inductor_loop);
  const std::string where = line > 0 ? " (line " + std::to_string(line) + ")" : std::string();
  if (fault.kind == DcFault::inductor_loop) {
    return "the inductor " + message_excerpt(name) + where +
           " closes a loop of inductors (ground counts as a node), whose current nothing fixes at DC, so "
           "the conductance matrix is singular (likely cause: inductors in parallel or in a ring without "
           "resistance)";
  }
  std::string cause = "the node " + message_excerpt(name) + where;
  if (fault.net_nodes > 1) {
    const int others = fault.net_nodes - 1;
    cause += " and the " + std::to_string(others) + (others > 1 ? " nodes" : " node") + " joined to it have";
  } else {
    cause += " has";
  }
  return cause +
         " no DC path to ground, so the conductance matrix is singular (likely causes: a net whose pins are "
         "all current sources or capacitors, an island of capacitors or inductors, a title read as a card on "
         "line 1: a title must begin with *)";
}
