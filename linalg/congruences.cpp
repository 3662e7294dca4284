#include "linalg/congruences.h"

#include "linalg/dense_factorizations.h"

using itpp::mat;
using itpp::vec;

mat port_preserving_transform(int n, int P, const mat& V) {
  // Formed in full; the reduced models are small enough that the dense
  // products cost less than keeping track of T's blocks.
  mat T(n, n);
  T.zeros();
  for (int i = 0; i < P; ++i) T(i, i) = 1.0;
  T.set_submatrix(P, P, V);
  return T;
}

mat congruence(const mat& T, const mat& M) { return T.transpose() * (M * T); }

namespace {

// The diagonalised blocks are diagonal only up to rounding; their off-diagonal
// entries are set to exact zeros so that no element is realised from noise.
void clear_internal_off_diagonal(mat& M, int P, int n) {
  for (int j = P; j < n; ++j)
    for (int i = P; i < n; ++i)
      if (i != j) M(i, j) = 0.0;
}

}  // namespace

bool diagonalize_block2(const mat& G, const mat& C, mat& G_out, mat& C_out, int n,
                        int n_isrc_nodes, int n_vsrc_nodes) {
  const int P = n_isrc_nodes + n_vsrc_nodes;
  // Without internal unknowns the congruence is the identity; LAPACK would
  // refuse the empty eigenproblem and stop the process.
  if (n <= P) {
    G_out = G;
    C_out = C;
    return true;
  }
  const mat Gb = G(P, n - 1, P, n - 1);
  const mat Cb = C(P, n - 1, P, n - 1);
  // Cb v = lambda Gb v: V' Gb V = I and V' Cb V = diag(d), d ascending.
  vec d;
  mat V;
  const bool solved = eig_sym_general(Cb, Gb, d, V);

  const mat T = port_preserving_transform(n, P, V);
  C_out = congruence(T, C);
  G_out = congruence(T, G);
  clear_internal_off_diagonal(C_out, P, n);
  clear_internal_off_diagonal(G_out, P, n);
  return solved;
}

bool diagonalize_block3(const mat& G, const mat& C, const mat& Gamma, mat& G_out, mat& C_out,
                        mat& Gamma_out, int n, int n_isrc_nodes, int n_vsrc_nodes) {
  const int P = n_isrc_nodes + n_vsrc_nodes;
  if (n <= P) {
    G_out = G;
    C_out = C;
    Gamma_out = Gamma;
    return true;
  }
  const mat Gb = G(P, n - 1, P, n - 1);
  const mat Gammab = Gamma(P, n - 1, P, n - 1);
  // Gammab v = lambda Gb v: V' Gb V = I and V' Gammab V = diag(d).
  vec d;
  mat V;
  const bool solved = eig_sym_general(Gammab, Gb, d, V);

  const mat T = port_preserving_transform(n, P, V);
  C_out = congruence(T, C);
  G_out = congruence(T, G);
  Gamma_out = congruence(T, Gamma);
  // C is carried along: its internal block is not diagonal and is kept whole.
  clear_internal_off_diagonal(G_out, P, n);
  clear_internal_off_diagonal(Gamma_out, P, n);
  return solved;
}
