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
  if (status == kLuSingularMatrix || status == kLuSingularToRounding)
    text += "; likely causes: negative resistances or G cards that cancel a net's conductance to ground, "
            "element values too far apart for double precision";
  return text;
}

// What one call of the driver knows as it goes, step by step.
struct Reduction {
  std::string netlist;
  ReductionOptions opts;  // the call's own copy: nsamp may be raised
  std::string output;       // the file appended to
  std::string output_name;  // what messages call it
  int piece_index = 0;
  bool single = true;
  const ReservedNames* reserved_names = nullptr;
  itpp::Real_Timer parser_timer, reduction_timer, realization_timer;
  NetlistChecks checks;
  ParsedCircuit circuit;
  int n = 0, p = 0, nV = 0, k = 0;  // unknowns, ports, voltage sources, first inductor index
  // Basis columns per block: one per port and one more per voltage source
  // between two non-ground nodes (see start_columns), so that the bounds
  // count the basis that the builders really start from.
  int pb = 0;
  bool by_order = false, adaptive = false;
  itpp::Sparse_Mat<double> G_out, C_out, B_out, B_start;
  PortLayout layout;
  bool symmetric = true;  // the arranged conductance node block
  itpp::mat V;
  // B_basis^T G_out^-1 B_basis, the circuit's port response at DC that the
  // written model is checked against.
  itpp::mat dc_response;
  ReducedModel model;
  CheckReference reference;  // what the written model is checked against
  int result = kNetlistReduced;  // what the call returns once a step stops it
};

// A step that ends the call: its result is kept for reduce_steps to return.
bool stop_with(Reduction& r, int result) {
  r.result = result;
  return false;
}

bool refuse(Reduction& r, const std::string& cause) {
  return stop_with(r, refuse_and_copy(r.netlist, r.output, cause, r.single));
}

void print_start(Reduction& r) {
  std::cout << std::endl << kStars << std::endl;
  std::cout << "** reducing " << r.netlist << std::endl;
  std::cout << "** parsering original spice netlist ... \n";
  r.parser_timer.start();
  std::cout << "** input file name: " << r.netlist << std::endl;
}

bool parse(Reduction& r) {
  const int parsed = parse_netlist(r.netlist, &r.checks);
  // The parser has said why it refused, stopped or could not write.
  if (parsed == kParseNonlinearDevice) return stop_with(r, kNetlistFatal);
  if (parsed == 0) return stop_with(r, not_reduced(r.netlist, r.output, r.single));
  if (parsed < 0) return stop_with(r, kNetlistFileFailed);
  std::cout << "** parsering finished !" << std::endl;
  r.parser_timer.stop();
  r.reduction_timer.start();
  return true;
}

bool read_back(Reduction& r) {
  // The files were written a moment ago: one that cannot be read back is a
  // failing file system, not a netlist to copy (the reader has said which).
  bool source_type_unknown = false;
  if (!read_exchange_files(r.netlist, r.circuit, &source_type_unknown))
    return stop_with(r, source_type_unknown ? kNetlistFatal : kNetlistFileFailed);
  r.n = r.circuit.B.rows();
  r.p = r.circuit.B.cols();
  r.nV = r.circuit.n_vsrc;
  r.k = r.circuit.first_inductor_index;
  return true;
}

void print_figures(const Reduction& r) {
  std::cout << "\n";
  std::cout << "** printing the original circuit information ..." << std::endl;
  std::cout << "** the original order of given circuit: " << r.n << std::endl;
  std::cout << "** the number of sources: " << r.p << std::endl;
  std::cout << "** the number of voltage sources: " << r.nV << std::endl;
  std::cout << "** the number of current sources: " << r.p - r.nV << std::endl;
  std::cout << "** the index of the first inductor: " << r.k << std::endl;
  std::cout << std::endl;
  std::cout << "** checking the user input order ..." << std::endl;
}

// The order bound; a circuit too small for the order is copied.
bool check_order(Reduction& r) {
  // Without a port there is nothing to keep, and the bounds below divide by p.
  if (r.p == 0) {
    std::cout << "** Warning: " << r.netlist << " has no port source and will not be reduced." << std::endl;
    return stop_with(r, copy_unreduced(r.netlist, r.output, " is not reduced", r.single));
  }
  r.pb = r.p + count_floating_voltage_sources(r.circuit.G, r.k, r.nV);
  const int pb = r.pb;
  int max_q = (r.n - pb) / 2 - pb;
  if (r.opts.mode == "delay") max_q = std::min(max_q, (r.k - pb - 1) / pb);
  if (r.opts.order <= max_q) return true;
  if (max_q <= 0) {
    std::cout << "** Warning: this circuit is too small and will not be reduced." << std::endl;
  } else {
    std::cout << "** Warning: reduced order is too large, please set it smaller than " << max_q << std::endl;
  }
  std::cout << "** Reduction will not be performed on this circuit." << std::endl;
  return stop_with(r, copy_unreduced(r.netlist, r.output, " is small and not reduced", r.single));
}

void raise_sampling_points(Reduction& r) {
  // In 64 bits: nsamp comes unchecked from the command line.
  if (r.by_order && (static_cast<int64_t>(r.opts.nsamp) + 1) * r.pb < r.opts.order) {
    std::cout << "** Warning: not enough sampling points to form the desired compact model, \n";
    r.opts.nsamp = r.opts.order / r.pb;
    std::cout << "** the number of sampling points is changed to " << r.opts.nsamp << ".\n";
  }
}

// What the method needs that the options or the circuit's size may deny it;
// refused here rather than met as a failure inside the method.
bool check_method_limits(Reduction& r) {
  const ReductionOptions& opts = r.opts;
  const int unknowns = r.n - r.nV;
  // The sampling methods take logarithms of the frequencies and need at least
  // one sampling point.
  if (r.by_order && opts.nsamp < 1)
    return refuse(r, "the number of sampling points should be a positive integer, not " + std::to_string(opts.nsamp));
  // The sampled block holds one column per start column and sampling point
  // over the n - nV arranged unknowns.
  if (r.by_order && too_large_to_hold(unknowns, static_cast<int64_t>(opts.nsamp) * r.pb)) {
    return refuse(r, std::to_string(opts.nsamp) + " sampling points of " + std::to_string(r.p) +
                         " ports make a sample block too large to hold; choose fewer with -n");
  }
  // The same limit for the basis itself: order blocks of pb columns in delay
  // mode, order singular vectors and pb zero-frequency columns with by_order,
  // and the first samples of the adaptive method (two frequencies, each start
  // column with its conjugate).
  const int64_t basis_columns = opts.mode == "delay" ? static_cast<int64_t>(opts.order) * r.pb
                                : r.by_order         ? static_cast<int64_t>(opts.order) + r.pb
                                : r.adaptive         ? static_cast<int64_t>(4) * r.pb
                                                     : 0;
  if (basis_columns > 0 && too_large_to_hold(unknowns, basis_columns)) {
    if (r.adaptive) {
      return refuse(r, "the first samples of " + std::to_string(r.p) + " ports over " + std::to_string(unknowns) +
                           " unknowns are too large to hold");
    }
    return refuse(r, "a basis of order " + std::to_string(opts.order) + " for " + std::to_string(r.p) +
                         " ports over " + std::to_string(unknowns) +
                         " unknowns is too large to hold; choose a smaller order with -q");
  }
  if ((r.by_order || r.adaptive) && !(opts.fmin > 0.0 && opts.fmax > 0.0)) {
    std::ostringstream range;
    range << "the frequency range [" << opts.fmin << ", " << opts.fmax << "] should lie above 0";
    return refuse(r, range.str());
  }
  // A frequency beyond the range of double (-a 1e400) reads as infinity.
  if ((r.by_order || r.adaptive) && !(std::isfinite(opts.fmin) && std::isfinite(opts.fmax))) {
    std::ostringstream range;
    range << "the frequency range [" << opts.fmin << ", " << opts.fmax << "] should be finite";
    return refuse(r, range.str());
  }
  std::cout << "** user input order check passed!" << std::endl;
  // A G that is singular by the netlist's structure gives no model that holds
  // at DC, in any mode; refused alike here rather than met (or, rounding
  // leaving a tiny pivot, not met) in a factorisation.
  if (!r.checks.dc_fault.empty()) return refuse(r, r.checks.dc_fault);
  return true;
}

bool arrange(Reduction& r) {
  ParsedCircuit& c = r.circuit;
  const ArrangeStatus arranged = arrange_ports(c.G, c.C, c.B, r.G_out, r.C_out, r.B_out, r.k, r.nV, r.layout);
  // The originals are spent either way; release them before the basis is built.
  c.G.set_size(0, 0);
  c.C.set_size(0, 0);
  c.B.set_size(0, 0);
  // The arrangement has printed the row: matrices that are not the parser's.
  if (arranged == ArrangeStatus::voltage_source_row) return stop_with(r, kNetlistFatal);
  if (arranged != ArrangeStatus::ok)
    return refuse(r, std::string("the ports are outside the limits: ") + arrange_status_text(arranged));
  // G cards can make the conductance matrix non-symmetric, and then the
  // model too; the writer realises the part that resistors cannot. Exact:
  // rounding in the projection would blur a test on the model. The matrix is
  // tested only when the stamps leave it open.
  r.symmetric = r.checks.symmetric_conductance || leading_block_is_symmetric(r.G_out, r.k - 1);
  return true;
}

bool build_basis(Reduction& r) {
  const ReductionOptions& opts = r.opts;
  // The basis builders start from B_out and a column per voltage source
  // between two non-ground nodes, so that the basis holds both of its port
  // nodes; the projection still takes B_out.
  const itpp::Sparse_Mat<double>& B_basis = start_columns(r.B_out, r.layout, r.B_start) > 0 ? r.B_start : r.B_out;
  int64_t status = 0;
  if (opts.mode == "delay") {
    std::cout << std::endl << "** in delay mode ..." << std::endl;
    status = krylov_basis(opts.order, r.G_out, r.C_out, B_basis, r.V, &r.dc_response);
  } else if (r.by_order) {
    std::cout << std::endl << "** in analog mode ..." << std::endl;
    status = sampling_basis(r.G_out, r.C_out, B_basis, r.V, opts.order, opts.nsamp, opts.fmax, opts.fmin,
                            &r.dc_response);
  } else if (r.adaptive) {
    std::cout << std::endl << "** adaptive method is used ..." << std::endl;
    status = adaptive_basis(r.G_out, r.C_out, B_basis, r.V, kAdaptiveGridMode, kAdaptivePointsPerDecade, opts.fmin,
                            opts.fmax, opts.err, kAdaptiveEnergyTol, kAdaptiveMaxNewPoints);
    // The samples hold no zero-frequency solution: one factorisation of G.
    if (lu_ok(status)) status = dc_port_response(r.G_out, B_basis, r.dc_response);
  } else if (opts.mode == "analog") {
    std::cout << "** Error: Ah-oh! the reduction method currently not supported\n" << std::endl;
    return stop_with(r, not_reduced(r.netlist, r.output, r.single));
  } else {
    std::cout << "** Error: reduction mode should be 'delay' or 'analog'\n";
    return stop_with(r, not_reduced(r.netlist, r.output, r.single));
  }
  if (!lu_ok(status)) return refuse(r, solver_failure(status));
  return true;
}

bool project(Reduction& r) {
  project_model(r.G_out, r.C_out, r.B_out, r.model, r.V, r.k, r.nV, r.layout);
  if (!model_is_finite(r.model)) return refuse(r, write_status_text(WriteStatus::not_finite));
  if (r.opts.mode != "delay") r.reference.frequencies = band_frequencies(r.opts.fmin, r.opts.fmax);
  r.reference.dc_binds = !r.adaptive;
  if (!hybrid_dc_from_arranged(r.dc_response, r.B_out, r.nV, r.reference.full_dc))
    return refuse(r, "the circuit has no port response at DC");
  std::cout << "\n";
  std::cout << "** reduction is finished\n";
  std::cout << "** the final reduced circuit size (order): " << r.model.Br.rows() << std::endl;
  r.reduction_timer.stop();
  r.realization_timer.start();
  std::cout << "** writing the reduced circuit into " << r.output_name << " ... " << std::endl;
  return true;
}

// The writer's call, a step of its own.
bool write_model(Reduction& r) {
  // The netlist's own names that generated ones could equal (the node names
  // matter; its element names other than sources never reach the output, but
  // telling them apart would need a parse).
  ReservedNames own_names;
  const ReservedNames* reserved_names = r.reserved_names;
  if (reserved_names == nullptr) {
    (void) collect_reserved_names(r.netlist, own_names);
    reserved_names = &own_names;
  }
  ParsedCircuit& c = r.circuit;
  const ModelPorts ports{r.layout.n_isrc_nodes, r.layout.n_vsrc_nodes, std::move(c.isrc_names),
                         std::move(c.vsrc_names), std::move(c.isrc_terminals), std::move(c.vsrc_terminals)};
  RealizeOptions realize;
  realize.optimize = r.opts.optimize;
  realize.symmetric = r.symmetric;
  WriteSettings settings;
  settings.output = r.output;
  settings.piece_index = r.piece_index;
  settings.single = r.single;
  settings.reserved_names = reserved_names;
  // Nothing is written that does not answer like the reduced model, and in
  // delay and by_order mode like the full circuit at DC.
  RealizedModel realized;
  std::string mismatch;
  const WriteStatus realised = realize_and_check(r.model, ports, realize, r.reference, realized, mismatch);
  if (realised != WriteStatus::ok) return refuse(r, write_status_text(realised));
  if (!mismatch.empty()) return refuse(r, mismatch);
  // The writer has said why the output could not take the model.
  if (write_realized_model(realized, ports, settings) != WriteStatus::ok) return stop_with(r, kNetlistFileFailed);
  std::puts("** done");
  r.realization_timer.stop();
  return true;
}

void print_timings(const Reduction& r) {
  std::cout << std::endl;
  std::cout << "** parser time: " << r.parser_timer.get_time() << std::endl;
  std::cout << "** reduction time: " << r.reduction_timer.get_time() << std::endl;
  std::cout << "** realization time: " << r.realization_timer.get_time() << std::endl;
  std::cout << std::endl;
}

// Everything reduce_netlist does, in its order; std::bad_alloc from the
// libraries passes.
int reduce_steps(Reduction& r) {
  const bool analog = r.opts.mode == "analog";
  r.by_order = analog && r.opts.alg == "by_order";
  r.adaptive = analog && r.opts.alg == "adaptive";
  print_start(r);
  if (!parse(r) || !read_back(r)) return r.result;
  print_figures(r);
  if (!check_order(r)) return r.result;
  raise_sampling_points(r);
  if (!check_method_limits(r) || !arrange(r) || !build_basis(r) || !project(r) || !write_model(r)) return r.result;
  print_timings(r);
  return kNetlistReduced;
}

}  // namespace

int reduce_netlist(std::string netlist, ReductionOptions opts, std::string output, int piece_index,
                   bool single, const ReservedNames* reserved_names, const std::string& output_name) {
  // The libraries allocate with new: a circuit too large for the memory left
  // is refused like any other, and nothing of it is left half-written (the
  // output's writers undo themselves on the way out).
  try {
    Reduction r;
    r.netlist = netlist;
    r.opts = opts;
    r.output = output;
    r.output_name = output_name.empty() ? output : output_name;
    r.piece_index = piece_index;
    r.single = single;
    r.reserved_names = reserved_names;
    return reduce_steps(r);
  } catch (const std::bad_alloc&) {
    discard_exchange_files(netlist);
    std::cout << "** Error: out of memory while reducing " << netlist << std::endl;
    std::cout << "** Reduction will not be performed on this circuit." << std::endl;
    // A single netlist's run stops and leaves its output as it was; a piece
    // is copied, so that the collected output keeps every piece.
    return single ? kNetlistOutOfMemory : copy_unreduced(netlist, output, " is not reduced", single);
  }
}
