// Sampling basis of the "analog" mode, method "by_order".
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <cstdint>

// Samples (G + s C)^-1 B at nsamp real shifts s from 2 pi fmin to 2 pi fmax
// (logarithmically spaced), keeps the order leading left singular vectors of
// the samples (all of them when there are fewer), adds the p columns of G^-1 B
// and orthonormalises, cut at the first exactly zero pivot. Prints
// "** performing sampling ...", "** processing ...", "** optimizing ...".
// Preconditions (the driver's): p >= 1, nsamp >= 1, order >= 1, fmin > 0, fmax > 0.
// Returns the sparse solver's status: 0 on success, otherwise a shifted matrix
// or G could not be factorised and V is left empty.
int64_t sampling_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int order, int nsamp,
                       double fmax, double fmin);
