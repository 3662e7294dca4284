// Generator of large test netlists for the benchmark.
//
//   qurel_netgen mesh <W> <H> <ports> <file>
//     A W x H RC mesh: a resistor between horizontal and vertical neighbours,
//     a capacitor to ground at every node, a resistor to ground at the four
//     corners (so G is regular), and <ports> current-source ports spread evenly
//     over the nodes. About 3 W H elements.
//   qurel_netgen rlc <N> <file>
//     An RLC line of N segments (series R and L, shunt C) between two
//     current-source ports, each at the end of a resistor only: a resistor
//     leads from the last segment to the far port, where the load resistor
//     sits. (A port node joined to an inductor cannot be written back, since
//     the reduced inductors all run to ground.)
//
// Values are plain numbers, read the same by the tool and by SPICE simulators.
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: qurel_netgen mesh <W> <H> <ports> <file>\n"
               "       qurel_netgen rlc <N> <file>\n");
  return 2;
}

std::string node(long x, long y) { return "n" + std::to_string(x) + "_" + std::to_string(y); }

int write_mesh(long w, long h, long ports, const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::perror(path);
    return 1;
  }
  std::fprintf(f, "* RC mesh %ld x %ld with %ld current-source ports\n", w, h, ports);
  const long n = w * h;
  for (long k = 0; k < ports; ++k) {
    // Evenly spaced node indices, offset by half a step so they avoid the corners.
    const long idx = (2 * k + 1) * n / (2 * ports);
    std::fprintf(f, "I%ld %s 0 0\n", k + 1, node(idx % w, idx / w).c_str());
  }
  long r = 0, c = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const std::string here = node(x, y);
      if (x + 1 < w) std::fprintf(f, "R%ld %s %s 0.5\n", ++r, here.c_str(), node(x + 1, y).c_str());
      if (y + 1 < h) std::fprintf(f, "R%ld %s %s 0.5\n", ++r, here.c_str(), node(x, y + 1).c_str());
      std::fprintf(f, "C%ld %s 0 1e-15\n", ++c, here.c_str());
    }
  const long corners[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
  for (const auto& k : corners) std::fprintf(f, "R%ld %s 0 100\n", ++r, node(k[0], k[1]).c_str());
  std::fprintf(f, ".end\n");
  return std::fclose(f) == 0 ? 0 : 1;
}

int write_rlc(long segments, const char* path) {
  FILE* f = std::fopen(path, "w");
  if (!f) {
    std::perror(path);
    return 1;
  }
  std::fprintf(f, "* RLC line of %ld segments with a current-source port at each end\n", segments);
  std::fprintf(f, "I1 n0 0 0\nI2 out 0 0\n");
  for (long i = 0; i < segments; ++i) {
    std::fprintf(f, "R%ld n%ld m%ld 0.1\n", i + 1, i, i);
    std::fprintf(f, "L%ld m%ld n%ld 1e-12\n", i + 1, i, i + 1);
    std::fprintf(f, "C%ld n%ld 0 1e-15\n", i + 1, i + 1);
  }
  std::fprintf(f, "Rout n%ld out 0.1\nRload out 0 50\n.end\n", segments);
  return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string kind = argv[1];
  if (kind == "mesh" && argc == 6) {
    const long w = std::atol(argv[2]), h = std::atol(argv[3]), ports = std::atol(argv[4]);
    if (w < 2 || h < 2 || ports < 1 || ports > w * h) return usage();
    return write_mesh(w, h, ports, argv[5]);
  }
  if (kind == "rlc" && argc == 4) {
    const long n = std::atol(argv[2]);
    if (n < 1) return usage();
    return write_rlc(n, argv[3]);
  }
  return usage();
}
