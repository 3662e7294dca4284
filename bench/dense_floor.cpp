// The dense floor of a delay-mode reduction: the flops of the dense passes
// that the block Krylov method and the projection need, whoever implements
// them, over the rate at which this machine multiplies dense matrices.
//
//   qurel_dense_floor <n> <ports> <order>
//
// With m = order x ports basis columns, the passes are counted from n, p and
// the order alone, not from the tool's kernels:
//   block Gram-Schmidt  4 n p^2 per pair of blocks, order (order - 1) / 2 pairs
//   thin QRs            4 n p^2 - 4 p^3 / 3 for each of the order blocks, and
//                       4 n m^2 - 4 m^3 / 3 for the node rows of the basis
//                       (the Householder count: factor and form Q)
//   projection          2 n m^2 for each of W^T G W and W^T C W
// The rate is that of dgemm forming A^T A for an n x m block (best of three),
// measured here, in the same run as the tool, so that both see the same
// machine and the same load. Prints "** floor <item>: <value>" lines: the
// flops, the rate in GFLOP/s, the floor in seconds and the size of one basis
// (n x m doubles) in MiB.
#include <itpp/base/blas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int usage() {
  std::fprintf(stderr, "usage: qurel_dense_floor <n> <ports> <order>\n");
  return 2;
}

// Seconds of the fastest of three products A^T A for the n x m block a.
double gram_seconds(const std::vector<double>& a, int n, int m) {
  std::vector<double> gram(static_cast<size_t>(m) * m);
  const char trans = 'T', no = 'N';
  const double one = 1.0, zero = 0.0;
  double best = 0.0;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point start = Clock::now();
    blas::dgemm_(&trans, &no, &m, &m, &n, &one, a.data(), &n, a.data(), &n, &zero, gram.data(), &m);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    best = run == 0 ? s : std::min(best, s);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const int n = std::atoi(argv[1]);
  const int p = std::atoi(argv[2]);
  const int order = std::atoi(argv[3]);
  if (n < 1 || p < 1 || order < 1 || static_cast<double>(n) * p * order > 2147483647.0) return usage();
  const int m = order * p;
  const double N = n, P = p, M = m, K = order;

  const double gram_schmidt = 4.0 * N * P * P * K * (K - 1.0) / 2.0;
  const double block_qrs = K * (4.0 * N * P * P - 4.0 * P * P * P / 3.0);
  const double basis_qr = 4.0 * N * M * M - 4.0 * M * M * M / 3.0;
  const double products = 2.0 * 2.0 * N * M * M;
  const double flops = gram_schmidt + block_qrs + basis_qr + products;

  // Values in [-1, 1): no denormals, nothing the rate could depend on.
  std::vector<double> block(static_cast<size_t>(n) * m);
  unsigned state = 12345u;
  for (double& v : block) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
  const double rate = 2.0 * N * M * M / gram_seconds(block, n, m);

  std::printf("** floor flops: %.4g (Gram-Schmidt %.3g, block QRs %.3g, basis QR %.3g, products %.3g)\n", flops,
              gram_schmidt, block_qrs, basis_qr, products);
  std::printf("** floor dgemm GFLOP/s: %.3g\n", rate / 1e9);
  std::printf("** floor seconds: %.4g\n", flops / rate);
  std::printf("** floor basis MiB: %.4g\n", N * M * 8.0 / 1048576.0);
  return 0;
}
