// Products of dense matrices with IT++ sparse matrices, through the stored
// entries only (never element lookups, never a dense copy of the sparse matrix).
// Each pass reads every stored entry once: O(nnz x dense columns).
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

// W^T A: W is n x m dense, A is n x k sparse; the result is m x k.
itpp::mat transpose_times_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A);

// A X: A is n x k sparse, X is k x m dense; the result is n x m.
itpp::mat sparse_times_dense(const itpp::Sparse_Mat<double>& A, const itpp::mat& X);

// W^T A W for square A (n x n) and W n x m: the m x m projection.
itpp::mat project_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A);
