// Samples of a circuit's frequency response at imaginary frequencies,
// X(w) = (G + j w C)^-1 B, for the adaptive sampling loop.
//
// The matrices of all frequencies are assembled on one pattern, the union of
// the stored patterns of G and C with explicit zeros, so that one symbolic
// analysis serves every frequency of a call and only the numeric
// factorisation is repeated. One factorisation serves all ports.
#pragma once

#include "reduction/sparse_lu.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <cstdint>

// The union of the stored patterns of G and C (both n x n), one entry per
// position that G or C (or both) store, with both values side by side.
// Entry order: by column 0 .. n-1; within a column first the rows G's column
// stores, in its storage order, then the rows only C's column stores, in C's
// storage order. All four lists have nz entries.
struct UnionPattern {
  itpp::vec g_values;  // nz: G(r, c), 0.0 where only C stores a value
  itpp::vec c_values;  // nz: C(r, c), 0.0 where only G stores a value
  itpp::ivec rows;     // nz: r, 0-based
  itpp::ivec cols;     // nz: c, 0-based, non-decreasing
  // The same entries in compressed columns (rows ascending within a column),
  // as UMFPACK's triplet conversion would give them (shifted_pencil of G and
  // C); kept so that a sampling call does not sort the triplets again. Its
  // matrix values are scratch: each sampling call overwrites them.
  ShiftedPencil compressed;
};

// Builds the union pattern of G and C over the first n columns, n = rows of B
// (G and C must be n x n). Reads G, C and the row count of B; replaces pattern.
// A column's stored rows are those its nonzero listing gives (explicit zeros
// are not stored). Cost O(nnz log d) for columns of at most d entries.
void merge_patterns(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                    const itpp::Sparse_Mat<double>& B, UnionPattern& pattern);

// For each angular frequency w(k) (rad/s), in order, factorises G + j w(k) C on
// the union pattern (assembled in pattern.compressed's matrix values, which
// are left holding the last frequency's matrix) and appends to X, for each
// port j = 0 .. p-1 (the columns of B), the solution x of (G + j w(k) C) x = b_j
// and then its conjugate: of the appended columns, 2(k p + j) holds x and
// 2(k p + j) + 1 conj(x).
// X must be empty or have n rows (n = rows of B), and the pattern must be that
// of n x n matrices (otherwise kLuInvalidMatrix, and
// kLuNoRows for an empty B). An empty w leaves X alone and
// calls no solver. The symbolic analysis of the first frequency serves all of
// them; one numeric factorisation per frequency serves all ports, whose solves
// run without iterative refinement.
// Returns the sparse solver's status: 0 on success. On a failed analysis,
// factorisation or solve (a singular G + j w C), or a solution that is not
// finite (reported as kLuInvalidMatrix), X is left as it was on
// entry.
int64_t sample_complex_points(UnionPattern& pattern, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w);

// The same with the factorisations made on lu, which keeps its symbolic
// analysis from call to call: the first call (lu without an analysis)
// analyses the pattern at its first frequency, and every later call on the
// same pattern reuses that analysis, since the union pattern gives every
// frequency's matrix the same entries in the same order. A loop that samples
// a few frequencies at a time thus makes one analysis in all (a few seconds at
// a million unknowns each). The numeric factors are released before the call
// returns, on every path.
int64_t sample_complex_points(UnionPattern& pattern, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w, ComplexLu& lu);

// The same on the pencil alone (the union pattern's compressed columns, as
// shifted_pencil builds them): what the two forms above use of the pattern.
// A caller that needs no triplet lists builds only the pencil.
int64_t sample_complex_points(ShiftedPencil& pencil, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w, ComplexLu& lu);
