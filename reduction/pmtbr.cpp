#include "reduction/pmtbr.h"

#include "linalg/dense_factorizations.h"
#include "reduction/port_solves.h"
#include "reduction/real_sampling.h"
#include "reduction/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

const double kPi = 3.141592653589793;

// The nominal stopping bound; a little below the double epsilon
// 2.220446049250313e-16.
const double kNodeTolerance = 2.22e-16;

// Each pass divides a node's error by about n + 1, so a handful of passes
// reach the bound; the cap only stops an iterate that rounding keeps moving.
const int kMaxNewtonPasses = 100;

}  // namespace

bool gauss_legendre(itpp::vec& x, itpp::vec& w, int n, double a, double b) {
  if (n < 1 || !std::isfinite(a) || !std::isfinite(b) || !(a < b)) {
    std::cout << "** Error: a Gauss-Legendre rule needs n >= 1 and a finite interval a < b; got n = "
              << n << " on [" << a << ", " << b << "]" << std::endl;
    x.set_size(0);
    w.set_size(0);
    return false;
  }
  if (x.size() != n) x.set_size(n);
  if (w.size() != n) w.set_size(n);

  std::vector<double> y(n), y0(n, 2.0), D(n);
  for (int i = 0; i < n; ++i) {
    const double u = n >= 2 ? -1.0 + i * 2.0 / (n - 1) : 1.0;
    y[i] = std::cos((2 * i + 1) * kPi / (2 * (n - 1) + 2)) +
           (0.27 / n) * std::sin(u * kPi * (n - 1) / (n + 1));
  }
  for (int pass = 0; pass < kMaxNewtonPasses; ++pass) {
    // A step that is not a number is no convergence: the loop goes on.
    bool converged = true;
    for (int i = 0; i < n && converged; ++i) converged = std::fabs(y[i] - y0[i]) < kNodeTolerance;
    if (converged) break;
    for (int i = 0; i < n; ++i) {
      double p_prev = 1.0, p = y[i];  // P_0, P_1
      for (int k = 2; k <= n; ++k) {
        const double next = ((2 * k - 1) * y[i] * p - (k - 1) * p_prev) / k;
        p_prev = p;
        p = next;
      }
      // (n + 1) rather than n: D is (n + 1) / n times P_n', and the weights
      // below carry the factor ((n + 1) / n)^2 that makes up for it.
      D[i] = (n + 1) * (p_prev - y[i] * p) / (1 - y[i] * y[i]);
      y0[i] = y[i];
      y[i] = y0[i] - p / D[i];
    }
  }
  const double ratio = (n + 1.0) / n;
  bool finite = true;
  for (int i = 0; i < n; ++i) {
    x(i) = ((y[i] + 1) * b + (1 - y[i]) * a) * 0.5;
    w(i) = ratio * ((b - a) / ((1 - y[i] * y[i]) * D[i] * D[i])) * ratio;
    finite = finite && std::isfinite(x(i)) && std::isfinite(w(i));
  }
  if (!finite) {
    std::cout << "** Error: the " << n << "-point Gauss-Legendre rule on [" << a << ", " << b
              << "] has no finite nodes and weights" << std::endl;
    x.set_size(0);
    w.set_size(0);
    return false;
  }
  return true;
}

bool pmtbr_gauss(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                 const itpp::Sparse_Mat<double>& B, itpp::mat& V, int q, int n, double fmax,
                 double fmin) {
  V.set_size(0, 0);
  std::cout << "** The poor man's TBR using Gaussian quadrature ... \n";
  if (!circuit_shapes_ok(G, C, B, "the poor man's TBR")) return false;
  const int N = B.rows();
  const int p = B.cols();
  const int64_t samples = static_cast<int64_t>(n) * p;
  if (n < 1 || !std::isfinite(fmin) || !std::isfinite(fmax) || !(fmin < fmax)) {
    std::cout << "** Error: the poor man's TBR needs n >= 1 nodes and fmin < fmax; got n = " << n
              << ", fmin = " << fmin << ", fmax = " << fmax << std::endl;
    return false;
  }
  if (q < 1 || q > std::min<int64_t>(N, samples) || static_cast<int64_t>(q) + p > N) {
    std::cout << "** Error: the poor man's TBR cannot keep " << q << " singular vectors of "
              << samples << " samples with " << p << " ports in " << N
              << " unknowns (1 <= q <= min(unknowns, samples) and q + ports <= unknowns)"
              << std::endl;
    return false;
  }

  itpp::vec x, w;
  if (!gauss_legendre(x, w, n, (fmin + fmin) * kPi, (fmax + fmax) * kPi)) return false;
  itpp::vec root_w(n);
  for (int k = 0; k < n; ++k) {
    root_w(k) = std::sqrt(w(k));
    // Weights of a rule on a < b are positive; guard anyway, as a negative
    // one would put NaN into every sample of its node.
    if (!std::isfinite(root_w(k))) {
      std::cout << "** Error: quadrature weight " << w(k) << " at node " << x(k)
                << " has no real square root" << std::endl;
      return false;
    }
  }

  std::cout << "** The sampling points selected: \n";
  for (int k = 0; k < n; ++k) std::cout << "** ->-> " << x(k) << std::endl;

  std::cout << "** performing sampling ... " << std::endl;
  itpp::mat Z;
  // The DC responses G^-1 B are solved first, on the nodes' pencil at shift
  // 0 with the first node's analysis, so that G's factors never coexist with
  // the samples; a failure is reported where the DC point is added.
  itpp::mat dc(N, p);
  int64_t dc_factor_status = kLuOk, dc_status = kLuOk;
  {
    ShiftedPencil pencil = shifted_pencil(G, C);
    RealLu lu;
    lu.set_iterative_refinement(false);
    int64_t analysis;
    dc_status = solve_dc_on_shift_analysis(pencil, lu, B, x(0), dc._data(),
                                           static_cast<size_t>(N), analysis, dc_factor_status);
    if (!sample_points_on_pencil(pencil, lu, B, Z, x)) return false;
  }
  for (int k = 0; k < n; ++k) {
    double* z = Z._data() + static_cast<size_t>(k) * p * N;
    std::for_each(z, z + static_cast<size_t>(p) * N, [&](double& v) { v *= root_w(k); });
  }

  std::cout << "** performing  SVD ..." << std::endl;
  // The basis is assembled in V itself: q singular vectors, then the DC
  // columns, orthonormalised in place.
  V.set_size(N, q + p);
  {
    itpp::mat U;
    itpp::vec sigma;
    if (!samples_left_svd(Z, U, sigma)) {
      V.set_size(0, 0);
      return false;
    }
    std::copy(U._data(), U._data() + static_cast<size_t>(q) * N, V._data());
  }

  std::cout << "** adding DC point to the samplings\n";
  if (!lu_ok(dc_factor_status)) {
    V.set_size(0, 0);
    std::cout << "** Error: G cannot be factorised for the DC point: "
              << lu_status_text(dc_factor_status) << std::endl;
    return false;
  }
  if (!lu_ok(dc_status)) {
    V.set_size(0, 0);
    std::cout << "** Error: the DC solution G^-1 B is "
              << (dc_status == kLuInvalidMatrix ? std::string("not finite")
                                                : "not computed: " + lu_status_text(dc_status))
              << std::endl;
    return false;
  }
  std::copy(dc._data(), dc._data() + static_cast<size_t>(p) * N,
            V._data() + static_cast<size_t>(q) * N);
  dc.set_size(0, 0);

  if (!orthonormalise_in_place(V)) {
    std::cout << "** Error: the QR factorisation of the basis failed" << std::endl;
    return false;
  }
  return true;
}
