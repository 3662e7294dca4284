#include "reduction/complex_projection.h"

#include "reduction/sparse_products.h"

#include <itpp/base/converters.h>
#include <itpp/base/math/elem_math.h>

namespace {

// W^H M W from T = Wr' M and N = -Wi' M (both q x n): real part (T Wr) - (N Wi),
// imaginary part (T Wi) + (N Wr).
itpp::cmat combine(const itpp::mat& T, const itpp::mat& N, const itpp::mat& Wr, const itpp::mat& Wi) {
  return itpp::to_cmat(T * Wr - N * Wi, T * Wi + N * Wr);
}

}  // namespace

void project_complex_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                           const itpp::Sparse_Mat<double>& B, itpp::cmat& Gr, itpp::cmat& Cr,
                           itpp::cmat& Br, const itpp::cmat& V, int q) {
  if (q < 1 || q > V.cols() || V.rows() < 1) {
    Gr.set_size(0, 0);
    Cr.set_size(0, 0);
    Br.set_size(0, 0);
    return;
  }
  itpp::mat Wr, Wi;
  if (q == V.cols()) {  // the adaptive loop's case: no copy of the basis
    Wr = itpp::real(V);
    Wi = itpp::imag(V);
  } else {
    const itpp::cmat W = V.get_cols(0, q - 1);
    Wr = itpp::real(W);
    Wi = itpp::imag(W);
  }

  // The left products Wr' M and Wi' M go through M's stored entries; only the
  // q x n intermediates are dense.
  Gr = combine(transpose_times_sparse(Wr, G), -transpose_times_sparse(Wi, G), Wr, Wi);
  Cr = combine(transpose_times_sparse(Wr, C), -transpose_times_sparse(Wi, C), Wr, Wi);
  Br = itpp::to_cmat(transpose_times_sparse(Wr, B), -transpose_times_sparse(Wi, B));
}
