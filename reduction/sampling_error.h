// The error check of the adaptive sampling loop: where on a frequency grid the
// reduced model is worst, and whether it is good enough.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

// The residual of the reduced model lifted back to the full space,
//   e(f) = || (G + j w C) Q Xr(w) - B ||_2,  w = 2 pi f,  (Gr + j w Cr) Xr = Br,
// (the largest singular value of the n x p residual) at every frequency f
// (hertz) of grid, in order. Reads G, C (n x n), B (n x p), the complex basis
// Q (n x q) and the reduced model Gr, Cr (q x q), Br (q x p) projected onto
// it. G Q and C Q are formed once, through the stored entries of G and C; per
// point the work is a q x q solve with p right-hand sides and n x q x p
// products. A singular reduced matrix is not detected: the error is computed
// from whatever the dense solve leaves. An empty residual (p = 0) counts 0.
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
