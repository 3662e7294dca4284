#include "app/driver.h"

#include "netlist/exchange_files.h"
#include "netlist/model_check.h"
#include "netlist/parser.h"
#include "netlist/writer.h"
#include "reduction/adaptive_basis.h"
#include "reduction/dc_response.h"
#include "reduction/krylov_basis.h"
#include "reduction/port_arrangement.h"
#include "reduction/port_solves.h"
#include "reduction/projection.h"
#include "reduction/sampling_basis.h"
#include "reduction/sparse_lu.h"
#include "reduction/sparse_symmetry.h"
#include "util/line_split.h"
#include "util/text_io.h"

#include <itpp/base/timing.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string_view>
#include <utility>

namespace {

const char* const kStars = "**********************************************************************";

// The adaptive method's fixed settings: a check grid of 50 points per decade
// that keeps the points above the threshold, at most 10 new frequencies per
// iteration, and the singular values' energy cut.
const int kAdaptiveGridMode = 2;
const int kAdaptivePointsPerDecade = 50;
const int kAdaptiveMaxNewPoints = 10;
const float kAdaptiveEnergyTol = 1e-7f;

// A ".end" card: the end of the netlist for a simulator.
bool ends_netlist(std::string_view line, std::vector<std::string_view>& fields) {
  split_line(line, " \t", fields);
  return !fields.empty() && is_end_card(fields[0]);
}

// Appends the netlist's own text to output under the comment line
// "* <netlist><comment>", leaving out marker lines (second "_"-separated field
// "qurel"), and ends with an empty line. The copy of a piece of a split
// netlist stops before a ".end" card, which would end the collected output
// early. Returns kNetlistCopied, or kNetlistFileFailed (output as before)
// after an error line when the netlist cannot be read or the output written.
int copy_unreduced(const std::string& netlist, const std::string& output, const std::string& comment,
                   bool single) {
  TextReader in;
  if (!open_reader(in, netlist)) {
    std::cout << "** Error: cannot read " << netlist << " to copy it into the output: " << std::strerror(errno)
              << std::endl;
    return kNetlistFileFailed;
  }
  TextWriter out;
  if (!open_appending_writer(out, output)) {
    std::cout << "** Error: " << write_failure_text(out) << std::endl;
    return kNetlistFileFailed;
  }
  out.buffer += "* " + netlist + comment + "\n";
  std::string_view line;
  std::vector<std::string_view> fields;
  while (read_line(in, line)) {
    if (!single && ends_netlist(line, fields)) break;
    split_line(line, "_", fields);
    if (fields.size() >= 2 && fields[1] == "qurel") continue;
    out.buffer.append(line.data(), line.size());
    out.buffer += '\n';
    flush_if_full(out);
  }
  if (in.failed) {
    undo_writer(out);
    std::cout << "** Error: could not read " << netlist << " to the end to copy it into the output" << std::endl;
    return kNetlistFileFailed;
  }
  out.buffer += '\n';
  if (!close_writer(out)) {
    std::cout << "** Error: " << write_failure_text(out) << "; the output is left as it was before this netlist"
              << std::endl;
    return kNetlistFileFailed;
  }
  return kNetlistCopied;
}

// The way out for a circuit that cannot be reduced after all: the error line,
// then the unreduced copy, so that a split output keeps every piece.
int refuse_and_copy(const std::string& netlist, const std::string& output, const std::string& cause, bool single) {
  std::cout << "** Error: " << netlist << " is not reduced: " << cause << std::endl;
  std::cout << "** Reduction will not be performed on this circuit." << std::endl;
  return copy_unreduced(netlist, output, " is not reduced", single);
}

// A netlist that is not reduced and not copied when it is a single one (the
// parser has refused it, or the method is unknown): a piece is copied all the
// same, so that the collected output keeps every piece of the circuit.
int not_reduced(const std::string& netlist, const std::string& output, bool single) {
  return single ? kNetlistRefused : copy_unreduced(netlist, output, " is not reduced", single);
}

bool model_is_finite(const ReducedModel& model) {
  for (const itpp::mat* M : {&model.Gr, &model.Cr, &model.Br})
    if (!all_finite(M->_data(), static_cast<size_t>(M->size()))) return false;
  return true;
}

// A dense IT++ matrix counts its entries in an int: true when rows x columns
// would not fit (written as a division, since columns may come straight from
// the command line).
bool too_large_to_hold(int64_t rows, int64_t columns) { return rows > 0 && columns > INT_MAX / rows; }

std::string solver_failure(int64_t status) {
  if (status == kDenseDecompositionFailed) return lu_status_text(status);
  std::string text = "the sparse LU factorisation failed (" + lu_status_text(status) + ")";
  // Every net has a DC path to ground by then (the parser's check), so what
  // is left is numerical.
  if (status == kLuSingularMatrix)
    text += "; likely causes: negative resistances or G cards that cancel a net's conductance to ground, "
            "element values too far apart for double precision";
  return text;
}

// Everything reduce_netlist does; std::bad_alloc from the libraries passes.
int reduce_steps(const std::string& netlist, ReductionOptions opts, const std::string& output, int piece_index,
                 bool single, const ReservedNames* reserved_names) {
  itpp::Real_Timer parser_timer, reduction_timer, realization_timer;
  const auto refuse = [single](const std::string& file, const std::string& out, const std::string& cause) {
    return refuse_and_copy(file, out, cause, single);
  };

  std::cout << std::endl << kStars << std::endl;
  std::cout << "** reducing " << netlist << std::endl;
  std::cout << "** parsering original spice netlist ... \n";
  parser_timer.start();
  std::cout << "** input file name: " << netlist << std::endl;
  NetlistChecks checks;
  const int parsed = parse_netlist(netlist, &checks);
  // The parser has said why it refused or could not write.
  if (parsed == 0) return not_reduced(netlist, output, single);
  if (parsed < 0) return kNetlistFileFailed;
  std::cout << "** parsering finished !" << std::endl;
  parser_timer.stop();
  reduction_timer.start();

  ParsedCircuit circuit;
  // The files were written a moment ago: one that cannot be read back is a
  // failing file system, not a netlist to copy (the reader has said which).
  if (!read_exchange_files(netlist, circuit)) return kNetlistFileFailed;
  const int n = circuit.B.rows();
  const int p = circuit.B.cols();
  const int nV = circuit.n_vsrc;
  const int k = circuit.first_inductor_index;

  std::cout << "\n";
  std::cout << "** printing the original circuit information ..." << std::endl;
  std::cout << "** the original order of given circuit: " << n << std::endl;
  std::cout << "** the number of sources: " << p << std::endl;
  std::cout << "** the number of voltage sources: " << nV << std::endl;
  std::cout << "** the number of current sources: " << p - nV << std::endl;
  std::cout << "** the index of the first inductor: " << k << std::endl;
  std::cout << std::endl;
  std::cout << "** checking the user input order ..." << std::endl;

  // Without a port there is nothing to keep, and the bounds below divide by p.
  if (p == 0) {
    std::cout << "** Warning: " << netlist << " has no port source and will not be reduced."
              << std::endl;
    return copy_unreduced(netlist, output, " is not reduced", single);
  }

  // The basis builders start from one column per port and one more per
  // voltage source between two non-ground nodes (see start_columns); the
  // bounds below count basis columns, so they count those too. Without such
  // sources pb = p.
  const int pb = p + count_floating_voltage_sources(circuit.G, k, nV);
  int max_q = (n - pb) / 2 - pb;
  if (opts.mode == "delay") max_q = std::min(max_q, (k - pb - 1) / pb);
  if (opts.order > max_q) {
    if (max_q <= 0) {
      std::cout << "** Warning: this circuit is too small and will not be reduced." << std::endl;
    } else {
      std::cout << "** Warning: reduced order is too large, please set it smaller than " << max_q
                << std::endl;
    }
    std::cout << "** Reduction will not be performed on this circuit." << std::endl;
    return copy_unreduced(netlist, output, " is small and not reduced", single);
  }

  const bool analog = opts.mode == "analog";
  const bool by_order = analog && opts.alg == "by_order";
  const bool adaptive = analog && opts.alg == "adaptive";
  // In 64 bits: nsamp comes unchecked from the command line.
  if (by_order && (static_cast<int64_t>(opts.nsamp) + 1) * pb < opts.order) {
    std::cout << "** Warning: not enough sampling points to form the desired compact model, \n";
    opts.nsamp = opts.order / pb;
    std::cout << "** the number of sampling points is changed to " << opts.nsamp << ".\n";
  }
  // The sampling methods take logarithms of the frequencies and need at least
  // one sampling point; refused here rather than met as a failure inside them.
  if (by_order && opts.nsamp < 1) {
    return refuse(netlist, output,
                  "the number of sampling points should be a positive integer, not " +
                      std::to_string(opts.nsamp));
  }
  // The sampled block holds one column per start column and sampling point
  // over the n - nV arranged unknowns.
  if (by_order && too_large_to_hold(n - nV, static_cast<int64_t>(opts.nsamp) * pb)) {
    return refuse(netlist, output,
                  std::to_string(opts.nsamp) + " sampling points of " + std::to_string(p) +
                      " ports make a sample block too large to hold; choose fewer with -n");
  }
  // The same limit for the basis itself: order blocks of pb columns in delay
  // mode, order singular vectors and pb zero-frequency columns with by_order,
  // and the first samples of the adaptive method (two frequencies, each start
  // column with its conjugate).
  const int64_t basis_columns = opts.mode == "delay" ? static_cast<int64_t>(opts.order) * pb
                                : by_order ? static_cast<int64_t>(opts.order) + pb
                                : adaptive ? static_cast<int64_t>(4) * pb
                                           : 0;
  if (basis_columns > 0 && too_large_to_hold(n - nV, basis_columns)) {
    if (adaptive) {
      return refuse(netlist, output,
                    "the first samples of " + std::to_string(p) + " ports over " +
                        std::to_string(n - nV) + " unknowns are too large to hold");
    }
    return refuse(netlist, output,
                  "a basis of order " + std::to_string(opts.order) + " for " + std::to_string(p) +
                      " ports over " + std::to_string(n - nV) +
                      " unknowns is too large to hold; choose a smaller order with -q");
  }
  if ((by_order || adaptive) && !(opts.fmin > 0.0 && opts.fmax > 0.0)) {
    std::ostringstream range;
    range << "the frequency range [" << opts.fmin << ", " << opts.fmax << "] should lie above 0";
    return refuse(netlist, output, range.str());
  }
  // A frequency beyond the range of double (-a 1e400) reads as infinity.
  if ((by_order || adaptive) && !(std::isfinite(opts.fmin) && std::isfinite(opts.fmax))) {
    std::ostringstream range;
    range << "the frequency range [" << opts.fmin << ", " << opts.fmax << "] should be finite";
    return refuse(netlist, output, range.str());
  }
  std::cout << "** user input order check passed!" << std::endl;
  // A G that is singular by the netlist's structure gives no model that holds
  // at DC, in any mode; refused alike here rather than met (or, rounding
  // leaving a tiny pivot, not met) in a factorisation.
  if (!checks.dc_fault.empty()) return refuse(netlist, output, checks.dc_fault);

  itpp::Sparse_Mat<double> G_out, C_out, B_out;
  PortLayout layout;
  const ArrangeStatus arranged =
      arrange_ports(circuit.G, circuit.C, circuit.B, G_out, C_out, B_out, k, nV, layout);
  // The originals are spent either way; release them before the basis is built.
  circuit.G.set_size(0, 0);
  circuit.C.set_size(0, 0);
  circuit.B.set_size(0, 0);
  if (arranged != ArrangeStatus::ok) {
    return refuse(
        netlist, output,
        std::string("the ports are outside the limits: ") + arrange_status_text(arranged));
  }

  // G cards can make the conductance matrix non-symmetric, and then the
  // model too; the writer realises the part that resistors cannot. Exact:
  // rounding in the projection would blur a test on the model. The matrix is
  // tested only when the stamps leave it open.
  const bool symmetric = checks.symmetric_conductance || leading_block_is_symmetric(G_out, k - 1);

  // The basis builders start from B_out and a column per voltage source
  // between two non-ground nodes, so that the basis holds both of its port
  // nodes; the projection still takes B_out.
  itpp::Sparse_Mat<double> B_start;
  const itpp::Sparse_Mat<double>& B_basis =
      start_columns(B_out, layout, B_start) > 0 ? B_start : B_out;

  itpp::mat V;
  // B_basis^T G_out^-1 B_basis, the circuit's port response at DC that the
  // written model is checked against.
  itpp::mat dc_response;
  int64_t status = 0;
  if (opts.mode == "delay") {
    std::cout << std::endl << "** in delay mode ..." << std::endl;
    status = krylov_basis(opts.order, G_out, C_out, B_basis, V, &dc_response);
  } else if (by_order) {
    std::cout << std::endl << "** in analog mode ..." << std::endl;
    status = sampling_basis(G_out, C_out, B_basis, V, opts.order, opts.nsamp, opts.fmax, opts.fmin,
                            &dc_response);
  } else if (adaptive) {
    std::cout << std::endl << "** adaptive method is used ..." << std::endl;
    status =
        adaptive_basis(G_out, C_out, B_basis, V, kAdaptiveGridMode, kAdaptivePointsPerDecade,
                       opts.fmin, opts.fmax, opts.err, kAdaptiveEnergyTol, kAdaptiveMaxNewPoints);
    // The samples hold no zero-frequency solution: one factorisation of G.
    if (lu_ok(status)) status = dc_port_response(G_out, B_basis, dc_response);
  } else if (analog) {
    std::cout << "** Error: Ah-oh! the reduction method currently not supported\n" << std::endl;
    return not_reduced(netlist, output, single);
  } else {
    std::cout << "** Error: reduction mode should be 'delay' or 'analog'\n";
    return not_reduced(netlist, output, single);
  }
  if (!lu_ok(status)) return refuse(netlist, output, solver_failure(status));

  ReducedModel model;
  project_model(G_out, C_out, B_out, model, V, k, nV, layout);
  if (!model_is_finite(model)) {
    return refuse(netlist, output, write_status_text(WriteStatus::not_finite));
  }
  CheckReference reference;
  if (opts.mode != "delay") reference.frequencies = band_frequencies(opts.fmin, opts.fmax);
  reference.dc_binds = !adaptive;
  if (!hybrid_dc_from_arranged(dc_response, B_out, nV, reference.full_dc)) {
    return refuse(netlist, output, "the circuit has no port response at DC");
  }
  std::cout << "\n";
  std::cout << "** reduction is finished\n";
  std::cout << "** the final reduced circuit size (order): " << model.Br.rows() << std::endl;
  reduction_timer.stop();
  realization_timer.start();
  std::cout << "** writing the reduced circuit into " << output << " ... " << std::endl;

  // The netlist's own names that generated ones could equal (the node names
  // matter; its element names other than sources never reach the output, but
  // telling them apart would need a parse).
  ReservedNames own_names;
  if (reserved_names == nullptr) {
    (void) collect_reserved_names(netlist, own_names);
    reserved_names = &own_names;
  }
  const ModelPorts ports{layout.n_isrc_nodes, layout.n_vsrc_nodes, std::move(circuit.isrc_names),
                         std::move(circuit.vsrc_names), std::move(circuit.isrc_terminals),
                         std::move(circuit.vsrc_terminals)};
  RealizeOptions realize;
  realize.optimize = opts.optimize;
  realize.symmetric = symmetric;
  WriteSettings settings;
  settings.output = output;
  settings.piece_index = piece_index;
  settings.single = single;
  settings.reserved_names = reserved_names;
  // Nothing is written that does not answer like the reduced model, and in
  // delay and by_order mode like the full circuit at DC.
  RealizedModel realized;
  std::string mismatch;
  const WriteStatus realised = realize_and_check(model, ports, realize, reference, realized, mismatch);
  if (realised != WriteStatus::ok) return refuse(netlist, output, write_status_text(realised));
  if (!mismatch.empty()) return refuse(netlist, output, mismatch);
  // The writer has said why the output could not take the model.
  if (write_realized_model(realized, ports, settings) != WriteStatus::ok) return kNetlistFileFailed;
  std::puts("** done");
  realization_timer.stop();

  std::cout << std::endl;
  std::cout << "** parser time: " << parser_timer.get_time() << std::endl;
  std::cout << "** reduction time: " << reduction_timer.get_time() << std::endl;
  std::cout << "** realization time: " << realization_timer.get_time() << std::endl;
  std::cout << std::endl;
  return kNetlistReduced;
}

}  // namespace

int reduce_netlist(std::string netlist, ReductionOptions opts, std::string output, int piece_index,
                   bool single, const ReservedNames* reserved_names) {
  // The libraries allocate with new: a circuit too large for the memory left
  // is refused like any other, and nothing of it is left half-written (the
  // output's writers undo themselves on the way out).
  try {
    return reduce_steps(netlist, opts, output, piece_index, single, reserved_names);
  } catch (const std::bad_alloc&) {
    discard_exchange_files(netlist);
    std::cout << "** Error: out of memory while reducing " << netlist << std::endl;
    std::cout << "** Reduction will not be performed on this circuit." << std::endl;
    return not_reduced(netlist, output, single);
  }
}
