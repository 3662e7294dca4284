// Sampling basis of the "analog" mode, method "by_order".
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>
#include <itpp/base/vec.h>

#include <cstdint>

// The nsamp real shifts (rad/s) 10^v_i, v_i = lo + i (hi - lo) / (nsamp - 1)
// with lo = log10(2 pi fmin), hi = log10(2 pi fmax): both ends included, in
// that order (downwards when fmin > fmax); the one shift 2 pi fmax when
// nsamp = 1; empty when nsamp < 1. fmin, fmax > 0.
itpp::vec sampling_shifts(int nsamp, double fmin, double fmax);

// Samples (G + s C)^-1 B at nsamp real shifts s from 2 pi fmin to 2 pi fmax
// (logarithmically spaced, both ends included; 2 pi fmax alone when nsamp = 1)
// with one symbolic analysis on the union pattern of G and C and one numeric
// factorisation per shift; the solution for shift i and port j is sample column
// i p + j. Keeps the order leading left singular vectors of the samples (all of
// them when there are fewer, and at most N - p so that W fits its thin QR),
// adds the p columns of G^-1 B and orthonormalises, cut at the first exactly
// zero pivot. G is factorised on the same pattern at shift 0 with the first
// shift's analysis, before the shifts, so that its factors never coexist with
// the samples, nor any factors with the SVD; no solve uses iterative
// refinement, as the basis only needs the span of its columns. A failure of
// G is returned after "** optimizing ...", where its columns are added.
// G, C are N x N, B N x p (read only); V (N x at most order + p) is
// replaced. Prints "** performing sampling ...", "** processing ...",
// "** optimizing ...".
// Preconditions (the driver's): p >= 1, nsamp >= 1, order >= 1, fmin > 0,
// fmax > 0; when they fail nothing is printed, V is left empty and a non-zero
// status is returned (kLuNoRows for an empty B,
// kLuInvalidMatrix for mismatched shapes,
// kLuArgumentMissing for the counts and frequencies).
// Returns the sparse solver's status: 0 on success, otherwise a shifted matrix
// or G could not be factorised (or gave a non-finite solution, reported as
// kLuInvalidMatrix) and V is left empty. A failed dense decomposition (the
// SVD of the samples, after "** processing ...", or the QR of the basis) is
// reported as kDenseDecompositionFailed, with V empty and no line printed.
// dc_response, when not null, receives B^T G^-1 B (p x p) on success, the
// circuit's port response at zero frequency, formed from the zero-frequency
// columns: no solve and no copy of them are added.
int64_t sampling_basis(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                       const itpp::Sparse_Mat<double>& B, itpp::mat& V, int order, int nsamp,
                       double fmax, double fmin, itpp::mat* dc_response = nullptr);
