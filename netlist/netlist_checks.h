// What the reduction driver learns of a parsed netlist besides its matrices:
// facts that the parser's stamps show at once and the assembled matrices
// show only at a cost, or not at all (the names of nodes).
#pragma once

#include "netlist/exchange_files.h"

#include <string>

struct NetlistChecks {
  // dc_fault_cause (netlist/dc_paths.h): why G is singular by the netlist's
  // structure, naming a node or inductor; empty when it is not.
  std::string dc_fault;
  // True when the node block of G is exactly symmetric by its stamps: every
  // stamp between two nodes is followed by its mirror (as a resistor's, or a
  // G card's that acts as one), so both positions sum the same values in the
  // same order. False leaves the question open (a G card from a node to
  // ground, say): the assembled matrix must be tested.
  bool symmetric_conductance = true;
};

// Both checks of the tables of the netlist at path. O(stamps).
NetlistChecks check_netlist(const std::string& path, const NetlistTables& tables);

// The symmetry test of NetlistChecks on its own.
bool stamps_keep_conductance_symmetric(const NetlistTables& tables);
