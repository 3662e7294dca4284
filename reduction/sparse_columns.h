// Reading the columns of IT++ sparse matrices.
//
// IT++'s nonzero accessors are non-const, so a const matrix is read through a
// copy of one column at a time (O(entries of the column)).
#pragma once

#include <itpp/base/smat.h>

#include <cstddef>
#include <utility>
#include <vector>

// The (row, value) pairs that column c of A stores, in its storage order;
// out is replaced. Stored zeros are left out, as IT++'s nonzero listing leaves
// them out.
void stored_column(const itpp::Sparse_Mat<double>& A, int c, std::vector<std::pair<int, double>>& out);

// The number of entries stored_column gives over all columns of A: what
// arrays built from A's columns can reserve, so that they grow (and touch
// fresh memory) once.
size_t stored_entry_count(const itpp::Sparse_Mat<double>& A);

// b = column j of B as B.rows() dense values (b is resized; entries the column
// does not store are 0).
void dense_column(const itpp::Sparse_Mat<double>& B, int j, std::vector<double>& b);
