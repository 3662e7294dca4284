#include "netlist/model_check.h"

#include "reduction/sparse_columns.h"

#include <itpp/base/algebra/inv.h>
#include <itpp/base/algebra/ls_solve.h>
#include <itpp/base/converters.h>
#include <itpp/base/matfunc.h>
#include <itpp/base/specmat.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>
#include <utility>

namespace {

const double kTwoPi = 6.283185307179586;

std::complex<double> at(double f) { return {0.0, kTwoPi * f}; }

// The reduced model with its inductor-like unknowns eliminated: for s != 0
// the inductor rows F v + s L i = 0 give i = -(s L)^-1 F v, and the other
// unknowns (nodes, voltage-source branches) see G + s C + Gamma / s with
// Gamma = -E L^-1 F in the node block (E the node rows' inductor columns).
// Solved this way, the nearly dependent inductor-like unknowns that leave Gr
// singular at DC (two of them meeting the nodes alike) cost no accuracy at
// low frequencies, where the solve of the whole Gr + s Cr loses it to
// pivoting across the inductor block. An RC model is left as it is (Gamma
// empty).
struct EliminatedModel {
  itpp::mat G, C, Gamma, B;
};

bool eliminate_inductors(const ReducedModel& model, EliminatedModel& out) {
  const int n = model.n_red_nodes;
  const int l = model.n_red - n;
  const int size = model.Gr.rows();
  if (l == 0) {
    out = {model.Gr, model.Cr, itpp::mat(), model.Br};
    return true;
  }
  itpp::mat L_inv;
  if (!itpp::inv(model.Cr.get(n, model.n_red - 1, n, model.n_red - 1), L_inv)) return false;
  // Keep the node rows and columns and the branch ones, in that order.
  std::vector<int> kept;
  for (int i = 0; i < size; ++i)
    if (i < n || i >= model.n_red) kept.push_back(i);
  const int m = static_cast<int>(kept.size());
  out.G.set_size(m, m);
  out.C.set_size(m, m);
  out.B.set_size(m, model.Br.cols());
  for (int j = 0; j < m; ++j) {
    for (int i = 0; i < m; ++i) {
      out.G(i, j) = model.Gr(kept[i], kept[j]);
      out.C(i, j) = model.Cr(kept[i], kept[j]);
    }
  }
  for (int j = 0; j < model.Br.cols(); ++j)
    for (int i = 0; i < m; ++i) out.B(i, j) = model.Br(kept[i], j);
  const itpp::mat E = model.Gr.get(0, n - 1, n, model.n_red - 1);
  const itpp::mat F = model.Gr.get(n, model.n_red - 1, 0, n - 1);
  out.Gamma.set_size(m, m);
  out.Gamma.zeros();
  out.Gamma.set_submatrix(0, 0, -(E * (L_inv * F)));
  return true;
}

// H(s) of the eliminated model, s != 0 when Gamma is not empty.
bool eliminated_response(const EliminatedModel& k, std::complex<double> s, itpp::cmat& H) {
  if (k.Gamma.size() == 0) return port_response(k.G, k.C, k.B, s, H);
  // G + s C + Gamma / s = (G + Re(1/s) Gamma) + s C + j Im(1/s) Gamma: with
  // C' = C + (Im(1/s) / Im(s)) Gamma for s on the imaginary axis.
  const std::complex<double> inverse = 1.0 / s;
  return port_response(k.G + inverse.real() * k.Gamma, k.C + (inverse.imag() / s.imag()) * k.Gamma, k.B, s, H);
}

// The lowest frequency (hertz) at which an RLC model is judged against its
// reduced model: 0 for an RC model. Both realisations clear the reciprocal
// inductances of the internal block below 1.0 (the default one in 1/H, the
// optimised one relative to the conductances), which stand for inductors
// above 1 H, as noise of a singular block: by design the written netlist then
// lacks an admittance of up to 1.0 / s at an internal node, and the reduced
// model's own Gamma carries rounding of about 1e-14 of its largest entry.
// Above the frequency where the larger of the two is 1e-7 of the largest
// conductance of the nodes, a tenth of kWrittenModelTolerance, the written
// netlist must answer like the reduced model; below it, and at DC, where
// Gamma / s has no limit, it is judged against the full circuit at DC.
double lowest_reliable_frequency(const ReducedModel& model, const EliminatedModel& k) {
  if (k.Gamma.size() == 0) return 0.0;
  const int n = model.n_red_nodes;
  const double gamma = std::max(1.0, 1e-14 * itpp::max(itpp::max(itpp::abs(k.Gamma))));
  const double g = itpp::max(itpp::max(itpp::abs(model.Gr.get(0, n - 1, 0, n - 1))));
  return std::max(gamma / (kTwoPi * 1e-7 * g), std::numeric_limits<double>::min());
}

// The per-entry error of the written responses (at frequencies) against the
// reduced model's, at the frequencies where the reduced model's response is
// its own (lowest_reliable_frequency): below them, and at DC for an RLC
// model, the written netlist is judged against the full circuit at DC
// instead. False when the reduced model cannot be solved at a frequency.
bool error_against_reduced(const ReducedModel& model, const std::vector<itpp::cmat>& written,
                           const std::vector<double>& frequencies, EntryError& error) {
  EliminatedModel k;
  if (!eliminate_inductors(model, k)) return false;
  const double lowest = lowest_reliable_frequency(model, k);
  std::vector<itpp::cmat> reduced, judged;
  std::vector<size_t> index;
  for (size_t k_f = 0; k_f < frequencies.size(); ++k_f) {
    if (frequencies[k_f] < lowest) continue;
    reduced.emplace_back();
    if (!eliminated_response(k, at(frequencies[k_f]), reduced.back())) return false;
    judged.push_back(written[k_f]);
    index.push_back(k_f);
  }
  error = per_entry_error(reduced, judged, model.Gr.rows() - model.n_red);
  if (error.point >= 0) error.point = static_cast<int>(index[error.point]);
  return true;
}

// S (pb x nU): the unit vectors of the voltage-source port nodes as
// combinations of the columns of Y = [B_out, F]; pb = rows of P. False when
// B_out does not have the shape the arrangement gives it.
bool port_node_combinations(const itpp::Sparse_Mat<double>& B_out, int n_vsrc, int pb, itpp::mat& S) {
  const int p = B_out.cols();
  std::vector<std::vector<std::pair<int, double>>> units;  // (column of Y, coefficient) lists
  std::vector<std::pair<int, double>> entries;
  int floating = 0;
  for (int c = 0; c < n_vsrc; ++c) {
    stored_column(B_out, c, entries);
    if (entries.size() == 1) {
      // Y_c = sigma e_a, sigma = +-1.
      units.push_back({{c, entries[0].second}});
    } else if (entries.size() == 2) {
      // Y_c = e_a - e_b, and the start column Y_f = e_a.
      const int f = p + floating++;
      units.push_back({{f, 1.0}});
      units.push_back({{f, 1.0}, {c, -1.0}});
    } else {
      return false;
    }
  }
  if (p + floating != pb) return false;
  S.set_size(pb, static_cast<int>(units.size()));
  S.zeros();
  for (size_t u = 0; u < units.size(); ++u)
    for (const std::pair<int, double>& e : units[u]) S(e.first, static_cast<int>(u)) = e.second;
  return true;
}

// The check frequencies of a model without a band, from the dense MNA form
// of its realisation (dynamics_frequencies).
std::vector<double> frequencies_of_dynamics(const itpp::mat& G, const itpp::mat& C, const itpp::mat& B) {
  double tau = 0.0;
  itpp::mat X0, X1;
  // M0 = B^T G^-1 B, M1 = -B^T G^-1 C G^-1 B.
  if (itpp::ls_solve(G, B, X0) && itpp::ls_solve(G, C * X0, X1)) {
    const itpp::mat M0 = B.transpose() * X0;
    const itpp::mat M1 = B.transpose() * X1;
    for (int i = 0; i < M0.rows(); ++i) {
      const double t = std::abs(M1(i, i) / M0(i, i));
      if (std::isfinite(t) && t > tau) tau = t;
    }
  }
  if (!(tau > 0.0)) return {0.0, 1.0};
  std::vector<double> f = {0.0};
  for (int k = -1; k <= 3; ++k) f.push_back(std::pow(10.0, k) / (kTwoPi * tau));
  return f;
}

// The port responses of the written netlist at the frequencies, which an
// empty list takes from the netlist's own dynamics first; false when it
// cannot be solved at one of them.
bool written_responses(const RealizedModel& realized, std::vector<double>& frequencies,
                       std::vector<itpp::cmat>& H) {
  itpp::mat G, C, B;
  realized_mna(realized, G, C, B);
  if (frequencies.empty()) frequencies = frequencies_of_dynamics(G, C, B);
  H.resize(frequencies.size());
  for (size_t k = 0; k < frequencies.size(); ++k) {
    if (!port_response(G, C, B, at(frequencies[k]), H[k])) return false;
  }
  return true;
}

}  // namespace

std::vector<double> band_frequencies(double fmin, double fmax) {
  std::vector<double> f = {0.0, fmin};
  if (fmin == fmax) return f;
  const int points = 5;
  const double lo = std::log10(fmin), hi = std::log10(fmax);
  for (int i = 1; i < points - 1; ++i) f.push_back(std::pow(10.0, lo + i * (hi - lo) / (points - 1)));
  f.push_back(fmax);
  return f;
}

std::vector<double> dynamics_frequencies(const RealizedModel& realized) {
  itpp::mat G, C, B;
  realized_mna(realized, G, C, B);
  return frequencies_of_dynamics(G, C, B);
}

bool hybrid_dc_from_arranged(const itpp::mat& P, const itpp::Sparse_Mat<double>& B_out, int n_vsrc,
                             itpp::mat& H) {
  const int p = B_out.cols();
  const int a = n_vsrc;
  const int n_i = p - a;
  if (P.rows() < p || P.cols() != P.rows()) return false;
  if (a == 0) {
    H = P.get(0, p - 1, 0, p - 1);
    return true;
  }
  itpp::mat S;
  if (!port_node_combinations(B_out, a, P.rows(), S)) return false;
  const int u = S.cols();
  const itpp::mat PS = P * S;
  const itpp::mat SP = S.transpose() * P;
  // M (y, z) = N (u_V, u_I), rows: the nU equations z = U^T x, then the
  // a equations A^T x = u_V.
  itpp::mat M(u + a, a + u), N(u + a, p);
  M.zeros();
  N.zeros();
  M.set_submatrix(0, 0, -SP.get_cols(0, a - 1));
  M.set_submatrix(0, a, SP * S - itpp::eye(u));
  M.set_submatrix(u, 0, -P.get(0, a - 1, 0, a - 1));
  M.set_submatrix(u, a, PS.get_rows(0, a - 1));
  for (int v = 0; v < a; ++v) N(u + v, v) = 1.0;
  if (n_i > 0) {
    N.set_submatrix(0, a, -SP.get_cols(a, p - 1));
    N.set_submatrix(u, a, -P.get(0, a - 1, a, p - 1));
  }
  itpp::mat Q;
  if (!itpp::ls_solve(M, N, Q)) return false;
  const itpp::mat Ry = Q.get_rows(0, a - 1);
  // w = S_E u_I - S_A y + S z for each unit input (columns).
  itpp::mat W = S * Q.get_rows(a, a + u - 1);
  W.set_submatrix(0, 0, W.get_rows(0, a - 1) - Ry);
  for (int l = 0; l < n_i; ++l) W(a + l, a + l) += 1.0;
  H.set_size(p, p);
  H.set_submatrix(0, 0, -Ry);
  if (n_i > 0) H.set_submatrix(a, 0, (P.get_rows(a, p - 1)) * W);
  for (int i = 0; i < H.size(); ++i)
    if (!std::isfinite(H(i))) return false;
  return true;
}

std::string entry_error_text(const EntryError& error, const std::vector<double>& frequencies,
                             const ModelPorts& ports) {
  const int n_vsrc = static_cast<int>(ports.vsrc_names.size());
  auto name = [&](int port) -> std::string {
    if (port < 0) return "?";
    return port < n_vsrc ? ports.vsrc_names[port] : ports.isrc_names[port - n_vsrc];
  };
  std::ostringstream text;
  text << error.error << " per port entry";
  if (error.point >= 0) {
    text << " (" << name(error.row) << " to " << name(error.col) << ", at ";
    const double f = frequencies[error.point];
    if (f == 0.0)
      text << "DC)";
    else
      text << f << " Hz)";
  }
  return text.str();
}

WriteStatus realize_for_writing(const ReducedModel& model, int n_isrc_nodes, int n_vsrc_nodes,
                                const RealizeOptions& options, std::vector<double>& frequencies,
                                RealizedModel& realized, std::vector<itpp::cmat>& written) {
  WriteStatus status = realize_model(model, n_isrc_nodes, n_vsrc_nodes, options, realized);
  const bool optimized = options.optimize && options.symmetric && model.n_red != model.n_red_nodes;
  // What fails alike with either congruence (the inductance block, a port
  // joined to an inductor) is the model's own fault, not the optimisation's.
  if (status != WriteStatus::ok &&
      !(optimized && (status == WriteStatus::congruence_failed || status == WriteStatus::not_finite)))
    return status;
  if (!optimized) {
    if (!written_responses(realized, frequencies, written)) written.clear();
    return status;
  }

  // The optimised congruence takes the internal conductance block as the
  // definite matrix of its eigenproblem. Nodes that reach the rest of the
  // circuit only through inductors (a resistor in series with inductors)
  // leave that block singular or nearly so: the eigenvectors grow without
  // bound and the congruence loses the model to rounding. It is kept only
  // when it answers like the default realisation.
  RealizedModel plain_model;
  RealizeOptions plain = options;
  plain.optimize = false;
  const WriteStatus optimized_status = status;
  status = realize_model(model, n_isrc_nodes, n_vsrc_nodes, plain, plain_model);
  if (status != WriteStatus::ok) return status;
  if (!written_responses(plain_model, frequencies, written)) written.clear();
  std::vector<itpp::cmat> optimized_written;
  std::ostringstream why;
  if (optimized_status != WriteStatus::ok) {
    why << (optimized_status == WriteStatus::congruence_failed
                ? "its internal conductance block is not positive definite"
                : write_status_text(optimized_status));
  } else if (written.empty() || !written_responses(realized, frequencies, optimized_written)) {
    why << "its realisation cannot be solved at every check frequency";
  } else {
    const EntryError apart = per_entry_error(written, optimized_written, model.Gr.rows() - model.n_red);
    if (apart.error <= kOptimizedModelTolerance) {
      written = std::move(optimized_written);
      return WriteStatus::ok;
    }
    why << "its realisation would answer " << apart.error
        << " per port entry apart from the default one, as its internal conductance block is singular or "
           "nearly so (nodes joined to the rest only through inductors make it so)";
  }
  std::cout << "** Warning: model optimization is declined for this model: " << why.str()
            << "; the default realisation is written" << std::endl;
  realized = std::move(plain_model);
  return WriteStatus::ok;
}

WriteStatus realize_and_check(const ReducedModel& model, const ModelPorts& ports, const RealizeOptions& options,
                              const CheckReference& reference, RealizedModel& realized, std::string& refusal) {
  refusal.clear();
  std::vector<double> frequencies = reference.frequencies;
  std::vector<itpp::cmat> written;
  const WriteStatus status = realize_for_writing(model, ports.n_isrc_nodes, ports.n_vsrc_nodes, options,
                                                 frequencies, realized, written);
  if (status != WriteStatus::ok) return status;
  EntryError error;
  if (written.empty() || !error_against_reduced(model, written, frequencies, error)) {
    refusal = "the written netlist or its reduced model cannot be solved at every check frequency";
    return status;
  }
  if (!(error.error <= kWrittenModelTolerance)) {
    refusal = "the written netlist would be " + entry_error_text(error, frequencies, ports) +
              " off the reduced model it realises";
    return status;
  }
  // The written netlist at DC (frequencies[0]) against the full circuit.
  const int n_vsrc = model.Gr.rows() - model.n_red;
  const EntryError dc = per_entry_error({itpp::to_cmat(reference.full_dc)}, {written[0]}, n_vsrc);
  if (reference.dc_binds) {
    if (!(dc.error <= kDcModelTolerance))
      refusal = "the written netlist would be " + entry_error_text(dc, frequencies, ports) + " off the full circuit";
    return status;
  }
  std::cout << "** the model's error at DC against the full circuit: " << dc.error << " per port entry"
            << std::endl;
  if (!(dc.error <= kAdaptiveDcWarning)) {
    std::cout << "** Warning: the model is " << entry_error_text(dc, frequencies, ports)
              << " off the full circuit; a smaller -e or a lower -b makes it closer" << std::endl;
  }
  return status;
}
