/*
 * Solves the port right-hand sides through a real sparse LU one column at a time: solve_shifts
 * factorises the shifted pencil at each real shift and writes shift k's p solutions as columns k*p
 * .. k*p+p-1 of out (p = 2, shift 3: columns 6 and 7), while solve_dc_on_shift_analysis analyses
 * at one shift and then factorises and solves at shift 0.
 */
#include "reduction/port_solves.h"

#include <algorithm>
#include <cmath>

bool all_finite(const double* x, size_t count) {
  return std::all_of(x, x + count, [](double v) { return std::isfinite(v); });
}

int64_t solve_ports(const RealLu& lu, const CscMatrix& A, const itpp::Sparse_Mat<double>& B,
                    int ports, double* out, size_t ld) {
  const size_t n = static_cast<size_t>(B.rows());
  std::vector<double> b;
  for (int j = 0; j < ports; ++j) {
    dense_column(B, j, b);
    double* x = out + static_cast<size_t>(j) * ld;
    const int64_t status = lu.solve(A, b.data(), x);
    if (!lu_ok(status)) return status;
    // A solve that succeeds but yields a non-finite value is reported as kLuInvalidMatrix.
    if (!all_finite(x, n)) return kLuInvalidMatrix;
  }
  return kLuOk;
}

int64_t solve_shifts(ShiftedPencil& pencil, RealLu& lu, const itpp::Sparse_Mat<double>& B,
                     const itpp::vec& s, double* out, size_t ld, int& failed_shift) {
  const int p = B.cols();
  const int count = s.size();
  failed_shift = -1;
  for (int k = 0; k < count; ++k) {
    set_real_shift(pencil, s(k));
    int64_t status = lu.factorize(pencil.matrix);
    // The analysis is spent once the last shift is factorised: at most one
    // set of factors and no spare analysis is held while solving.
    if (k == count - 1) lu.release_symbolic();
    if (lu_ok(status))
      status = solve_ports(lu, pencil.matrix, B, p, out + static_cast<size_t>(k) * p * ld, ld);
    if (!lu_ok(status)) {
      failed_shift = k;
      return status;
    }
  }
  return kLuOk;
}

int64_t solve_dc_on_shift_analysis(ShiftedPencil& pencil, RealLu& lu,
                                   const itpp::Sparse_Mat<double>& B, double analysed_shift,
                                   double* out, size_t ld, int64_t& analysis,
                                   int64_t& factorisation) {
  set_real_shift(pencil, analysed_shift);
  analysis = lu.analyze(pencil.matrix);
  // On a failed analysis, factorisation carries the same status, so callers checking either one
  // see the failure.
  factorisation = analysis;
  if (!lu_ok(analysis)) return analysis;
  set_real_shift(pencil, 0.0);
  factorisation = lu.factorize(pencil.matrix);
  if (!lu_ok(factorisation)) return factorisation;
  return solve_ports(lu, pencil.matrix, B, B.cols(), out, ld);
}
