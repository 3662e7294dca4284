// The names that the writer makes up, and the netlist names they must not
// equal.
//
// A reduced model's internal nodes are written "<k><suffix>" (k = 1, 2, ...)
// and its elements "<letter><k><suffix>", with the suffix "_intercon_<piece>".
// A netlist may already use such a name: for a node, the model's internal
// node and the netlist's node would become one in a simulator; for an
// element, a simulator would meet two elements of one name. Names compare as
// SPICE compares them, without regard to case. Only names that hold
// "_intercon_" (in any case) can equal a generated one, so those are what the
// netlist (or, for a split netlist, the file of all its pieces) is scanned for.
#pragma once

#include <initializer_list>
#include <string>
#include <unordered_set>

// Lower-case names that generated names must avoid.
using ReservedNames = std::unordered_set<std::string>;

// Adds to names, lower-cased, every field (a run of characters other than
// blank and tab) of the file at path that holds "_intercon_" in any case.
// One pass over the file; lines without an underscore followed by
// "intercon_" cost a byte search only. False when the file cannot be read
// (names then holds what was read).
bool collect_reserved_names(const std::string& path, ReservedNames& names);

// The suffix of the generated names of a piece: "_intercon_<piece_index>"
// unless one of the names it would make is reserved, then
// "_intercon_<piece_index>_<t>" for the smallest t >= 1 with none reserved.
// The names it makes: the suffix alone (a source end that was never found),
// "<k><suffix>" for k = 1 .. max_node, and "<letter><k><suffix>" for
// k = 0 .. count - 1 of each (letter, count) in elements (letters lower-case).
// Such a suffix cannot equal one of another piece: the text after
// "_intercon_" is a piece number, or one followed by "_<t>".
// O(reserved names) per suffix tried.
struct ElementCount {
  char letter;
  int count;
};
std::string generated_name_suffix(int piece_index, const ReservedNames& reserved, int max_node,
                                  std::initializer_list<ElementCount> elements);
