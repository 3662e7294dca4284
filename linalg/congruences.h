// Diagonalising congruences of reduced models.
//
// Unknowns 0 .. P-1 (P = n_isrc_nodes + n_vsrc_nodes) are port nodes and stay
// unchanged; the internal block P .. n-1 is changed by T = diag(I, V) with V
// from the generalized symmetric eigenproblem of two internal blocks. Results
// are T' M T with the internal off-diagonal entries of the diagonalised
// matrices set to exactly 0.0; their diagonal entries are left as computed.
// The port block of every result equals the input's exactly; the cross blocks
// are rotated by V. An empty internal block (n <= P) needs no change: the
// results are copies of the inputs and LAPACK is not called. Inputs are n x n;
// T and the products are dense, which suits reduced models (tens to hundreds
// of unknowns), not full circuits.
//
// Both return false when the eigenproblem fails (the conductance block is not
// positive definite); the outputs are then still formed from what the
// eigen-solver left, as the callers may choose to use them.
#pragma once

#include <itpp/base/mat.h>

// T = diag(I_P, V) (n x n, V of n - P rows and columns): the port nodes stay,
// the internal unknowns are replaced by the columns of V.
itpp::mat port_preserving_transform(int n, int P, const itpp::mat& V);

// T' (M T), the product with T first.
itpp::mat congruence(const itpp::mat& T, const itpp::mat& M);

// RC models: Cb v = lambda Gb v on the internal blocks (upper triangles read).
// Internal block of G_out ~ I, of C_out = diag(d) with d ascending.
bool diagonalize_block2(const itpp::mat& G, const itpp::mat& C, itpp::mat& G_out, itpp::mat& C_out,
                        int n, int n_isrc_nodes, int n_vsrc_nodes);

// RLC models with model optimisation: Gamma_b v = lambda Gb v. G_out and
// Gamma_out are cleared off the internal diagonal; C_out keeps its full block.
bool diagonalize_block3(const itpp::mat& G, const itpp::mat& C, const itpp::mat& Gamma,
                        itpp::mat& G_out, itpp::mat& C_out, itpp::mat& Gamma_out, int n,
                        int n_isrc_nodes, int n_vsrc_nodes);
