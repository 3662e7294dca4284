/*
 * Reads SPICE-style netlist text into dense MNA matrices and compares the port responses of two
 * netlists. The text is split into fields, turned into cards, then into elements with node indices
 * (ground is -1) and port columns, and finally stamped by stamp_mna. Each reader reports failure
 * by returning false with a reason in `why`, and the outer readers add the line or the path to
 * that reason. worst_relative_error takes its ports from the reference's source names, reads both
 * files with them, and evaluates response_at at every frequency.
 */
#include "netlist_truth.h"

#include "circuit_truth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace truth {

// Counts the inductors and voltage sources first so that the matrix size is known before stamping.
// With 3 nodes, one L and one V, size is 5: the inductor's unknown is 3, the source's is 4, and
// first_inductor_index is 4.
MnaSystem stamp_mna(int nodes, const std::vector<Element>& elements, int ports) {
  MnaSystem s;
  for (const Element& e : elements) {
    s.n_inductors += e.kind == 'L';
    s.n_vsrc += e.kind == 'V';
  }
  const int size = nodes + s.n_inductors + s.n_vsrc;
  s.first_inductor_index = nodes + 1;
  s.G.set_size(size, size);
  s.G.zeros();
  s.C.set_size(size, size);
  s.C.zeros();
  s.B.set_size(size, ports);
  s.B.zeros();

  // Ground (-1) drops its row and column. For example, a 2-ohm resistor from node 0 to ground adds
  // 0.5 to M(0,0) only.
  auto two_terminal = [](itpp::mat& M, int a, int b, double y) {
    if (a >= 0) M(a, a) += y;
    if (b >= 0) M(b, b) += y;
    if (a >= 0 && b >= 0) {
      M(a, b) -= y;
      M(b, a) -= y;
    }
  };
  // The branch current from n1 to n2 and its equation v(n1) - v(n2) = ...
  auto branch = [&s](int row, int n1, int n2) {
    if (n1 >= 0) {
      s.G(n1, row) += 1.0;
      s.G(row, n1) -= 1.0;
    }
    if (n2 >= 0) {
      s.G(n2, row) -= 1.0;
      s.G(row, n2) += 1.0;
    }
  };
  // Each counter starts at its block's first unknown and advances in element order, so each L and
  // V gets the row that the counts reserved.
  int inductor = nodes, vsrc = nodes + s.n_inductors;
  for (const Element& e : elements) {
    switch (e.kind) {
      case 'R': two_terminal(s.G, e.n1, e.n2, 1.0 / e.value); break;
      case 'C': two_terminal(s.C, e.n1, e.n2, e.value); break;
      case 'G': {
        // Straight pairs (n1,c1) and (n2,c2) get +value and the crossed pairs get -value. This
        // draws value*(v(c1)-v(c2)) out of n1 and into n2; any pair with a ground node is skipped.
        const int rows[2] = {e.n1, e.n2}, cols[2] = {e.c1, e.c2};
        for (int x = 0; x < 2; ++x)
          for (int y = 0; y < 2; ++y)
            if (rows[x] >= 0 && cols[y] >= 0) s.G(rows[x], cols[y]) += (x == y ? 1.0 : -1.0) * e.value;
        break;
      }
      case 'L':
        branch(inductor, e.n1, e.n2);
        // With the branch stamp, the inductor's row reads -v(n1)+v(n2)+sL i = 0, so v(n1)-v(n2) =
        // sL i.
        s.C(inductor, inductor) += e.value;
        ++inductor;
        break;
      case 'V':
        branch(vsrc, e.n1, e.n2);
        // The row becomes v(n1)-v(n2) = u for the port input u. A source that is not a port keeps
        // a zero right side, so it acts as a short.
        if (e.port >= 0) s.B(vsrc, e.port) = -1.0;
        ++vsrc;
        break;
      case 'I':
        // A current source that is not a port stamps nothing, so it is open.
        if (e.port < 0) break;
        if (e.n1 >= 0) s.B(e.n1, e.port) -= 1.0;
        if (e.n2 >= 0) s.B(e.n2, e.port) += 1.0;
        break;
    }
  }
  return s;
}

namespace {

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The fields of a line split at blanks and tabs, with the blanks around "="
// taken out first, so that "m = 2" is the one field "m=2" as ngspice reads it.
std::vector<std::string> fields_of(const std::string& line) {
  // First pass: removes blanks before '=' and skips those after it. Second pass: splits at blanks,
  // tabs and '\r', so CRLF files split the same way and no empty field is ever produced.
  std::string joined;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '=') {
      while (!joined.empty() && (joined.back() == ' ' || joined.back() == '\t')) joined.pop_back();
      joined += c;
      while (i + 1 < line.size() && (line[i + 1] == ' ' || line[i + 1] == '\t')) ++i;
    } else {
      joined += c;
    }
  }
  std::vector<std::string> fields;
  std::string field;
  for (char c : joined) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

// A SPICE number: [sign] digits [. digits] [e [sign] digits], then a scale
// (meg and mil before the one-letter scales); any letters after it are a
// unit. False for anything else, and for a value that is not finite.
bool spice_number(const std::string& text, double& value) {
  // Examples: "4.7kohm" gives 4700, "1meg" gives 1e6, "1m" gives 1e-3, and "2.5E-3" keeps its
  // exponent.
  size_t i = 0;
  auto digits = [&text, &i] {
    const size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    // Both "5." and ".5" count as a mantissa; a lone "." does not.
    mantissa = digits() || mantissa;
  }
  if (!mantissa) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t exponent = i + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    // An 'e' without exponent digits is left in the unit. 'e' is no scale letter, so "3e" reads as
    // 3.
    if (exponent < text.size() && std::isdigit(static_cast<unsigned char>(text[exponent]))) {
      i = exponent;
      (void) digits();
    }
  }
  // strtod sees only the prefix consumed above, never the unit.
  value = std::strtod(text.substr(0, i).c_str(), nullptr);
  const std::string unit = lower(text.substr(i));
  double scale = 1.0;
  if (unit.rfind("meg", 0) == 0) {
    scale = 1e6;
  } else if (unit.rfind("mil", 0) == 0) {
    scale = 25.4e-6;
  } else if (!unit.empty()) {
    const std::string letters = "fpnumkgt";
    const double scales[] = {1e-15, 1e-12, 1e-9, 1e-6, 1e-3, 1e3, 1e9, 1e12};
    const size_t at = letters.find(unit[0]);
    if (at != std::string::npos) scale = scales[at];
  }
  value *= scale;
  // An overflow such as "1e308k" becomes infinite and is refused here.
  return std::isfinite(value);
}

bool is_ground(const std::string& name) { return name == "0" || name == "gnd"; }

// Empty parts between repeated '_' are dropped, so "i__qurel" has the parts ["i", "qurel"]. The
// comparison is case-sensitive on the name as passed.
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

// A card as read: its kind, its name and node names in lower case, and its
// value with m applied.
struct Card {
  char kind;
  std::string name;
  std::vector<std::string> nodes;  // 2, or 4 for a G card
  double value = 0.0;
};

// One card from its fields (the first begins with a letter); false with the
// reason when the reader cannot model it.
bool read_card(const std::vector<std::string>& f, Card& card, std::string& why) {
  // The caller guarantees a nonempty first field that starts with a letter.
  card.kind = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0][0])));
  card.name = lower(f[0]);
  if (std::string("RCLGVI").find(card.kind) == std::string::npos) {
    why = "a card this reader does not model";
    return false;
  }
  const size_t n_nodes = card.kind == 'G' ? 4 : 2;
  const bool valued = card.kind != 'V' && card.kind != 'I';
  if (f.size() < 1 + n_nodes + (valued ? 1 : 0)) {
    why = "too few fields";
    return false;
  }
  for (size_t k = 1; k <= n_nodes; ++k) card.nodes.push_back(lower(f[k]));
  if (!valued) return true;  // a source's value and options change nothing here
  if (!spice_number(f[1 + n_nodes], card.value)) {
    why = "a value that is not a finite number";
    return false;
  }
  double m = 1.0;
  // Every field after the value must be a positive m=. If several appear, the last one wins.
  for (size_t k = 2 + n_nodes; k < f.size(); ++k) {
    const std::string option = lower(f[k]);
    if (option.rfind("m=", 0) != 0 || !spice_number(option.substr(2), m) || !(m > 0.0)) {
      why = "a field other than a positive m=";
      return false;
    }
  }
  // The zero check runs on the value before m, so any m still refuses a 0-ohm resistor.
  if (card.kind == 'R' && card.value == 0.0) {
    why = "a resistance of 0";
    return false;
  }
  // For example, R 100 m=2 gives 50, C 1p m=3 gives 3p, and G is multiplied like C.
  card.value = card.kind == 'R' || card.kind == 'L' ? card.value / m : card.value * m;
  return true;
}

// The cards of a netlist text up to its .end line.
bool read_cards(const std::string& text, std::vector<Card>& cards, std::string& why) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Strips a UTF-8 byte-order mark, which can occur only at the start of the text.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::vector<std::string> f = fields_of(line);
    if (f.empty() || f[0][0] == '*') continue;
    const std::string first = lower(f[0]);
    std::string reason;
    // Lines after .end are never looked at, even ones that would be refused.
    if (first == ".end") break;
    if (first == ".subckt") {
      // .subckt is refused, while every other dot line is skipped.
      reason = "a subcircuit";
    } else if (first[0] == '.') {
      continue;
    } else if (first[0] == '+') {
      reason = "a continuation line";
    } else if (!std::isalpha(static_cast<unsigned char>(first[0]))) {
      continue;
    } else {
      Card card;
      if (read_card(f, card, reason)) {
        cards.push_back(card);
        continue;
      }
    }
    // `number` counts from 1 over every physical line, including skipped ones.
    why = "line " + std::to_string(number) + " \"" + line + "\": " + reason;
    return false;
  }
  return true;
}

bool read_file_text(const std::string& path, std::string& text) {
  std::ifstream in(path.c_str(), std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

}  // namespace

bool read_circuit_text(const std::string& text, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why) {
  std::vector<Card> cards;
  if (!read_cards(text, cards, why)) return false;

  std::map<std::string, int> node_index;
  // Nodes are numbered in first-seen order across all cards, starting at 0.
  auto node = [&node_index](const std::string& name) {
    if (is_ground(name)) return -1;
    const auto found = node_index.find(name);
    if (found != node_index.end()) return found->second;
    const int index = static_cast<int>(node_index.size());
    node_index.emplace(name, index);
    return index;
  };
  std::map<std::string, int> port_column;
  // Cards' names are already lower case, so the port lookup ignores case.
  for (size_t j = 0; j < ports.size(); ++j) port_column[lower(ports[j])] = static_cast<int>(j);
  std::map<std::string, int> port_seen;

  std::vector<Element> elements;
  for (const Card& c : cards) {
    Element e;
    e.kind = c.kind;
    e.value = c.value;
    e.n1 = node(c.nodes[0]);
    e.n2 = node(c.nodes[1]);
    if (c.kind == 'G') {
      e.c1 = node(c.nodes[2]);
      e.c2 = node(c.nodes[3]);
    }
    // Between one node and itself an R, C or L carries nothing (an inductor
    // there would only add an unknown that no equation holds at DC).
    if ((c.kind == 'R' || c.kind == 'C' || c.kind == 'L') && c.nodes[0] == c.nodes[1]) continue;
    if ((c.kind == 'V' || c.kind == 'I') && port_column.count(c.name)) {
      // port_seen counts each port's cards; a second card with the same name is refused.
      if (port_seen[c.name]++ > 0) {
        why = "the port " + c.name + " is defined twice";
        return false;
      }
      e.port = port_column[c.name];
    }
    elements.push_back(e);
  }
  // Every requested port must have a card. It is reported as the caller spelled it.
  for (const std::string& p : ports) {
    if (!port_seen.count(lower(p))) {
      why = "no source " + p;
      return false;
    }
  }
  // Assigns only the MnaSystem part; port_names keeps the caller's order and spelling.
  static_cast<MnaSystem&>(circuit) =
      stamp_mna(static_cast<int>(node_index.size()), elements, static_cast<int>(ports.size()));
  circuit.port_names = ports;
  return true;
}

bool read_text_circuit(const std::string& path, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why) {
  std::string text;
  if (!read_file_text(path, text)) {
    why = "cannot open " + path;
    return false;
  }
  if (!read_circuit_text(text, ports, circuit, why)) {
    why = path + ": " + why;
    return false;
  }
  return true;
}

std::vector<std::string> source_names_in_text(const std::string& text, bool skip_markers) {
  std::vector<std::string> names;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = fields_of(line);
    if (f.empty()) continue;
    // This is a lighter scan than read_cards. A "*" line's kind is '*' and fails the I/V test
    // below, and names stay as spelled.
    if (lower(f[0]) == ".end") break;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(f[0][0])));
    if (kind != 'I' && kind != 'V') continue;
    if (skip_markers && kind == 'I' && is_marker_name(f[0])) continue;
    names.push_back(f[0]);
  }
  return names;
}

std::vector<std::string> source_names(const std::string& path, bool skip_markers) {
  std::string text;
  // An unreadable file gives no ports. worst_relative_error then reads the netlists with an empty
  // B.
  if (!read_file_text(path, text)) return {};
  return source_names_in_text(text, skip_markers);
}

itpp::cmat response_at(const TextCircuit& circuit, double f) {
  // f is in hertz; s = j 2 pi f.
  return port_response(circuit.G, circuit.C, circuit.B, std::complex<double>(0.0, 2.0 * M_PI * f));
}

double worst_relative_error(const std::string& reference, const std::string& candidate,
                            const std::vector<double>& frequencies) {
  // The candidate must define the same sources as the reference, or its read fails and the result
  // is infinite.
  const std::vector<std::string> ports = source_names(reference, true);
  TextCircuit ref, cand;
  std::string why;
  if (!read_text_circuit(reference, ports, ref, why)) return INFINITY;
  if (!read_text_circuit(candidate, ports, cand, why)) return INFINITY;
  double worst = 0.0;
  for (double f : frequencies) {
    const double e = relative_difference(response_at(cand, f), response_at(ref, f));
    // NaN is returned at once. std::max(worst, NaN) would return worst and lose it. An empty
    // frequency list gives 0.
    if (std::isnan(e)) return e;
    worst = std::max(worst, e);
  }
  return worst;
}

}  // namespace truth
