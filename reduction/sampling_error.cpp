#include "reduction/sampling_error.h"

#include "reduction/sparse_products.h"

#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/sort.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

const double kTwoPi = 6.283185307179586;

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

std::vector<StoredEntry> stored_entries(const itpp::Sparse_Mat<double>& A) {
  std::vector<StoredEntry> out;
  for (int c = 0; c < A.cols(); ++c) {
    itpp::Sparse_Vec<double> col = A.get_col(c);
    const int used = col.nnz();
    for (int k = 0; k < used; ++k) {
      int r;
      double v;
      col.get_nz(k, r, v);
      out.push_back({r, c, v});
    }
  }
  return out;
}

// The 2-norm of the residual at one angular frequency. lifted is scratch of
// GQ's size, filled here with GQ + jw CQ: one pass into a buffer that lives
// for the whole check instead of two n x q temporaries per grid point (their
// allocation and first touch cost more than the arithmetic).
double residual_norm(double omega, const itpp::cmat& GQ, const itpp::cmat& CQ,
                     const std::vector<StoredEntry>& b_entries, const itpp::cmat& Gr,
                     const itpp::cmat& Cr, const itpp::cmat& Br, int n, int p, itpp::cmat& lifted) {
  if (n == 0 || p == 0) return 0.0;  // an empty residual; LAPACK refuses empty shapes
  const std::complex<double> jw(0.0, omega);
  itpp::cmat R;
  if (lifted.cols() == 0 || Gr.rows() == 0) {
    R.set_size(n, p);
    R.zeros();  // no basis: the reduced solution is empty and R = -B
  } else {
    itpp::cmat Xr;
    // A singular reduced matrix is not detected: the error is taken from
    // whatever the solve leaves, a value that is not a number never peaks.
    (void) itpp::ls_solve(Gr + jw * Cr, Br, Xr);
    const int size = GQ.size();
    const std::complex<double>* g = GQ._data();
    const std::complex<double>* c = CQ._data();
    std::complex<double>* a = lifted._data();
    for (int i = 0; i < size; ++i) a[i] = g[i] + jw * c[i];
    R = lifted * Xr;
  }
  for (const StoredEntry& e : b_entries) R(e.row, e.col) -= e.value;
  return itpp::norm(R, 2);
}

}  // namespace

itpp::vec sampling_residuals(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                             const itpp::Sparse_Mat<double>& B, const itpp::cmat& Gr,
                             const itpp::cmat& Cr, const itpp::cmat& Br, const itpp::cmat& Q,
                             const itpp::vec& grid) {
  const int n = B.rows();
  const int p = B.cols();
  // The basis lifted through G and C once; per grid point only q x q and
  // n x q x p dense work remains.
  itpp::cmat GQ, CQ;
  if (Q.cols() > 0) {
    const itpp::mat Qr = itpp::real(Q);
    const itpp::mat Qi = itpp::imag(Q);
    GQ = itpp::to_cmat(sparse_times_dense(G, Qr), sparse_times_dense(G, Qi));
    CQ = itpp::to_cmat(sparse_times_dense(C, Qr), sparse_times_dense(C, Qi));
  }
  const std::vector<StoredEntry> b_entries = stored_entries(B);
  itpp::cmat lifted(GQ.rows(), GQ.cols());
  itpp::vec e(grid.size());
  for (int i = 0; i < grid.size(); ++i)
    e(i) = residual_norm(kTwoPi * grid(i), GQ, CQ, b_entries, Gr, Cr, Br, n, p, lifted);
  return e;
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
