// A small RLC ladder in MNA form for the sampling tests: node voltages first,
// then inductor currents, as the engines receive them.
//
// Nodes 0 .. m-1 each have a resistor and a capacitor to ground; an inductor
// joins every node to the next; a coupling capacitor joins nodes 0 and 2.
// G holds no entry on the inductor currents' diagonal (C holds L there) and
// none at the coupling positions (0, 2), (2, 0), which C alone stores, so the
// union pattern of G and C has explicit zeros of G. Ports: current into node 0
// and into node m-1. G is regular (the node block is a positive diagonal and
// the inductors' incidence has full column rank), so the DC response exists.
#pragma once

#include "circuit_truth.h"

inline truth::DenseCircuit rlc_ladder(int m, double r_ground, double c_ground, double l,
                                      double c_couple) {
  const int n = 2 * m - 1;
  truth::DenseCircuit k;
  k.G.set_size(n, n);
  k.G.zeros();
  k.C.set_size(n, n);
  k.C.zeros();
  for (int i = 0; i < m; ++i) {
    k.G(i, i) = 1.0 / r_ground;
    k.C(i, i) = c_ground;
  }
  for (int i = 0; i + 1 < m; ++i) {
    const int u = m + i;  // the current from node i to node i + 1
    k.G(i, u) = 1.0;
    k.G(i + 1, u) = -1.0;
    k.G(u, i) = -1.0;
    k.G(u, i + 1) = 1.0;
    k.C(u, u) = l;
  }
  k.C(0, 0) += c_couple;
  k.C(2, 2) += c_couple;
  k.C(0, 2) = -c_couple;
  k.C(2, 0) = -c_couple;
  k.B.set_size(n, 2);
  k.B.zeros();
  k.B(0, 0) = -1.0;
  k.B(m - 1, 1) = -1.0;
  return k;
}
