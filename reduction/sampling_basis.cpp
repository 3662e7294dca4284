#include "reduction/sampling_basis.h"

#include "linalg/dense_factorizations.h"
#include "reduction/dc_response.h"
#include "reduction/port_solves.h"
#include "reduction/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

const double kPi = 3.141592653589793;

}  // namespace

itpp::vec sampling_shifts(int nsamp, double fmin, double fmax) {
  if (nsamp < 1) return itpp::vec();
  const double lo = std::log(2.0 * kPi * fmin) / std::log(10.0);
  const double hi = std::log(2.0 * kPi * fmax) / std::log(10.0);
  itpp::vec shifts(nsamp);
  if (nsamp == 1) {
    shifts(0) = std::pow(10.0, hi);
    return shifts;
  }
  const double step = (hi - lo) / (nsamp - 1);
  for (int i = 0; i < nsamp; ++i) shifts(i) = std::pow(10.0, lo + i * step);
  return shifts;
}

int64_t sampling_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int order, int nsamp,
                       double fmax, double fmin, itpp::mat* dc_response) {
  V.set_size(0, 0);
  const int N = B.rows();
  const int p = B.cols();
  if (N < 1 || p < 1) return kLuNoRows;
  if (G.rows() != N || G.cols() != N || C.rows() != N || C.cols() != N)
    return kLuInvalidMatrix;
  // The logarithms of the shifts need positive, finite frequencies; without a
  // shift or a kept vector there is no basis to build.
  if (nsamp < 1 || order < 1 || !(fmin > 0.0) || !(fmax > 0.0) || !std::isfinite(fmin) ||
      !std::isfinite(fmax))
    return kLuArgumentMissing;

  std::cout << "** performing sampling ..." << std::endl;
  // The zero-frequency columns G^-1 B, which make the model exact at DC.
  itpp::mat dc(N, p);
  int64_t dc_status = kLuOk;
  itpp::mat Z;
  {
    // One pencil and one analysis, that of the first shift, serve the shifts
    // and G itself (shift 0, explicit zeros where only C stores an entry). G
    // goes first, before the sample matrix exists, so that its factors and
    // the samples are never held together; its failure is reported where the
    // zero-frequency columns are added. The solves go without iterative
    // refinement: the basis needs the span of the samples, and a refined
    // solve costs about four plain ones.
    const itpp::vec shifts = sampling_shifts(nsamp, fmin, fmax);
    ShiftedPencil pencil = shifted_pencil(G, C);
    RealLu lu;
    lu.set_iterative_refinement(false);
    int64_t analysis, factorisation;
    dc_status = solve_dc_on_shift_analysis(pencil, lu, B, shifts(0), dc._data(),
                                           static_cast<size_t>(N), analysis, factorisation);
    if (!lu_ok(analysis)) return analysis;
    Z.set_size(N, nsamp * p);
    int failed_shift;
    const int64_t status = solve_shifts(pencil, lu, B, shifts, Z._data(), static_cast<size_t>(N),
                                        failed_shift);
    if (!lu_ok(status)) return status;
  }

  std::cout << "** processing ..." << std::endl;
  itpp::mat U;
  itpp::vec sigma;
  // A failed decomposition leaves U without a basis; nothing of it is used.
  if (!left_svd_in_place(Z, U, sigma)) return kDenseDecompositionFailed;

  // Leading singular vectors kept: order, or all of them when U has fewer
  // (the driver's raise of nsamp can leave nsamp p below order), and never so
  // many that W would have more columns than rows (the thin QR needs N >= its
  // columns); the zero-frequency columns are kept in preference.
  const int kept = std::max(0, std::min({order, U.cols(), N - p}));
  const int dc_cols = std::min(p, N - kept);  // p whenever N >= kept + p, that is unless p > N

  std::cout << "** optimizing ..." << std::endl;
  if (!lu_ok(dc_status)) return dc_status;
  if (dc_response != nullptr) port_block_product(B, dc._data(), static_cast<size_t>(N), *dc_response);
  // W = [kept singular vectors | dc_cols zero-frequency columns], assembled
  // in V and orthonormalised there.
  V.set_size(N, kept + dc_cols);
  const size_t column = static_cast<size_t>(N);
  std::copy(U._data(), U._data() + kept * column, V._data());
  U.set_size(0, 0);
  std::copy(dc._data(), dc._data() + dc_cols * column, V._data() + kept * column);
  dc.set_size(0, 0);
  if (!orthonormalise_in_place(V)) return kDenseDecompositionFailed;
  return kLuOk;
}
