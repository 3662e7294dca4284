// Block Krylov basis of the "delay" mode.
#pragma once

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <cstdint>

// V (n x order*p) = orthonormalised blocks spanning G^-1 B, (G^-1 C) G^-1 B, ...
// from one sparse LU of G; block i in columns i*p .. i*p+p-1, each block
// orthogonalised against the earlier ones (modified Gram-Schmidt, newest
// first) and then by a thin QR. No deflation: the projection's rank cut removes
// dependent directions. G, C, B are the arranged matrices; order >= 1.
// Returns the sparse solver's status: 0 on success; otherwise G could not be
// factorised or a solve failed, and V is left empty (0 x 0). A solve whose
// result is not finite (G numerically singular, or non-finite values in G or
// C) is reported as kLuSingularMatrix; a basis too large for one dense matrix
// as kLuBasisTooLarge, before anything is factorised. With fewer rows than
// ports (n < p, which the port arrangement rules out) V is the n x n identity.
// The status for a basis of more than 2^31 - 1 entries (n x order*p), which an
// IT++ dense matrix cannot hold since it counts its entries in an int: at ten
// million unknowns that is reached at 215 columns. It is UMFPACK's
// out-of-memory status, so lu_status_text names it as such.
constexpr int64_t kLuBasisTooLarge = -1;

//
// dc_response, when not null, receives B^T G^-1 B (p x p) on success, the
// circuit's port response at zero frequency, formed from block 0 before its
// QR: no solve and no copy of the block are added.
int64_t krylov_basis(int order, const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C,
                     const itpp::Sparse_Mat<double>& B, itpp::mat& V, itpp::mat* dc_response = nullptr);
