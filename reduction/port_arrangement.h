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
// On shared_port_node or port_without_node (the first one met in the scan):
// G, C, B, the outputs and layout are all left as they were.
// A voltage-source branch row whose node entry is neither -1.0 nor +1.0 ends
// the process with status 1 after "G_val: <value>" and
// "error: MNA voltage source error" on standard output.
ArrangeStatus arrange_ports(itpp::Sparse_Mat<double>& G, itpp::Sparse_Mat<double>& C,
                            itpp::Sparse_Mat<double>& B, itpp::Sparse_Mat<double>& G_out,
                            itpp::Sparse_Mat<double>& C_out, itpp::Sparse_Mat<double>& B_out,
                            int first_inductor_index, int n_vsrc, PortLayout& layout);
