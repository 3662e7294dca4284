#include "reduction/adaptive_tbr.h"

#include "linalg/dense_factorizations.h"
#include "reduction/real_sampling.h"
#include "reduction/sparse_lu.h"

#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace {

const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

// log10 as ln x / ln 10, the form the point placement is defined by.
double log10_of(double x) { return std::log(x) / std::log(10.0); }

// The midpoint of a and b on the logarithmic scale, in exactly this form so
// that every level places its points the same way.
double geometric_midpoint(double a, double b) {
  const double la = log10_of(a);
  return std::pow(10.0, la + 0.5 * (log10_of(b) - la));
}

bool finite_positive(double x) { return std::isfinite(x) && x > 0.0; }

struct RealModel {
  itpp::mat Gr, Cr, Br;  // q x q, q x q, q x p
};

// The samples of every point of one refinement, p columns of n values per
// point, point after point. Levels refer to points by index, so a pending
// level costs a few integers rather than a copy of its samples, and the
// columns are copied into the caller's matrix once, at the end.
struct SampleStore {
  int n = 0;
  int p = 0;
  std::vector<double> shifts;   // one per point
  std::vector<double> columns;  // n p values per point

  int size() const { return static_cast<int>(shifts.size()); }
  size_t point_values() const { return static_cast<size_t>(n) * p; }
  const double* point(int i) const { return columns.data() + i * point_values(); }

  // X holds s.size() points of p columns each, n rows.
  void append(const itpp::vec& s, const itpp::mat& X) {
    for (int i = 0; i < s.size(); ++i) shifts.push_back(s(i));
    columns.insert(columns.end(), X._data(), X._data() + s.size() * point_values());
  }

  // Columns of points first .. size()-1, appended to M (empty or n rows).
  void append_to(itpp::mat& M, int first) const {
    const int added = size() - first;
    if (added <= 0) return;
    const int old_cols = M.rows() == n ? M.cols() : 0;
    M.set_size(n, old_cols + added * p, true);
    std::copy(point(first), point(first) + added * point_values(),
              M._data() + static_cast<size_t>(old_cols) * n);
  }
};

// A refinement level waiting to run: its points and the model it is compared
// with, which it shares with its sibling levels.
struct PendingLevel {
  std::shared_ptr<const RealModel> previous;
  std::vector<int> points;  // indices into the store, in the level's order
};

// H(w) = Br^T (Gr + j w Cr)^-1 Br; false when the solve fails or H is not finite.
bool transfer(const RealModel& m, double w, itpp::cmat& H) {
  const itpp::cmat A = itpp::to_cmat(m.Gr, w * m.Cr);
  const itpp::cmat Bc = itpp::to_cmat(m.Br);
  itpp::cmat X;
  if (!itpp::ls_solve(A, Bc, X)) return false;
  H = Bc.transpose() * X;
  for (int i = 0; i < H.size(); ++i)
    if (!std::isfinite(H(i).real()) || !std::isfinite(H(i).imag())) return false;
  return true;
}

// ||H_new - H_old||_2 / ||H_new||_2 at w; not a number when either model
// cannot be evaluated there, so that such a point never shapes a run.
double model_difference(const RealModel& current, const RealModel& previous, double w) {
  itpp::cmat h_new, h_old;
  if (!transfer(current, w, h_new) || !transfer(previous, w, h_old))
    return std::numeric_limits<double>::quiet_NaN();
  return itpp::norm(h_new - h_old, 2) / itpp::norm(h_new, 2);
}

// The reduced model on all left singular vectors of the n x k samples X; the
// decomposition runs inside X, which is emptied.
bool model_from_samples(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                        const itpp::Sparse_Mat<double>& B, itpp::mat& X, RealModel& model) {
  itpp::mat U;
  itpp::vec sigma;
  if (!samples_left_svd(X, U, sigma)) return false;
  return project_real_basis(G, C, B, model.Gr, model.Cr, model.Br, U, U.cols());
}

// The refinement, depth first from the level (first_previous, first_points).
// A level runs to the end of its walk before any level it starts: its errors
// all come from its own two models, so its runs are known at once, and they
// are put on the work list in reverse so that the first runs first, with
// everything it starts, before the second. This is the order of a recursive
// walk that recurses on each run as soon as it ends. New midpoints go to the
// store in that order. Every level samples on the caller's pencil of G and C,
// whose union pattern is built once for the whole refinement; each level
// makes its own analysis and factorisations.
bool refine(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
            const itpp::Sparse_Mat<double>& B, ShiftedPencil& pencil, SampleStore& store,
            std::shared_ptr<const RealModel> first_previous, std::vector<int> first_points,
            int nmax, int& count, double tol) {
  std::vector<PendingLevel> pending;
  pending.push_back(PendingLevel{std::move(first_previous), std::move(first_points)});
  while (!pending.empty()) {
    PendingLevel level = std::move(pending.back());
    pending.pop_back();
    const int N = static_cast<int>(level.points.size());
    if (static_cast<int64_t>(N - 1) + count > nmax) {
      std::cout << "** enough points collected, sub-divide stopped" << std::endl;
      continue;
    }

    itpp::vec mids(N - 1), tests(2 * N - 2);
    for (int i = 0; i + 1 < N; ++i) {
      const double left = store.shifts[level.points[i]];
      const double right = store.shifts[level.points[i + 1]];
      mids(i) = geometric_midpoint(left, right);
      tests(2 * i) = geometric_midpoint(left, mids(i));
      tests(2 * i + 1) = geometric_midpoint(mids(i), right);
    }
    count += N - 1;
    std::cout << "** add " << N - 1 << " sampling points in the frequency range "
              << store.shifts[level.points.front()] / kTwoPi << " to "
              << store.shifts[level.points.back()] / kTwoPi << std::endl;

    const int first_mid = store.size();
    {
      itpp::mat fresh;
      RealLu lu;
      lu.set_iterative_refinement(false);
      if (!sample_points_on_pencil(pencil, lu, B, fresh, mids)) return false;
      store.append(mids, fresh);
    }

    // The new model comes from this level's samples alone: its points, then
    // its midpoints.
    auto current = std::make_shared<RealModel>();
    {
      itpp::mat all(store.n, (2 * N - 1) * store.p);
      double* out = all._data();
      for (int i = 0; i < N; ++i)
        out = std::copy(store.point(level.points[i]),
                        store.point(level.points[i]) + store.point_values(), out);
      std::copy(store.point(first_mid), store.point(first_mid) + (N - 1) * store.point_values(),
                out);
      if (!model_from_samples(G, C, B, all, *current)) return false;
    }

    itpp::vec errors(2 * N - 2);
    for (int j = 0; j < errors.size(); ++j)
      errors(j) = model_difference(*current, *level.previous, tests(j));

    // Merged point j is the level's point j / 2 for even j, midpoint
    // (j - 1) / 2 for odd j.
    const std::vector<std::vector<int>> runs = refinement_runs(errors, tol);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
      PendingLevel child;
      child.previous = current;
      for (int j : *run)
        child.points.push_back(j % 2 == 0 ? level.points[j / 2] : first_mid + (j - 1) / 2);
      pending.push_back(std::move(child));
    }
  }
  return true;
}

}  // namespace

std::vector<std::vector<int>> refinement_runs(const itpp::vec& errors, double tol) {
  const int M = errors.size();
  std::vector<std::vector<int>> runs;
  std::vector<int> run;
  for (int j = 0; j < M; ++j) {
    if (errors(j) > tol) {
      run.push_back(j);
      if (j == M - 1) {
        run.push_back(M);
        runs.push_back(run);
        run.clear();
      }
    } else if (errors(j) < tol && !run.empty()) {
      run.push_back(j);
      runs.push_back(run);
      run.clear();
    }
  }
  return runs;
}

bool subdivide_range(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                     const itpp::Sparse_Mat<double>& B, const itpp::mat& Gr, const itpp::mat& Cr,
                     const itpp::mat& Br, const itpp::vec& s, const itpp::mat& X, itpp::mat& X_out,
                     int nmax, int& count, double tol) {
  if (!circuit_shapes_ok(G, C, B, "the sub-division")) return false;
  const int n = B.rows();
  const int p = B.cols();
  const int N = s.size();
  const int q = Gr.rows();
  if (N < 2 || X.rows() != n || X.cols() != N * p || q < 1 || Gr.cols() != q || Cr.rows() != q ||
      Cr.cols() != q || Br.rows() != q || Br.cols() != p || (X_out.cols() > 0 && X_out.rows() != n)) {
    std::cout << "** Error: the sub-division needs at least two points with " << p
              << " sample columns of " << n << " values each and a square model of " << p
              << " ports; got " << N << " points, samples " << X.rows() << " x " << X.cols()
              << ", model " << Gr.rows() << " x " << Gr.cols() << ", " << Cr.rows() << " x "
              << Cr.cols() << ", " << Br.rows() << " x " << Br.cols() << std::endl;
    return false;
  }
  for (int i = 0; i < N; ++i) {
    if (!finite_positive(s(i))) {
      std::cout << "** Error: the sub-division needs points above 0; got " << s(i) << std::endl;
      return false;
    }
  }

  SampleStore store;
  store.n = n;
  store.p = p;
  store.append(s, X);
  std::vector<int> points(N);
  for (int i = 0; i < N; ++i) points[i] = i;
  auto previous = std::make_shared<RealModel>(RealModel{Gr, Cr, Br});

  const int count_in = count;
  ShiftedPencil pencil = shifted_pencil(G, C);
  if (!refine(G, C, B, pencil, store, previous, points, nmax, count, tol)) {
    count = count_in;
    return false;
  }
  store.append_to(X_out, N);
  return true;
}

bool adp_sampling(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                  const itpp::Sparse_Mat<double>& B, itpp::mat& X_out, int& count, int n_first,
                  int nmax, double w1, double w2, double tol) {
  X_out.set_size(0, 0);
  if (!circuit_shapes_ok(G, C, B, "the adaptive sampling")) return false;
  if (n_first < 2 || !finite_positive(w1) || !finite_positive(w2)) {
    std::cout << "** Error: the adaptive sampling needs at least two initial points and a range "
                 "above 0; got "
              << n_first << " points from " << w1 << " to " << w2 << " rad/s" << std::endl;
    return false;
  }
  const int count_in = count;
  const double a = log10_of(w1);
  const double b = log10_of(w2);
  count += n_first;

  const double h = (b - a) / (n_first - 1);
  itpp::vec s(n_first);
  for (int i = 0; i < n_first; ++i) s(i) = std::pow(10.0, a + i * h);

  SampleStore store;
  store.n = B.rows();
  store.p = B.cols();
  // One pencil serves the initial points and every refinement level.
  ShiftedPencil pencil = shifted_pencil(G, C);
  auto first_model = std::make_shared<RealModel>();
  {
    // The samples go to the store before the decomposition consumes them.
    itpp::mat samples;
    RealLu lu;
    lu.set_iterative_refinement(false);
    if (!sample_points_on_pencil(pencil, lu, B, samples, s)) {
      count = count_in;
      return false;
    }
    store.append(s, samples);
    if (!model_from_samples(G, C, B, samples, *first_model)) {
      count = count_in;
      return false;
    }
  }
  std::vector<int> points(n_first);
  for (int i = 0; i < n_first; ++i) points[i] = i;

  if (!refine(G, C, B, pencil, store, first_model, points, nmax, count, tol)) {
    count = count_in;
    return false;
  }
  store.append_to(X_out, 0);
  std::cout << "** totle number of sampling points added: " << count << std::endl;
  return true;
}

bool adp_tbr(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
             const itpp::Sparse_Mat<double>& B, itpp::mat& V, int n_first, int nlim, double f1,
             double f2, double tol_err, double tol_energy) {
  V.set_size(0, 0);
  std::cout << "** AdpTBR ...\n";
  if (!circuit_shapes_ok(G, C, B, "AdpTBR")) return false;
  const double w1 = 2 * kPi * f1;
  const double w2 = 2 * kPi * f2;
  if (n_first < 2 || !finite_positive(w1) || !finite_positive(w2)) {
    std::cout << "** Error: AdpTBR needs at least two initial points and frequencies above 0; got "
              << n_first << " points from " << f1 << " to " << f2 << " Hz" << std::endl;
    return false;
  }
  const int n = B.rows();
  const int p = B.cols();
  const int nmax = std::min(nlim, (n / p) / 3);

  std::cout << "** perform adaptive sampling ..." << std::endl;
  itpp::mat X;
  int count = 0;
  if (!adp_sampling(G, C, B, X, count, n_first, nmax, w1, w2, tol_err)) return false;

  std::cout << "** perform SVD ... " << std::endl;
  std::cout << "** the original order is " << X.cols() << std::endl;
  // The singular vectors are formed in V and cut there to the k kept.
  itpp::vec sigma;
  if (!samples_left_svd(X, V, sigma)) {
    V.set_size(0, 0);
    return false;
  }
  int k = 0;
  order_by_energy(sigma, tol_energy, k);
  std::cout << "** the re-defined order is " << k << std::endl;
  if (k < V.cols()) V.set_size(V.rows(), k, true);
  return true;
}
