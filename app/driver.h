// The reduction driver: carries one netlist from its text to the reduced
// netlist appended to the output.
#pragma once

#include "app/options.h"
#include "netlist/generated_names.h"

#include <string>

// Parses netlist, reads the MNA matrices back from the exchange files (which
// are then deleted), checks the requested order against the circuit, arranges
// the ports, builds the basis that opts.mode and opts.alg select, projects and
// appends the realised model to output (ending it with ".end" when single).
// piece_index names the piece (0 for a single netlist) in the element and
// internal node names. Progress, warnings and errors go to standard output.
//
// A circuit that is parsed but not reduced (too small for the order, without a
// port source, a conductance matrix singular by the netlist's structure, outside
// the port limits, invalid analog parameters, a failed factorisation, a
// non-finite or unrealisable model) is appended to output as
// a copy of its own text under a comment line, without its marker lines. A
// netlist that the parser refuses, and an unknown method, append nothing for a
// single netlist; a piece of a split netlist is copied all the same, so that no
// piece vanishes from the collected output. Returns 0 when the reduced model
// was written, -1 otherwise.
//
// reserved_names: the names of every piece of a split netlist that hold
// "_intercon_" (lower case), which the generated names of the model must not
// equal; without it (a single netlist) the netlist itself is scanned for
// them when its model is written.
int reduce_netlist(std::string netlist, ReductionOptions opts, std::string output, int piece_index,
                   bool single, const ReservedNames* reserved_names = nullptr);
