// Reduced-netlist writer: realises a reduced model as resistors, capacitors,
// inductors to ground and the circuit's own port sources, and appends the
// lines to the output netlist.
//
// Two steps: realize_model (netlist/realization.h) turns the model into
// elements with the values they will be written with; write_realized_model
// names them and appends their lines. Port nodes keep the names their
// sources' terminals have in the input netlist; internal nodes are numbered
// 1, 2, ... and carry the piece suffix "_intercon_<piece_index>", as every
// element name does.
#pragma once

#include "netlist/generated_names.h"
#include "netlist/realization.h"

#include <string>
#include <vector>

// The ports of a reduced model and the names they have in the input netlist.
struct ModelPorts {
  int n_isrc_nodes = 0;  // current-source port nodes: node-like unknowns 0 .. n_isrc_nodes-1
  int n_vsrc_nodes = 0;  // voltage-source port nodes: the next n_vsrc_nodes unknowns
  // Slot k: the k-th source of its kind in port order.
  std::vector<std::string> isrc_names;
  std::vector<std::string> vsrc_names;
  // Entries 2k and 2k + 1: the first and second node of source k.
  std::vector<std::string> isrc_terminals;
  std::vector<std::string> vsrc_terminals;
};

// Where and how a model is written.
struct WriteSettings {
  std::string output;  // the netlist appended to
  int piece_index = 0;  // 0 for a single netlist, else the piece number from 1
  bool single = true;   // end the output with an empty line and ".end"
  // Netlist names (lower case) that the generated names must not equal
  // (netlist/generated_names.h); none when null. The suffix
  // "_intercon_<piece_index>" is kept unless a name made with it is one of
  // them; then the first free "_intercon_<piece_index>_<t>" (t = 1, 2, ...)
  // serves every generated name of the call.
  const ReservedNames* reserved_names = nullptr;
};

// Appends realized to settings.output: all capacitors, then all resistors,
// then all inductors, then all G cards ("G<k><suffix> <out> 0 <in> 0 <g>"),
// one line per current source whose name is not a marker (second
// "_"-separated field "qurel") and one per voltage source, with the value 0;
// in single mode then an empty line and ".end". Values are written with
// %.15g. A port node is named after the terminal of the source found at it
// (a later source naming the same node wins); a source end that was never
// found is written as the suffix alone. All lines are formed before the file
// is opened, and a model that does not reach the file whole is taken out
// again: ok, or output_not_writable after an "** Error: " line.
WriteStatus write_realized_model(const RealizedModel& realized, const ModelPorts& ports,
                                 const WriteSettings& settings);

// realize_model, then write_realized_model; the first status that is not ok.
WriteStatus write_reduced_netlist(const ReducedModel& model, const ModelPorts& ports,
                                  const RealizeOptions& options, const WriteSettings& settings);
