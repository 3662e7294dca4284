// Small MNA circuits built in code for the reduction tests, with nodes given
// by number, stamped by the tests' one stamper (netlist_truth.h), so that the
// tests depend on neither the tool's parser nor a reading of their own.
//
// Unknowns: nodes 1..N as rows 0..N-1 (node 0 is ground), then one current
// per inductor, then one branch current per voltage source. B's columns: the
// voltage sources, then the current sources, each in the order added.
#pragma once

#include "circuit_truth.h"
#include "netlist_truth.h"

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
using System = truth::MnaSystem;

inline System stamp(const Netlist& net) {
  int n_v = 0;
  for (const Element& e : net.elements) n_v += e.kind == 'V';
  std::vector<truth::Element> elements;
  int v = 0, i = 0;
  for (const Element& e : net.elements) {
    truth::Element t;
    t.kind = e.kind == 'T' ? 'G' : e.kind;
    t.n1 = e.a - 1;
    t.n2 = e.b - 1;
    t.c1 = e.c - 1;
    t.c2 = e.d - 1;
    t.value = e.value;
    if (e.kind == 'V') t.port = v++;
    if (e.kind == 'I') t.port = n_v + i++;
    elements.push_back(t);
  }
  return truth::stamp_mna(net.nodes, elements, n_v + i);
}

// The same system as IT++ sparse matrices.
struct SparseSystem {
  itpp::Sparse_Mat<double> G, C, B;
};

inline SparseSystem sparse(const System& s) {
  return {truth::to_sparse(s.G), truth::to_sparse(s.C), truth::to_sparse(s.B)};
}

}  // namespace mna
