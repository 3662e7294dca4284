/*
 * Finds the netlist names that could equal a generated one, and picks for each piece a suffix
 * whose generated names avoid them all. collect_reserved_names scans a file line by line, skipping
 * lines without the mark at the cost of a search, and stores each marked field lower-cased.
 * generated_name_suffix then tests each candidate suffix against that set through made_with.
 * made_with takes a name to be made with a suffix when it is the bare suffix, a node number
 * followed by it, or an element letter and index followed by it.
 */
#include "netlist/generated_names.h"

#include "util/text_io.h"

#include <string_view>

namespace {

const char kMark[] = "_intercon_";
const size_t kMarkSize = sizeof kMark - 1;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text holds "_intercon_" in any case.
bool holds_mark(std::string_view text) {
  for (size_t at = text.find('_'); at != std::string_view::npos; at = text.find('_', at + 1)) {
    // Later underscores leave even less room, so the search can stop at the first one that is too
    // close to the end.
    if (text.size() - at < kMarkSize) return false;
    size_t k = 1;
    while (k < kMarkSize && lower(text[at + k]) == kMark[k]) ++k;
    if (k == kMarkSize) return true;
  }
  return false;
}

// The value of text as a decimal number written as int_to_string writes it
// (no sign, no leading zero), or -1.
long canonical_number(std::string_view text) {
  // At most nine digits keep the value within the range of long; "07" gives -1 here and "-1" in
  // the digit loop, since int_to_string writes neither.
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return -1;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Whether name (lower case) is one that the suffix makes.
bool made_with(const std::string& name, const std::string& suffix, int max_node,
               std::initializer_list<ElementCount> elements) {
  if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string_view prefix(name.data(), name.size() - suffix.size());
  if (prefix.empty()) return true;
  const long node = canonical_number(prefix);
  if (node >= 1 && node <= max_node) return true;
  // An element name is a letter and then an index from 0. For "r0_intercon_2" the prefix "r0"
  // gives k = 0, which matches whenever the count for 'r' is at least 1.
  const long k = canonical_number(prefix.substr(1));
  for (const ElementCount& e : elements)
    if (prefix[0] == e.letter && k >= 0 && k < e.count) return true;
  return false;
}

}  // namespace

bool collect_reserved_names(const std::string& path, ReservedNames& names) {
  TextReader in;
  if (!open_reader(in, path)) return false;
  std::string_view line;
  while (read_line(in, line)) {
    if (!holds_mark(line)) continue;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      const size_t start = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
      const std::string_view field = line.substr(start, at - start);
      if (!holds_mark(field)) continue;
      std::string name(field);
      for (char& c : name) c = lower(c);
      names.insert(std::move(name));
    }
  }
  return !in.failed;
}

std::string generated_name_suffix(int piece_index, const ReservedNames& reserved, int max_node,
                                  std::initializer_list<ElementCount> elements) {
  const std::string base = kMark + std::to_string(piece_index);
  std::string suffix = base;
  for (int t = 1;; ++t) {
    bool clash = false;
    for (const std::string& name : reserved) {
      if (made_with(name, suffix, max_node, elements)) {
        clash = true;
        break;
      }
    }
    if (!clash) return suffix;
    // With "3_intercon_2" reserved, piece 2 and max_node 5, "_intercon_2" clashes (node 3), so
    // "_intercon_2_1" is tried next.
    suffix = base + "_" + std::to_string(t);
  }
}
