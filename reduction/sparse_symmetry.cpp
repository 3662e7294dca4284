#include "reduction/sparse_symmetry.h"

#include "reduction/sparse_columns.h"

#include <algorithm>
#include <utility>
#include <vector>

bool leading_block_is_symmetric(const itpp::Sparse_Mat<double>& A, int m) {
  m = std::max(0, std::min({m, A.rows(), A.cols()}));
  const size_t n = static_cast<size_t>(m);
  // Scanning the columns c in order, an entry below the diagonal, A(r, c)
  // with r > c, is the entry (c, r) of the transpose: these come grouped by
  // their transposed row c already. The entries above it, A(r, c) with r < c,
  // are grouped by their row r through a counting sort; scanning c in order
  // leaves each row's columns ascending. Both lists then hold, row by row,
  // (column, value) pairs that must agree one for one. 16 bytes per
  // off-diagonal entry.
  std::vector<size_t> lower_start(n + 1, 0), upper_start(n + 1, 0);
  std::vector<std::pair<int, double>> lower, entries;
  for (int c = 0; c < m; ++c) {
    stored_column(A, c, entries);
    const size_t first = lower.size();
    for (const auto& e : entries) {
      if (e.first >= m || e.first == c || e.second == 0.0) continue;
      if (e.first > c)
        lower.push_back(e);
      else
        ++upper_start[e.first + 1];
    }
    std::sort(lower.begin() + static_cast<std::ptrdiff_t>(first), lower.end());
    lower_start[c + 1] = lower.size();
  }
  for (size_t r = 0; r < n; ++r) upper_start[r + 1] += upper_start[r];
  if (upper_start[n] != lower.size()) return false;
  std::vector<std::pair<int, double>> upper(upper_start[n]);
  std::vector<size_t> fill(upper_start.begin(), upper_start.end() - 1);
  for (int c = 0; c < m; ++c) {
    stored_column(A, c, entries);
    for (const auto& e : entries)
      if (e.first < c && e.second != 0.0) upper[fill[e.first]++] = {c, e.second};
  }
  return lower_start == upper_start && lower == upper;
}
