// Inductance diagonalisation for RLC models realised without model optimisation.
#pragma once

#include <itpp/base/mat.h>

// Rotates the internal node-like unknowns (P .. n-1, P = n_isrc_nodes +
// n_vsrc_nodes) by the left singular vectors U of Gamma's internal block:
// X_out = T' X T with T = diag(I_P, U) for X = C, G, Gamma, in this order. The
// internal block of Gamma_out then keeps only its diagonal entries of at least
// 1.0 (off-diagonal entries and smaller diagonal entries become exactly 0.0).
// An empty internal block (n <= P) needs no rotation: the outputs are copies of
// the inputs. Returns false when the singular value decomposition fails.
bool diagonalize_inductance(itpp::mat& G_out, itpp::mat& C_out, itpp::mat& Gamma_out,
                            const itpp::mat& G, const itpp::mat& C, const itpp::mat& Gamma,
                            int n_red_nodes, int n_isrc_nodes, int n_vsrc_nodes);

// The clearing rule on its own: in the internal block P .. n-1 of Gamma, every
// off-diagonal entry and every diagonal entry below 1.0 becomes exactly 0.0.
// An entry below 1.0 stands for an inductance above 1 H to ground (or a
// negative one): in a reduced interconnect that is rounding noise of a
// singular reciprocal-inductance block, and realised as an inductor it would
// short its node to ground at low frequencies.
void clear_internal_inductance(itpp::mat& Gamma, int n, int P);
