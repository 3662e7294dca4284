// Products of dense matrices with IT++ sparse matrices, through the stored
// entries only (never element lookups, never a dense copy of the sparse
// matrix): the projections W^T A W and W^T B of the basis builders and of the
// structure-preserving projection, and the products A X of the Krylov blocks
// and of the sampling error check.
//
// A basis W is read where it lies: a tall n x m column-major matrix, or the
// block-diagonal diag(I, Q1, Q2) of the projection given by its blocks, so no
// transposed or assembled copy of it is made. Each pass reads every stored
// entry of the sparse matrix once: O(nnz x m) multiply-adds, plus n x m^2 for
// the second factor of a projection, done by BLAS in chunks of columns.
// Nothing here prints.
#pragma once

#include "reduction/sparse_lu.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <vector>

// One diagonal block of a block-diagonal basis W (n x m): rows row0 ..
// row0+rows-1 of W hold, in columns col0 .. col0+cols-1, the column-major
// rows x cols array at `data` with leading dimension ld >= rows; a null `data`
// stands for the identity (rows == cols). Rows of W outside every block are
// zero. The array must outlive the products that read it.
struct BasisBlock {
  int row0 = 0;
  int rows = 0;
  int col0 = 0;
  int cols = 0;
  const double* data = nullptr;
  int ld = 0;
};

// A basis W with n rows and m columns made of diagonal blocks whose row ranges
// do not overlap (listed in any order) and whose column ranges lie inside
// 0 .. m-1.
struct BlockBasis {
  int n = 0;
  int m = 0;
  std::vector<BasisBlock> blocks;
};

// W as one block: the whole n x m matrix (no copy; W must outlive the result).
BlockBasis whole_basis(const itpp::mat& W);

// W^T A W for square A (n x n): the m x m projection. A is read column by
// column; chunks of 256 columns of W^T A are multiplied at once by the matching
// rows of W, so no m x n intermediate exists: O(m x m) memory besides W.
itpp::mat project_sparse(const BlockBasis& W, const itpp::Sparse_Mat<double>& A);

// W^T A for A n x k: the m x k product (the port matrix of a projection).
itpp::mat transpose_times_sparse(const BlockBasis& W, const itpp::Sparse_Mat<double>& A);

// The same for a plain n x m matrix W.
itpp::mat project_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A);
itpp::mat transpose_times_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A);

// A sparse matrix times a dense block, from compressed columns (made once by a
// caller that multiplies by one matrix many times): out (A.n_rows x cols,
// leading dimension ldo) = A X for the A.n_cols x cols block X at x (leading
// dimension ldx). One pass over A's entries per column of X, each reading one
// column of X and writing one column of out; every entry of out sums its
// terms in the order of A's columns.
void csc_times_block(const CscMatrix& A, const double* x, int ldx, int cols, double* out, int ldo);
