#include "netlist/writer.h"

#include "linalg/congruences.h"
#include "netlist/inductance_diagonalization.h"
#include "reduction/port_solves.h"
#include "util/line_split.h"
#include "util/text_io.h"
#include "util/utility.h"

#include <itpp/base/algebra/inv.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

// One two-terminal element. Nodes are numbers: 0 is ground, i + 1 the
// node-like unknown i. Names are resolved only when the line is formed, so the
// lists stay small for models with many ports.
struct Element {
  int node1;
  int node2;
  double value;
};

// A voltage-controlled current source from node `out` to ground, controlled by
// node `in` against ground: the entry (out, in) of a nodal matrix.
struct Transconductance {
  int out;
  int in;
  double value;
};

// The two ends of a port source; -1 marks an end that was never found.
struct SourceEnds {
  int node1 = -1;
  int node2 = -1;
};

bool all_finite(const itpp::mat& M) { return ::all_finite(M._data(), static_cast<size_t>(M.size())); }

// 15 significant digits, the exponent form below 1e-4 and from 1e15 on.
std::string format_value(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// A current source named <x>_qurel_<...> marks a place for the surrounding
// circuit and is not a port of the reduced netlist.
bool is_marker(const std::string& name) {
  const std::vector<std::string> fields = split_line(name, "_");
  return fields.size() >= 2 && fields[1] == "qurel";
}

// The elements of a nodal matrix X (capacitance or conductance): each non-zero
// off-diagonal entry of the upper triangle gives an element between its node
// pair with admittance -x, each non-zero row sum an element to ground with
// admittance s. A pair or sum of exactly 0.0 gives no
// element. invert: the value written is the reciprocal of the admittance
// (resistors), otherwise the admittance itself (capacitors).
void realize_nodal(const itpp::mat& X, int n, bool invert, std::vector<Element>& elements) {
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double x = X(i, j);
      if (x != 0.0) elements.push_back({i + 1, j + 1, invert ? -1.0 / x : -x});
    }
  }
  for (int r = 0; r < n; ++r) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += X(r, c);
    if (s != 0.0) elements.push_back({r + 1, 0, invert ? 1.0 / s : s});
  }
}

// A conductance matrix X that is not symmetric: the symmetric matrix S made of
// its upper triangle (S(i, j) = S(j, i) = X(i, j), i < j, S(i, i) = X(i, i)),
// realised as resistors like a symmetric X (pairs from the upper triangle,
// row sums of S to ground), and X - S, which is non-zero below the diagonal
// only, as one transconductance per entry that differs from its mirror.
void realize_nonsymmetric_conductance(const itpp::mat& X, int n, std::vector<Element>& resistors,
                                      std::vector<Transconductance>& sources) {
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double x = X(i, j);
      if (x != 0.0) resistors.push_back({i + 1, j + 1, -1.0 / x});
    }
  }
  for (int r = 0; r < n; ++r) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += c > r ? X(r, c) : X(c, r);
    if (s != 0.0) resistors.push_back({r + 1, 0, 1.0 / s});
  }
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double d = X(i, j) - X(j, i);
      if (d != 0.0) sources.push_back({i + 1, j + 1, d});
    }
  }
}

// Marks the port nodes of one source: the first end at the -1.0 entry and the
// second at the +1.0 entry of `entries` (indexed by node-like unknown), each
// named after its terminal. Returns whether an end was found.
bool mark_source_ends(const std::vector<double>& entries, SourceEnds& ends,
                      const std::string& first_name, const std::string& second_name,
                      std::vector<std::string>& port_name, std::vector<bool>& has_port_name) {
  bool found = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const int node = static_cast<int>(i) + 1;
    if (entries[i] == -1.0) {
      ends.node1 = node;
      port_name[node] = first_name;
      has_port_name[node] = true;
      found = true;
    } else if (entries[i] == 1.0) {
      ends.node2 = node;
      port_name[node] = second_name;
      has_port_name[node] = true;
      found = true;
    }
  }
  return found;
}

// A source with one end found has its other terminal at ground.
void complete_source_ends(SourceEnds& ends) {
  if (ends.node1 < 0) ends.node1 = 0;
  if (ends.node2 < 0) ends.node2 = 0;
}

}  // namespace

const char* write_status_text(WriteStatus status) {
  switch (status) {
    case WriteStatus::ok:
      return "written";
    case WriteStatus::singular_inductance:
      return "the inductance block of the reduced model is singular";
    case WriteStatus::congruence_failed:
      return "the reduced model could not be brought to diagonal form";
    case WriteStatus::port_on_inductor:
      return "a port node is joined to an inductor, which inductors to ground cannot realise";
    case WriteStatus::not_finite:
      return "the reduced model holds numbers that are not finite";
    case WriteStatus::output_not_writable:
      return "the output file cannot be written";
  }
  return "unknown status";
}

WriteStatus write_reduced_netlist(const itpp::mat& Gr, const itpp::mat& Cr, const itpp::mat& Br,
                                  int n_src, int n_vsrc, int n_red, int n_red_nodes,
                                  std::string output, const std::vector<std::string>& isrc_names,
                                  const std::vector<std::string>& vsrc_names,
                                  const std::vector<std::string>& isrc_terminals,
                                  const std::vector<std::string>& vsrc_terminals, int piece_index,
                                  bool single, bool optimize, int n_isrc_nodes, int n_vsrc_nodes,
                                  bool symmetric, const ReservedNames* reserved_names) {
  if (!all_finite(Gr) || !all_finite(Cr) || !all_finite(Br)) return WriteStatus::not_finite;

  const int n = n_red_nodes;
  const int n_isrc = n_src - n_vsrc;
  const itpp::mat Gn = Gr.get(0, n - 1, 0, n - 1);
  const itpp::mat Cn = Cr.get(0, n - 1, 0, n - 1);
  const bool rlc = n_red != n_red_nodes;

  itpp::mat X1, X2, X3;
  if (rlc) {
    const itpp::mat L = Cr.get(n, n_red - 1, n, n_red - 1);
    itpp::mat L_inv;
    // A nearly singular block inverts without complaint but to huge or
    // infinite values; the finiteness test below catches the second kind.
    if (!itpp::inv(L, L_inv) || !all_finite(L_inv)) return WriteStatus::singular_inductance;
    const itpp::mat E = -Gr.get(0, n - 1, n, n_red - 1);
    const itpp::mat Gamma = E * (L_inv * E.transpose());
    if (!all_finite(Gamma)) return WriteStatus::not_finite;
    bool ok;
    // The optimising congruence solves a symmetric-definite eigenproblem with
    // the conductance block; the default one is an orthogonal rotation that
    // suits any conductance block.
    if (optimize && !symmetric) {
      std::cout << "** Warning: model optimization needs a symmetric conductance matrix, which G cards "
                   "break; the default congruence is used\n";
    }
    if (optimize && symmetric) {
      std::cout << "** model optimization ...\n";
      ok = diagonalize_block3(Gn, Cn, Gamma, X1, X2, X3, n, n_isrc_nodes, n_vsrc_nodes);
      // The eigenvalues of a singular internal reciprocal-inductance block
      // come out as rounding noise, tiny and of either sign; realised, they
      // would be inductors of megahenries that short their nodes at DC.
      clear_internal_inductance(X3, n, n_isrc_nodes + n_vsrc_nodes);
    } else {
      ok = diagonalize_inductance(X1, X2, X3, Gn, Cn, Gamma, n, n_isrc_nodes, n_vsrc_nodes);
    }
    if (!ok) return WriteStatus::congruence_failed;
  } else if (symmetric) {
    if (!diagonalize_block2(Gn, Cn, X1, X2, n_red, n_isrc_nodes, n_vsrc_nodes)) {
      return WriteStatus::congruence_failed;
    }
  } else {
    // The congruence needs a symmetric pencil; the blocks are realised as
    // they are.
    X1 = Gn;
    X2 = Cn;
  }
  if (!all_finite(X1) || !all_finite(X2) || (rlc && !all_finite(X3))) {
    return WriteStatus::not_finite;
  }
  if (rlc) {
    // Inductors to ground realise X3 only when its sole non-zero entries are
    // on the internal diagonal, which the congruence makes of the internal
    // block. The port rows of X3 are exactly zero unless a port node is joined
    // to an inductor (the projection keeps port rows exact); such a model,
    // written with its port terms dropped, would answer wrongly at every
    // frequency.
    const int n_ports = n_isrc_nodes + n_vsrc_nodes;
    for (int r = 0; r < n_ports; ++r) {
      for (int c = 0; c < n; ++c) {
        if (X3(r, c) != 0.0) return WriteStatus::port_on_inductor;
      }
    }
  }

  std::vector<Element> capacitors, resistors, inductors;
  std::vector<Transconductance> transconductances;
  realize_nodal(X2, n, false, capacitors);
  if (symmetric)
    realize_nodal(X1, n, true, resistors);
  else
    realize_nonsymmetric_conductance(X1, n, resistors, transconductances);
  if (rlc) {
    // Only the diagonal is realised: every inductor runs from a node to ground.
    for (int r = 0; r < n; ++r) {
      if (X3(r, r) != 0.0) inductors.push_back({r + 1, 0, 1.0 / X3(r, r)});
    }
  }

  // Port names by node number; a later source naming the same node wins.
  std::vector<std::string> port_name(n + 1);
  std::vector<bool> has_port_name(n + 1, false);

  // Current sources: their columns of Br hold -1/+1 in the current-source port
  // rows. Voltage-source columns hold nothing there and take no pair.
  std::vector<SourceEnds> isrc_ends(n_isrc > 0 ? n_isrc : 0);
  if (n_isrc_nodes > 0) {
    int l = 0;
    std::vector<double> entries(n_isrc_nodes);
    for (int c = 0; c < n_src && l < n_isrc; ++c) {
      for (int r = 0; r < n_isrc_nodes; ++r) entries[r] = Br(r, c);
      if (mark_source_ends(entries, isrc_ends[l], isrc_terminals[2 * l], isrc_terminals[2 * l + 1],
                           port_name, has_port_name)) {
        complete_source_ends(isrc_ends[l]);
        ++l;
      }
    }
  }

  // Voltage sources: the branch row that the source's column of Br touches
  // holds -1/+1 in Gr at the source's port nodes.
  std::vector<SourceEnds> vsrc_ends(n_vsrc > 0 ? n_vsrc : 0);
  if (n_vsrc > 0) {
    int m = 0;
    std::vector<double> entries(n);
    for (int c = 0; c < n_src && m < n_vsrc; ++c) {
      bool found = false;
      for (int r = n_red; r < n_red + n_vsrc; ++r) {
        if (Br(r, c) == 0.0) continue;
        for (int i = 0; i < n; ++i) entries[i] = Gr(r, i);
        if (mark_source_ends(entries, vsrc_ends[m], vsrc_terminals[2 * m],
                             vsrc_terminals[2 * m + 1], port_name, has_port_name)) {
          found = true;
        }
      }
      if (found) {
        complete_source_ends(vsrc_ends[m]);
        ++m;
      }
    }
  }

  const std::string suffix =
      generated_name_suffix(piece_index, reserved_names != nullptr ? *reserved_names : ReservedNames(), n,
                            {{'c', static_cast<int>(capacitors.size())},
                             {'r', static_cast<int>(resistors.size())},
                             {'l', static_cast<int>(inductors.size())},
                             {'g', static_cast<int>(transconductances.size())}});
  auto node_text = [&](int node) -> std::string {
    if (node == 0) return "0";
    if (node < 0) return suffix;  // an end that was never found
    if (has_port_name[node]) return port_name[node];
    return int_to_string(node) + suffix;
  };

  std::string text;
  auto add_elements = [&](const char* letter, const std::vector<Element>& elements) -> bool {
    for (size_t k = 0; k < elements.size(); ++k) {
      const Element& e = elements[k];
      if (!std::isfinite(e.value)) return false;
      text += letter;
      text += std::to_string(k);
      text += suffix;
      text += ' ';
      text += node_text(e.node1);
      text += ' ';
      text += node_text(e.node2);
      text += ' ';
      text += format_value(e.value);
      text += '\n';
    }
    return true;
  };
  if (!add_elements("C", capacitors) || !add_elements("R", resistors) ||
      !add_elements("L", inductors)) {
    return WriteStatus::not_finite;
  }
  for (size_t k = 0; k < transconductances.size(); ++k) {
    const Transconductance& g = transconductances[k];
    if (!std::isfinite(g.value)) return WriteStatus::not_finite;
    text += "G" + std::to_string(k) + suffix + " " + node_text(g.out) + " 0 " + node_text(g.in) + " 0 " +
            format_value(g.value) + "\n";
  }
  for (int l = 0; l < n_isrc; ++l) {
    if (is_marker(isrc_names[l])) continue;
    text += isrc_names[l] + " " + node_text(isrc_ends[l].node1) + " " +
            node_text(isrc_ends[l].node2) + " 0\n";
  }
  for (int m = 0; m < n_vsrc; ++m) {
    text += vsrc_names[m] + " " + node_text(vsrc_ends[m].node1) + " " +
            node_text(vsrc_ends[m].node2) + " 0\n";
  }
  if (single) text += "\n.end\n";

  // Every byte is checked, and a model that does not reach the file whole is
  // taken out again: the output never holds a part of one.
  TextWriter out;
  if (open_appending_writer(out, output)) {
    out.buffer.swap(text);
    if (close_writer(out)) return WriteStatus::ok;
  }
  std::cout << "** Error: " << write_failure_text(out) << "; the output is left as it was before this netlist"
            << std::endl;
  return WriteStatus::output_not_writable;
}
