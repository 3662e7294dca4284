// The projection onto a complex basis, against W^H M W formed directly in
// complex arithmetic.
#include "reduction/complex_projection.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>
#include <itpp/base/random.h>

namespace {

// A sparse-looking non-symmetric matrix: about half of the entries zero.
itpp::mat sparse_random(int rows, int cols) {
  itpp::mat A = itpp::randn(rows, cols);
  const itpp::mat mask = itpp::randu(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j)
      if (mask(i, j) < 0.5) A(i, j) = 0.0;
  return A;
}

// Elementwise magnitudes, then column maxima, then the largest of those: the biggest entry
// magnitude of A, used to scale each tolerance.
double max_abs(const itpp::cmat& A) { return itpp::max(itpp::max(itpp::abs(A))); }

TEST(ProjectComplexBasis, EqualsTheConjugateTransposeProductsForNonSymmetricMatrices) {
  // A fixed seed makes sparse_random and randn draw the same G, C, B and V on every run.
  itpp::RNG_reset(3);
  const int n = 9, p = 2;
  const itpp::mat G = sparse_random(n, n) + 4.0 * itpp::eye(n);
  const itpp::mat C = sparse_random(n, n);
  const itpp::mat B = sparse_random(n, p);
  // Real and imaginary parts are drawn independently, so V is genuinely complex and W^H differs
  // from a plain transpose.
  const itpp::cmat V = itpp::to_cmat(itpp::randn(n, 6), itpp::randn(n, 6));
  // The whole basis and leading parts of it; the basis is lifted through G
  // and C four columns at a time, so 6 and 5 leave a partial group.
  for (int q : {6, 5, 4, 2, 1}) {
    SCOPED_TRACE(q);
    itpp::cmat Gr, Cr, Br;
    project_complex_basis(truth::to_sparse(G), truth::to_sparse(C), truth::to_sparse(B), Gr, Cr, Br,
                          V, q);
    // The reference uses only the leading q columns, matching the q passed to
    // project_complex_basis.
    const itpp::cmat W = V.get_cols(0, q - 1);
    const itpp::cmat WH = W.H();
    const itpp::cmat Gd = WH * itpp::to_cmat(G) * W;
    const itpp::cmat Cd = WH * itpp::to_cmat(C) * W;
    const itpp::cmat Bd = WH * itpp::to_cmat(B);
    ASSERT_EQ(Gr.rows(), q);
    ASSERT_EQ(Gr.cols(), q);
    ASSERT_EQ(Cr.rows(), q);
    ASSERT_EQ(Br.rows(), q);
    ASSERT_EQ(Br.cols(), p);
    // The tolerance is relative to the reference's largest entry, so it scales with the matrices'
    // magnitude.
    EXPECT_LT(max_abs(Gr - Gd), 1e-12 * max_abs(Gd));
    EXPECT_LT(max_abs(Cr - Cd), 1e-12 * max_abs(Cd));
    EXPECT_LT(max_abs(Br - Bd), 1e-12 * max_abs(Bd));
  }
}

TEST(ProjectComplexBasis, RealBasisGivesRealModel) {
  const truth::DenseCircuit k = truth::random_rc(7, 2, 8);
  itpp::RNG_reset(5);
  const itpp::mat Vr = itpp::randn(7, 3);
  itpp::cmat Gr, Cr, Br;
  project_complex_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), Gr, Cr,
                        Br, itpp::to_cmat(Vr), 3);
  // The imaginary parts must be exactly zero, not merely small: a real basis must add no complex
  // rounding.
  EXPECT_EQ(max_abs(itpp::to_cmat(itpp::imag(Gr))), 0.0);
  EXPECT_EQ(max_abs(itpp::to_cmat(itpp::imag(Cr))), 0.0);
  EXPECT_EQ(max_abs(itpp::to_cmat(itpp::imag(Br))), 0.0);
  const itpp::mat Gd = Vr.transpose() * k.G * Vr;
  EXPECT_LT(itpp::max(itpp::max(itpp::abs(itpp::real(Gr) - Gd))), 1e-12 * itpp::max(itpp::max(itpp::abs(Gd))));
}

TEST(ProjectComplexBasis, ColumnCountOutsideTheBasisEmptiesTheModel) {
  const truth::DenseCircuit k = truth::random_rc(5, 1, 2);
  // V holds only two columns (e1, e2), so q = 0 and q = 3 both fall outside the basis.
  const itpp::cmat V = itpp::to_cmat(itpp::eye(5)).get_cols(0, 1);
  for (int q : {0, 3}) {
    SCOPED_TRACE(q);
    // The outputs start as 1x1 matrices, so an empty result proves they were cleared rather than
    // left untouched.
    itpp::cmat Gr("1"), Cr("1"), Br("1");
    project_complex_basis(truth::to_sparse(k.G), truth::to_sparse(k.C), truth::to_sparse(k.B), Gr,
                          Cr, Br, V, q);
    EXPECT_EQ(Gr.size(), 0);
    EXPECT_EQ(Cr.size(), 0);
    EXPECT_EQ(Br.size(), 0);
  }
}

}  // namespace
