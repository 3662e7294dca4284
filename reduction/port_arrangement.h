// Port arrangement of the MNA matrices.
//
// Moves the port nodes to the front (current-source port nodes, then
// voltage-source port nodes), turns every voltage source into a unit current
// injection at each of its non-ground terminal nodes with a unit conductance
// from that node to ground, and cuts the voltage-source branch unknowns off.
// The engines after it see node voltages and inductor currents only.
#pragma once

#include <itpp/base/smat.h>

#include <vector>

// What the arrangement reports about the port block.
struct PortLayout {
  // Current-source port nodes: arranged unknowns 0 .. n_isrc_nodes-1.
  int n_isrc_nodes = 0;
  // Voltage-source port nodes: unknowns n_isrc_nodes .. P-1, P = n_isrc_nodes + n_vsrc_nodes.
  int n_vsrc_nodes = 0;
  // The B columns that moved at least one node in the current-source step, ascending
  // (p - n_vsrc entries for a circuit within the port limits).
  std::vector<int> isrc_port_cols;
  // Entry l: the B column of the voltage source whose branch is branch unknown l (n_vsrc entries).
  std::vector<int> vsrc_port_cols;
};

// Why a circuit cannot be arranged (the arrangement then changes nothing it returns).
enum class ArrangeStatus {
  ok,
  shared_port_node,   // a non-ground node is a terminal of two or more port sources
  port_without_node,  // a port source has no terminal other than ground (or a voltage
                      // source's branch row has no entry in B)
  voltage_source_row,  // a voltage-source branch row holds a node entry other than
                       // -1.0 or +1.0: the MNA matrices are not the parser's
};

// A short English text for a status, for the driver's messages.
const char* arrange_status_text(ArrangeStatus status);

// G, C (N x N) and B (N x p) in MNA unknown order: nodes 0 .. k-2, inductor
// currents k-1 .. Nn-1, voltage-source branches Nn .. N-1 (Nn = N - n_vsrc,
// 0 <= n_vsrc <= min(N, p)); B's columns are the n_vsrc voltage sources, then
// the current sources. k = first_inductor_index.
// The port nodes are placed as exchanges of two unknowns at a time would place
// them: current-source nodes in the order of B's columns and, within a column,
// of their position at the time; then voltage-source nodes in the order of the
// branch rows and, within a row, of ascending position. The permutation is
// worked out first and applied once, O(nnz).
// On ok: G_out, C_out (Nn x Nn) and B_out (Nn x p) are the arranged matrices,
// each column stored at its exact size, and layout is filled; G, C and B have
// been emptied (0 x 0). A voltage-source port node carries its own diagonal
// conductance plus 1.0 in G_out (a sum of exactly zero is not stored), and B_out
// holds +1.0 at the port node of the source's first terminal, -1.0 at that of
// its second.
// On shared_port_node, port_without_node or voltage_source_row (the first one
// met in the scan): G, C, B, the outputs and layout are all left as they were.
// voltage_source_row, a voltage-source branch row whose node entry is neither
// -1.0 nor +1.0, is printed as "G_val: <value>" and
// "error: MNA voltage source error" on standard output; the caller ends the
// run (status 1).
ArrangeStatus arrange_ports(itpp::Sparse_Mat<double>& G, itpp::Sparse_Mat<double>& C,
                            itpp::Sparse_Mat<double>& B, itpp::Sparse_Mat<double>& G_out,
                            itpp::Sparse_Mat<double>& C_out, itpp::Sparse_Mat<double>& B_out,
                            int first_inductor_index, int n_vsrc, PortLayout& layout);

// Why a voltage source between two non-ground nodes needs a start column of
// its own. The arrangement turns it into the injection e_a - e_b with unit
// conductances D at a and b (G' = G + D); the projection later takes D out
// again and restores the branch. The reduced model answers like the circuit
// only when it holds the port-node impedance E^T (G' + sC)^-1 E at every
// voltage-source port node (E their unit vectors): Z'^-1 = Z^-1 + D, so
// matching Z' at each of them matches the terminated circuit. G'^-1 (e_a - e_b)
// alone spans the difference of the two nodes, not each node: the common mode
// is missing. A grounded voltage source (one port node) and a current source
// (whose port quantity is the difference itself) miss nothing.

// The number of voltage sources of the MNA matrices (before the arrangement)
// whose two terminals are both non-ground: the branch column of each (columns
// Nn .. N-1 of G, Nn = N - n_vsrc) holding entries in two node rows (rows
// 0 .. first_inductor_index-2). Reads those n_vsrc columns only. What the
// start block below adds, for a circuit that arrange_ports accepts.
int count_floating_voltage_sources(const itpp::Sparse_Mat<double>& G, int first_inductor_index,
                                   int n_vsrc);

// The right-hand sides from which the basis builders start: B_out, then, for
// each voltage source whose column of B_out holds two entries (a source
// between two non-ground nodes), in the order of B's columns, the unit vector
// of its first terminal's port node (its +1.0 entry). Returns the number of
// columns added; B_start (Nn x (p + added)) is written only when that number
// is positive, so that a circuit without such sources starts from B_out itself,
// bit for bit and without a copy. O(entries of B_out).
int start_columns(const itpp::Sparse_Mat<double>& B_out, const PortLayout& layout,
                  itpp::Sparse_Mat<double>& B_start);
