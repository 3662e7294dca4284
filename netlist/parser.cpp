#include "netlist/parser.h"

#include "netlist/card_multiplier.h"
#include "netlist/netlist_checks.h"

#include "util/huge_pages.h"
#include "util/line_split.h"
#include "util/message_text.h"
#include "util/name_index.h"
#include "util/spice_value.h"
#include "util/text_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <vector>

namespace {

// What a name id stands for: a node, or one element.
enum Role : uint8_t { kNode = 1, kInductor = 2, kVoltageSource = 4, kCurrentSource = 8 };

// The cards that change the circuit but that the model cannot hold, in the
// order of their warnings.
enum IgnoredKind {
  kMutual, kVcvs, kCccs, kCcvs, kInstance,
  kCodeModel, kBehavioural, kCompiledDevice, kLossyLine, kCoupledLines, kVoltageSwitch, kLosslessLine, kRcLine,
  kCurrentSwitch, kSingleLossyLine, kMesfet,
  kInclude, kIgnoredKinds
};

const char* const ignored_text[kIgnoredKinds][2] = {
    {"K card (mutual inductance)", "K cards (mutual inductance)"},
    {"E card (voltage-controlled voltage source)", "E cards (voltage-controlled voltage source)"},
    {"F card (current-controlled current source)", "F cards (current-controlled current source)"},
    {"H card (current-controlled voltage source)", "H cards (current-controlled voltage source)"},
    {"X card (subcircuit instance)", "X cards (subcircuit instance)"},
    {"A card (code-model instance)", "A cards (code-model instance)"},
    {"B card (behavioural source)", "B cards (behavioural source)"},
    {"N card (Verilog-A or numerical device)", "N cards (Verilog-A or numerical device)"},
    {"O card (lossy transmission line)", "O cards (lossy transmission line)"},
    {"P card (coupled multiconductor line)", "P cards (coupled multiconductor line)"},
    {"S card (voltage-controlled switch)", "S cards (voltage-controlled switch)"},
    {"T card (lossless transmission line)", "T cards (lossless transmission line)"},
    {"U card (uniform RC line)", "U cards (uniform RC line)"},
    {"W card (current-controlled switch)", "W cards (current-controlled switch)"},
    {"Y card (single lossy transmission line)", "Y cards (single lossy transmission line)"},
    {"Z card (MESFET)", "Z cards (MESFET)"},
    {".include/.lib line (the file it names is not read)", ".include/.lib lines (the files they name are not read)"},
};

struct Parser {
  std::string path;
  NetlistTables& t;
  // Node names and element names (inductors and sources) are apart, as in
  // SPICE: node l1 and inductor L1 are two names, each with an id of its own
  // into t.names. Within each, names compare without regard to case.
  NameIndex node_ids;
  NameIndex element_ids;
  std::vector<uint8_t> roles;                // per id
  std::vector<long> first_line;              // per id: the line that first named it
  std::vector<int> inductors, voltage_sources, current_sources;  // ids in card order
  int n_nodes = 0;
  long ignored[kIgnoredKinds] = {};
  long ground_alias_cards = 0;  // cards that name the node gnd
  long line_no = 0;
  bool nonlinear_device = false;         // a D, M, Q or J card stopped the reading
  std::vector<std::string_view> fields;  // of the current line
  uint64_t hashes[6] = {};               // hash_name of the name fields of the current card
  // Whether the last card (comment lines aside) was one that takes the
  // multiplier m: a continuation line ("+ m=2") carries on that card.
  bool last_card_takes_m = false;

  Parser(const std::string& p, NetlistTables& tables) : path(p), t(tables) {}
};

bool starts_with_nocase(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t k = 0; k < lower_prefix.size(); ++k) {
    const char c = text[k];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lower_prefix[k]) return false;
  }
  return true;
}

// The node names that mean ground: "0" and, as in ngspice, gnd in any case
// (the 0x20 bit folds the case of these three letters and of no other byte
// into them).
inline bool is_ground(std::string_view name) {
  if (name.size() == 1) return name[0] == '0';
  return name.size() == 3 && (name[0] | 0x20) == 'g' && (name[1] | 0x20) == 'n' && (name[2] | 0x20) == 'd';
}

// The card as messages quote it: fields joined by single blanks, cut short
// when long (a card may be a line of megabytes) and with control bytes shown
// as escapes.
std::string card_text(const Parser& p) {
  std::string card;
  for (std::string_view f : p.fields) {
    if (!card.empty()) card += ' ';
    card += f;
  }
  return message_excerpt(card, 120);
}

// "** Error: " naming file, line and card; the caller then refuses the netlist.
bool card_error(const Parser& p, const std::string& reason) {
  std::cout << "** Error: " << p.path << ", line " << p.line_no << ", card \"" << card_text(p) << "\": " << reason;
  if (p.line_no == 1) std::cout << "; the first line is read as a card, so a title must begin with *";
  std::cout << std::endl;
  return false;
}

// The id of name (whose hash_name is hash) in index, made when the name is
// new.
bool name_id(Parser& p, NameIndex& index, std::string_view name, uint64_t hash, int& id) {
  const int64_t found = find_name(index, p.t.names, name, hash);
  if (found >= 0) {
    id = static_cast<int>(found);
    return true;
  }
  // Fields are cut at blanks and tabs only; a carriage return or form feed
  // inside one would split the name in two when the exchange files are read.
  if (std::any_of(name.begin(), name.end(), is_word_break))
    return card_error(p, "the name \"" + message_excerpt(name) + "\" holds a white-space character");
  id = static_cast<int>(p.t.names.size());
  p.t.names.emplace_back(name);
  add_name(index, hash, id);
  p.t.unknowns.push_back(-1);
  p.t.ports.push_back(0);
  p.roles.push_back(0);
  p.first_line.push_back(p.line_no);
  return true;
}

// The id of the name in index spelled exactly as name, or -1. A node spelled
// exactly like an inductor or a voltage source is refused, so that no two
// unknowns carry one name in the exchange files and the messages. Names that
// differ in case only are two names, as in SPICE, which names nodes and
// elements apart.
int same_spelling(Parser& p, NameIndex& index, std::string_view name, uint64_t hash) {
  const int64_t found = find_name(index, p.t.names, name, hash);
  return found >= 0 && p.t.names[static_cast<size_t>(found)] == name ? static_cast<int>(found) : -1;
}

const char* role_name(uint8_t role) {
  if (role & kInductor) return "inductor";
  if (role & kVoltageSource) return "voltage source";
  if (role & kCurrentSource) return "current source";
  return "node";
}

// Hashes the name fields [first, last) of the card and starts loading their
// slots of the name index: the index is far larger than the caches, and the
// look-ups of one card then wait for memory once instead of once per name.
// Counts the card when one of them is the node gnd (an element name, which
// begins with its card's letter, never is).
bool hash_fields(Parser& p, size_t first, size_t last) {
  bool names_gnd = false;
  for (size_t k = first; k < last; ++k) {
    p.hashes[k] = hash_name(p.fields[k]);
    prefetch_name(k == 0 ? p.element_ids : p.node_ids, p.hashes[k]);
    names_gnd = names_gnd || (p.fields[k].size() == 3 && is_ground(p.fields[k]));
  }
  if (names_gnd) ++p.ground_alias_cards;
  return true;
}

// Numbers the node of field k (hashed by hash_fields) at its first mention; a
// node first met in an R, C, L or G card also gets stored zeros on the
// diagonals of G and C.
bool meet_node(Parser& p, size_t k, bool zero_entries, int& id) {
  const std::string_view name = p.fields[k];
  if (is_ground(name)) {
    id = 0;
    return true;
  }
  if (!name_id(p, p.node_ids, name, p.hashes[k], id)) return false;
  if (p.roles[id] & kNode) return true;
  // Only a name that begins with L or V can be an inductor's or a voltage
  // source's: most new nodes need no second look-up.
  const char first = name[0];
  const bool element_like = first == 'L' || first == 'l' || first == 'V' || first == 'v';
  const int element = element_like ? same_spelling(p, p.element_ids, name, p.hashes[k]) : -1;
  if (element >= 0 && (p.roles[element] & (kInductor | kVoltageSource)))
    return card_error(p, "the node " + message_excerpt(name) + " has the name of the " + role_name(p.roles[element]) +
                             " of line " + std::to_string(p.first_line[element]));
  p.roles[id] = kNode;
  p.t.unknowns[id] = ++p.n_nodes;
  if (zero_entries) {
    p.t.g_stamps.push_back({id, id, 0.0});
    p.t.c_stamps.push_back({id, id, 0.0});
  }
  return true;
}

// Records an inductor or a source under its name; the name must be new in its
// kind and, for inductors and voltage sources, no node's name.
bool define_element(Parser& p, Role role, int& id) {
  const std::string_view name = p.fields[0];
  if (!name_id(p, p.element_ids, name, p.hashes[0], id)) return false;
  // Element names begin with their card's letter, so a name met before is
  // one of the same kind.
  if (p.roles[id] != 0)
    return card_error(p, std::string("the ") + role_name(role) + " " + message_excerpt(name) +
                             " is defined twice (first on line " + std::to_string(p.first_line[id]) + ")");
  if (role != kCurrentSource) {
    const int node = same_spelling(p, p.node_ids, name, p.hashes[0]);
    if (node >= 0)
      return card_error(p, std::string("the ") + role_name(role) + " " + message_excerpt(name) +
                               " has the name of a node first named on line " + std::to_string(p.first_line[node]));
  }
  p.roles[id] = role;
  if (role == kInductor) p.inductors.push_back(id);
  if (role == kVoltageSource) p.voltage_sources.push_back(id);
  if (role == kCurrentSource) p.current_sources.push_back(id);
  return true;
}

// The finite value of field k of an R, C, L or G card.
bool card_value(const Parser& p, size_t k, double& v) {
  const std::string_view field = p.fields[k];
  if (!spice_value(field, v)) return card_error(p, "the value \"" + message_excerpt(field) + "\" is not a number");
  if (!std::isfinite(v)) return card_error(p, "the value \"" + message_excerpt(field) + "\" is not finite");
  return true;
}

// The multiplier m of the card, from its fields after the value (field
// first on); 1 for a card that ends at its value, as most do.
bool card_multiplier(const Parser& p, size_t first, CardMultiplier& m) {
  if (p.fields.size() <= first) return true;
  std::string why;
  return read_card_multiplier(p.fields, first, m, why) || card_error(p, why);
}

// v times m (or divided by m), which must stay finite. A refusal names the
// value of field k, or the conductance for k == 0 (a resistor's v is the
// conductance by then; field 0, the name, is never a value).
bool apply_multiplier(const Parser& p, const CardMultiplier& m, bool divide, size_t k, double& v) {
  if (m.spelling.empty()) return true;
  v = divide ? v / m.value : v * m.value;
  if (std::isfinite(v)) return true;
  const std::string what =
      k == 0 ? "the conductance of the resistance" : "the value \"" + message_excerpt(p.fields[k]) + "\"";
  return card_error(p, what + (divide ? " divided by m=" : " times m=") + message_excerpt(m.spelling) +
                           " is not finite");
}

// The stamp of a two-terminal admittance y between n1 and n2 into m; ground
// has no row or column.
void stamp_two_terminal(StampMap& m, int n1, int n2, double y) {
  if (n2 == 0) {
    m.push_back({n1, n1, y});
  } else if (n1 == 0) {
    m.push_back({n2, n2, y});
  } else {
    m.push_back({n1, n1, y});
    m.push_back({n2, n2, y});
    m.push_back({n1, n2, -y});
    m.push_back({n2, n1, -y});
  }
}

bool warn_ground_to_ground(const Parser& p) {
  std::cout << "** Warning: " << p.path << ", line " << p.line_no << ", card \"" << card_text(p)
            << "\": both nodes are ground; the card is ignored" << std::endl;
  return true;
}

bool resistor(Parser& p) {
  double v = 0.0;
  CardMultiplier m;
  if (!card_value(p, 3, v) || !card_multiplier(p, 4, m)) return false;
  if (v == 0.0) return card_error(p, "a resistance of 0 has no finite conductance");
  double g = 1.0 / v;
  if (!std::isfinite(g)) return card_error(p, "the conductance of the resistance is not finite");
  // m resistors in parallel: m times the conductance.
  if (!apply_multiplier(p, m, false, 0, g)) return false;
  if (is_ground(p.fields[1]) && is_ground(p.fields[2])) return warn_ground_to_ground(p);
  int n1 = 0, n2 = 0;
  if (!meet_node(p, 1, true, n1) || !meet_node(p, 2, true, n2)) return false;
  stamp_two_terminal(p.t.g_stamps, n1, n2, g);
  return true;
}

bool capacitor(Parser& p) {
  double v = 0.0;
  CardMultiplier m;
  if (!card_value(p, 3, v) || !card_multiplier(p, 4, m) || !apply_multiplier(p, m, false, 3, v))
    return false;
  if (is_ground(p.fields[1]) && is_ground(p.fields[2])) return warn_ground_to_ground(p);
  int n1 = 0, n2 = 0;
  if (!meet_node(p, 1, true, n1) || !meet_node(p, 2, true, n2)) return false;
  stamp_two_terminal(p.t.c_stamps, n1, n2, v);
  return true;
}

// The stamp of a branch current `branch` (an inductor's or a voltage
// source's) from n1 to n2 (n1 != n2) into G: the branch equation's -1 at n1
// and +1 at n2, and the current leaving n1 and entering n2. Ground has no row
// or column, so a branch to ground stamps its other node alone.
void stamp_branch(StampMap& g, int branch, int n1, int n2) {
  if (n1 != 0) {
    g.push_back({branch, n1, -1.0});
    g.push_back({n1, branch, 1.0});
  }
  if (n2 != 0) {
    g.push_back({branch, n2, 1.0});
    g.push_back({n2, branch, -1.0});
  }
}

bool inductor(Parser& p) {
  double v = 0.0;
  int id = 0, n1 = 0, n2 = 0;
  CardMultiplier m;
  // m inductors in parallel: the inductance over m.
  if (!card_value(p, 3, v) || !card_multiplier(p, 4, m) || !apply_multiplier(p, m, true, 3, v))
    return false;
  // Between ground and ground the inductor carries no current that the
  // circuit sees, and its unknown would have an empty row in G.
  if (is_ground(p.fields[1]) && is_ground(p.fields[2])) return warn_ground_to_ground(p);
  if (!define_element(p, kInductor, id)) return false;
  p.t.c_stamps.push_back({id, id, v});
  if (!meet_node(p, 1, true, n1) || !meet_node(p, 2, true, n2)) return false;
  // The branch equation v(n1) - v(n2) = L di/dt; an inductor to ground stamps
  // its other node alone, as the other elements do. With n1 == n2 the later
  // of two settings of one entry stays.
  if (n1 == n2) {
    p.t.g_stamps.push_back({id, n1, 1.0});
    p.t.g_stamps.push_back({n1, id, -1.0});
    return true;
  }
  stamp_branch(p.t.g_stamps, id, n1, n2);
  return true;
}

bool controlled_source(Parser& p) {
  double g = 0.0;
  CardMultiplier m;
  if (!card_value(p, 5, g) || !card_multiplier(p, 6, m) || !apply_multiplier(p, m, false, 5, g))
    return false;
  int n[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k)
    if (!meet_node(p, 1 + k, true, n[k])) return false;
  const struct {
    int row, col;
    double sign;
  } pairs[4] = {{n[0], n[2], 1.0}, {n[0], n[3], -1.0}, {n[1], n[2], -1.0}, {n[1], n[3], 1.0}};
  for (const auto& e : pairs)
    if (e.row != 0 && e.col != 0) p.t.g_stamps.push_back({e.row, e.col, e.sign * g});
  return true;
}

// A source's two nodes must differ: between one node, or between ground and
// ground, a port has no voltage to set or to drive.
bool source_nodes(Parser& p, int& n1, int& n2) {
  const bool ground1 = is_ground(p.fields[1]), ground2 = is_ground(p.fields[2]);
  if (ground1 && ground2) return card_error(p, "both nodes of the source are ground");
  if (!ground1 && !ground2 && same_name(p.fields[1], p.fields[2]))
    return card_error(p, "both nodes of the source are the same node");
  return meet_node(p, 1, false, n1) && meet_node(p, 2, false, n2);
}

bool voltage_source(Parser& p) {
  int n1 = 0, n2 = 0, id = 0;
  if (!source_nodes(p, n1, n2) || !define_element(p, kVoltageSource, id)) return false;
  p.t.b_stamps.push_back({id, id, -1.0});
  p.t.vsrc_terminals.emplace_back(p.fields[1]);
  p.t.vsrc_terminals.emplace_back(p.fields[2]);
  stamp_branch(p.t.g_stamps, id, n1, n2);
  return true;
}

bool current_source(Parser& p) {
  int n1 = 0, n2 = 0, id = 0;
  if (!source_nodes(p, n1, n2) || !define_element(p, kCurrentSource, id)) return false;
  p.t.isrc_terminals.emplace_back(p.fields[1]);
  p.t.isrc_terminals.emplace_back(p.fields[2]);
  if (n1 != 0) p.t.b_stamps.push_back({n1, id, -1.0});
  if (n2 != 0) p.t.b_stamps.push_back({n2, id, 1.0});
  return true;
}

bool enough_fields(const Parser& p, size_t needed) {
  if (p.fields.size() >= needed) return true;
  return card_error(p, "too few fields (R, C, L, V and I cards need 4, G cards 6)");
}

// What one line does. Returns false when the netlist is refused (the message
// is printed); *subckt tells the .subckt refusal from a card error.
// A continuation line adds its fields to the card before it, as SPICE joins
// them. Of those fields the parser would read only m; rather than stamp the
// card without it, a continuation that gives m refuses the netlist.
bool continuation(Parser& p) {
  if (!p.last_card_takes_m) return true;
  std::vector<std::string_view> fields = p.fields;
  fields[0].remove_prefix(1);  // the "+" itself; "+m=2" gives m=2
  const size_t first = fields[0].empty() ? 1 : 0;
  CardMultiplier m;
  std::string why;
  if (read_card_multiplier(fields, first, m, why) && m.spelling.empty()) return true;
  return card_error(p, "the multiplier m stands on a continuation line, which is not read; write it on the line of "
                       "its card");
}

bool read_card(Parser& p, bool& subckt) {
  const std::string_view first = p.fields[0];
  if (starts_with_nocase(first, ".subckt")) {
    subckt = true;
    return false;
  }
  if (first[0] == '+') return continuation(p);
  if (first[0] != '*') p.last_card_takes_m = std::strchr("RrCcLlGg", first[0]) != nullptr;
  switch (first[0]) {
    case 'R': case 'r': return enough_fields(p, 4) && hash_fields(p, 1, 3) && resistor(p);
    case 'C': case 'c': return enough_fields(p, 4) && hash_fields(p, 1, 3) && capacitor(p);
    case 'L': case 'l': return enough_fields(p, 4) && hash_fields(p, 0, 3) && inductor(p);
    case 'G': case 'g': return enough_fields(p, 6) && hash_fields(p, 1, 5) && controlled_source(p);
    case 'V': case 'v': return enough_fields(p, 4) && hash_fields(p, 0, 3) && voltage_source(p);
    case 'I': case 'i': return enough_fields(p, 4) && hash_fields(p, 0, 3) && current_source(p);
    case 'D': case 'd': case 'M': case 'm': case 'Q': case 'q': case 'J': case 'j':
      // The run cannot model the device; the caller decides how it ends.
      std::cerr << "Error: None-linear element detected, please run varnex_split first." << std::endl;
      p.nonlinear_device = true;
      return false;
    case 'K': case 'k': ++p.ignored[kMutual]; return true;
    case 'E': case 'e': ++p.ignored[kVcvs]; return true;
    case 'F': case 'f': ++p.ignored[kCccs]; return true;
    case 'H': case 'h': ++p.ignored[kCcvs]; return true;
    case 'X': case 'x': ++p.ignored[kInstance]; return true;
    case 'A': case 'a': ++p.ignored[kCodeModel]; return true;
    case 'B': case 'b': ++p.ignored[kBehavioural]; return true;
    case 'N': case 'n': ++p.ignored[kCompiledDevice]; return true;
    case 'O': case 'o': ++p.ignored[kLossyLine]; return true;
    case 'P': case 'p': ++p.ignored[kCoupledLines]; return true;
    case 'S': case 's': ++p.ignored[kVoltageSwitch]; return true;
    case 'T': case 't': ++p.ignored[kLosslessLine]; return true;
    case 'U': case 'u': ++p.ignored[kRcLine]; return true;
    case 'W': case 'w': ++p.ignored[kCurrentSwitch]; return true;
    case 'Y': case 'y': ++p.ignored[kSingleLossyLine]; return true;
    case 'Z': case 'z': ++p.ignored[kMesfet]; return true;
    default:
      if (starts_with_nocase(first, ".inc") || starts_with_nocase(first, ".lib")) ++p.ignored[kInclude];
      return true;  // comments, continuations, .end, .tran, other dot commands
  }
}

// Unknown and port numbers of the inductors and sources, which follow the
// nodes and so are known only at the end.
void number_elements(Parser& p) {
  const int n = p.n_nodes;
  const int l = static_cast<int>(p.inductors.size());
  const int nv = static_cast<int>(p.voltage_sources.size());
  for (int k = 0; k < l; ++k) p.t.unknowns[p.inductors[k]] = n + k + 1;
  for (int k = 0; k < nv; ++k) {
    p.t.unknowns[p.voltage_sources[k]] = n + l + k + 1;
    p.t.ports[p.voltage_sources[k]] = k + 1;
  }
  for (size_t k = 0; k < p.current_sources.size(); ++k)
    p.t.ports[p.current_sources[k]] = nv + static_cast<int>(k) + 1;
  p.t.n_vsrc = nv;
  p.t.n_isrc = static_cast<int>(p.current_sources.size());
  p.t.n_nodes = n;
}

// Reserves the tables at what the cards can add at most, from a first pass
// that looks only at the letter that begins each line, and rewinds the
// netlist. Tables that grow by doubling copy every stamp once more and touch
// twice the memory they end with, which costs more than reading the file
// twice; a reserve beyond what is filled costs address space, not memory.
// False when the netlist could not be rewound; after a read error it reserves
// nothing and leaves the error to the second pass, which names the line.
bool reserve_tables(Parser& p, TextReader& in) {
  size_t r = 0, c = 0, l = 0, g = 0, v = 0, i = 0;
  std::string_view line;
  while (read_line(in, line)) {
    size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) continue;
    switch (line[at]) {
      case 'R': case 'r': ++r; break;
      case 'C': case 'c': ++c; break;
      case 'L': case 'l': ++l; break;
      case 'G': case 'g': ++g; break;
      case 'V': case 'v': ++v; break;
      case 'I': case 'i': ++i; break;
      default: break;
    }
  }
  const bool counted = !in.failed;
  if (!rewind_reader(in)) return false;
  if (!counted) return true;
  // Per card: its new nodes (and its own name) and, for every new node, a
  // stored zero in G and in C, besides its stamps.
  const size_t names = 1 + 2 * (r + c) + 3 * (l + v + i) + 4 * g;
  NetlistTables& t = p.t;
  reserve_huge(t.names, names);
  reserve_huge(t.unknowns, names);
  reserve_huge(t.ports, names);
  reserve_huge(p.roles, names);
  reserve_huge(p.first_line, names);
  reserve_huge(t.g_stamps, 6 * r + 2 * c + 6 * l + 8 * g + 4 * v);
  reserve_huge(t.c_stamps, 2 * r + 6 * c + 3 * l + 4 * g);
  reserve_huge(t.b_stamps, v + 2 * i);
  t.vsrc_terminals.reserve(2 * v);
  t.isrc_terminals.reserve(2 * i);
  p.inductors.reserve(l);
  p.voltage_sources.reserve(v);
  p.current_sources.reserve(i);
  return true;
}

}  // namespace

bool is_end_card(std::string_view first) { return first.size() == 4 && starts_with_nocase(first, ".end"); }

int read_netlist(const std::string& path, NetlistTables& tables) {
  tables = NetlistTables();
  TextReader in;
  if (!open_reader(in, path)) {
    std::cerr << "Error: Could not open file: " << path << std::endl;
    return 0;
  }
  // A device or a pipe may never end (/dev/zero is one endless line) and
  // cannot be read a second time for an unreduced copy.
  struct stat info;
  if (fstat(fileno(in.file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::cout << "** Error: " << path << " is not a regular file; the netlist must be one" << std::endl;
    return 0;
  }
  Parser p(path, tables);
  if (!reserve_tables(p, in)) {
    std::cout << "** Error: could not read " << path << " past line 0" << std::endl;
    tables = NetlistTables();
    return 0;
  }
  int ground = 0;
  (void) name_id(p, p.node_ids, "0", hash_name("0"), ground);
  tables.unknowns[ground] = 0;
  p.roles[ground] = kNode;

  std::string_view line;
  while (read_line(in, line)) {
    ++p.line_no;
    // An editor's UTF-8 byte-order mark is no part of the first card.
    if (p.line_no == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    split_line(line, " \t", p.fields);
    if (p.fields.empty()) continue;
    if (is_end_card(p.fields[0])) break;
    bool subckt = false;
    if (!read_card(p, subckt)) {
      if (subckt) std::cout << "Should no subckts \n" << std::flush;
      tables = NetlistTables();
      return p.nonlinear_device ? kParseNonlinearDevice : 0;
    }
  }
  if (in.failed) {
    std::cout << "** Error: could not read " << path << " past line " << p.line_no << std::endl;
    tables = NetlistTables();
    return 0;
  }
  close_reader(in);
  number_elements(p);
  for (int k = 0; k < kIgnoredKinds; ++k)
    if (p.ignored[k] > 0)
      std::cout << "** Warning: " << path << ": " << p.ignored[k] << " " << ignored_text[k][p.ignored[k] > 1 ? 1 : 0]
                << " ignored; the reduced model leaves " << (p.ignored[k] > 1 ? "them" : "it") << " out" << std::endl;
  if (p.ground_alias_cards > 0)
    std::cout << "** Warning: " << path << ": " << p.ground_alias_cards
              << (p.ground_alias_cards > 1 ? " cards name" : " card names")
              << " the node gnd, which is read as ground (node 0), as SPICE reads it" << std::endl;
  return 1;
}

int parse_netlist(std::string path, NetlistChecks* checks) {
  NetlistTables tables;
  const int read = read_netlist(path, tables);
  if (read != 1) return read;
  if (checks != nullptr) *checks = check_netlist(path, tables);
  bool not_writable = false;
  if (write_exchange_files(path, tables, &not_writable)) return 1;
  return not_writable ? -1 : 0;
}
