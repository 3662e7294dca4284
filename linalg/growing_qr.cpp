#include "linalg/growing_qr.h"

#include "linalg/dense_factorizations.h"

#include <itpp/base/blas.h>

#include <algorithm>
#include <cmath>
#include <complex>

using itpp::cmat;

namespace {

using Complex = std::complex<double>;

const double kUnitRoundoff = 1.1102230246251565e-16;  // 2^-53

// T = Q^H W (c x b): Q the m x c block at q, W the m x b block at w (both
// with leading dimension m).
void inner_products(const Complex* q, int m, int c, const Complex* w, int b, cmat& T) {
  const Complex one(1.0, 0.0), zero(0.0, 0.0);
  const char conj_trans = 'C', no = 'N';
  T.set_size(c, b, false);
  blas::zgemm_(&conj_trans, &no, &c, &b, &m, &one, q, &m, w, &m, &zero, T._data(), &c);
}

// W -= Q T.
void subtract_span(const Complex* q, int m, int c, const cmat& T, Complex* w, int b) {
  const Complex one(1.0, 0.0), minus_one(-1.0, 0.0);
  const char no = 'N';
  blas::zgemm_(&no, &no, &m, &b, &c, &minus_one, q, &m, T._data(), &c, &one, w, &m);
}

double largest_modulus(const cmat& T) {
  double largest = 0.0;
  for (int i = 0; i < T.size(); ++i) largest = std::max(largest, std::abs(T(i)));
  return largest;
}

}  // namespace

bool factor_new_columns(GrowingQr& f) {
  const int m = f.Q.rows();
  const int c = f.factored();
  const int b = f.Q.cols() - c;
  if (b <= 0) return true;
  Complex* const q = f.Q._data();
  Complex* const w = q + static_cast<size_t>(m) * c;
  if (c == 0) return thin_qr_complex_block(w, m, b, m, f.R);

  // W = Q S + (what is left in W), orthogonal to Q: one pass leaves it
  // orthogonal only to about the rounding times the ratio of W's norm to
  // that of its part outside the span, the second to the rounding itself.
  cmat S, T;
  inner_products(q, m, c, w, b, S);
  subtract_span(q, m, c, S, w, b);
  inner_products(q, m, c, w, b, T);
  subtract_span(q, m, c, T, w, b);
  S += T;

  cmat Rw;
  if (!thin_qr_complex_block(w, m, b, m, Rw)) return false;

  // A column that was only noise is normalised noise now, as likely in Q's
  // span as out of it; the others are orthogonal to the level below.
  const double orthogonal_enough = 8.0 * std::sqrt(static_cast<double>(m)) * kUnitRoundoff;
  for (int pass = 0; pass < 2; ++pass) {
    inner_products(q, m, c, w, b, T);
    if (largest_modulus(T) <= orthogonal_enough) break;
    // W = Q T + Q2 R2, so the block's remainder W Rw = Q (T Rw) + Q2 (R2 Rw).
    subtract_span(q, m, c, T, w, b);
    cmat R2;
    if (!thin_qr_complex_block(w, m, b, m, R2)) return false;
    S += T * Rw;
    Rw = R2 * Rw;
  }

  // R = [R S; 0 Rw].
  cmat R(c + b, c + b);
  R.zeros();
  R.set_submatrix(0, 0, f.R);
  R.set_submatrix(0, c, S);
  R.set_submatrix(c, c, Rw);
  f.R = R;
  return true;
}
