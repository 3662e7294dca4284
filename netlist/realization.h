// Realisation of a reduced model as circuit elements: the step of the writer
// that turns the matrices of a ReducedModel into resistors, capacitors,
// inductors to ground, G cards and the ends of the port sources, with the
// values as they will be written, before any name or text is made.
//
// The node part of the model is first brought to diagonal form in its internal
// block by a congruence that leaves the port nodes unchanged (RC models:
// conductance and capacitance together; RLC models: the reciprocal-inductance
// matrix, or with optimize the conductance and reciprocal inductance together).
#pragma once

#include "reduction/projection.h"

#include <itpp/base/mat.h>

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

// One two-terminal element. Nodes are numbers: 0 is ground, i + 1 the
// node-like unknown i of the model. Names are given only when the line is
// formed, so the lists stay small for models with many ports.
struct Element {
  int node1;
  int node2;
  double value;  // farad, ohm or henry
};

// A voltage-controlled current source from node `out` to ground, controlled by
// node `in` against ground: the entry (out, in) of the conductance matrix.
struct Transconductance {
  int out;
  int in;
  double value;  // siemens
};

// The two ends of a port source, as node numbers (0 ground); -1 marks an end
// that was never found.
struct SourceEnds {
  int node1 = -1;
  int node2 = -1;
};

// The netlist a model becomes, before names and text. Every value is the one
// the line will carry: rounded to the 15 significant digits it is written
// with, so that what is judged of it is what a simulator reads.
struct RealizedModel {
  int n_nodes = 0;                      // node-like unknowns: nodes 1 .. n_nodes
  std::vector<Element> capacitors;      // pairs from the upper triangle, then rows to ground
  std::vector<Element> resistors;       // the same order
  std::vector<Element> inductors;       // node to ground, RLC models only
  std::vector<Transconductance> transconductances;  // models that are not symmetric only
  std::vector<SourceEnds> isrc_ends;    // one per current source, in port order
  std::vector<SourceEnds> vsrc_ends;    // one per voltage source, in port order
};

// What the congruence of realize_model may use.
struct RealizeOptions {
  // The conductance and reciprocal-inductance blocks diagonalised together
  // (RLC models, "-d"); announced with "** model optimization ...\n".
  bool optimize = false;
  // Whether the conductance node block of the model is symmetric by
  // construction (the arranged G's node block is exactly symmetric; G cards
  // can make it otherwise). A model that is not symmetric skips the
  // congruence of an RC model (it needs a symmetric pencil) and, with
  // optimize, that of an RLC model, which then gets the default one after a
  // "** Warning: " line; its conductance block X is realised as the symmetric
  // matrix S with S(i, j) = S(j, i) = X(i, j) for i < j (the upper triangle's
  // pairs and S's row sums to ground) plus, for every i > j with
  // X(i, j) != X(j, i), one transconductance (i + 1, j + 1, X(i, j) - X(j, i)).
  bool symmetric = true;
};

// Realises model (Gr, Cr ((n_red + n_vsrc) square), Br ((n_red + n_vsrc) x
// n_src), in the unknown order of ReducedModel) whose first n_isrc_nodes
// node-like unknowns are the current-source port nodes and the next
// n_vsrc_nodes the voltage-source port nodes. n_vsrc = rows of Gr - n_red;
// the columns of Br are the n_vsrc voltage sources, then the current sources.
// Port nodes are found by the exact -1/+1 entries of Br (current sources) and
// of the branch rows of Gr (voltage sources).
// On ok, realized is replaced. Every other status leaves it unspecified:
// singular_inductance (the inductance block has no inverse), congruence_failed,
// port_on_inductor (a port row of the diagonalised reciprocal-inductance
// matrix is not zero: inductors to ground cannot realise such a coupling),
// not_finite (a number of the model or a value is not finite).
// Prints "** model optimization ...\n" for an RLC model with optimize, or the
// warning of a model that is not symmetric; nothing else.
WriteStatus realize_model(const ReducedModel& model, int n_isrc_nodes, int n_vsrc_nodes,
                          const RealizeOptions& options, RealizedModel& realized);

// The dense MNA form of what realized describes, for judging it: unknowns the
// nodes 1 .. n_nodes (rows 0 .. n_nodes-1), one current per inductor, one per
// voltage source; G, C square of that size, B one column per port (the voltage
// sources, then the current sources, as in Br). Sources are stamped as the
// ReducedModel has them: a current source -1 at its first node, +1 at its
// second; a voltage source's branch row -1/+1 at its first/second node (its
// column the opposite) and -1 in B. Every current source counts, markers
// too: an open source changes nothing of the circuit. G, C, B are replaced.
void realized_mna(const RealizedModel& realized, itpp::mat& G, itpp::mat& C, itpp::mat& B);
