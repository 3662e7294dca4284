// Adaptive complex sampling basis of the "analog" mode, method "adaptive".
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <cstdint>

// The sampling loop. Samples (G + j w C)^-1 B first at 2 pi fmin and 2 pi fmax,
// then, in every iteration, orthonormalises all samples (thin QR: the factors
// of the samples before are kept and extended by the iteration's own, see
// linalg/growing_qr.h), projects the
// circuit onto them and checks the residual on a grid of points_per_decade
// points per decade from fmin (K + 1 points, the last the first at or above
// fmax); the next frequencies are the grid points of the highest residual
// peaks at or above err, at most max_new_points of them, printed as
// "** the sample points are: [f1 f2 ...]" (hertz). Ends when a check finds no
// such peak, after max_iterations iterations, or when the samples outnumber
// the rows ("** error: the matrix size is wrong!"; the samples of that
// iteration stay in X). X (empty or n rows) gains 2 p columns per frequency
// (solution and conjugate) and total counts the frequencies sampled.
// Sampling also ends, before the frequencies of an iteration are sampled,
// when they would take X beyond INT_MAX entries (n x columns), the most that
// a dense matrix counts: "** Warning: the sample matrix reached its size
// limit (...); the basis is built from the <total> frequencies sampled so
// far".
// G, C are n x n, B n x p, read only; the union pattern of G and C is built
// once, and one symbolic analysis (at fmin) serves every iteration; its rows serve
// the projection and the check.
// Preconditions (the driver's): p >= 1, fmin > 0, fmax > 0,
// points_per_decade >= 1, max_iterations >= 1; when they fail nothing is
// sampled or printed and a non-zero status is returned
// (kLuNoRows, kLuInvalidMatrix for mismatched
// shapes, kLuArgumentMissing).
// Returns the sparse solver's status: 0 on success; otherwise sampling stopped
// at a frequency whose matrix could not be factorised or gave a non-finite
// solution (kLuInvalidMatrix); X then holds the samples taken
// before that frequency's call. When not even the first frequencies fit in X,
// the warning above is printed and UMFPACK's out-of-memory status (-1) is
// returned with X empty. A failed thin QR of the samples (LAPACK's INFO not 0)
// ends the loop with kDenseDecompositionFailed, X holding the samples taken.
int64_t adaptive_sampling(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                          const itpp::Sparse_Mat<double>& B, int max_iterations, int max_new_points,
                          int grid_mode, int points_per_decade, itpp::cmat& X, int& total, double fmin,
                          double fmax, double err);

// adaptive_sampling with the size limit of X (its entries, n x columns) as a
// parameter instead of INT_MAX.
int64_t adaptive_sampling_within(const itpp::Sparse_Mat<double>& G,
                                 const itpp::Sparse_Mat<double>& C,
                                 const itpp::Sparse_Mat<double>& B, int max_iterations,
                                 int max_new_points, int grid_mode, int points_per_decade,
                                 itpp::cmat& X, int& total, double fmin, double fmax, double err,
                                 int64_t max_sample_entries);

// Runs the sampling loop (at most 100 iterations) and turns all samples into
// the basis: thin SVD (of the samples' triangular factor R, X = Q R; the
// samples themselves are not kept), the leading k singular vectors where k is the first
// count whose singular values sum to more than 1 - energy_tol of the total
// (energy_tol widened from single precision), each rotated so that its first
// entry is real and non-negative, real part taken. V (n x k) is replaced.
// After the loop prints "** total number of samplings: <total>",
// "** adaptive sampling finished!" and "** processing ...".
// Returns the status of adaptive_sampling; V is left empty on failure (and
// the three lines are not printed). A failed SVD of the samples, after the
// three lines, returns kDenseDecompositionFailed with V empty and prints nothing more.
int64_t adaptive_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int grid_mode,
                       int points_per_decade, double fmin, double fmax, double err, float energy_tol,
                       int max_new_points);
