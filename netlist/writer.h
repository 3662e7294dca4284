// Reduced-netlist writer: realises a reduced model as resistors, capacitors,
// inductors to ground and the circuit's own port sources, and appends the
// lines to the output netlist.
//
// The node part of the model is first brought to diagonal form in its internal
// block by a congruence that leaves the port nodes unchanged (RC models:
// conductance and capacitance together; RLC models: the reciprocal-inductance
// matrix, or with optimize the conductance and reciprocal inductance together).
// Port nodes keep the names their sources' terminals have in the input netlist;
// internal nodes are numbered 1, 2, ... and carry the piece suffix
// "_intercon_<piece_index>", as every element name does.
#pragma once

#include "netlist/generated_names.h"

#include <itpp/base/mat.h>

#include <string>
#include <vector>

// Why a model was not written; nothing of it reaches the output unless ok.
enum class WriteStatus {
  ok,
  singular_inductance,  // the inductance block of an RLC model cannot be inverted
  congruence_failed,    // the diagonalising congruence reported a failure
  port_on_inductor,     // an RLC model whose port node is joined to an inductor
  not_finite,           // the model or a value to be written is not a finite number
  output_not_writable,  // the output could not be appended to whole; it is left as it was,
                        // and an "** Error: " line has said why
};

// A short English text for a status, for the driver's messages.
const char* write_status_text(WriteStatus status);

// symmetric: whether the conductance node block of the model is symmetric by
// construction (the arranged G's node block is exactly symmetric; G cards
// can make it otherwise). A symmetric model is written as described above. A
// model that is not symmetric skips the congruence of an RC model (it needs
// a symmetric pencil) and, with optimize, that of an RLC model, which then
// gets the default one after a "** Warning: " line; its conductance block X is
// realised as the symmetric matrix S with S(i, j) = S(j, i) = X(i, j) for
// i < j (today's resistors: the upper triangle's pairs and S's row sums to
// ground) plus, for every i > j with X(i, j) != X(j, i), one voltage-
// controlled current source "G<k>_intercon_<piece> <node i> 0 <node j> 0
// <X(i, j) - X(j, i)>" (the G card stamps +g at row i, column j), written
// after the inductors.
//
// reserved_names: netlist names (lower case) that the generated names must not
// equal (netlist/generated_names.h). The suffix "_intercon_<piece_index>" is
// kept unless a name made with it is one of them; then the first free
// "_intercon_<piece_index>_<t>" (t = 1, 2, ...) serves every generated name
// of the call.
//
// Reads the reduced model Gr, Cr ((n_red + n_vsrc) square) and Br
// ((n_red + n_vsrc) x n_src) in the unknown order of ReducedModel: the
// n_isrc_nodes current-source port nodes, the n_vsrc_nodes voltage-source port
// nodes, the other node-like unknowns up to n_red_nodes - 1, the inductor-like
// unknowns up to n_red - 1, then one branch unknown per voltage source. Columns
// of Br: the n_vsrc voltage sources, then the current sources, in port order.
// Port nodes are found by the exact -1/+1 entries of Br (current sources) and
// of the branch rows of Gr (voltage sources).
// Names: slot k of vsrc_names / isrc_names is the k-th source of its kind;
// terminals 2k and 2k + 1 are its first and second node.
//
// Appends to output: all capacitors, then all resistors, then all inductors,
// then (models that are not symmetric) all G cards, one line per current
// source whose name is not a marker (second "_"-separated field "qurel") and
// one per voltage source, with the value 0;
// in single mode then an empty line and ".end". All lines are formed and
// checked before the file is opened, so a failure appends nothing.
// An RLC model is written only when no port node is joined to an inductor
// (the port rows of the diagonalised reciprocal-inductance matrix are zero),
// since inductors to ground cannot realise such a coupling.
// Prints "** model optimization ...\n" for an RLC model with optimize, and
// nothing else but the error line of an output that cannot be written.
WriteStatus write_reduced_netlist(const itpp::mat& Gr, const itpp::mat& Cr, const itpp::mat& Br,
                                  int n_src, int n_vsrc, int n_red, int n_red_nodes,
                                  std::string output, const std::vector<std::string>& isrc_names,
                                  const std::vector<std::string>& vsrc_names,
                                  const std::vector<std::string>& isrc_terminals,
                                  const std::vector<std::string>& vsrc_terminals, int piece_index,
                                  bool single, bool optimize, int n_isrc_nodes, int n_vsrc_nodes,
                                  bool symmetric = true, const ReservedNames* reserved_names = nullptr);
