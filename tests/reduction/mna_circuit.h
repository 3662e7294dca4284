// Small MNA circuits for the reduction tests, stamped the way the netlist
// parser stamps them, written here so that the tests do not depend on it.
//
// Unknowns: nodes 1..N as rows 0..N-1 (node 0 is ground), then one current
// per inductor, then one branch current per voltage source. B's columns: the
// voltage sources, then the current sources, each in the order added.
#pragma once

#include "circuit_truth.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <vector>

namespace mna {

struct Element {
  char kind;  // R, C, L, V, I, or T: a transconductance from the voltage c - d into a -> b
  int a, b;
  double value;
  int c, d;
};

struct Netlist {
  int nodes = 0;  // highest node number used
  std::vector<Element> elements;

  void add(char kind, int a, int b, double value = 0.0, int c = 0, int d = 0) {
    elements.push_back({kind, a, b, value, c, d});
    for (int node : {a, b, c, d})
      if (node > nodes) nodes = node;
  }
};

// The full MNA system of a netlist, dense.
struct System {
  itpp::mat G, C, B;
  int first_inductor_index = 1;  // k: node rows are 0 .. k-2
  int n_vsrc = 0;
  int n_inductors = 0;
};

inline System stamp(const Netlist& net) {
  int n_l = 0, n_v = 0, n_i = 0;
  for (const Element& e : net.elements) {
    if (e.kind == 'L') ++n_l;
    if (e.kind == 'V') ++n_v;
    if (e.kind == 'I') ++n_i;
  }
  const int N = net.nodes;
  const int size = N + n_l + n_v;
  System s;
  s.first_inductor_index = N + 1;
  s.n_vsrc = n_v;
  s.n_inductors = n_l;
  s.G.set_size(size, size);
  s.G.zeros();
  s.C.set_size(size, size);
  s.C.zeros();
  s.B.set_size(size, n_v + n_i);
  s.B.zeros();
  auto two_terminal = [](itpp::mat& M, int a, int b, double v) {
    if (a > 0) M(a - 1, a - 1) += v;
    if (b > 0) M(b - 1, b - 1) += v;
    if (a > 0 && b > 0) {
      M(a - 1, b - 1) -= v;
      M(b - 1, a - 1) -= v;
    }
  };
  int l = 0, v = 0, i = 0;
  for (const Element& e : net.elements) {
    switch (e.kind) {
      case 'R': two_terminal(s.G, e.a, e.b, 1.0 / e.value); break;
      case 'T': {
        const int rows[2] = {e.a, e.b}, cols[2] = {e.c, e.d};
        for (int x = 0; x < 2; ++x)
          for (int y = 0; y < 2; ++y)
            if (rows[x] > 0 && cols[y] > 0) s.G(rows[x] - 1, cols[y] - 1) += (x == y ? 1.0 : -1.0) * e.value;
        break;
      }
      case 'C': two_terminal(s.C, e.a, e.b, e.value); break;
      case 'L': {
        const int row = N + l++;
        s.C(row, row) = e.value;
        if (e.a > 0 && e.b > 0) {
          s.G(row, e.a - 1) = -1.0;
          s.G(row, e.b - 1) = 1.0;
          s.G(e.a - 1, row) = 1.0;
          s.G(e.b - 1, row) = -1.0;
        }
        break;
      }
      case 'V': {
        const int row = N + n_l + v;
        s.B(row, v) = -1.0;
        ++v;
        if (e.a > 0) {
          s.G(row, e.a - 1) = -1.0;
          s.G(e.a - 1, row) = 1.0;
        }
        if (e.b > 0) {
          s.G(row, e.b - 1) = 1.0;
          s.G(e.b - 1, row) = -1.0;
        }
        break;
      }
      case 'I': {
        const int col = n_v + i++;
        if (e.a > 0) s.B(e.a - 1, col) = -1.0;
        if (e.b > 0) s.B(e.b - 1, col) = 1.0;
        break;
      }
    }
  }
  return s;
}

// The same system as IT++ sparse matrices.
struct SparseSystem {
  itpp::Sparse_Mat<double> G, C, B;
};

inline SparseSystem sparse(const System& s) {
  return {truth::to_sparse(s.G), truth::to_sparse(s.C), truth::to_sparse(s.B)};
}

}  // namespace mna
