#include "netlist/inductance_diagonalization.h"

#include "linalg/congruences.h"

#include <itpp/base/algebra/svd.h>
#include <itpp/base/vec.h>

using itpp::mat;
using itpp::vec;

bool diagonalize_inductance(mat& G_out, mat& C_out, mat& Gamma_out, const mat& G, const mat& C,
                            const mat& Gamma, int n_red_nodes, int n_isrc_nodes,
                            int n_vsrc_nodes) {
  const int n = n_red_nodes;
  const int P = n_isrc_nodes + n_vsrc_nodes;
  // Without internal unknowns there is nothing to rotate; the decomposition of
  // an empty block would be refused by LAPACK's argument check, which stops
  // the process.
  if (n <= P) {
    G_out = G;
    C_out = C;
    Gamma_out = Gamma;
    return true;
  }

  // For the symmetric internal block K = Q diag(lambda) Q', the left singular
  // vectors are the eigenvectors Q (in order of |lambda|), so U' K U is
  // diagonal up to rounding, with the signed eigenvalues on its diagonal.
  const mat K = Gamma(P, n - 1, P, n - 1);
  mat U, right;
  vec singular_values;
  const bool decomposed = itpp::svd(K, U, singular_values, right);

  const mat T = port_preserving_transform(n, P, U);
  C_out = congruence(T, C);
  G_out = congruence(T, G);
  Gamma_out = congruence(T, Gamma);

  clear_internal_inductance(Gamma_out, n, P);
  return decomposed;
}

void clear_internal_inductance(mat& Gamma, int n, int P) {
  // Only internal nodes whose reciprocal inductance to ground is at least 1.0
  // keep an inductor; the rest of the internal block (rounding noise off the
  // diagonal, negative and small entries on it) is cleared. A NaN fails the
  // comparison and is kept, so that it is not hidden here.
  for (int j = P; j < n; ++j) {
    for (int i = P; i < n; ++i) {
      if (i != j || Gamma(i, i) < 1.0) Gamma(i, j) = 0.0;
    }
  }
}
