#include "reduction/complex_sampling.h"

#include "reduction/port_solves.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Indices into `entries`, ordered by row and, among equal rows, by position,
// so that a binary search finds the first stored occurrence of a row. (The
// position breaks ties, so a plain sort does, without stable_sort's buffer.)
void index_by_row(const std::vector<std::pair<int, double>>& entries, std::vector<int>& order) {
  order.resize(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    return entries[a].first < entries[b].first || (entries[a].first == entries[b].first && a < b);
  });
}

// Position in `entries` of the first occurrence of row r, or -1.
int find_row(const std::vector<std::pair<int, double>>& entries, const std::vector<int>& order, int r) {
  auto it = std::lower_bound(order.begin(), order.end(), r,
                             [&](int idx, int row) { return entries[idx].first < row; });
  if (it == order.end() || entries[*it].first != r) return -1;
  return *it;
}

}  // namespace

void merge_patterns(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                    const itpp::Sparse_Mat<double>& B, UnionPattern& pattern) {
  const int n = B.rows();
  std::vector<double> g_values, c_values;
  std::vector<int> rows, cols;
  std::vector<std::pair<int, double>> gcol, ccol;
  std::vector<int> g_order, c_order;

  for (int c = 0; c < n; ++c) {
    stored_column(G, c, gcol);
    stored_column(C, c, ccol);
    // A sorted index instead of a scan of the other column per row: a column
    // of a node tied to many elements would otherwise cost d^2.
    index_by_row(gcol, g_order);
    index_by_row(ccol, c_order);
    for (const auto& e : gcol) {
      const int k = find_row(ccol, c_order, e.first);
      rows.push_back(e.first);
      cols.push_back(c);
      g_values.push_back(e.second);
      c_values.push_back(k >= 0 ? ccol[k].second : 0.0);
    }
    for (const auto& e : ccol) {
      if (find_row(gcol, g_order, e.first) >= 0) continue;
      rows.push_back(e.first);
      cols.push_back(c);
      g_values.push_back(0.0);
      c_values.push_back(e.second);
    }
  }

  const int nz = static_cast<int>(rows.size());
  pattern.g_values.set_size(nz);
  pattern.c_values.set_size(nz);
  pattern.rows.set_size(nz);
  pattern.cols.set_size(nz);
  std::copy(g_values.begin(), g_values.end(), pattern.g_values._data());
  std::copy(c_values.begin(), c_values.end(), pattern.c_values._data());
  std::copy(rows.begin(), rows.end(), pattern.rows._data());
  std::copy(cols.begin(), cols.end(), pattern.cols._data());
  pattern.compressed = shifted_pencil(G, C);
}

int64_t sample_complex_points(UnionPattern& pattern, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w) {
  ComplexLu lu;
  return sample_complex_points(pattern, B, X, w, lu);
}

int64_t sample_complex_points(UnionPattern& pattern, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w, ComplexLu& lu) {
  return sample_complex_points(pattern.compressed, B, X, w, lu);
}

int64_t sample_complex_points(ShiftedPencil& pencil, const itpp::Sparse_Mat<double>& B,
                              itpp::cmat& X, const itpp::vec& w, ComplexLu& lu) {
  const int points = w.size();
  if (points <= 0) return kLuOk;
  const int n = B.rows();
  const int p = B.cols();
  if (n < 1) return kLuNoRows;
  if (pencil.matrix.n_rows != n || (X.cols() > 0 && X.rows() != n))
    return kLuInvalidMatrix;
  if (p < 1) return kLuOk;

  // X grows once for the whole call; a failure shrinks it back to the columns
  // it had on entry.
  const int old_cols = X.cols();
  X.set_size(n, old_cols + 2 * p * points, true);
  auto fail = [&](int64_t status) {
    lu.release_numeric();
    if (old_cols == 0)
      X.set_size(0, 0);
    else
      X.set_size(n, old_cols, true);
    return status;
  };
  // The pencil's values are scratch: each frequency is set in place.
  // The samples only need to span the response; a refined complex solve
  // costs about four plain ones.
  lu.set_iterative_refinement(false);
  std::vector<double> b(n), xr(n), xi(n);
  for (int k = 0; k < points; ++k) {
    set_imaginary_shift(pencil, w(k));
    // Analyses the pattern at this frequency when lu holds no analysis yet.
    const int64_t factorised = lu.factorize(pencil.matrix);
    if (!lu_ok(factorised)) return fail(factorised);
    for (int j = 0; j < p; ++j) {
      dense_column(B, j, b);
      const int64_t status = lu.solve(pencil.matrix, b.data(), nullptr, xr.data(), xi.data());
      if (!lu_ok(status)) return fail(status);
      // Overflow in a nearly singular factorisation passes UMFPACK's own checks.
      if (!all_finite(xr.data(), xr.size()) || !all_finite(xi.data(), xi.size()))
        return fail(kLuInvalidMatrix);
      const int col = old_cols + 2 * (k * p + j);
      std::complex<double>* x = X._data() + static_cast<size_t>(col) * n;
      std::complex<double>* xc = x + n;
      for (int r = 0; r < n; ++r) {
        x[r] = std::complex<double>(xr[r], xi[r]);
        xc[r] = std::complex<double>(xr[r], -xi[r]);
      }
    }
  }
  lu.release_numeric();
  return kLuOk;
}
