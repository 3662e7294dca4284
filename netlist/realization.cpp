#include "netlist/realization.h"

#include "linalg/congruences.h"
#include "netlist/inductance_diagonalization.h"
#include "reduction/port_solves.h"

#include <itpp/base/algebra/inv.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

bool all_finite(const itpp::mat& M) { return ::all_finite(M._data(), static_cast<size_t>(M.size())); }

// The value a line will carry: %.15g read back. Printing the result with
// %.15g gives the same text again (15 digits survive a round trip through a
// double), so rounding here changes no byte of the output.
double as_written(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g", v);
  return std::strtod(text, nullptr);
}

// Gamma = E L^-1 E^T (n x n), the reciprocal inductance seen by the node-like
// unknowns, with L the inductance block of Cr and E = -Gr(nodes, inductors).
WriteStatus reciprocal_inductance(const ReducedModel& model, itpp::mat& Gamma) {
  const int n = model.n_red_nodes;
  const itpp::mat L = model.Cr.get(n, model.n_red - 1, n, model.n_red - 1);
  itpp::mat L_inv;
  // A nearly singular block inverts without complaint but to huge or
  // infinite values; the finiteness test catches the second kind.
  if (!itpp::inv(L, L_inv) || !all_finite(L_inv)) return WriteStatus::singular_inductance;
  const itpp::mat E = -model.Gr.get(0, n - 1, n, model.n_red - 1);
  Gamma = E * (L_inv * E.transpose());
  return all_finite(Gamma) ? WriteStatus::ok : WriteStatus::not_finite;
}

// The diagonalising congruence of the node blocks: X1 from the conductance
// block, X2 from the capacitance block and, for RLC models (Gamma not empty),
// X3 from the reciprocal inductance.
WriteStatus diagonal_form(const itpp::mat& Gn, const itpp::mat& Cn, const itpp::mat& Gamma,
                          int n_isrc_nodes, int n_vsrc_nodes, const RealizeOptions& options,
                          itpp::mat& X1, itpp::mat& X2, itpp::mat& X3) {
  const int n = Gn.rows();
  const int P = n_isrc_nodes + n_vsrc_nodes;
  bool ok = true;
  if (Gamma.size() > 0) {
    // The optimising congruence solves a symmetric-definite eigenproblem with
    // the conductance block; the default one is an orthogonal rotation that
    // suits any conductance block.
    if (options.optimize && !options.symmetric) {
      std::cout << "** Warning: model optimization needs a symmetric conductance matrix, which G cards "
                   "break; the default congruence is used\n";
    }
    if (options.optimize && options.symmetric) {
      std::cout << "** model optimization ...\n";
      ok = diagonalize_block3(Gn, Cn, Gamma, X1, X2, X3, n, n_isrc_nodes, n_vsrc_nodes);
      // The eigenvalues of a singular internal reciprocal-inductance block
      // come out as rounding noise, tiny and of either sign; realised, they
      // would be inductors of megahenries that short their nodes at DC.
      clear_internal_inductance(X3, n, P);
    } else {
      ok = diagonalize_inductance(X1, X2, X3, Gn, Cn, Gamma, n, n_isrc_nodes, n_vsrc_nodes);
    }
  } else if (options.symmetric) {
    ok = diagonalize_block2(Gn, Cn, X1, X2, n, n_isrc_nodes, n_vsrc_nodes);
  } else {
    // The congruence needs a symmetric pencil; the blocks are realised as
    // they are.
    X1 = Gn;
    X2 = Cn;
  }
  if (!ok) return WriteStatus::congruence_failed;
  if (!all_finite(X1) || !all_finite(X2) || (Gamma.size() > 0 && !all_finite(X3))) {
    return WriteStatus::not_finite;
  }
  return WriteStatus::ok;
}

// Inductors to ground realise X3 only when its sole non-zero entries are on
// the internal diagonal, which the congruence makes of the internal block. The
// port rows of X3 are exactly zero unless a port node is joined to an
// inductor (the projection keeps port rows exact); such a model, written with
// its port terms dropped, would answer wrongly at every frequency.
bool port_rows_are_zero(const itpp::mat& X3, int n_ports) {
  for (int r = 0; r < n_ports; ++r) {
    for (int c = 0; c < X3.cols(); ++c) {
      if (X3(r, c) != 0.0) return false;
    }
  }
  return true;
}

// The elements between node pairs of a nodal matrix X (capacitance or
// conductance): each non-zero off-diagonal entry of the upper triangle gives
// an element between its node pair with admittance -x (a pair of exactly 0.0
// gives none). invert: the value is the reciprocal of the admittance
// (resistors), otherwise the admittance itself (capacitors).
void realize_pairs(const itpp::mat& X, bool invert, std::vector<Element>& elements) {
  const int n = X.rows();
  for (int i = 0; i + 1 < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const double x = X(i, j);
      if (x != 0.0) elements.push_back({i + 1, j + 1, invert ? -1.0 / x : -x});
    }
  }
}

// The elements of a symmetric nodal matrix X: its pairs, then each non-zero
// row sum as an element to ground with admittance s (a sum of exactly 0.0
// gives none).
void realize_nodal(const itpp::mat& X, bool invert, std::vector<Element>& elements) {
  realize_pairs(X, invert, elements);
  const int n = X.rows();
  for (int r = 0; r < n; ++r) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += X(r, c);
    if (s != 0.0) elements.push_back({r + 1, 0, invert ? 1.0 / s : s});
  }
}

// A conductance matrix X that is not symmetric: the symmetric matrix S made of
// its upper triangle (S(i, j) = S(j, i) = X(i, j), i < j, S(i, i) = X(i, i)),
// realised as resistors like a symmetric X (pairs from the upper triangle,
// row sums of S to ground), and X - S, which is non-zero below the diagonal
// only, as one transconductance per entry that differs from its mirror.
void realize_nonsymmetric_conductance(const itpp::mat& X, std::vector<Element>& resistors,
                                      std::vector<Transconductance>& sources) {
  realize_pairs(X, true, resistors);
  const int n = X.rows();
  for (int r = 0; r < n; ++r) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += c > r ? X(r, c) : X(c, r);
    if (s != 0.0) resistors.push_back({r + 1, 0, 1.0 / s});
  }
  for (int i = 1; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double d = X(i, j) - X(j, i);
      if (d != 0.0) sources.push_back({i + 1, j + 1, d});
    }
  }
}

// Only the diagonal of X3 is realised: every inductor runs from a node to ground.
void realize_inductors(const itpp::mat& X3, std::vector<Element>& inductors) {
  for (int r = 0; r < X3.rows(); ++r) {
    if (X3(r, r) != 0.0) inductors.push_back({r + 1, 0, 1.0 / X3(r, r)});
  }
}

// Rounds every value (of elements or transconductances) to what its line
// will carry; false when one is not finite.
template <typename Realized>
bool round_as_written(std::vector<Realized>& items) {
  for (Realized& item : items) {
    if (!std::isfinite(item.value)) return false;
    item.value = as_written(item.value);
  }
  return true;
}

// The ends of one source: the first at the -1.0 entry and the second at the
// +1.0 entry of `entries` (count values, indexed by node-like unknown).
// Returns whether an end was found; a source with one end found has its
// other terminal at ground.
bool find_ends(const double* entries, int count, int stride, SourceEnds& ends) {
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const double x = entries[static_cast<size_t>(i) * stride];
    if (x == -1.0) {
      ends.node1 = i + 1;
      found = true;
    } else if (x == 1.0) {
      ends.node2 = i + 1;
      found = true;
    }
  }
  if (found) {
    if (ends.node1 < 0) ends.node1 = 0;
    if (ends.node2 < 0) ends.node2 = 0;
  }
  return found;
}

// Current sources: their columns of Br hold -1/+1 in the current-source port
// rows; pair l is the l-th column that holds such an entry (voltage-source
// columns hold nothing there). Voltage sources: the branch row that the
// source's column of Br touches holds -1/+1 in Gr at the source's port nodes.
void find_source_ends(const ReducedModel& model, int n_isrc_nodes, RealizedModel& realized) {
  const int n_src = model.Br.cols();
  const int n_vsrc = model.Gr.rows() - model.n_red;
  const int n_isrc = n_src - n_vsrc;
  realized.isrc_ends.assign(n_isrc > 0 ? n_isrc : 0, SourceEnds());
  realized.vsrc_ends.assign(n_vsrc > 0 ? n_vsrc : 0, SourceEnds());
  if (n_isrc_nodes > 0) {
    int l = 0;
    for (int c = 0; c < n_src && l < n_isrc; ++c) {
      if (find_ends(&model.Br(0, c), n_isrc_nodes, 1, realized.isrc_ends[l])) ++l;
    }
  }
  const int ld = model.Gr.rows();
  int m = 0;
  for (int c = 0; c < n_src && m < n_vsrc; ++c) {
    bool found = false;
    for (int r = model.n_red; r < model.n_red + n_vsrc; ++r) {
      if (model.Br(r, c) == 0.0) continue;
      if (find_ends(&model.Gr(r, 0), model.n_red_nodes, ld, realized.vsrc_ends[m])) found = true;
    }
    if (found) ++m;
  }
}

}  // namespace

const char* write_status_text(WriteStatus status) {
  switch (status) {
    case WriteStatus::ok:
      return "written";
    case WriteStatus::singular_inductance:
      return "the inductance block of the reduced model is singular";
    case WriteStatus::congruence_failed:
      return "the reduced model could not be brought to diagonal form";
    case WriteStatus::port_on_inductor:
      return "a port node is joined to an inductor, which inductors to ground cannot realise";
    case WriteStatus::not_finite:
      return "the reduced model holds numbers that are not finite";
    case WriteStatus::output_not_writable:
      return "the output file cannot be written";
  }
  return "unknown status";
}

WriteStatus realize_model(const ReducedModel& model, int n_isrc_nodes, int n_vsrc_nodes,
                          const RealizeOptions& options, RealizedModel& realized) {
  if (!all_finite(model.Gr) || !all_finite(model.Cr) || !all_finite(model.Br)) return WriteStatus::not_finite;

  const int n = model.n_red_nodes;
  const bool rlc = model.n_red != model.n_red_nodes;
  itpp::mat Gamma;
  if (rlc) {
    const WriteStatus status = reciprocal_inductance(model, Gamma);
    if (status != WriteStatus::ok) return status;
  }
  itpp::mat X1, X2, X3;
  const WriteStatus status = diagonal_form(model.Gr.get(0, n - 1, 0, n - 1), model.Cr.get(0, n - 1, 0, n - 1),
                                           Gamma, n_isrc_nodes, n_vsrc_nodes, options, X1, X2, X3);
  if (status != WriteStatus::ok) return status;
  if (rlc && !port_rows_are_zero(X3, n_isrc_nodes + n_vsrc_nodes)) return WriteStatus::port_on_inductor;

  realized = RealizedModel();
  realized.n_nodes = n;
  realize_nodal(X2, false, realized.capacitors);
  if (options.symmetric)
    realize_nodal(X1, true, realized.resistors);
  else
    realize_nonsymmetric_conductance(X1, realized.resistors, realized.transconductances);
  if (rlc) realize_inductors(X3, realized.inductors);
  if (!round_as_written(realized.capacitors) || !round_as_written(realized.resistors) ||
      !round_as_written(realized.inductors) || !round_as_written(realized.transconductances)) {
    return WriteStatus::not_finite;
  }
  find_source_ends(model, n_isrc_nodes, realized);
  return WriteStatus::ok;
}

namespace {

// Stamps admittance y between nodes a and b (0 is ground) into M.
void stamp(itpp::mat& M, int a, int b, double y) {
  if (a > 0) M(a - 1, a - 1) += y;
  if (b > 0) M(b - 1, b - 1) += y;
  if (a > 0 && b > 0) {
    M(a - 1, b - 1) -= y;
    M(b - 1, a - 1) -= y;
  }
}

}  // namespace

void realized_mna(const RealizedModel& realized, itpp::mat& G, itpp::mat& C, itpp::mat& B) {
  const int n = realized.n_nodes;
  const int n_l = static_cast<int>(realized.inductors.size());
  const int n_v = static_cast<int>(realized.vsrc_ends.size());
  const int n_i = static_cast<int>(realized.isrc_ends.size());
  const int size = n + n_l + n_v;
  G.set_size(size, size);
  C.set_size(size, size);
  B.set_size(size, n_v + n_i);
  G.zeros();
  C.zeros();
  B.zeros();
  for (const Element& e : realized.capacitors) stamp(C, e.node1, e.node2, e.value);
  for (const Element& e : realized.resistors) stamp(G, e.node1, e.node2, 1.0 / e.value);
  for (const Transconductance& g : realized.transconductances) G(g.out - 1, g.in - 1) += g.value;
  // Inductor k from its node to ground: node row + i_k, branch row
  // -v_node + s L i_k = 0.
  for (int k = 0; k < n_l; ++k) {
    const Element& e = realized.inductors[k];
    G(e.node1 - 1, n + k) += 1.0;
    G(n + k, e.node1 - 1) -= 1.0;
    C(n + k, n + k) = e.value;
  }
  for (int m = 0; m < n_v; ++m) {
    const SourceEnds& ends = realized.vsrc_ends[m];
    const int branch = n + n_l + m;
    if (ends.node1 > 0) {
      G(branch, ends.node1 - 1) = -1.0;
      G(ends.node1 - 1, branch) = 1.0;
    }
    if (ends.node2 > 0) {
      G(branch, ends.node2 - 1) = 1.0;
      G(ends.node2 - 1, branch) = -1.0;
    }
    B(branch, m) = -1.0;
  }
  for (int l = 0; l < n_i; ++l) {
    const SourceEnds& ends = realized.isrc_ends[l];
    if (ends.node1 > 0) B(ends.node1 - 1, n_v + l) = -1.0;
    if (ends.node2 > 0) B(ends.node2 - 1, n_v + l) = 1.0;
  }
}
