// Sparse swaps, renumbering and text tables, checked against dense
// computations done directly on the entries.
#include "reduction/sparse_utils.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/random.h>
#include <itpp/base/specmat.h>
#include <itpp/stat/misc_stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>

namespace {

// Reads the whole file into a string; a file that does not open yields an empty string, which the
// equality checks then report as a mismatch.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Paths under gtest's temporary directory; a name containing a slash points into a subdirectory
// that nothing creates, which the unopenable-file test depends on.
std::string temp_path(const std::string& name) { return testing::TempDir() + "qurel_sparse_utils_" + name; }

// A 5 x 5 pattern with empty positions opposite stored ones, so that swaps move
// elements into holes, holes into elements, and elements onto elements.
itpp::mat swap_fixture() {
  // The IT++ string constructor separates rows with semicolons and entries with spaces.
  return itpp::mat(
      "1 0 2 0 3;"
      "0 4 5 0 0;"
      "6 0 0 7 0;"
      "0 0 8 9 1.5;"
      "2.5 3.5 0 0 4.5");
}

// n is the leading range of positions exchanged: the columns 0 .. n-1 for a row swap, the rows 0
// .. n-1 for a column swap, and n <= 0 exchanges nothing.
struct SwapCase {
  const char* name;
  bool rows;  // swap rows (true) or columns (false)
  int a, b, n;
};

TEST(SparseSwaps, MatchTheDenseExchangeOverTheLeadingRange) {
  const SwapCase cases[] = {
      {"columns, full range", false, 0, 2, 5},
      {"columns, partial range leaves the rest", false, 1, 3, 3},
      {"columns, a > b", false, 4, 0, 5},
      {"columns, a == b", false, 2, 2, 5},
      {"columns, n == 0", false, 0, 4, 0},
      {"columns, n < 0", false, 0, 4, -2},
      {"rows, full range", true, 0, 3, 5},
      {"rows, partial range leaves the rest", true, 1, 4, 2},
      {"rows, a == b", true, 3, 3, 5},
      {"rows, n == 0", true, 2, 4, 0},
  };
  for (const SwapCase& c : cases) {
    SCOPED_TRACE(c.name);
    itpp::mat expected = swap_fixture();
    // The reference swaps entry by entry over the range; for "columns, partial range" (a = 1, b =
    // 3, n = 3) row 1 turns from 4, 0 into 0, 4 and row 2 from 0, 7 into 7, 0, while rows 3 and 4
    // keep their values.
    for (int i = 0; i < c.n; ++i) {
      if (c.rows)
        std::swap(expected(c.a, i), expected(c.b, i));
      else
        std::swap(expected(i, c.a), expected(i, c.b));
    }
    itpp::Sparse_Mat<double> S = truth::to_sparse(swap_fixture());
    if (c.rows)
      swap_sparse_rows(S, c.a, c.b, c.n);
    else
      swap_sparse_cols(S, c.a, c.b, c.n);
    // Comparing densely hides stored zeros, so this checks the values only; the next test checks
    // what stays stored.
    EXPECT_EQ(truth::to_dense(S), expected);
  }
}

TEST(SparseSwaps, AnElementMovedIntoAHoleLeavesNoStoredElementBehind) {
  itpp::Sparse_Mat<double> S(4, 2);
  S.set(2, 0, 5.0);
  swap_sparse_cols(S, 0, 1, 4);
  EXPECT_EQ(S(2, 1), 5.0);
  EXPECT_EQ(S(2, 0), 0.0);
  // No stored zero may remain at the old position of the moved element.
  EXPECT_EQ(S.get_col(0).nnz(), 0);
  EXPECT_EQ(S.get_col(1).nnz(), 1);

  itpp::Sparse_Mat<double> T(2, 3);
  T.set(0, 1, -2.0);
  swap_sparse_rows(T, 0, 1, 3);
  EXPECT_EQ(T(1, 1), -2.0);
  EXPECT_EQ(T.get_col(1).nnz(), 1);  // the element moved; nothing stays at row 0
}

// Each row is written as its values each followed by two blanks, after one leading empty line.
TEST(DumpMatrix, IdentityGivesAnEmptyLineThenTwoRowsEndingInTwoBlanks) {
  const std::string sparse_file = temp_path("identity_sparse.txt");
  const std::string dense_file = temp_path("identity_dense.txt");
  dump_sparse_matrix(truth::to_sparse(itpp::eye(2)), sparse_file.c_str());
  dump_matrix(itpp::eye(2), dense_file.c_str());
  EXPECT_EQ(read_file(sparse_file), "\n1  0  \n0  1  \n");
  EXPECT_EQ(read_file(dense_file), "\n1  0  \n0  1  \n");
  std::remove(sparse_file.c_str());
  std::remove(dense_file.c_str());
}

TEST(DumpMatrix, ValuesUseTheDefaultSixDigitFormatAndOverwriteTheFile) {
  const itpp::mat M("0.5 1e-12 0; 1500000 -3 0.333333333");
  const std::string expected = "\n0.5  1e-12  0  \n1.5e+06  -3  0.333333  \n";
  const std::string sparse_file = temp_path("values_sparse.txt");
  const std::string dense_file = temp_path("values_dense.txt");
  // Filling the files first checks that the dumps truncate rather than append.
  for (const std::string& f : {sparse_file, dense_file}) {
    std::ofstream old(f);
    old << "earlier content that must disappear\nand more\n";
  }
  dump_sparse_matrix(truth::to_sparse(M), sparse_file.c_str());
  dump_matrix(M, dense_file.c_str());
  EXPECT_EQ(read_file(sparse_file), expected);
  EXPECT_EQ(read_file(dense_file), expected);
  std::remove(sparse_file.c_str());
  std::remove(dense_file.c_str());
}

TEST(DumpMatrix, ShapesWithoutRowsOrColumns) {
  const std::string file = temp_path("shapes.txt");
  dump_sparse_matrix(itpp::Sparse_Mat<double>(3, 0), file.c_str());
  EXPECT_EQ(read_file(file), "\n\n\n\n");  // one empty line per row after the first
  dump_sparse_matrix(itpp::Sparse_Mat<double>(0, 4), file.c_str());
  EXPECT_EQ(read_file(file), "\n");
  dump_matrix(itpp::mat(0, 0), file.c_str());
  EXPECT_EQ(read_file(file), "\n");
  std::remove(file.c_str());
}

// Nothing may be printed to stdout, and no file may appear, when the path cannot be opened.
TEST(DumpMatrix, AnUnopenableFileIsSkippedQuietly) {
  const std::string file = temp_path("no_such_directory/table.txt");
  testing::internal::CaptureStdout();
  dump_sparse_matrix(truth::to_sparse(itpp::eye(2)), file.c_str());
  dump_matrix(itpp::eye(2), file.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(std::ifstream(file).good());
}

// Row r of the source goes to row row_target[r], or is dropped when that is -1; column j of the
// result is column col_source[j] of the source.
TEST(RenumberSparse, PicksRenumbersAndDropsAsTheDenseIndexingDoes) {
  std::mt19937 rng(4);
  itpp::RNG_reset(4);
  itpp::mat A = itpp::randn(9, 7);
  for (int i = 0; i < 9; ++i)
    for (int j = 0; j < 7; ++j)
      if ((i * 7 + j) % 3 == 0) A(i, j) = 0.0;
  // Rows: a permutation of 0..8 onto 0..8 with three rows dropped, so the
  // result has 6 rows. Columns: five of the seven, out of order.
  std::vector<int> perm(9);
  std::iota(perm.begin(), perm.end(), 0);
  // std::shuffle's algorithm differs between standard libraries, so the permutation depends on the
  // library; the checks hold for any permutation.
  std::shuffle(perm.begin(), perm.end(), rng);
  std::vector<int> row_target(9, -1);
  for (int r = 0; r < 9; ++r)
    if (perm[r] < 6) row_target[r] = perm[r];
  const std::vector<int> col_source = {6, 0, 3, 2, 5};

  itpp::mat expected(6, 5);
  expected.zeros();
  for (int r = 0; r < 9; ++r)
    for (int j = 0; j < 5; ++j)
      if (row_target[r] >= 0) expected(row_target[r], j) = A(r, col_source[j]);

  itpp::Sparse_Mat<double> R;
  // The result starts with the wrong shape so that the checks below prove renumber_sparse sets the
  // size itself.
  R.set_size(2, 5);  // what the result replaces does not matter
  renumber_sparse(truth::to_sparse(A), row_target, 6, col_source, R);
  EXPECT_EQ(R.rows(), 6);
  EXPECT_EQ(R.cols(), 5);
  EXPECT_EQ(truth::to_dense(R), expected);
}

}  // namespace
