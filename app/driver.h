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
// internal node names. Progress, warnings and errors go to standard output;
// in adaptive mode also the written model's error at DC against the full
// circuit, with a warning above 1e-3 per port entry.
//
// A circuit that is parsed but not reduced (too small for the order, without a
// port source, a conductance matrix singular by the netlist's structure, outside
// the port limits, invalid analog parameters, a failed factorisation, a
// non-finite or unrealisable model, a written netlist that the check of
// netlist/model_check.h finds off the reduced model, or in delay and by_order
// mode off the full circuit at DC) is appended to output as
// a copy of its own text under a comment line, without its marker lines. A
// netlist that the parser refuses, an unknown method, and a netlist whose
// reduction runs out of memory ("** Error: out of memory while reducing
// <netlist>") append nothing for a single netlist; a piece of a split netlist
// is copied all the same, so that no piece vanishes from the collected output.
// A nonlinear device card and a voltage-source row without its unit entry
// append nothing: the run cannot go on (kNetlistFatal).
// The copy of a piece ends before a ".end" line (any case), which would end
// the collected output early for a simulator; a single netlist is copied
// whole.
//
// Every write to the output is checked; what does not reach it whole is taken
// out again, so the output never holds a part of a model or of a copy.
// Returns one of the results below.
//
// reserved_names: the names of every piece of a split netlist that hold
// "_intercon_" (lower case), which the generated names of the model must not
// equal; without it (a single netlist) the netlist itself is scanned for
// them when its model is written.
//
// output_name: what the messages call the output, where output is a file
// that the run renames over it at the end; empty: output itself.
int reduce_netlist(std::string netlist, ReductionOptions opts, std::string output, int piece_index,
                   bool single, const ReservedNames* reserved_names = nullptr,
                   const std::string& output_name = std::string());

// The results of reduce_netlist.
const int kNetlistReduced = 0;   // the reduced model was appended to the output
const int kNetlistCopied = -1;   // not reduced; its text was appended in full
const int kNetlistRefused = -2;  // not reduced, nothing appended (a single netlist only)
// A file of the run (the output, an exchange file, the netlist being copied)
// could not be written or read back: an "** Error: " line has said which and
// why, and the output is as it was before this netlist. The run cannot go on.
const int kNetlistFileFailed = -3;
// A fatal netlist error (a nonlinear device, a source of unknown kind in an
// exchange file, a voltage-source row without its unit entry): an error line
// has said which; the run cannot go on and ends with status 1.
const int kNetlistFatal = -4;
// A single netlist whose reduction ran out of memory: nothing appended, and
// the run stops (a piece is copied instead, kNetlistCopied).
const int kNetlistOutOfMemory = -5;
