#include "reduction/sparse_symmetry.h"

#include "reduction/sparse_columns.h"

#include <algorithm>
#include <utility>
#include <vector>

bool leading_block_is_symmetric(const itpp::Sparse_Mat<double>& A, int m) {
  m = std::max(0, std::min({m, A.rows(), A.cols()}));
  const size_t n = static_cast<size_t>(m);
  // The block's off-diagonal entries in compressed columns, rows ascending
  // (12 bytes per entry).
  std::vector<size_t> start(n + 1, 0);
  std::vector<int> rows;
  std::vector<double> values;
  // Reserved once: growing by doubling would touch fresh memory many times.
  const size_t most = stored_entry_count(A);
  rows.reserve(most);
  values.reserve(most);
  std::vector<std::pair<int, double>> entries;
  for (int c = 0; c < m; ++c) {
    stored_column(A, c, entries);
    std::sort(entries.begin(), entries.end());
    for (const auto& e : entries) {
      if (e.first >= m || e.first == c || e.second == 0.0) continue;
      rows.push_back(e.first);
      values.push_back(e.second);
    }
    start[c + 1] = rows.size();
  }
  // Visiting the columns j in order, the entries above the diagonal, (i, j)
  // with i < j, meet the mirrors (j, i) in the order of j for every column i:
  // each must be the next entry below the diagonal of column i that has not
  // been met yet. The matrix is symmetric when every such mirror is there
  // with the same value and none is left over.
  std::vector<size_t> next(n);
  for (size_t c = 0; c < n; ++c)
    next[c] = static_cast<size_t>(std::upper_bound(rows.begin() + start[c], rows.begin() + start[c + 1],
                                                   static_cast<int>(c)) -
                                  rows.begin());
  for (size_t j = 0; j < n; ++j) {
    for (size_t k = start[j]; k < start[j + 1] && rows[k] < static_cast<int>(j); ++k) {
      const size_t i = static_cast<size_t>(rows[k]);
      const size_t mirror = next[i]++;
      if (mirror >= start[i + 1] || rows[mirror] != static_cast<int>(j) || values[mirror] != values[k])
        return false;
    }
  }
  for (size_t c = 0; c < n; ++c)
    if (next[c] != start[c + 1]) return false;
  return true;
}
