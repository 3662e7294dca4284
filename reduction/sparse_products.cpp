#include "reduction/sparse_products.h"

#include "reduction/sparse_columns.h"

#include <itpp/base/blas.h>

#include <algorithm>
#include <utility>

namespace {

// For every row of A (`rows` of them): the block of W holding that row, or -1
// where the row of W is zero (outside every block, or beyond W's rows).
std::vector<int> block_of_rows(const BlockBasis& W, int rows) {
  std::vector<int> of(static_cast<size_t>(std::max(rows, 0)), -1);
  for (size_t b = 0; b < W.blocks.size(); ++b) {
    const BasisBlock& k = W.blocks[b];
    if (k.cols <= 0) continue;
    const int last = std::min({k.row0 + k.rows, W.n, rows});
    for (int r = std::max(k.row0, 0); r < last; ++r) of[r] = static_cast<int>(b);
  }
  return of;
}

// out(0 .. m-1) += v W(r, :)^T for row r of W, which lies in `block`: one
// stored entry of A meeting one row of the basis. A data block is read with
// its leading dimension as stride; for the tall bases the rows met by the
// entries of neighbouring columns are close, so the cache lines are shared.
inline void add_row(const BasisBlock& block, int r, double v, double* out) {
  const int i = r - block.row0;
  if (!block.data) {
    out[block.col0 + i] += v;
    return;
  }
  const double* w = block.data + i;
  const size_t ld = static_cast<size_t>(block.ld);
  double* o = out + block.col0;
  for (int a = 0; a < block.cols; ++a) o[a] += v * w[a * ld];
}

}  // namespace

BlockBasis whole_basis(const itpp::mat& W) {
  BlockBasis basis;
  basis.n = W.rows();
  basis.m = W.cols();
  if (basis.n > 0 && basis.m > 0) basis.blocks.push_back({0, basis.n, 0, basis.m, W._data(), basis.n});
  return basis;
}

itpp::mat transpose_times_sparse(const BlockBasis& W, const itpp::Sparse_Mat<double>& A) {
  const int m = W.m;
  const int k = A.cols();
  itpp::mat out(m, k);
  out.zeros();
  if (m == 0 || k == 0) return out;
  const std::vector<int> block_of = block_of_rows(W, A.rows());
  std::vector<std::pair<int, double>> column;
  for (int c = 0; c < k; ++c) {
    double* oc = out._data() + static_cast<size_t>(c) * m;
    stored_column(A, c, column);
    for (const auto& e : column) {
      const int b = block_of[e.first];
      if (b >= 0) add_row(W.blocks[b], e.first, e.second, oc);
    }
  }
  return out;
}

itpp::mat project_sparse(const BlockBasis& W, const itpp::Sparse_Mat<double>& A) {
  const int m = W.m;
  itpp::mat out(m, m);
  out.zeros();
  if (m == 0) return out;
  const std::vector<int> block_of = block_of_rows(W, A.rows());
  // W^T A W = sum over columns c of A of (W^T A)(:, c) W(c, :). A chunk of
  // columns of W^T A stays in cache and feeds one BLAS product with the rows
  // of W that it meets; a chunk never straddles two blocks, and columns whose
  // row of W is zero are skipped.
  const int chunk = 256;
  std::vector<double> left(static_cast<size_t>(m) * chunk);
  std::vector<std::pair<int, double>> column;
  const char no = 'N';
  const double one = 1.0;
  for (const BasisBlock& block : W.blocks) {
    const int end = std::min({block.row0 + block.rows, W.n, A.cols()});
    for (int c0 = std::max(block.row0, 0); c0 < end && block.cols > 0; c0 += chunk) {
      const int width = std::min(chunk, end - c0);
      std::fill(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(m) * width, 0.0);
      for (int j = 0; j < width; ++j) {
        double* lj = left.data() + static_cast<size_t>(j) * m;
        stored_column(A, c0 + j, column);
        for (const auto& e : column) {
          const int b = block_of[e.first];
          if (b >= 0) add_row(W.blocks[b], e.first, e.second, lj);
        }
      }
      double* target = out._data() + static_cast<size_t>(block.col0) * m;
      if (!block.data) {
        // W(c, :) = e_(col0 + c - row0): the chunk's columns land as they are.
        for (int j = 0; j < width; ++j) {
          const double* lj = left.data() + static_cast<size_t>(j) * m;
          double* oc = target + static_cast<size_t>(c0 - block.row0 + j) * m;
          for (int i = 0; i < m; ++i) oc[i] += lj[i];
        }
      } else {
        const int cols = block.cols;
        blas::dgemm_(&no, &no, &m, &cols, &width, &one, left.data(), &m, block.data + (c0 - block.row0),
                     &block.ld, &one, target, &m);
      }
    }
  }
  return out;
}

itpp::mat project_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A) {
  return project_sparse(whole_basis(W), A);
}

itpp::mat transpose_times_sparse(const itpp::mat& W, const itpp::Sparse_Mat<double>& A) {
  return transpose_times_sparse(whole_basis(W), A);
}

void csc_times_block(const CscMatrix& A, const double* x, int ldx, int cols, double* out, int ldo) {
  const size_t rows = static_cast<size_t>(A.n_rows);
  for (int j = 0; j < cols; ++j) {
    const double* xj = x + static_cast<size_t>(j) * ldx;
    double* oj = out + static_cast<size_t>(j) * ldo;
    std::fill(oj, oj + rows, 0.0);
    for (int64_t c = 0; c < A.n_cols; ++c) {
      const double xc = xj[c];
      for (int64_t k = A.col_starts[c]; k < A.col_starts[c + 1]; ++k) oj[A.row_indices[k]] += A.values[k] * xc;
    }
  }
}
