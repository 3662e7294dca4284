// Building IT++ sparse matrices at their exact size.
//
// Sparse_Mat<double> reserves 100 entries (1.2 KB) per column on the first
// insertion and copies that reserve with every copy of the matrix: 1.2 GiB for
// a G of a million unknowns. The builders here allocate each column once, at
// the number of entries it will hold.
#pragma once

#include <itpp/base/smat.h>

#include <vector>

// One entry of a matrix under construction (0-based).
struct SparseEntry {
  int row;
  int col;
  double value;
};

// A rows x cols matrix holding the given entries, each column allocated at its
// exact size. Entries at one position are summed, in the order given. Entries
// whose value is zero are kept as stored zeros (IT++ drops them at its next
// count of the column). Within a column the entries are stored in ascending
// row order. The entries are consumed (the vector is cleared). Every index must
// lie inside the matrix; the caller checks.
itpp::Sparse_Mat<double> sparse_from_entries(int rows, int cols, std::vector<SparseEntry>& entries);
