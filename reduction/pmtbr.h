// Poor man's truncated balanced realisation on Gauss-Legendre nodes.
//
// A basis builder that no command-line option selects: it samples the port
// responses (G + s C)^-1 B at the nodes of an n-point Gauss-Legendre rule on
// the angular frequency band, weights each sample by the square root of its
// quadrature weight, keeps the q dominant left singular vectors, adds the DC
// responses G^-1 B and orthonormalises. G, C, B are the port-arranged matrices
// the other builders take; the basis goes to the structure-preserving
// projection like theirs.
//
// Status convention: that of real_sampling.h (true on success; on failure one
// "** Error: " line has been printed and the outputs are as stated).
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

// Nodes x and weights w of the n-point Gauss-Legendre rule on [a, b]: the
// roots of P_n found by Newton's iteration on the three-term recurrence
// (each pass takes n / (n + 1) of a full Newton step), starting from a
// cosine guess; the nodes come in decreasing order, x(0) nearest b. The
// weights sum to b - a and the rule integrates polynomials of degree up to
// 2n - 1 exactly (up to rounding). The iteration stops when no node moves by
// 2.22e-16 or more, or after 100 passes, keeping the last iterate.
// x and w are resized to n when they have another size.
// Fails (x, w emptied) unless n >= 1 and a < b are finite, or when the
// iteration does not give finite nodes and weights.
bool gauss_legendre(itpp::vec& x, itpp::vec& w, int n, double a, double b);

// V = an orthonormal basis (N x r, r <= q + p) of the q dominant left singular
// vectors of the weighted samples sqrt(w_k) (G + x_k C)^-1 B at the n nodes x_k
// of the Gauss-Legendre rule on [2 pi fmin, 2 pi fmax], followed by the p
// columns of G^-1 B; cut at the first exactly zero pivot of its thin QR, which
// drops that column and every later one. Prints the method's progress lines,
// one "** ->-> " line per node, largest first.
// G, C are N x N and B is N x p. Fails (V emptied) unless n >= 1,
// fmin < fmax (both finite), 1 <= q <= min(N, n p) and q + p <= N, or when a
// shifted matrix or G cannot be factorised, or a factorisation of the dense
// samples fails.
bool pmtbr_gauss(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                 const itpp::Sparse_Mat<double>& B, itpp::mat& V, int q, int n, double fmax,
                 double fmin);
