// Dense-times-sparse products, checked against the dense products of the same
// matrices.
#include "reduction/sparse_products.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/random.h>
#include <itpp/stat/misc_stat.h>

#include <string>

namespace {

double max_abs(const itpp::mat& a) { return a.size() == 0 ? 0.0 : itpp::max(itpp::max(itpp::abs(a))); }

// A square, not symmetric matrix with the pattern of an RC circuit.
itpp::mat unsymmetric(int n, int seed) {
  truth::DenseCircuit k = truth::random_rc(n, 3, seed);
  itpp::mat A = k.G + 0.5 * k.C;
  A(3, 7) += 2.0;
  A(n - 2, 1) -= 1.5;
  return A;
}

// A X through the compressed columns of A, as the Krylov basis applies C.
itpp::mat csc_times(const itpp::Sparse_Mat<double>& A, const itpp::mat& X) {
  itpp::mat out(A.rows(), X.cols());
  csc_times_block(csc_from_sparse(A), X._data(), X.rows(), X.cols(), out._data(), out.rows());
  return out;
}

TEST(SparseProducts, PlainBasisMatchesTheDenseProducts) {
  const itpp::mat A = unsymmetric(20, 5);
  const itpp::Sparse_Mat<double> S = truth::to_sparse(A);
  itpp::RNG_reset(5);
  const itpp::mat W = itpp::randn(20, 4);
  const double scale = max_abs(A) * max_abs(W) * max_abs(W) * 20;
  EXPECT_LT(max_abs(transpose_times_sparse(W, S) - W.transpose() * A), 1e-13 * scale);
  EXPECT_LT(max_abs(csc_times(S, W) - A * W), 1e-13 * scale);
  EXPECT_LT(max_abs(project_sparse(W, S) - W.transpose() * A * W), 1e-13 * scale);
  // A rectangular sparse factor (a port matrix).
  truth::DenseCircuit k = truth::random_rc(20, 3, 6);
  EXPECT_LT(max_abs(transpose_times_sparse(W, truth::to_sparse(k.B)) - W.transpose() * k.B), 1e-13 * scale);
  // A basis without columns (IT++ shows it as 0 x 0) gives empty products.
  EXPECT_EQ(transpose_times_sparse(itpp::mat(20, 0), S).rows(), 0);
  EXPECT_EQ(project_sparse(itpp::mat(20, 0), S).rows(), 0);
}

TEST(SparseProducts, CompressedColumnsTimesABlockInsideLargerArrays) {
  const itpp::mat A = unsymmetric(30, 9);
  const CscMatrix S = csc_from_sparse(truth::to_sparse(A));
  itpp::RNG_reset(9);
  const itpp::mat X = itpp::randn(30, 5);
  // out is a block of a taller array, filled beforehand: the product
  // replaces its rows and leaves the rest alone.
  itpp::mat out(33, 2);
  for (int first : {0, 3}) {
    SCOPED_TRACE("first column " + std::to_string(first));
    out = 7.0;
    csc_times_block(S, X._data() + static_cast<size_t>(first) * 30, 30, 2, out._data(), 33);
    EXPECT_LT(max_abs(out.get_rows(0, 29) - A * X.get_cols(first, first + 1)), 1e-13 * max_abs(A) * max_abs(X) * 30);
    for (int j = 0; j < 2; ++j)
      for (int i = 30; i < 33; ++i) EXPECT_EQ(out(i, j), 7.0);
  }
}

// W = diag(I_P, Q1, Q2) as the structure-preserving projection uses it, on a
// matrix large enough for several chunks of columns, with couplings between
// all blocks in both directions and rows that no block covers.
TEST(SparseProducts, BlockBasisMatchesTheAssembledBasis) {
  const int n = 700, P = 3;
  itpp::mat A = unsymmetric(n, 21);
  A(600, 1) = 1.5;  // inductor rows against port columns and back
  A(2, 690) = -0.5;
  A(450, 620) = 0.25;  // internal against inductor rows
  A(650, 20) = -0.75;
  truth::DenseCircuit k = truth::random_rc(n, 3, 22);
  itpp::RNG_reset(21);
  const itpp::mat Q1 = itpp::randn(500, 6);  // rows 3 .. 502 (an ld above the rows used)
  const itpp::mat Q2 = itpp::randn(150, 4);  // rows 540 .. 689; rows 503 .. 539 and 690 .. 699 are zero

  struct Case {
    const char* name;
    int q1_rows, q1_cols, q2_cols;
  };
  const Case cases[] = {
      {"three blocks", 500, 6, 4},
      {"no inductor block", 500, 6, 0},
      {"identity internal block", 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockBasis W;
    W.n = n;
    int col = 0;
    W.blocks.push_back({0, P, 0, P, nullptr, P});
    col += P;
    if (c.q1_rows > 0) {
      W.blocks.push_back({P, c.q1_rows, col, c.q1_cols, Q1._data(), Q1.rows()});
      col += c.q1_cols;
    } else {
      W.blocks.push_back({P, 40, col, 40, nullptr, 40});  // the identity on rows 3 .. 42
      col += 40;
    }
    if (c.q2_cols > 0) {
      W.blocks.push_back({540, 150, col, c.q2_cols, Q2._data(), Q2.rows()});
      col += c.q2_cols;
    }
    W.m = col;

    itpp::mat dense(n, W.m);
    dense.zeros();
    for (const BasisBlock& b : W.blocks)
      for (int i = 0; i < b.rows; ++i)
        for (int j = 0; j < b.cols; ++j)
          dense(b.row0 + i, b.col0 + j) = b.data ? b.data[i + static_cast<size_t>(j) * b.ld] : (i == j);

    const itpp::mat expected = dense.transpose() * A * dense;
    EXPECT_LT(max_abs(project_sparse(W, truth::to_sparse(A)) - expected), 1e-12 * max_abs(expected));
    const itpp::mat ports = dense.transpose() * k.B;
    EXPECT_LT(max_abs(transpose_times_sparse(W, truth::to_sparse(k.B)) - ports), 1e-12 * max_abs(ports));
  }
}

}  // namespace
