#include "reduction/sampling_error.h"

#include "reduction/complex_projection.h"
#include "reduction/port_solves.h"
#include "reduction/sparse_lu.h"

#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/algebra/qr.h>
#include <itpp/base/blas.h>
#include <itpp/base/sort.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {

using Complex = std::complex<double>;

const double kTwoPi = 6.283185307179586;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The largest squared column norm of a Gram matrix within which its largest
// eigenvalue is taken as it stands: above the lower bound no entry that
// matters has underflowed in its square, below the upper one nothing has
// overflowed or will in the eigenvalue.
const double kGramLow = 1e-200;
const double kGramHigh = 1e200;

struct Peak {
  double value;
  int index;  // grid index
};

// 10^(la + (lb - la)/2) with la, lb the decimal logarithms: the geometric mean.
double log_midpoint(double a, double b) {
  const double la = std::log(a) / std::log(10.0);
  const double lb = std::log(b) / std::log(10.0);
  return std::pow(10.0, la + 0.5 * (lb - la));
}

struct StoredEntry {
  int row;
  int col;
  double value;
};

// B's stored entries ordered by row (then column), so that a range of rows
// finds its entries in one forward walk.
std::vector<StoredEntry> entries_by_row(const itpp::Sparse_Mat<double>& B) {
  std::vector<StoredEntry> out;
  std::vector<std::pair<int, double>> column;
  for (int c = 0; c < B.cols(); ++c) {
    stored_column(B, c, column);
    for (const auto& e : column) out.push_back({e.first, c, e.second});
  }
  std::sort(out.begin(), out.end(), [](const StoredEntry& a, const StoredEntry& b) {
    return a.row < b.row || (a.row == b.row && a.col < b.col);
  });
  return out;
}

// P = A^H A for the rows x cols column-major A (P cols x cols); beta 1 adds
// it to P instead.
void gram(const Complex* a, int rows, int cols, itpp::cmat& P, double beta = 0.0) {
  const char conj_trans = 'C', no = 'N';
  const Complex one(1.0, 0.0), b(beta, 0.0);
  if (beta == 0.0) P.set_size(cols, cols, false);
  blas::zgemm_(&conj_trans, &no, &cols, &cols, &rows, &one, a, &rows, a, &rows, &b, P._data(),
               &cols);
}

// The largest diagonal entry of P (its largest squared column norm), or not a
// number when one of them is not.
double max_diagonal(const itpp::cmat& P) {
  double d = 0.0;
  for (int i = 0; i < P.rows(); ++i) {
    const double v = P(i, i).real();
    if (std::isnan(v)) return kNaN;
    d = std::max(d, v);
  }
  return d;
}

// The largest magnitude of a real or imaginary part among count entries, or
// not a number when one of them is not finite.
double largest_part(const Complex* a, size_t count) {
  double m = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double re = a[i].real(), im = a[i].imag();
    if (!std::isfinite(re) || !std::isfinite(im)) return kNaN;
    m = std::max({m, std::fabs(re), std::fabs(im)});
  }
  return m;
}

// The largest singular value of the rows x cols column-major matrix at a, the
// square root of the largest eigenvalue of A^H A: the Gram matrix squares the
// condition of the small singular values, never the relative accuracy of the
// largest. Not a number when an entry is not finite. a is scratch: it may be
// rescaled in place.
double largest_singular_value(Complex* a, int rows, int cols, itpp::cmat& P) {
  if (rows == 0 || cols == 0) return 0.0;
  gram(a, rows, cols, P);
  const double d = max_diagonal(P);
  if (d >= kGramLow && d <= kGramHigh) return std::sqrt(itpp::norm(P, 2));
  // Entries out of range for their squares, or not finite: scan them.
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  const double scale = largest_part(a, count);
  if (!(scale > 0.0)) return scale;  // 0, or not a number
  for (size_t i = 0; i < count; ++i) a[i] /= scale;
  gram(a, rows, cols, P);
  return scale * std::sqrt(itpp::norm(P, 2));
}

// The Gram matrix of a residual summed block of rows by block, kept as
// scale^2 P with scale a power of two at least as large as every entry seen:
// the squares can neither overflow nor lose the entries that count to
// underflow, and the rescaling is exact.
struct ScaledGram {
  double scale = 0.0;  // 0 until a non-zero entry is seen
  bool finite = true;
  itpp::cmat P;

  // Adds R^H R for the rows x cols block at r (scratch: rescaled in place).
  void add(Complex* r, int rows, int cols) {
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    const double m = largest_part(r, count);
    if (std::isnan(m)) finite = false;
    if (!finite || m == 0.0) return;
    if (P.rows() != cols) {
      P.set_size(cols, cols, false);
      P.zeros();
    }
    if (m > scale) {
      int exponent;
      (void) std::frexp(m, &exponent);
      const double grown = std::ldexp(1.0, exponent);  // > m
      if (scale > 0.0) P *= (scale / grown) * (scale / grown);
      scale = grown;
    }
    const double inverse = 1.0 / scale;
    for (size_t i = 0; i < count; ++i) r[i] *= inverse;
    gram(r, rows, cols, P, 1.0);
  }

  double largest_singular_value() const {
    if (!finite) return kNaN;
    if (scale == 0.0) return 0.0;
    return scale * std::sqrt(itpp::norm(P, 2));
  }
};

// Rows r0 .. r0 + rows - 1 of B, added to the block at out (leading dimension
// ld, one column per port) times sign; next walks b_by_row forward.
void add_b_rows(const std::vector<StoredEntry>& b_by_row, size_t& next, int r0, int rows,
                double sign, Complex* out, int ld) {
  for (; next < b_by_row.size() && b_by_row[next].row < r0 + rows; ++next) {
    const StoredEntry& e = b_by_row[next];
    out[static_cast<size_t>(e.row - r0) + static_cast<size_t>(e.col) * ld] += sign * e.value;
  }
}

// The triangular QR factor T of M = [G Q, C Q, B] (n x k, k = 2q + p),
// min(n, k) rows, by QR of row blocks: each block of M's rows is lifted
// straight under the T of the rows before it and factorised again. Neither M
// nor G Q is ever held whole; the QR is backward stable column by column, so
// the small columns of C Q keep their accuracy beside the large ones of G Q.
void triangular_factor(const RowPattern& pattern, const itpp::cmat& Q,
                       const std::vector<StoredEntry>& b_by_row, int p, itpp::cmat& T) {
  const int n = Q.rows();
  const int q = Q.cols();
  const int k = 2 * q + p;
  const int block = std::max(2 * k, 256);
  itpp::cmat S, R;
  int t_rows = 0;
  size_t next = 0;  // the first entry of B not yet placed
  for (int r0 = 0; r0 < n; r0 += block) {
    const int rows = std::min(block, n - r0);
    const int ld = t_rows + rows;
    S.set_size(ld, k, false);
    S.zeros();
    for (int c = 0; c < k; ++c)
      for (int i = 0; i < t_rows && i <= c; ++i) S(i, c) = T(i, c);
    Complex* s = S._data();
    lift_rows(pattern, Q, q, r0, rows, s + t_rows, s + static_cast<size_t>(q) * ld + t_rows, ld);
    add_b_rows(b_by_row, next, r0, rows, 1.0, s + static_cast<size_t>(2 * q) * ld + t_rows, ld);
    (void) itpp::qr(S, R);
    t_rows = std::min(ld, k);
    T = R.get_rows(0, t_rows - 1);
  }
}

}  // namespace

bool residuals_by_projection(int q, int p, int points) {
  return 2 * static_cast<int64_t>(q) + p <= static_cast<int64_t>(points) * p;
}

itpp::vec basis_residuals(const RowPattern& pattern, const itpp::Sparse_Mat<double>& B,
                          const itpp::cmat& Q, const itpp::cmat& Gr, const itpp::cmat& Cr,
                          const itpp::cmat& Br, const itpp::vec& grid) {
  const int n = B.rows();
  const int p = B.cols();
  const int q = Q.cols();
  const int points = grid.size();
  itpp::vec e(points);
  if (points == 0) return e;
  if (n == 0 || p == 0) {  // an empty residual; LAPACK refuses empty shapes
    e.zeros();
    return e;
  }
  const std::vector<StoredEntry> b_entries = entries_by_row(B);
  itpp::cmat P;  // the Gram matrices of the norms
  if (q == 0 || Gr.rows() == 0) {
    // No basis: the reduced solution is empty and the residual is -B.
    itpp::cmat R(n, p);
    R.zeros();
    size_t next = 0;
    add_b_rows(b_entries, next, 0, n, -1.0, R._data(), n);
    e = largest_singular_value(R._data(), n, p, P);
    return e;
  }
  if (pattern.n != n || Q.rows() != n || Gr.cols() != q || Gr.rows() != q || Cr.rows() != q ||
      Cr.cols() != q || Br.rows() != q || Br.cols() != p) {
    e = kNaN;  // a model that does not belong to this basis has no residual
    return e;
  }

  // Xr of one point, (Gr + j w Cr) Xr = Br, with A a buffer of the check.
  itpp::cmat A(q, q);
  auto reduced_solve = [&](double omega, itpp::cmat& Xr) {
    const Complex jw(0.0, omega);
    const Complex* g = Gr._data();
    const Complex* c = Cr._data();
    Complex* a = A._data();
    for (int i = 0; i < q * q; ++i) a[i] = g[i] + jw * c[i];
    // A singular reduced matrix is not detected: the error is taken from
    // whatever the solve leaves; a value that is not a number never peaks.
    (void) itpp::ls_solve(A, Br, Xr);
  };

  if (residuals_by_projection(q, p, points)) {
    // ||M y(w)|| = ||T y(w)||: per point only the k x p product remains.
    itpp::cmat T;
    triangular_factor(pattern, Q, b_entries, p, T);
    const int k = 2 * q + p;
    itpp::cmat Xr, y(k, p), S;
    for (int i = 0; i < points; ++i) {
      const double omega = kTwoPi * grid(i);
      reduced_solve(omega, Xr);
      const Complex jw(0.0, omega);
      y.zeros();
      for (int j = 0; j < p; ++j) {
        for (int l = 0; l < q; ++l) {
          y(l, j) = Xr(l, j);
          y(q + l, j) = jw * Xr(l, j);
        }
        y(2 * q + j, j) = -1.0;
      }
      S = T * y;
      e(i) = largest_singular_value(S._data(), S.rows(), p, P);
    }
    return e;
  }

  // Point by point, in one sweep over blocks of rows: each block of G Q and
  // C Q is lifted once and serves every point, R_b = (G Q)_b Xr + (C Q)_b
  // (j w Xr) - B_b, whose Gram matrix is summed per point. Few points take
  // this path (fewer than (2q + p) / p), so all their Xr are held at once.
  std::vector<itpp::cmat> Xr(static_cast<size_t>(points)), Y(static_cast<size_t>(points));
  for (int i = 0; i < points; ++i) {
    const double omega = kTwoPi * grid(i);
    reduced_solve(omega, Xr[i]);
    Y[i] = Complex(0.0, omega) * Xr[i];
  }
  std::vector<ScaledGram> grams(static_cast<size_t>(points));
  const int block = std::min(n, lift_block_rows(q));
  std::vector<Complex> gq(static_cast<size_t>(block) * q), cq(gq.size()),
      r(static_cast<size_t>(block) * p);
  const char no = 'N';
  const Complex one(1.0, 0.0), zero(0.0, 0.0);
  size_t next_b = 0;
  for (int r0 = 0; r0 < n; r0 += block) {
    const int rows = std::min(block, n - r0);
    lift_rows(pattern, Q, q, r0, rows, gq.data(), cq.data(), rows);
    const size_t first_b = next_b;
    for (int i = 0; i < points; ++i) {
      blas::zgemm_(&no, &no, &rows, &p, &q, &one, gq.data(), &rows, Xr[i]._data(), &q, &zero,
                   r.data(), &rows);
      blas::zgemm_(&no, &no, &rows, &p, &q, &one, cq.data(), &rows, Y[i]._data(), &q, &one,
                   r.data(), &rows);
      next_b = first_b;
      add_b_rows(b_entries, next_b, r0, rows, -1.0, r.data(), rows);
      grams[i].add(r.data(), rows, p);
    }
  }
  for (int i = 0; i < points; ++i) e(i) = grams[i].largest_singular_value();
  return e;
}

itpp::vec sampling_residuals(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                             const itpp::Sparse_Mat<double>& B, const itpp::cmat& Gr,
                             const itpp::cmat& Cr, const itpp::cmat& Br, const itpp::cmat& Q,
                             const itpp::vec& grid) {
  const int n = B.rows();
  if (G.rows() != n || G.cols() != n || C.rows() != n || C.cols() != n) {
    itpp::vec e(grid.size());
    e = kNaN;
    return e;
  }
  return basis_residuals(pattern_rows(shifted_pencil(G, C)), B, Q, Gr, Cr, Br, grid);
}

void select_sampling_points(double err, const itpp::vec& e, itpp::vec& grid, int max_new_points,
                            int grid_mode, itpp::vec& new_points, int& converged) {
  const int K = grid.size();
  if (K < 2) {
    converged = 1;
    return;
  }
  // Written as differences, so that a value that is not a number never peaks.
  std::vector<Peak> peaks;
  for (int i = 2; i < K; ++i)
    if (e(i) - e(i - 1) < 0 && e(i - 1) - e(i - 2) > 0) peaks.push_back({e(i - 1), i - 1});
  if (e(0) > e(1)) peaks.push_back({e(0), 0});
  if (e(K - 1) > e(K - 2)) peaks.push_back({e(K - 1), K - 1});

  std::vector<double> next;
  if (grid_mode == 0) {
    next.assign(grid._data(), grid._data() + K);
  } else if (grid_mode == 2) {
    for (int i = 0; i < K; ++i)
      if (e(i) > err) next.push_back(grid(i));
  } else if (grid_mode == 1) {
    for (int i = 0; i < K; ++i) {
      if (!(e(i) > err)) continue;
      if (i > 0) next.push_back(log_midpoint(grid(i - 1), grid(i)));
      next.push_back(grid(i));
      if (i + 1 < K && e(i + 1) < err) next.push_back(log_midpoint(grid(i), grid(i + 1)));
    }
  }

  // Largest first through IT++'s introsort of the negated values, so that the
  // order among equal peaks is the one that sort gives.
  const int npeaks = static_cast<int>(peaks.size());
  itpp::vec negated(npeaks);
  for (int k = 0; k < npeaks; ++k) negated(k) = -peaks[k].value;
  const itpp::ivec order = itpp::sort_index(negated);

  const int npick = std::min(npeaks, max_new_points);
  std::vector<double> picked;
  for (int k = 0; k < npick; ++k) {
    const Peak& peak = peaks[order(k)];
    if (peak.value < err) break;
    picked.push_back(grid(peak.index));
  }
  if (picked.empty()) {
    converged = 1;
  } else {
    const int old_size = new_points.size();
    new_points.set_size(old_size + static_cast<int>(picked.size()), true);
    std::copy(picked.begin(), picked.end(), new_points._data() + old_size);
  }

  grid.set_size(static_cast<int>(next.size()));
  std::copy(next.begin(), next.end(), grid._data());
}

void check_sampling_error(double err, const itpp::Sparse_Mat<double>& G,
                          const itpp::Sparse_Mat<double>& C, const itpp::Sparse_Mat<double>& B,
                          const itpp::cmat& Gr, const itpp::cmat& Cr, const itpp::cmat& Br,
                          const itpp::cmat& Q, itpp::vec& grid, int max_new_points, int grid_mode,
                          itpp::vec& new_points, int& converged) {
  const itpp::vec e = sampling_residuals(G, C, B, Gr, Cr, Br, Q, grid);
  select_sampling_points(err, e, grid, max_new_points, grid_mode, new_points, converged);
}
