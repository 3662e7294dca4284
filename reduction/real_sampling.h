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

#include "reduction/sparse_lu.h"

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
// and C serves every shift; each shift is factorised once for its p solves,
// which run without iterative refinement (the samples serve a basis: their
// span counts, and a refined solve costs about four plain ones).
// An empty s leaves X unchanged and factorises nothing.
// Fails (X unchanged) on inconsistent shapes, a shift that is not finite, a
// sample matrix beyond INT_MAX columns or entries, a shifted matrix that
// cannot be factorised (singular, out of memory) or a solution that is not
// finite; the error line names the shift.
bool sample_real_points(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& X, const itpp::vec& s);

// sample_real_points on the caller's pencil (shifted_pencil of G and C) and
// factorisation. lu analyses the first shift unless it holds an analysis of
// the pencil's pattern already (so a caller may factorise another shift of the
// same pencil first, G itself at shift 0, without an analysis of its own); the
// analysis is released after the last shift's factorisation, the last
// factors stay in lu. pencil.matrix's values are overwritten. Fails as
// sample_real_points does.
bool sample_points_on_pencil(ShiftedPencil& pencil, RealLu& lu, const itpp::Sparse_Mat<double>& B,
                             itpp::mat& X, const itpp::vec& s);

// Gr = W^T G W, Cr = W^T C W (q x q) and Br = W^T B (q x p), W being columns
// 0 .. q-1 of V; the trailing columns of V are not read. Every entry is
// computed; no symmetry is assumed. G, C, B are never made dense.
// Fails (Gr, Cr, Br emptied) unless 1 <= q <= columns of V, V has n rows and
// G, C are n x n for the n rows of B.
bool project_real_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& Gr, itpp::mat& Cr,
                        itpp::mat& Br, const itpp::mat& V, int q);

// The left singular vectors U and singular values sigma of the samples X
// (left_svd: n x k gives U n x min(n, k), sigma descending), computed inside
// X, which is emptied whatever the outcome. Fails when X has no rows or no
// columns or the decomposition fails: "** Error: the singular value
// decomposition of the samples failed"; U and sigma then hold no basis.
bool samples_left_svd(itpp::mat& X, itpp::mat& U, itpp::vec& sigma);
