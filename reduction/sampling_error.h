// The error check of the adaptive sampling loop: where on a frequency grid the
// reduced model is worst, and whether it is good enough.
#pragma once

#include "reduction/complex_projection.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

// The residual of the reduced model lifted back to the full space,
//   e(f) = || (G + j w C) Q Xr(w) - B ||_2,  w = 2 pi f,  (Gr + j w Cr) Xr = Br,
// (the largest singular value of the n x p residual) at every frequency f
// (hertz) of grid, in order, for the complex basis Q (n x q), G and C given
// by their union pattern's rows, B (n x p, read through its stored entries)
// and the reduced model Gr, Cr (q x q), Br (q x p) projected onto Q.
// The residual is G Q Xr + C Q (j w Xr) - B = M y(w) with the fixed
// M = [G Q, C Q, B] (n x k, k = 2q + p) and y(w) = [Xr; j w Xr; -I]. When
// residuals_by_projection says so, M is reduced once to its triangular QR
// factor T (k x k, by QR of row blocks) and e(f) = ||T y(w)||_2 exactly, the
// orthonormal factor preserving the norm; per point only q x q and k x p work
// remains. Otherwise one sweep over blocks of rows lifts each block of G Q and
// C Q once and forms every point's residual block from it, summing its p x p
// Gram matrix (exact for the largest singular value, and kept scaled so that
// no square overflows or underflows). Either way G Q and C Q are never held
// whole: memory is O(k^2 + block x (q + p)) besides the inputs, and nothing
// is allocated per grid point beyond q x p and k x p matrices.
// A singular reduced matrix is not detected: the error is computed from
// whatever the dense solve leaves, and a residual that is not finite gives an
// error that is not a number. An empty residual (n or p = 0) counts 0; with no
// basis (q = 0) the residual is -B; a model or pattern whose shape does not
// fit gives errors that are not numbers.
itpp::vec basis_residuals(const RowPattern& pattern, const itpp::Sparse_Mat<double>& B,
                          const itpp::cmat& Q, const itpp::cmat& Gr, const itpp::cmat& Cr,
                          const itpp::cmat& Br, const itpp::vec& grid);

// True when the residuals at `points` grid points are cheaper from the QR
// factor of M (about 8 n k^2 operations, k = 2q + p) than point by point
// (about 8 n p k per point): when k <= points p.
bool residuals_by_projection(int q, int p, int points);

// basis_residuals for G, C (n x n) given as sparse matrices: their union
// pattern is built here. Reads everything.
itpp::vec sampling_residuals(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                             const itpp::Sparse_Mat<double>& B, const itpp::cmat& Gr,
                             const itpp::cmat& Cr, const itpp::cmat& Br, const itpp::cmat& Q,
                             const itpp::vec& grid);

// Picks the next sampling frequencies from the errors e (one per grid point).
// Peaks: an interior point whose error is strictly above both neighbours'; the
// first point when its error is strictly above the second's, the last when
// strictly above the one before it (found in that order, then sorted by value,
// largest first, with IT++'s unstable introsort). Of the first max_new_points
// peaks in that order, the grid frequencies of those with error >= err are
// appended to new_points, until the first below err. converged is set to 1
// when no frequency was appended, or when the grid has fewer than two points
// (then grid and new_points are left alone); otherwise it is not written (the
// caller sets it to 0 first).
// grid is replaced, by grid_mode: 0 unchanged; 1 the points with error > err,
// each preceded by the geometric midpoint with its lower neighbour and, when
// the next error is below err, followed by the one with its upper neighbour;
// 2 the points with error > err; any other mode an empty grid. An error that
// is not a number is never a peak and never exceeds err.
void select_sampling_points(double err, const itpp::vec& e, itpp::vec& grid, int max_new_points,
                            int grid_mode, itpp::vec& new_points, int& converged);

// One check: sampling_residuals on grid, then select_sampling_points. Prints
// nothing.
void check_sampling_error(double err, const itpp::Sparse_Mat<double>& G,
                          const itpp::Sparse_Mat<double>& C, const itpp::Sparse_Mat<double>& B,
                          const itpp::cmat& Gr, const itpp::cmat& Cr, const itpp::cmat& Br,
                          const itpp::cmat& Q, itpp::vec& grid, int max_new_points, int grid_mode,
                          itpp::vec& new_points, int& converged);
