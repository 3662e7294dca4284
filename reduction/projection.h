// Structure-preserving projection of an arranged circuit onto a basis.
#pragma once

#include "reduction/port_arrangement.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

// The reduced model, in MNA form with the circuit's own sources.
// Unknowns: port nodes (current-source ones, then voltage-source ones), the
// internal node-like unknowns up to n_red_nodes-1, the inductor-like unknowns
// up to n_red-1, then one restored branch current per voltage source.
struct ReducedModel {
  itpp::mat Gr;  // (n_red + n_vsrc) square
  itpp::mat Cr;  // (n_red + n_vsrc) square; zero in the branch rows and columns
  itpp::mat Br;  // (n_red + n_vsrc) x p, one column per port in B's column order
  int n_red = 0;        // P + rn + rl: reduced unknowns without the branches
  int n_red_nodes = 0;  // P + rn: the node-like reduced unknowns
};

// Projects the arranged G, C (n x n) and B (n x p) with W = diag(I_P, Qn, Ql),
// Qn and Ql orthonormal bases of the spans of the internal-node rows and the
// inductor rows of V (n x m; finite). Each comes from a QR of those rows
// (rank-deficient blocks always take the Householder factorisation, see
// thin_qr_block) whose exactly zero pivots mark the dependent directions that
// are cut; independent columns after such a pivot are kept (see
// independent_columns_in_place), so a block whose leading columns carry
// nothing in these rows keeps the directions of the later ones. Where V has
// more columns than there are internal node rows, Qn is the identity on them
// (their whole space); where it has more columns than inductor rows, Ql comes
// from the full (square) QR of those rows. A V without columns (IT++ shows it
// as 0 x 0), or without n rows, gives the model of the port nodes alone.
// Prints "** This is an RC circuit " or
// "** this is an RLC/RLCK circuit " (k - 1 = n or not) and a line end.
// V is consumed: both row blocks are orthonormalised where they lie in V, so
// the basis is held once (a basis of 800 columns at 1e5 unknowns is 610 MiB),
// and V is emptied (0 x 0) before the function returns.
// Cost: one thin QR of each row block, and O(nnz x n_red + n x n_red^2) for
// the products, whose dense part runs in BLAS level 3; W is read through its
// blocks, never assembled.
// Exact values that the writer relies on: current-source columns of Br hold
// exactly the arranged B's -1/+1; a voltage-source branch row of Gr holds -1/+1
// at its port nodes (its column the opposite), Br -1.0 in the branch row.
void project_model(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                   const itpp::Sparse_Mat<double>& B, ReducedModel& model, itpp::mat& V,
                   int first_inductor_index, int n_vsrc, const PortLayout& layout);
