#include "reduction/port_arrangement.h"

#include "reduction/sparse_columns.h"
#include "reduction/sparse_utils.h"

#include <algorithm>
#include <iostream>
#include <utility>

// The arrangement is defined as a sequence of exchanges of two unknowns (rows
// and columns of G and C, rows of B, swap_sparse_rows/cols) interleaved with
// scans of B's columns and of the voltage-source branch rows of G. Done
// literally, every exchange walks all columns of the matrices: O(port nodes x
// nnz), minutes for hundreds of ports on a million unknowns. Here the same
// exchanges are replayed on a permutation only (the scans need nothing else:
// B's node rows and G's branch rows only move, the writes of the voltage-source
// step land at rows that are never exchanged again), and the permutation is
// then applied once, in O(nnz), together with the cut. For a circuit within the
// port limits the result is the swap composition's entry for entry; circuits
// outside them are refused before anything is changed.

namespace {

// Where the unknowns are while the exchanges are replayed.
struct Placement {
  std::vector<int> source_at;  // source_at[q]: the original unknown now at position q
  std::vector<int> position;   // position[u]: where original unknown u is now

  explicit Placement(int n) : source_at(static_cast<size_t>(n)), position(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) source_at[i] = position[i] = i;
  }
  void exchange(int a, int b) {
    std::swap(source_at[a], source_at[b]);
    position[source_at[a]] = a;
    position[source_at[b]] = b;
  }
};

// A voltage-source port node: its final position and the injection written into B there.
struct Injection {
  int node;
  int column;
  double value;
};

bool by_position(const std::pair<int, double>& a, const std::pair<int, double>& b) { return a.first < b.first; }

ArrangeStatus voltage_source_row_error(double g) {
  std::cout << "G_val: " << g << std::endl;
  std::cout << "error: MNA voltage source error" << std::endl;
  return ArrangeStatus::voltage_source_row;
}

// Column c of S with `value` added at row r (or appended there), stored at
// its exact size; a sum of exactly zero leaves no element.
void add_to_entry(itpp::Sparse_Mat<double>& S, int r, int c, double value) {
  itpp::Sparse_Vec<double> col = S.get_col(c);
  col.add_elem(r, value);
  col.compact();
  S.set_col(c, col);
}

void set_entry(itpp::Sparse_Mat<double>& S, int r, int c, double value) {
  itpp::Sparse_Vec<double> col = S.get_col(c);
  col.set(r, value);
  col.compact();
  S.set_col(c, col);
}

}  // namespace

const char* arrange_status_text(ArrangeStatus status) {
  switch (status) {
    case ArrangeStatus::ok: return "ok";
    case ArrangeStatus::shared_port_node: return "a node is a terminal of more than one port source";
    case ArrangeStatus::port_without_node: return "a port source has no terminal other than ground";
    case ArrangeStatus::voltage_source_row: return "a voltage-source row holds no unit entry";
  }
  return "unknown port arrangement status";
}

ArrangeStatus arrange_ports(itpp::Sparse_Mat<double>& G, itpp::Sparse_Mat<double>& C,
                            itpp::Sparse_Mat<double>& B, itpp::Sparse_Mat<double>& G_out,
                            itpp::Sparse_Mat<double>& C_out, itpp::Sparse_Mat<double>& B_out,
                            int first_inductor_index, int n_vsrc, PortLayout& layout) {
  const int N = B.rows();
  const int p = B.cols();
  const int Nn = N - n_vsrc;
  // Node unknowns are positions 0 .. k-2; the bound keeps the scans inside the
  // matrices whatever the caller passes.
  const int node_end = std::max(0, std::min(first_inductor_index - 1, Nn));

  Placement place(Nn);
  int pos = 0;
  std::vector<std::pair<int, double>> entries;

  // Current-source ports: the node rows of each B column, in the order of their
  // positions when the column is reached. An exchange only touches pos and the
  // row being visited, so rows further down keep their positions during the
  // scan. A row already in the port block belongs to an earlier source.
  std::vector<int> isrc_cols;
  for (int j = 0; j < p; ++j) {
    stored_column(B, j, entries);
    size_t kept = 0;
    for (const auto& e : entries)
      if (e.first < Nn) entries[kept++] = {place.position[e.first], e.second};
    entries.resize(kept);
    std::sort(entries.begin(), entries.end(), by_position);
    for (const auto& e : entries) {
      if (e.first < pos) return ArrangeStatus::shared_port_node;
      place.exchange(e.first, pos);
      ++pos;
    }
    if (!entries.empty())
      isrc_cols.push_back(j);
    else if (j >= n_vsrc)
      return ArrangeStatus::port_without_node;
  }
  const int n_isrc_nodes = pos;

  // Voltage-source ports. The branch rows never move and the exchanges below
  // only permute their node columns, so their original entries, gathered in one
  // pass over G, are all the scan needs. Likewise the first B column holding an
  // entry in each branch row.
  std::vector<std::vector<std::pair<int, double>>> branch_rows(static_cast<size_t>(std::max(0, n_vsrc)));
  // (A pass over every column of G: made only when there are branch rows.)
  for (int c = 0; c < Nn && !branch_rows.empty(); ++c) {
    stored_column(G, c, entries);
    for (const auto& e : entries)
      if (e.first >= Nn) branch_rows[e.first - Nn].emplace_back(c, e.second);
  }
  std::vector<int> branch_column(branch_rows.size(), -1);
  for (int j = 0; j < p; ++j) {
    stored_column(B, j, entries);
    for (const auto& e : entries)
      if (e.first >= Nn && branch_column[e.first - Nn] < 0) branch_column[e.first - Nn] = j;
  }

  std::vector<int> vsrc_cols(branch_rows.size(), -1);
  std::vector<Injection> injections;
  for (size_t l = 0; l < branch_rows.size(); ++l) {
    std::vector<std::pair<int, double>>& row = branch_rows[l];
    size_t kept = 0;
    for (const auto& e : row) {
      const int q = place.position[e.first];
      if (q < node_end) row[kept++] = {q, e.second};
    }
    row.resize(kept);
    std::sort(row.begin(), row.end(), by_position);
    if (row.empty()) return ArrangeStatus::port_without_node;
    for (const auto& e : row) {
      if (e.first < pos) return ArrangeStatus::shared_port_node;
      // The branch row carries no B entry: the source is tied to no port column.
      if (branch_column[l] < 0) return ArrangeStatus::port_without_node;
      const double g = e.second;
      double injection;
      if (g == -1.0)
        injection = 1.0;
      else if (g == 1.0)
        injection = -1.0;
      else
        return voltage_source_row_error(g);
      place.exchange(e.first, pos);
      vsrc_cols[l] = branch_column[l];
      injections.push_back({pos, branch_column[l], injection});
      ++pos;
    }
  }

  // Apply the permutation and cut the branch unknowns, releasing each input as
  // soon as its arranged copy exists (the caller does not use them afterwards).
  std::vector<int> row_target(static_cast<size_t>(N), -1);
  for (int u = 0; u < Nn; ++u) row_target[u] = place.position[u];
  renumber_sparse(C, row_target, Nn, place.source_at, C_out);
  C.set_size(0, 0);
  renumber_sparse(G, row_target, Nn, place.source_at, G_out);
  G.set_size(0, 0);
  // The unit conductance to ground at each voltage-source port node.
  for (const Injection& in : injections) add_to_entry(G_out, in.node, in.node, 1.0);
  std::vector<int> all_columns(static_cast<size_t>(p));
  for (int j = 0; j < p; ++j) all_columns[j] = j;
  renumber_sparse(B, row_target, Nn, all_columns, B_out);
  B.set_size(0, 0);
  for (const Injection& in : injections) set_entry(B_out, in.node, in.column, in.value);

  layout.n_isrc_nodes = n_isrc_nodes;
  layout.n_vsrc_nodes = pos - n_isrc_nodes;
  layout.isrc_port_cols = isrc_cols;
  layout.vsrc_port_cols = vsrc_cols;
  return ArrangeStatus::ok;
}

int count_floating_voltage_sources(const itpp::Sparse_Mat<double>& G, int first_inductor_index,
                                   int n_vsrc) {
  const int N = G.cols();
  const int node_end = std::max(0, std::min(first_inductor_index - 1, N - n_vsrc));
  int floating = 0;
  std::vector<std::pair<int, double>> entries;
  for (int c = std::max(0, N - n_vsrc); c < N; ++c) {
    stored_column(G, c, entries);
    int nodes = 0;
    for (const auto& e : entries)
      if (e.first < node_end) ++nodes;
    if (nodes >= 2) ++floating;
  }
  return floating;
}

int start_columns(const itpp::Sparse_Mat<double>& B_out, const PortLayout& layout,
                  itpp::Sparse_Mat<double>& B_start) {
  std::vector<int> first_nodes;
  std::vector<std::pair<int, double>> entries;
  std::vector<int> vsrc_cols(layout.vsrc_port_cols);
  std::sort(vsrc_cols.begin(), vsrc_cols.end());
  for (int c : vsrc_cols) {
    if (c < 0 || c >= B_out.cols()) continue;
    stored_column(B_out, c, entries);
    if (entries.size() != 2) continue;
    for (const auto& e : entries)
      if (e.second == 1.0) first_nodes.push_back(e.first);
  }
  const int added = static_cast<int>(first_nodes.size());
  if (added == 0) return 0;
  const int p = B_out.cols();
  B_start.set_size(B_out.rows(), p + added);
  for (int j = 0; j < p; ++j) B_start.set_col(j, B_out.get_col(j));
  for (int k = 0; k < added; ++k) {
    itpp::Sparse_Vec<double> unit(B_out.rows(), 1);
    unit.set_new(first_nodes[k], 1.0);
    B_start.set_col(p + k, unit);
  }
  return added;
}
