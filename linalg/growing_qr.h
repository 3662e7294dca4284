// Thin QR factors of a tall complex matrix that grows by blocks of columns.
//
// A loop that orthonormalises all of its columns each time a block arrives
// (the adaptive sampling does) pays a full QR of m x c per block, at level 2,
// and keeps the columns themselves beside their orthonormal factor. Holding
// X = Q R instead, and turning each new block into further columns of Q and R
// where it lies, costs O(m c b) per block of b columns in level-3 products
// and needs no copy of X: X's singular values are R's, and its left singular
// vectors are Q times R's.
#pragma once

#include <itpp/base/mat.h>

// X = Q R over the first c = R.rows() columns of Q: those are orthonormal and
// R is c x c upper triangular. Columns of Q after the first c are new columns
// of X, appended by the caller (as a sampler appends its solutions), waiting
// for factor_new_columns. Both empty (0 x 0) before the first block.
struct GrowingQr {
  itpp::cmat Q;
  itpp::cmat R;

  int factored() const { return R.rows(); }
};

// Turns the b = Q.cols() - c new columns of Q into orthonormal ones, in place,
// and R into the (c + b) x (c + b) factor of all columns. Requires Q.rows() >=
// Q.cols(); does nothing when there are no new columns. The new block is
// orthogonalised against the first c columns by classical Gram-Schmidt run
// twice and its remainder factorised by thin_qr_complex_block. Where new
// columns lie (nearly) in the span of the old, that remainder is rounding
// noise, whose normalised columns need not be orthogonal to the old ones:
// they are orthogonalised again, at most twice, until the old columns' inner
// products with them are at the rounding level of an inner product of m
// terms. So Q stays orthonormal to working precision like the Householder Q
// of all columns, dependent columns giving tiny (or zero) diagonal entries
// of R. Returns false when a factorisation fails; Q's new columns are then
// left as the failure left them and R as it was.
bool factor_new_columns(GrowingQr& f);
