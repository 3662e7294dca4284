// Projection of a real circuit onto a complex basis, in real arithmetic.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

// With W the first q columns of V (n x q, complex) and W^H its conjugate
// transpose: Gr = W^H G W and Cr = W^H C W (q x q), Br = W^H B (q x p).
// G and C are n x n, B n x p, all real and read only; no symmetry is assumed.
// Formed from Wr = Re W and Wi = Im W: Re(W^H M W) = Wr'MWr + Wi'MWi,
// Im(W^H M W) = Wr'MWi - Wi'MWr, W^H B = Wr'B - j Wi'B. The sparse matrices
// are read through their stored entries only; the dense intermediates are
// q x n. Gr, Cr and Br are replaced. Requires 1 <= q <= columns of V; with q
// outside that range the three outputs are emptied.
void project_complex_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                           const itpp::Sparse_Mat<double>& B, itpp::cmat& Gr, itpp::cmat& Cr,
                           itpp::cmat& Br, const itpp::cmat& V, int q);
