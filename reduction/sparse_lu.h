// Sparse LU factorisation through UMFPACK's 64-bit-index interface.
//
// Every sparse factorisation of the tool goes through this file: compressed
// columns, symbolic analysis, numeric factorisation, solves and the release of
// both UMFPACK objects. The 64-bit routines (umfpack_dl_*, umfpack_zl_*) are
// used because the 32-bit ones cap the factors at 2 GiB whatever the machine
// has. Every call returns UMFPACK's status; UMFPACK_OK (0) is the only success
// (a singular matrix comes back as a positive warning and counts as failure).
// Nothing here prints.
#pragma once

#include <itpp/base/smat.h>

#include <cstdint>
#include <string>
#include <vector>

// A square or rectangular sparse matrix in compressed columns, the form UMFPACK
// takes. Row indices are ascending and unique within each column.
struct CscMatrix {
  int64_t n_rows = 0;
  int64_t n_cols = 0;
  std::vector<int64_t> col_starts;   // size n_cols + 1; col_starts[n_cols] = nnz
  std::vector<int64_t> row_indices;  // size nnz
  std::vector<double> values;        // size nnz: the real parts
  std::vector<double> imag_values;   // size nnz for a complex matrix, empty for a real one
};

// The stored entries of A in compressed columns. Entries that are exactly zero
// are left out, as Sparse_Mat<double> itself leaves them out when it counts.
CscMatrix csc_from_sparse(const itpp::Sparse_Mat<double>& A);

// The pencil G + s C on the union of the stored patterns of G and C (both n x n).
// Every position stored by either matrix is kept, with an explicit zero where a
// shift makes the sum cancel, so one symbolic analysis fits every shift.
struct ShiftedPencil {
  CscMatrix matrix;               // the union pattern; values (and imag_values) hold the current shift
  std::vector<double> g_values;   // size nnz: G at each position, 0.0 where only C stores one
  std::vector<double> c_values;   // size nnz: C at each position, 0.0 where only G stores one
};

// Builds the union pattern of G and C; matrix.values start as G's values.
ShiftedPencil shifted_pencil(const itpp::Sparse_Mat<double>& G, const itpp::Sparse_Mat<double>& C);

// matrix = G + s C, real (imag_values emptied).
void set_real_shift(ShiftedPencil& pencil, double s);

// matrix = G + j w C: real part G, imaginary part w C.
void set_imaginary_shift(ShiftedPencil& pencil, double w);

// The solver statuses that the engines return of their own accord (the values
// are UMFPACK's, so every status an engine returns reads alike).
constexpr int64_t kLuOk = 0;                   // success
constexpr int64_t kLuSingularMatrix = 1;       // the matrix is singular
constexpr int64_t kLuArgumentMissing = -5;     // an argument is missing or out of range
constexpr int64_t kLuNoRows = -6;              // the matrix has no rows or columns
constexpr int64_t kLuInvalidMatrix = -8;       // shapes disagree, or a result is not finite
// Not UMFPACK's: a dense decomposition (SVD or QR of the samples) that an
// engine runs after its sparse solves failed.
constexpr int64_t kDenseDecompositionFailed = -900;
// Not UMFPACK's: a real factorisation that UMFPACK completed, but whose
// reciprocal condition estimate is below kLuMinReciprocalCondition, so that
// its smallest pivots are rounding noise (see RealLu::factorize).
constexpr int64_t kLuSingularToRounding = 900;

// UMFPACK's estimate is min |U_ii| / max |U_ii| of the row-scaled matrix
// (each row divided by the sum of its magnitudes, UMFPACK's default), so
// entries are at most 1 and units do not count. A pivot is the sum of a few
// tens of updates, each rounded to about 1.1e-16 of entries of order 1: its
// absolute error is around 1e-15, and a pivot below 1e-14 may be all rounding
// (a G cancelled but for one rounding step gives 4e-16 to 4e-15). Circuits
// with widely spread values stay far above: a 1 mOhm line with 1 GOhm to
// ground gives 5e-13, a mesh of 1 mOhm and 1 GOhm branches 1.4e-12, the
// benchmark meshes about 5e-3, every fixture 2e-6 or more.
constexpr double kLuMinReciprocalCondition = 1e-14;

// True for the one status that means success.
bool lu_ok(int64_t status);

// A short English text for an UMFPACK status, for error messages
// ("matrix is singular", "out of memory", ...).
std::string lu_status_text(int64_t status);

// One real factorisation. Owns its Symbolic and Numeric objects and frees them
// on every path (destruction, re-analysis, re-factorisation).
class RealLu {
 public:
  RealLu();
  ~RealLu();
  RealLu(const RealLu&) = delete;
  RealLu& operator=(const RealLu&) = delete;

  // Iterative refinement of the solves (UMFPACK's default: on).
  void set_iterative_refinement(bool on);

  // Symbolic analysis (fill-reducing ordering) of A's pattern.
  int64_t analyze(const CscMatrix& A);
  // Numeric factorisation of A with the current analysis; analyses first when
  // there is none. A must have the analysed pattern. A factorisation that
  // UMFPACK completes with a reciprocal condition estimate below
  // kLuMinReciprocalCondition (or not a number) returns
  // kLuSingularToRounding; its factors stay, but a solve with them would be
  // ruled by rounding.
  int64_t factorize(const CscMatrix& A);
  // UMFPACK's reciprocal condition estimate of the last numeric
  // factorisation (0 for an exactly singular matrix, NaN before one).
  double reciprocal_condition() const { return rcond_; }
  // Releases the symbolic analysis (the numeric factors stay usable).
  void release_symbolic();
  // Solves A x = b with the current factors; b and x hold n_rows values.
  // A must be the matrix that was factorised.
  int64_t solve(const CscMatrix& A, const double* b, double* x) const;

 private:
  void* symbolic_ = nullptr;
  void* numeric_ = nullptr;
  std::vector<double> control_;
  double rcond_;
};

// One complex factorisation (real and imaginary parts in separate arrays).
class ComplexLu {
 public:
  ComplexLu();
  ~ComplexLu();
  ComplexLu(const ComplexLu&) = delete;
  ComplexLu& operator=(const ComplexLu&) = delete;

  void set_iterative_refinement(bool on);
  // A.imag_values must hold nnz entries.
  int64_t analyze(const CscMatrix& A);
  int64_t factorize(const CscMatrix& A);
  void release_symbolic();
  // Releases the numeric factors (the analysis stays for the next factorize).
  void release_numeric();
  // Solves A x = b; b_imag may be null for a real right-hand side.
  int64_t solve(const CscMatrix& A, const double* b_real, const double* b_imag, double* x_real,
                double* x_imag) const;

 private:
  void* symbolic_ = nullptr;
  void* numeric_ = nullptr;
  std::vector<double> control_;
};
