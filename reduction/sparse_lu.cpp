/*
 * Converts IT++ sparse matrices to compressed columns with 64-bit indices and factorises them with
 * UMFPACK in real or complex arithmetic. shifted_pencil merges G and C onto their union pattern
 * once and keeps both value arrays, so set_real_shift or set_imaginary_shift can refill the values
 * for each shift without rebuilding the pattern. RealLu and ComplexLu each hold one symbolic
 * analysis and one numeric factorisation. factorize analyses only when no analysis is held, so a
 * run of shifts on one pattern reuses it. Statuses are UMFPACK's codes plus this code's own, all
 * named by lu_status_text.
 */
#include "reduction/sparse_lu.h"

#include "reduction/sparse_columns.h"

#include <suitesparse/umfpack.h>

#include <algorithm>
#include <limits>
#include <type_traits>

// The index arrays are passed straight to the umfpack_dl and umfpack_zl calls, so their element
// type must match UMFPACK's long index.
static_assert(std::is_same<SuiteSparse_long, int64_t>::value,
              "CscMatrix indices must be UMFPACK's SuiteSparse_long");
// Callers compare the returned statuses with these names, so each name must equal the UMFPACK code
// that is actually returned.
static_assert(kLuOk == UMFPACK_OK && kLuSingularMatrix == UMFPACK_WARNING_singular_matrix &&
                  kLuArgumentMissing == UMFPACK_ERROR_argument_missing &&
                  kLuNoRows == UMFPACK_ERROR_n_nonpositive &&
                  kLuInvalidMatrix == UMFPACK_ERROR_invalid_matrix,
              "the engines' status names must be UMFPACK's values");

namespace {

// Column c of A's stored entries as (row, value) pairs sorted by row, the
// order compressed columns need.
void sorted_column(const itpp::Sparse_Mat<double>& A, int c,
                   std::vector<std::pair<int64_t, double>>& out) {
  std::vector<std::pair<int, double>> entries;
  stored_column(A, c, entries);
  out.assign(entries.begin(), entries.end());
  // UMFPACK needs ascending rows within each column, and stored_column gives them in storage
  // order, which may not be sorted.
  std::sort(out.begin(), out.end(),
            [](const std::pair<int64_t, double>& a, const std::pair<int64_t, double>& b) {
              return a.first < b.first;
            });
}

}  // namespace

CscMatrix csc_from_sparse(const itpp::Sparse_Mat<double>& A) {
  CscMatrix out;
  out.n_rows = A.rows();
  out.n_cols = A.cols();
  out.col_starts.assign(static_cast<size_t>(out.n_cols) + 1, 0);
  // Reserved once, so the index and value arrays grow a single time.
  const size_t entries = stored_entry_count(A);
  out.row_indices.reserve(entries);
  out.values.reserve(entries);
  std::vector<std::pair<int64_t, double>> column;
  for (int c = 0; c < A.cols(); ++c) {
    sorted_column(A, c, column);
    for (const auto& e : column) {
      out.row_indices.push_back(e.first);
      out.values.push_back(e.second);
    }
    // The starts are cumulative: col_starts[0] stays 0, and column c ends where the next one
    // begins.
    out.col_starts[c + 1] = static_cast<int64_t>(out.row_indices.size());
  }
  return out;
}

ShiftedPencil shifted_pencil(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C) {
  ShiftedPencil pencil;
  CscMatrix& m = pencil.matrix;
  m.n_rows = G.rows();
  m.n_cols = G.cols();
  m.col_starts.assign(static_cast<size_t>(m.n_cols) + 1, 0);
  // At most the entries of both; the part of the reserve never filled is
  // never touched.
  const size_t most = stored_entry_count(G) + stored_entry_count(C);
  m.row_indices.reserve(most);
  pencil.g_values.reserve(most);
  pencil.c_values.reserve(most);
  std::vector<std::pair<int64_t, double>> gcol, ccol;
  for (int c = 0; c < G.cols(); ++c) {
    sorted_column(G, c, gcol);
    sorted_column(C, c, ccol);
    // Merge of two sorted row lists.
    size_t i = 0, j = 0;
    // Worked example: G rows {0, 2} and C rows {2, 3} give the pattern {0, 2, 3}, with g values
    // {g0, g2, 0} and c values {0, c2, c3}.
    while (i < gcol.size() || j < ccol.size()) {
      int64_t r;
      double g = 0.0, cv = 0.0;
      // Takes G's entry when C's list is used up or G's row is smaller; equal rows fall to the
      // last branch and give one entry holding both values.
      if (j == ccol.size() || (i < gcol.size() && gcol[i].first < ccol[j].first)) {
        r = gcol[i].first;
        g = gcol[i++].second;
      } else if (i == gcol.size() || ccol[j].first < gcol[i].first) {
        r = ccol[j].first;
        cv = ccol[j++].second;
      } else {
        r = gcol[i].first;
        g = gcol[i++].second;
        cv = ccol[j++].second;
      }
      m.row_indices.push_back(r);
      pencil.g_values.push_back(g);
      pencil.c_values.push_back(cv);
    }
    m.col_starts[c + 1] = static_cast<int64_t>(m.row_indices.size());
  }
  // The matrix starts at shift 0 (values G, no imaginary part), so it can be analysed before any
  // shift is set.
  m.values = pencil.g_values;
  return pencil;
}

void set_real_shift(ShiftedPencil& pencil, double s) {
  const size_t nz = pencil.g_values.size();
  pencil.matrix.values.resize(nz);
  // A sum that cancels to zero stays a stored entry, so the pattern, and with it a held analysis,
  // stays valid for every shift.
  for (size_t i = 0; i < nz; ++i) pencil.matrix.values[i] = pencil.g_values[i] + s * pencil.c_values[i];
  pencil.matrix.imag_values.clear();
}

void set_imaginary_shift(ShiftedPencil& pencil, double w) {
  const size_t nz = pencil.g_values.size();
  // The matrix becomes G + j w C on the unchanged pattern, for ComplexLu.
  pencil.matrix.values = pencil.g_values;
  pencil.matrix.imag_values.resize(nz);
  for (size_t i = 0; i < nz; ++i) pencil.matrix.imag_values[i] = w * pencil.c_values[i];
}

bool lu_ok(int64_t status) { return status == UMFPACK_OK; }

std::string lu_status_text(int64_t status) {
  switch (status) {
    case UMFPACK_OK: return "ok";
    case UMFPACK_WARNING_singular_matrix: return "the matrix is singular";
    case UMFPACK_ERROR_out_of_memory: return "out of memory";
    case UMFPACK_ERROR_invalid_Numeric_object: return "invalid numeric factorisation";
    case UMFPACK_ERROR_invalid_Symbolic_object: return "invalid symbolic analysis";
    case UMFPACK_ERROR_argument_missing: return "an argument is missing";
    case UMFPACK_ERROR_n_nonpositive: return "the matrix has no rows or columns";
    case UMFPACK_ERROR_invalid_matrix: return "the matrix is invalid";
    case UMFPACK_ERROR_different_pattern: return "the pattern differs from the analysed one";
    case UMFPACK_ERROR_invalid_system: return "invalid system";
    case UMFPACK_ERROR_invalid_permutation: return "invalid permutation";
    case UMFPACK_ERROR_internal_error: return "internal error of the sparse solver";
    case UMFPACK_ERROR_file_IO: return "file input/output error";
    case kDenseDecompositionFailed: return "a dense decomposition of the samples failed";
    case kLuSingularToRounding: return "the matrix is singular to rounding: its reciprocal condition estimate is below 1e-14";
    default: return "sparse solver status " + std::to_string(status);
  }
}

// ---------------------------------------------------------------- real

RealLu::RealLu() : control_(UMFPACK_CONTROL), rcond_(std::numeric_limits<double>::quiet_NaN()) {
  // control_ holds UMFPACK_CONTROL doubles filled with UMFPACK's defaults; every later call reads
  // them.
  umfpack_dl_defaults(control_.data());
}

RealLu::~RealLu() {
  release_symbolic();
  if (numeric_) umfpack_dl_free_numeric(&numeric_);
}

void RealLu::set_iterative_refinement(bool on) {
  // Zero refinement steps turns refinement off; solve passes control_, so the setting takes effect
  // there.
  control_[UMFPACK_IRSTEP] = on ? UMFPACK_DEFAULT_IRSTEP : 0;
}

int64_t RealLu::analyze(const CscMatrix& A) {
  // A fresh analysis always replaces the one held.
  release_symbolic();
  return umfpack_dl_symbolic(A.n_rows, A.n_cols, A.col_starts.data(), A.row_indices.data(),
                             A.values.data(), &symbolic_, control_.data(), nullptr);
}

int64_t RealLu::factorize(const CscMatrix& A) {
  // A held analysis is reused without checking A against it, so a new pattern needs analyze first.
  if (!symbolic_) {
    const int64_t status = analyze(A);
    if (!lu_ok(status)) return status;
  }
  // The old factor is freed first, because umfpack_dl_numeric overwrites numeric_.
  if (numeric_) umfpack_dl_free_numeric(&numeric_);
  std::vector<double> info(UMFPACK_INFO);
  const int64_t status = umfpack_dl_numeric(A.col_starts.data(), A.row_indices.data(), A.values.data(),
                                            symbolic_, &numeric_, control_.data(), info.data());
  rcond_ = info[UMFPACK_RCOND];
  // A NaN estimate also fails this test and is reported as singular to rounding; the factor stays
  // held, so solve can still use it.
  if (lu_ok(status) && !(rcond_ >= kLuMinReciprocalCondition)) return kLuSingularToRounding;
  return status;
}

void RealLu::release_symbolic() {
  if (symbolic_) umfpack_dl_free_symbolic(&symbolic_);
}

int64_t RealLu::solve(const CscMatrix& A, const double* b, double* x) const {
  // Without a held factor, solve returns UMFPACK's invalid-Numeric status instead of calling the
  // solver.
  if (!numeric_) return UMFPACK_ERROR_invalid_Numeric_object;
  return umfpack_dl_solve(UMFPACK_A, A.col_starts.data(), A.row_indices.data(), A.values.data(), x,
                          b, numeric_, control_.data(), nullptr);
}

// ---------------------------------------------------------------- complex

ComplexLu::ComplexLu() : control_(UMFPACK_CONTROL) { umfpack_zl_defaults(control_.data()); }

ComplexLu::~ComplexLu() {
  release_symbolic();
  if (numeric_) umfpack_zl_free_numeric(&numeric_);
}

void ComplexLu::set_iterative_refinement(bool on) {
  control_[UMFPACK_IRSTEP] = on ? UMFPACK_DEFAULT_IRSTEP : 0;
}

int64_t ComplexLu::analyze(const CscMatrix& A) {
  release_symbolic();
  return umfpack_zl_symbolic(A.n_rows, A.n_cols, A.col_starts.data(), A.row_indices.data(),
                             A.values.data(), A.imag_values.data(), &symbolic_, control_.data(),
                             nullptr);
}

int64_t ComplexLu::factorize(const CscMatrix& A) {
  if (!symbolic_) {
    const int64_t status = analyze(A);
    if (!lu_ok(status)) return status;
  }
  if (numeric_) umfpack_zl_free_numeric(&numeric_);
  // Unlike RealLu, no reciprocal-condition test is made here: the status is UMFPACK's own.
  return umfpack_zl_numeric(A.col_starts.data(), A.row_indices.data(), A.values.data(),
                            A.imag_values.data(), symbolic_, &numeric_, control_.data(), nullptr);
}

void ComplexLu::release_symbolic() {
  if (symbolic_) umfpack_zl_free_symbolic(&symbolic_);
}

// Frees only the factor, keeping the analysis for the next factorize on the same pattern.
void ComplexLu::release_numeric() {
  if (numeric_) umfpack_zl_free_numeric(&numeric_);
}

int64_t ComplexLu::solve(const CscMatrix& A, const double* b_real, const double* b_imag,
                         double* x_real, double* x_imag) const {
  if (!numeric_) return UMFPACK_ERROR_invalid_Numeric_object;
  // A null imaginary array would make UMFPACK read b as packed complex pairs,
  // so a real right-hand side gets an explicit zero imaginary part.
  std::vector<double> zeros;
  if (!b_imag) {
    zeros.assign(static_cast<size_t>(A.n_rows), 0.0);
    b_imag = zeros.data();
  }
  // The solution comes back as separate real and imaginary arrays, each of A.n_rows values.
  return umfpack_zl_solve(UMFPACK_A, A.col_starts.data(), A.row_indices.data(), A.values.data(),
                          A.imag_values.data(), x_real, x_imag, b_real, b_imag, numeric_,
                          control_.data(), nullptr);
}
