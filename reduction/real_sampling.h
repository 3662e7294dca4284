// Real multi-point sampling of a circuit and projection onto a real basis.
//
// The two building blocks of the TBR-style basis builders (adaptive_tbr.h,
// pmtbr.h): solutions of (G + s C) X = B at a list of real shifts, and the
// dense reduced matrices W^T G W, W^T C W, W^T B of a small model.
//
// Status convention of this file, adaptive_tbr.h and pmtbr.h: every routine
// returns true on success. On failure it has printed exactly one line
// beginning "** Error: " on standard output (a routine that calls another
// passes the callee's failure on without a second line) and its outputs are as
// its comment states: a basis or reduced model comes back empty, a sample
// matrix unchanged. No non-finite number ever reaches an output on success.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

// True when B has n >= 1 rows and p >= 1 columns and G and C are n x n;
// otherwise prints "** Error: <who> ..." naming the sizes and returns false.
bool circuit_shapes_ok(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, const char* who);

// Appends to X the solutions of (G + s(k) C) x = B(:, j), point k outer and
// port j inner: the solution for (k, j) becomes column c0 + k p + j, c0 being
// the number of columns X held. G and C are n x n and B n x p, n and p >= 1;
// X is empty or has n rows. One symbolic analysis of the union pattern of G
// and C serves every shift; each shift is factorised once for its p solves.
// An empty s leaves X unchanged and factorises nothing.
// Fails (X unchanged) on inconsistent shapes, a shift that is not finite, a
// shifted matrix that cannot be factorised (singular, out of memory) or a
// solution that is not finite; the error line names the shift.
bool sample_real_points(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& X, const itpp::vec& s);

// Gr = W^T G W, Cr = W^T C W (q x q) and Br = W^T B (q x p), W being columns
// 0 .. q-1 of V; the trailing columns of V are not read. Every entry is
// computed; no symmetry is assumed. G, C, B are never made dense.
// Fails (Gr, Cr, Br emptied) unless 1 <= q <= columns of V, V has n rows and
// G, C are n x n for the n rows of B.
bool project_real_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& Gr, itpp::mat& Cr,
                        itpp::mat& Br, const itpp::mat& V, int q);
