/*
 * Solves the dense MNA system for one frequency and compares two lists of responses entry by
 * entry. port_response keeps the system real at s = 0 and otherwise builds the complex matrix G +
 * Re(s) C + j Im(s) C. per_entry_error first sets one floor per port from all the references, then
 * scans every entry at every frequency and keeps the largest scaled difference with its location.
 */
#include "linalg/port_response.h"

#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>

#include <algorithm>
#include <cmath>
#include <limits>

bool port_response(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B, std::complex<double> s,
                   itpp::cmat& H) {
  itpp::cmat X;
  // At s = 0 the system is real, so G is solved without a complex copy.
  if (s == 0.0) {
    itpp::mat Xr;
    if (!itpp::ls_solve(G, B, Xr)) return false;
    H = itpp::to_cmat(B.transpose() * Xr);
  } else {
    const itpp::cmat A = itpp::to_cmat(G + s.real() * C, s.imag() * C);
    if (!itpp::ls_solve(A, itpp::to_cmat(B), X)) return false;
    H = itpp::to_cmat(B.transpose()) * X;
  }
  // A solve that reports success can still yield infinities or NaNs; those also count as a
  // failure.
  for (int i = 0; i < H.size(); ++i) {
    if (!std::isfinite(H(i).real()) || !std::isfinite(H(i).imag())) return false;
  }
  return true;
}

namespace {

// The floor of each port's scale: 1e-9 times the largest diagonal of its kind
// over all responses.
std::vector<double> scale_floors(const std::vector<itpp::cmat>& reference, int ports, int n_vsrc) {
  double largest[2] = {0.0, 0.0};
  for (const itpp::cmat& H : reference) {
    for (int i = 0; i < ports; ++i) {
      // Slot 0 collects the voltage-source ports (i < n_vsrc), slot 1 all the others.
      double& kind = largest[i < n_vsrc ? 0 : 1];
      kind = std::max(kind, std::abs(H(i, i)));
    }
  }
  std::vector<double> floors(ports);
  for (int i = 0; i < ports; ++i) floors[i] = 1e-9 * largest[i < n_vsrc ? 0 : 1];
  return floors;
}

}  // namespace

EntryError per_entry_error(const std::vector<itpp::cmat>& reference, const std::vector<itpp::cmat>& got,
                           int n_vsrc) {
  EntryError worst;
  // With no references the default is returned: error 0 and point -1.
  if (reference.empty()) return worst;
  const int ports = reference[0].rows();
  const std::vector<double> floors = scale_floors(reference, ports, n_vsrc);
  std::vector<double> d(ports);
  for (size_t k = 0; k < reference.size(); ++k) {
    const itpp::cmat& R = reference[k];
    const itpp::cmat& H = got[k];
    // When a kind's diagonals are all zero its floor is 0, so the scale can still be 0.
    for (int i = 0; i < ports; ++i) d[i] = std::max(std::abs(R(i, i)), floors[i]);
    for (int j = 0; j < ports; ++j) {
      for (int i = 0; i < ports; ++i) {
        const double difference = std::abs(H(i, j) - R(i, j));
        // Skipping equal entries keeps 0 / 0 from ever arising where the scale is 0.
        if (difference == 0.0) continue;
        const double scale = std::sqrt(d[i] * d[j]);
        // Example: a difference of 2e-6 with d_i = 1 and d_j = 4 gives scale 2 and e = 1e-6.
        const double e = scale > 0.0 ? difference / scale : std::numeric_limits<double>::infinity();
        // A NaN difference counts as the worst of all.
        if (!(e <= worst.error)) worst = {std::isnan(e) ? std::numeric_limits<double>::infinity() : e,
                                          static_cast<int>(k), i, j};
      }
    }
  }
  return worst;
}
