// The port right-hand sides of the sampling methods and the solves against
// them.
//
// Every sampler factorises a matrix once and solves it against the p columns
// of the sparse port matrix B; each solution must be finite before it enters
// a sample matrix (overflow in a nearly singular factorisation passes the
// sparse solver's own checks). These helpers hold that sequence in one place.
// Nothing here prints.
#pragma once

#include "reduction/sparse_columns.h"
#include "reduction/sparse_lu.h"

#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// True when none of the count values at x is infinite or not a number.
bool all_finite(const double* x, size_t count);

// For j = 0 .. ports-1: x_j = A^-1 b_j with the factors that lu holds of A,
// b_j column j of B (n = B.rows() values, n = A's order), written to
// out + j ld (ld >= n). Returns the first failing solve's status; a solution
// that is not finite stops the loop as kLuInvalidMatrix. The columns after a
// failure are not written.
int64_t solve_ports(const RealLu& lu, const CscMatrix& A, const itpp::Sparse_Mat<double>& B,
                    int ports, double* out, size_t ld);

// For each shift s(k), in order: pencil.matrix = G + s(k) C, factorised by lu,
// and its solutions for the p ports of B written to out + (k p + j) ld. The
// first factorisation analyses the pattern unless lu holds an analysis of it
// already (a caller may factorise another shift of the same pencil first);
// the analysis is released right after the last shift's factorisation,
// before its solves, and the last factors stay in lu. Returns the first
// failure's status (kLuInvalidMatrix for a solution that is not finite) with
// failed_shift its index, or kLuOk with failed_shift -1; the columns of the
// shifts after a failure are not written.
int64_t solve_shifts(ShiftedPencil& pencil, RealLu& lu, const itpp::Sparse_Mat<double>& B,
                     const itpp::vec& s, double* out, size_t ld, int& failed_shift);

// The zero-frequency solutions G^-1 B of a sampler, made on its pencil
// before the shifts: lu analyses pencil.matrix at analysed_shift (the first
// shift the sampler will factorise, so solve_shifts reuses that analysis),
// then factorises G (the pencil at shift 0, explicit zeros where only C
// stores an entry) on it and solves for the p ports of B, writing x_j to
// out + j ld. analysis receives the analysis's status; factorisation that of
// G's factorisation, or the analysis's when it failed (G is then not
// factorised). Returns the first failure's status (a solution that is not
// finite as kLuInvalidMatrix), kLuOk when the p columns are written. The
// analysis stays in lu and G's factors until the next factorisation.
int64_t solve_dc_on_shift_analysis(ShiftedPencil& pencil, RealLu& lu,
                                   const itpp::Sparse_Mat<double>& B, double analysed_shift,
                                   double* out, size_t ld, int64_t& analysis,
                                   int64_t& factorisation);
