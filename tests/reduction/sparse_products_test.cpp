// Dense-times-sparse products, checked against dense products.
#include "reduction/sparse_products.h"

#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <itpp/base/math/elem_math.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/random.h>
#include <itpp/stat/misc_stat.h>

namespace {

TEST(SparseProducts, MatchDenseProducts) {
  truth::DenseCircuit k = truth::random_rc(20, 3, 5);
  itpp::mat A = k.G + 0.5 * k.C;
  A(3, 7) += 2.0;  // not symmetric
  itpp::Sparse_Mat<double> S = truth::to_sparse(A);
  itpp::mat W = itpp::randn(20, 4);
  EXPECT_LT(itpp::max(itpp::max(itpp::abs(transpose_times_sparse(W, S) - W.transpose() * A))), 1e-12);
  EXPECT_LT(itpp::max(itpp::max(itpp::abs(sparse_times_dense(S, W) - A * W))), 1e-12);
  EXPECT_LT(itpp::max(itpp::max(itpp::abs(project_sparse(W, S) - W.transpose() * A * W))), 1e-11);
  EXPECT_EQ(transpose_times_sparse(itpp::mat(20, 0), S).rows(), 0);
}

}  // namespace
