// Port responses of small dense models, and how far two of them are apart.
//
// The hybrid port matrix of an MNA model C dx/dt + G x = B u is
// H(s) = B^T (G + s C)^-1 B: impedances between current-source ports,
// admittances between voltage-source ports and the dimensionless mixed
// entries between the two kinds. A norm over such a matrix mixes units and
// hides a small entry that is far off, so two responses are compared entry by
// entry, each difference against the geometric mean of its two diagonals:
// |dH_ij| / sqrt(d_i d_j). Dense and O(size^3) per frequency: for reduced
// models, not full circuits.
#pragma once

#include <itpp/base/mat.h>

#include <complex>
#include <vector>

// H = B^T (G + s C)^-1 B (G, C square of one size, B that many rows).
// Returns false, with H unspecified, when G + s C is singular to the LU
// factorisation or H is not finite.
bool port_response(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B, std::complex<double> s,
                   itpp::cmat& H);

// Where two sets of responses differ most, entry by entry.
struct EntryError {
  double error = 0.0;  // |dH_ij| / sqrt(d_i d_j); infinite where d_i d_j = 0 and dH_ij != 0
  int point = -1;      // index of the response (frequency) where it is largest; -1 when nothing differs
  int row = -1;
  int col = -1;
};

// The per-entry error of got against reference (equally long lists of p x p
// matrices, one per frequency, ports in the same order with the first n_vsrc
// of them voltage sources). The scale d_i of port i at a frequency is
// |reference_ii| there, raised to a floor of 1e-9 times the largest
// |reference_jj| over all frequencies and all ports j of its own kind: a
// diagonal that vanishes (a voltage port open at DC, a capacitive short at
// high frequency) is measured against its kind's size instead of rounding
// noise, and the floor keeps the units of each kind apart.
EntryError per_entry_error(const std::vector<itpp::cmat>& reference, const std::vector<itpp::cmat>& got,
                           int n_vsrc);
