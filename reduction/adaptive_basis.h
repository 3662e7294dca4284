// Adaptive complex sampling basis of the "analog" mode, method "adaptive".
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <cstdint>

// Samples (G + j w C)^-1 B where the current reduced model's residual peaks on a
// logarithmic check grid, at most max_new_points frequencies per iteration and
// at most max_iterations iterations; X gains 2 p columns per frequency (solution
// and conjugate) and total counts the frequencies. Returns the sparse solver's
// status: 0 on success; otherwise sampling stopped at a frequency whose matrix
// could not be factorised.
int64_t adaptive_sampling(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                          const itpp::Sparse_Mat<double>& B, int max_iterations, int max_new_points,
                          int grid_mode, int points_per_decade, itpp::cmat& X, int& total, double fmin,
                          double fmax, double err);

// The basis of all samples: thin SVD, cut where the singular values' energy
// exceeds 1 - energy_tol, made real. Prints the closing lines of the loop.
// Returns the sparse solver's status as adaptive_sampling does; V is left empty
// on failure.
int64_t adaptive_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int grid_mode,
                       int points_per_decade, double fmin, double fmax, double err, float energy_tol,
                       int max_new_points);
