// Independent truth for numerical tests: dense reference computations on small
// circuits, written without any of the tool's own routines.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <complex>
#include <vector>

namespace truth {

itpp::Sparse_Mat<double> to_sparse(const itpp::mat& A);
itpp::mat to_dense(const itpp::Sparse_Mat<double>& A);

// H(s) = B^T (G + s C)^-1 B, by a dense LU solve.
itpp::cmat port_response(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B,
                         std::complex<double> s);

// Moment k of H at s = 0: H(s) = sum_k M_k s^k, M_k = B^T (-G^-1 C)^k G^-1 B.
itpp::mat port_moment(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B, int k);

// max |a - b| / max |b| over all entries.
double relative_difference(const itpp::cmat& a, const itpp::cmat& b);
double relative_difference(const itpp::mat& a, const itpp::mat& b);

// max_ij |a_ij - b_ij| / sqrt(|b_ii| |b_jj|), b the reference: each entry
// measured against the ports it joins, so that a small entry (a weak coupling,
// or a voltage-source port beside current-source ports) counts as much as a
// large one. Infinite or NaN when a diagonal entry of b is 0 or a value is not
// finite.
double per_entry_difference(const itpp::cmat& a, const itpp::cmat& b);

// The largest entry of V^T V - I: how far the columns of V are from
// orthonormal.
double orthonormality_error(const itpp::mat& V);

// max over columns of ||(I - V V^T) y|| / ||y||: how far the columns of Y lie
// outside the span of the orthonormal columns of V.
double outside_span(const itpp::mat& V, const itpp::mat& Y);

// An MNA circuit given densely.
struct DenseCircuit {
  itpp::mat G, C, B;
};

// (G + j 2 pi f C)^-1 B at each frequency f (hertz), in order, by dense
// solves: for each port its solution, then that solution's conjugate (2 p
// columns per frequency, the order in which the adaptive loop keeps them).
itpp::cmat conjugate_pair_samples(const DenseCircuit& k, const std::vector<double>& freqs);

// || (G + j 2 pi f C) Q Xr - B ||_2 with (Q^H (G + j 2 pi f C) Q) Xr = Q^H B:
// how far the model projected onto the orthonormal columns of Q is from
// solving the full circuit at f (hertz).
double projected_residual(const DenseCircuit& k, const itpp::cmat& Q, double f);

// An RC line of `segments` series resistors r with a capacitor c from every
// node to ground (nodes 0 .. segments), a resistor r_ground from the far node
// to ground, and a current-source port at each end (B columns: node 0 with -1,
// node `segments` with -1), as the parser stamps a current source to ground.
DenseCircuit rc_line(int segments, double r, double c, double r_ground);

// A random connected RC network of n nodes with `ports` current-source ports at
// nodes 0 .. ports-1; every node has a capacitor and a small conductance to
// ground, so G and C are symmetric positive definite. Deterministic for a seed.
DenseCircuit random_rc(int n, int ports, unsigned seed);

// A small RLC ladder in MNA form, as the engines receive it: node voltages
// 0 .. m-1, then the m-1 inductor currents. Every node has a resistor
// r_ground and a capacitor c_ground to ground; an inductor l joins every node
// to the next; a capacitor c_couple joins nodes 0 and 2. G holds nothing on the
// inductor currents' diagonal (C holds l there) and nothing at (0, 2), (2, 0),
// which C alone stores, so the union pattern of G and C has explicit zeros of
// G. Ports: current into node 0 and into node m-1. G is regular, so the DC
// response exists.
DenseCircuit rlc_ladder(int m, double r_ground, double c_ground, double l, double c_couple);

}  // namespace truth
