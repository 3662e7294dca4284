// Adaptive truncated balanced realisation ("AdpTBR").
//
// A basis builder that no command-line option selects. It samples the circuit
// at real shifts s (G + s C)^-1 B, the shifts being angular frequencies placed
// on a logarithmic scale, refines the sampling where the reduced model still
// changes when midpoints are added, and returns the leading left singular
// vectors of all samples, as many as an energy criterion keeps. G, C, B are the
// port-arranged matrices the other builders take (n x n, n x n, n x p); the
// basis goes to the structure-preserving projection like theirs.
//
// The refinement visits its levels depth first, each level printing its line
// before the levels it starts. It keeps its pending levels on a heap-allocated
// work list rather than the call stack, so a large point budget cannot
// exhaust the stack.
//
// Status convention: that of real_sampling.h (true on success; on failure one
// "** Error: " line has been printed and the outputs are as stated).
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <vector>

// The whole method. Prints "** AdpTBR ..." and its progress lines; samples
// n_first points from 2 pi f1 to 2 pi f2 (f1 > f2 is allowed: the points then
// run downwards), refines within the budget nmax = min(nlim, (n / p) / 3)
// points until successive models differ by less than tol_err, and sets V to
// the first k left singular vectors of all samples, k chosen by
// order_by_energy(singular values, tol_energy). V has orthonormal columns.
// Fails (V emptied) unless p >= 1, n_first >= 2 and f1, f2 are finite and
// above 0, or when a sampling or a decomposition fails.
bool adp_tbr(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
             const itpp::Sparse_Mat<double>& B, itpp::mat& V, int n_first, int nlim, double f1,
             double f2, double tol_err, double tol_energy);

// The sampling of the method. X_out is replaced by the samples of every point
// taken, p columns per point: the n_first initial points from w1 to w2 (rad/s,
// logarithmically spaced), then the midpoints of every refinement level in the
// order the levels run. count grows by the number of points taken. The first
// reduced model is the projection onto all left singular vectors of the
// initial samples. Prints the refinement lines and the total.
// Fails (X_out emptied, count unchanged) unless p >= 1, n_first >= 2 and w1,
// w2 are finite and above 0, or when a sampling or a decomposition fails.
bool adp_sampling(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                  const itpp::Sparse_Mat<double>& B, itpp::mat& X_out, int& count, int n_first,
                  int nmax, double w1, double w2, double tol);

// One refinement level and, depth first, every level it starts. s holds the
// level's N >= 2 points (rad/s, above 0), X their samples (n x N p) and
// Gr, Cr, Br (q x q, q x q, q x p) the previous reduced model. When
// (N - 1) + count > nmax it prints "** enough points collected, sub-divide
// stopped" and changes nothing. Otherwise it samples the N - 1 geometric
// midpoints, appends their columns to X_out (empty or n rows), adds N - 1 to
// count, builds the new model from the level's own samples, compares it with
// the previous one at the 2N - 2 quarter points and recurses on the runs that
// refinement_runs finds, with the new model as their previous model.
// Fails (X_out and count unchanged) on inconsistent shapes, N < 2, a point
// that is not finite and above 0, or a failed sampling or decomposition.
bool subdivide_range(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                     const itpp::Sparse_Mat<double>& B, const itpp::mat& Gr, const itpp::mat& Cr,
                     const itpp::mat& Br, const itpp::vec& s, const itpp::mat& X, itpp::mat& X_out,
                     int nmax, int& count, double tol);

// The runs of one refinement level. errors(j) belongs to the test point that
// lies between merged points j and j + 1 (M = errors.size() test points, M + 1
// merged points: the level's points with the midpoints between them). Walking
// j = 0 .. M-1 with no run open at the start:
//   errors(j) > tol with no run open opens a run [j]; with one open appends j;
//     at j = M - 1 either way M is appended as well and the run ends;
//   errors(j) < tol with a run open appends j and ends the run;
//   anything else (below tol with none open, exactly tol, not a number) does
//     nothing; a run still open after the walk is dropped.
// Returns the runs in the order they end, each a list of merged indices
// (ascending, at least two).
std::vector<std::vector<int>> refinement_runs(const itpp::vec& errors, double tol);
