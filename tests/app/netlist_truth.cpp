#include "netlist_truth.h"

#include "circuit_truth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

struct Card {
  char kind;
  std::string name, node1, node2;
  double value;
};

std::vector<std::string> fields_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  std::string f;
  while (in >> f) fields.push_back(f);
  return fields;
}

bool read_cards(const std::string& path, std::vector<Card>& cards, std::string& why) {
  std::ifstream in(path.c_str());
  if (!in) {
    why = "cannot open " + path;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    if (f.empty()) continue;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0][0])));
    if (kind != 'R' && kind != 'C' && kind != 'L' && kind != 'I' && kind != 'V') continue;
    if (f.size() < 4) {
      why = "short card: " + line;
      return false;
    }
    char* end = nullptr;
    const double value = std::strtod(f[3].c_str(), &end);
    if ((kind == 'R' || kind == 'C' || kind == 'L') && *end != '\0') {
      why = "value with a scale letter: " + line;
      return false;
    }
    cards.push_back({kind, f[0], f[1], f[2], value});
  }
  return true;
}

// Splits on "_", dropping empty pieces, so "I_qurel_1" and "I__qurel" both count as markers while
// "qurel_I" does not; the comparison is case-sensitive.
bool is_marker_name(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (char ch : name) {
    if (ch == '_') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += ch;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts.size() >= 2 && parts[1] == "qurel";
}

}  // namespace

bool read_text_circuit(const std::string& path, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why) {
  std::vector<Card> cards;
  if (!read_cards(path, cards, why)) return false;

  std::map<std::string, int> node_index;
  // Only the exact name "0" is ground (-1). Other names are numbered in order of first appearance,
  // so for "R1 in a" and then "C1 a 0", in is 0 and a is 1.
  auto node = [&](const std::string& name) {
    if (name == "0") return -1;
    auto it = node_index.find(name);
    if (it != node_index.end()) return it->second;
    const int index = static_cast<int>(node_index.size());
    node_index[name] = index;
    return index;
  };
  // The first pass numbers every node before any branch is placed, so branch unknowns always
  // follow all node unknowns.
  int n_branches = 0;
  for (const Card& c : cards) {
    node(c.node1);
    node(c.node2);
    if (c.kind == 'L' || c.kind == 'V') ++n_branches;
  }
  const int n_nodes = static_cast<int>(node_index.size());
  const int n = n_nodes + n_branches;
  circuit.G.set_size(n, n);
  circuit.C.set_size(n, n);
  circuit.B.set_size(n, static_cast<int>(ports.size()));
  circuit.G.zeros();
  circuit.C.zeros();
  circuit.B.zeros();
  circuit.port_names = ports;

  std::map<std::string, int> port_column;
  for (size_t j = 0; j < ports.size(); ++j) port_column[ports[j]] = static_cast<int>(j);
  std::map<std::string, bool> port_seen;

  // Conductance-like stamp of value g between two nodes (-1 is ground).
  auto stamp = [](itpp::mat& M, int a, int b, double g) {
    if (a >= 0) M(a, a) += g;
    if (b >= 0) M(b, b) += g;
    if (a >= 0 && b >= 0) {
      M(a, b) -= g;
      M(b, a) -= g;
    }
  };
  // Branches take indices from n_nodes on in card order: with nodes in, a and b, the first L or V
  // card owns unknown 3.
  int branch = n_nodes;
  for (const Card& c : cards) {
    const int a = node(c.node1);
    const int b = node(c.node2);
    switch (c.kind) {
      case 'R':
        stamp(circuit.G, a, b, 1.0 / c.value);
        break;
      case 'C':
        stamp(circuit.C, a, b, c.value);
        break;
      case 'L':
      case 'V':
        // Branch current i from node1 to node2 through the element;
        // v1 - v2 = s L i for an inductor, v1 - v2 = u for a source.
        if (a >= 0) {
          circuit.G(a, branch) += 1.0;
          circuit.G(branch, a) -= 1.0;
        }
        if (b >= 0) {
          circuit.G(b, branch) -= 1.0;
          circuit.G(branch, b) += 1.0;
        }
        if (c.kind == 'L') {
          circuit.C(branch, branch) += c.value;
        } else if (port_column.count(c.name)) {
          circuit.B(branch, port_column[c.name]) = -1.0;
          port_seen[c.name] = true;
        }
        ++branch;
        break;
      case 'I':
        // A current port injects its unit current into node2 and draws it from node1. Current
        // sources that are not ports stamp nothing.
        if (port_column.count(c.name)) {
          const int j = port_column[c.name];
          if (a >= 0) circuit.B(a, j) -= 1.0;
          if (b >= 0) circuit.B(b, j) += 1.0;
          port_seen[c.name] = true;
        }
        break;
    }
  }
  for (const std::string& p : ports) {
    if (!port_seen.count(p)) {
      why = "no source " + p + " in " + path;
      return false;
    }
  }
  return true;
}

std::vector<std::string> source_names(const std::string& path, bool skip_markers) {
  std::vector<Card> cards;
  std::string why;
  std::vector<std::string> names;
  if (!read_cards(path, cards, why)) return names;
  for (const Card& c : cards) {
    if (c.kind != 'I' && c.kind != 'V') continue;
    if (skip_markers && c.kind == 'I' && is_marker_name(c.name)) continue;
    names.push_back(c.name);
  }
  return names;
}

itpp::cmat response_at(const TextCircuit& circuit, double f) {
  // At f = 0 this yields the DC response G^-1 projected by B.
  return truth::port_response(circuit.G, circuit.C, circuit.B,
                              std::complex<double>(0.0, 2.0 * M_PI * f));
}

double worst_relative_error(const std::string& reference, const std::string& candidate,
                            const std::vector<double>& frequencies) {
  // Both netlists are read with the reference's non-marker ports. An unreadable file gives
  // INFINITY, the first NaN difference is returned as it is, and an empty frequency list gives 0.
  const std::vector<std::string> ports = source_names(reference, true);
  TextCircuit ref, cand;
  std::string why;
  if (!read_text_circuit(reference, ports, ref, why)) return INFINITY;
  if (!read_text_circuit(candidate, ports, cand, why)) return INFINITY;
  double worst = 0.0;
  for (double f : frequencies) {
    const double e = truth::relative_difference(response_at(cand, f), response_at(ref, f));
    if (std::isnan(e)) return e;
    worst = std::max(worst, e);
  }
  return worst;
}
