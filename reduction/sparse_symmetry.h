// Exact symmetry of a leading block of a sparse matrix.
#pragma once

#include <itpp/base/smat.h>

// True when A(i, j) == A(j, i) exactly for all i, j below m (m <= the order
// of A): the test that tells whether a projected model can be realised by
// two-terminal elements alone. Stored zeros count as absent. O(nnz) plus a
// sort of each column's entries; reads A through copies of its columns.
bool leading_block_is_symmetric(const itpp::Sparse_Mat<double>& A, int m);
