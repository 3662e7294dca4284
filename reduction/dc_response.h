// The port response of an arranged circuit at zero frequency, P = B^T G^-1 B,
// for the check of a written model against the full circuit.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <cstddef>
#include <cstdint>

// P = B^T X (B.cols() square) for the sparse B (n x p) and the dense X whose
// p columns of n values start at x, ld apart (ld >= n). Reads B's stored
// entries only: O(entries of B x p). P is replaced.
void port_block_product(const itpp::Sparse_Mat<double>& B, const double* x, size_t ld, itpp::mat& P);

// P = B^T G^-1 B (p x p) from one real sparse LU of G (n x n) through the
// solver wrapper, with its default iterative refinement: this is the
// reference a model is judged against, not a basis. The p solves run one
// column at a time, so that besides the factors only two vectors of n values
// are held. Returns the wrapper's status: kLuOk, or the first failure (of the
// factorisation, or a solve; a solution that is not finite as
// kLuInvalidMatrix), P then unspecified.
int64_t dc_port_response(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& B, itpp::mat& P);
