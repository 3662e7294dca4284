// The check of every written model: the port response of the netlist that is
// about to be written, computed from its realised element values, against the
// reduced model it realises, and the reduced model at zero frequency against
// the full circuit, whose response there the basis builders have solved for.
//
// Errors are per port entry (linalg/port_response.h): |dH_ij| / sqrt(d_i d_j)
// of the hybrid port matrix, so that no entry hides behind a larger one.
// Everything here works on the reduced model (p x p responses, solves of the
// reduced size); nothing is of the full circuit's size but P, p x p.
#pragma once

#include "linalg/port_response.h"
#include "netlist/realization.h"
#include "netlist/writer.h"
#include "reduction/projection.h"

#include <itpp/base/mat.h>
#include <itpp/base/smat.h>

#include <string>
#include <vector>

// The largest error per port entry that a written model may have against
// the reduced model. Both are the same circuit: the congruences are exact, and
// what is left is rounding, of the products (about 1e-15 of the entries) and
// of the 15 significant digits of every written value (5e-15), which the
// model's conditioning magnifies: every fixture in every mode stays below
// 3e-10 with the default congruence and below 2e-7 with "-d". A fault of the
// realisation (a value lost or cleared, a port row changed) shows at 1e-5 and
// far beyond.
constexpr double kWrittenModelTolerance = 1e-6;

// The largest error per port entry that a model with "-d" may have against
// the same model realised without it, at every check frequency and DC,
// before the optimisation is declined: both realise one reduced model by
// exact congruences, so they differ by rounding alone unless the optimised
// congruence is ill-conditioned.
constexpr double kOptimizedModelTolerance = 1e-6;

// The largest error per port entry, at zero frequency, of the written model
// against the full circuit in delay and by_order mode. Their bases hold the
// zero-frequency solutions G^-1 B, so the projection reproduces them: what is
// left is the rounding of the sparse solves, about 1e-16 times the condition
// of G, which leaves a margin of ten thousand for circuits whose G has a
// condition of 1e6 (the fixtures stay below 1e-9), while the faults this
// guards against are off by 1e-2 and more.
constexpr double kDcModelTolerance = 1e-6;

// Above this error per port entry at zero frequency, an adaptive model is
// reported with a warning (it is written all the same: its sampling rule
// stops on an absolute residual and may leave the low end of the band loose).
constexpr double kAdaptiveDcWarning = 1e-3;

// The check frequencies (hertz) of a model built for the band fmin .. fmax:
// 0 (DC), then five points spaced logarithmically from fmin to fmax, both
// ends included (one point when they are equal).
std::vector<double> band_frequencies(double fmin, double fmax);

// The check frequencies of a model without a band (delay mode): 0, then
// 10^k / (2 pi tau) for k = -1 .. 3, with tau the slowest time constant seen
// at a port, max_i |M1_ii / M0_ii| from the first two moments (M0 = H(0),
// M1 = dH/ds at 0) of the realised model, which, unlike Gr of an RLC model,
// is regular at DC. A moment-matching model describes the circuit from DC up
// through its dominant poles near 1 / tau; the points span a decade below
// them to three decades above, where its faster modes are. Without a finite
// positive tau (no dynamics at the ports) the points are 0 and 1 Hz.
std::vector<double> dynamics_frequencies(const RealizedModel& realized);

// The full circuit's hybrid port matrix at zero frequency, H (p x p, ports in
// B's column order: the n_vsrc voltage sources, then the current sources),
// from P = Y^T G'^-1 Y (pb x pb) of the arranged circuit: G' has a unit
// conductance at every voltage-source port node, Y = [B_out, F] is the
// arranged port matrix with one start column e_a per voltage source between
// two non-ground nodes (reduction/port_arrangement.h, start_columns). With
// U the unit vectors of the voltage-source port nodes (U U^T the added
// conductances, U = Y S), K = G' - U U^T and z = U^T x, the circuit
// K x + A y = E u_I, A^T x = u_V becomes the small system in (y, z)
//   S^T P w = z,  S_A^T P w = u_V,  w = S_E u_I - S_A y + S z,
// after which H = [-y; S_E^T P w] for each unit input. Exact algebra: nothing
// of size n is needed. Returns false when the small system is singular (the
// circuit has no DC solution), H then unspecified.
bool hybrid_dc_from_arranged(const itpp::mat& P, const itpp::Sparse_Mat<double>& B_out, int n_vsrc,
                             itpp::mat& H);

// realize_model, and the port responses of the realisation at the
// frequencies (written; empty when it cannot be solved at one of them). An
// RLC model with options.optimize and a symmetric conductance block is
// realised twice, with and without the optimisation; the optimised one is
// kept only when it answers within kOptimizedModelTolerance per port entry
// of the default one at every frequency, DC included, and its congruence
// neither failed nor gave values that are not finite. Otherwise a
// "** Warning: model optimization is declined for this model: <why>; the
// default realisation is written" line says why, and the default one is kept.
// An empty frequencies receives dynamics_frequencies of the default realisation.
WriteStatus realize_for_writing(const ReducedModel& model, int n_isrc_nodes, int n_vsrc_nodes,
                                const RealizeOptions& options, std::vector<double>& frequencies,
                                RealizedModel& realized, std::vector<itpp::cmat>& written);

// What a written model is judged against.
struct CheckReference {
  // Hertz, DC (0) first: band_frequencies; empty for dynamics_frequencies
  // of the (default) realisation.
  std::vector<double> frequencies;
  // The full circuit's hybrid port matrix at DC (p x p; hybrid_dc_from_arranged).
  itpp::mat full_dc;
  // Whether a model off full_dc beyond kDcModelTolerance is refused (delay
  // and by_order mode) or only reported (adaptive mode).
  bool dc_binds = true;
};

// realize_for_writing, then the check: a realisation off the reduced model
// beyond kWrittenModelTolerance (at every check frequency but DC for an RLC
// model, whose inductor currents can leave Gr singular at DC), or (dc_binds)
// a realisation off the full circuit at DC beyond kDcModelTolerance, sets
// refusal to the cause, naming the error found and where. Without dc_binds the DC error is printed, "** the model's
// error at DC against the full circuit: <error> per port entry", followed
// above kAdaptiveDcWarning by a "** Warning: " line that says how far off the
// model is and what helps. Returns the status of realize_for_writing; refusal is
// empty when the model may be written.
WriteStatus realize_and_check(const ReducedModel& model, const ModelPorts& ports, const RealizeOptions& options,
                              const CheckReference& reference, RealizedModel& realized, std::string& refusal);

// "<error> per port entry (<source i> to <source j>, at <f> Hz)" for the
// messages, "at DC" for f = 0; the sources named as in ports.
std::string entry_error_text(const EntryError& error, const std::vector<double>& frequencies,
                             const ModelPorts& ports);
