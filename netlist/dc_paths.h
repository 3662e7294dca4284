// DC paths of a parsed netlist: what makes its conductance matrix G singular
// in exact arithmetic, found from the structure of the parser's stamps before
// any factorisation.
//
// Two faults are found, each of which no reduction method can build a model
// of that holds at DC, and which the sparse solver may or may not notice
// (rounding often leaves a tiny pivot where exact arithmetic has a zero one):
// - a floating net: nodes with no DC path to ground (every pin a current
//   source or a capacitor, an island of capacitors or inductors, a title read
//   as a card). The indicator vector x of the net (1 at its nodes, 0 at every
//   other unknown) then solves G x = 0: every row of the net sums to exactly
//   zero over the node columns (a resistor between two nodes adds g and -g to
//   each of its rows, a G card whose controlling nodes are both in the net
//   adds g and -g too, an inductor or voltage source between two nodes of the
//   net adds -1 and +1 to its branch row). A resistor, inductor or voltage
//   source to ground, or a G card controlled from ground, leaves a non-zero
//   sum and ties the net.
// - a loop of inductors (ground counts as a node of the loop, and an
//   inductor without a node entry runs from ground to ground): the current
//   around it solves G y = 0, since inductor rows hold node entries only.
// Sums are exact: an accumulation of partial sums that loses no bit, so a
// value of ten orders of magnitude below its neighbours still ties a net.
#pragma once

#include "netlist/exchange_files.h"

#include <string>

// What find_dc_fault found.
struct DcFault {
  enum Kind { none, floating_net, inductor_loop };
  Kind kind = none;
  int id = -1;         // name id: the floating net's first-numbered node, or the inductor that closes the loop
  int net_nodes = 0;   // floating_net: the number of nodes in the net
};

// The first fault of the tables' G stamps: a floating net (reported by the
// node of the lowest unknown number among the floating nodes), else a loop of
// inductors (reported by the inductor, in card order, that closes the first
// one). O(stamps) time and memory.
DcFault find_dc_fault(const NetlistTables& tables);

// find_dc_fault as the cause of a refusal, for "** Error: <netlist> is not
// reduced: <cause>": it names the node or the inductor, the line that first
// names it (found by reading the netlist at path again, on this path only) and
// the likely causes, in one line. Empty when there is no fault.
std::string dc_fault_cause(const std::string& path, const NetlistTables& tables);
