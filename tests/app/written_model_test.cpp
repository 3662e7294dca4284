// Every written model is checked before "** done": qurel_cmd runs on RLC
// circuits whose models used to be written wrong without a word, and what it
// writes is judged in ngspice, per port entry of the hybrid matrix
// (|dH_ij| / sqrt(|H_ii| |H_jj|)), against the original netlist and, for -d,
// against the model written without -d.
#include "netlist_truth.h"
#include "spice_run.h"
#include "scratch_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The largest per-entry error of a against the reference b over all their
// frequencies; infinite when they do not match in shape or a value is not
// finite.
double worst_entry_error(const SpiceResponses& a, const SpiceResponses& b) {
  if (a.H.size() != b.H.size() || a.H.empty()) return INFINITY;
  double worst = 0.0;
  for (size_t k = 0; k < b.H.size(); ++k) {
    const itpp::cmat& x = a.H[k];
    const itpp::cmat& r = b.H[k];
    if (x.rows() != r.rows() || x.cols() != r.cols()) return INFINITY;
    for (int i = 0; i < r.rows(); ++i) {
      for (int j = 0; j < r.cols(); ++j) {
        const double e = std::abs(x(i, j) - r(i, j)) / std::sqrt(std::abs(r(i, i)) * std::abs(r(j, j)));
        if (!(e <= worst)) worst = std::isnan(e) ? INFINITY : e;
      }
    }
  }
  return worst;
}

class WrittenModel : public ScratchTest {
 protected:
  // Runs qurel_cmd on input (a netlist, or the stem of a split one) with the
  // options, writing output anew. A split run deletes its .int and .info
  // files, so they are made afresh (make_split) for each.
  ToolRun reduce(const std::string& input, const std::string& output, const std::string& options) {
    if (!split_piece_.empty() && input == "split.sp") make_split(split_piece_);
    std::remove(path(output).c_str());  // a split run appends to it
    const ToolRun run = run_tool(dir_, "-i " + input + " -o " + output + " " + options);
    EXPECT_EQ(run.exit_status, 0) << run.out;
    return run;
  }

  // The per-entry error of candidate against reference (netlists of the
  // scratch directory, ports those of the original) at DC and over sweep.
  double error(const std::string& candidate, const std::string& reference, const std::vector<std::string>& ports,
               const std::string& sweep) {
    SpiceResponses a, b;
    std::string why;
    if (!simulate_ports_dc(dir_, path(candidate), ports, a, why) ||
        !simulate_ports_dc(dir_, path(reference), ports, b, why)) {
      ADD_FAILURE() << why;
      return INFINITY;
    }
    double worst = worst_entry_error(a, b);
    if (!simulate_ports(dir_, path(candidate), ports, sweep, a, why) ||
        !simulate_ports(dir_, path(reference), ports, sweep, b, why)) {
      ADD_FAILURE() << why;
      return INFINITY;
    }
    return std::max(worst, worst_entry_error(a, b));
  }

  // The fixture as the only piece of a split netlist "split" (split.int,
  // split.info).
  void make_split(const std::string& fixture) {
    split_piece_ = fixture;
    write_file(path("split.int"), read_file(fixture_path(fixture)) + "**qurel_intercon_divide**\n");
    write_file(path("split.info"), "0 1\n");
  }

  std::string split_piece_;
};

struct OptimizeCase {
  const char* label;
  const char* fixture;
  const char* options;
  const char* sweep;       // the band the model is built for
  double original_bound;   // per entry against the original, DC and band
};

void PrintTo(const OptimizeCase& c, std::ostream* os) { *os << c.label; }

class OptimizedModel : public WrittenModel, public ::testing::WithParamInterface<OptimizeCase> {};

// The diagonalising congruences are exact: with -d the written netlist
// simulates like the one written without it, per entry within 1e-6 at DC and
// over the band, or -d is declined with a warning and the default model is
// written as it is without -d. Both answer like the original. Single and
// split alike.
TEST_P(OptimizedModel, AnswersLikeTheDefaultModelOrIsDeclined) {
  const OptimizeCase& c = GetParam();
  copy_fixture(c.fixture, dir_);
  make_split(c.fixture);
  const std::vector<std::string> ports = source_names(path(c.fixture), true);
  for (const char* input : {c.fixture, "split.sp"}) {
    SCOPED_TRACE(input);
    const ToolRun plain = reduce(input, "plain.sp", c.options);
    ASSERT_NE(plain.out.find("** done"), std::string::npos) << plain.out;
    const ToolRun optimized = reduce(input, "optimized.sp", std::string(c.options) + " -d");
    ASSERT_NE(optimized.out.find("** done"), std::string::npos) << optimized.out;
    const double original = error("plain.sp", c.fixture, ports, c.sweep);
    std::printf("%s %s: default model %.2e per entry off the original\n", c.label, input, original);
    EXPECT_LT(original, c.original_bound);
    if (optimized.out.find("** Warning: model optimization is declined for this model: ") != std::string::npos) {
      EXPECT_EQ(mask_run_dependent(read_file(path("optimized.sp"))), mask_run_dependent(read_file(path("plain.sp"))));
      std::printf("%s %s: -d declined\n", c.label, input);
      continue;
    }
    EXPECT_NE(optimized.out.find("** model optimization ..."), std::string::npos) << optimized.out;
    const double apart = error("optimized.sp", "plain.sp", ports, c.sweep);
    std::printf("%s %s: -d model %.2e per entry apart from the default one\n", c.label, input, apart);
    EXPECT_LT(apart, 1e-6);
  }
}

// The coupled lines with a voltage-source port, whose resistors each join two
// nodes reached only through inductors (before: -d wrote a model 0.31 per
// entry off in adaptive mode over 1 MHz to 10 GHz); the 25-segment line with
// an inductor to ground at an inner node, with the options it was reported
// with.
const OptimizeCase kOptimizeCases[] = {
    {"coupled_adaptive", "rlc_coupled_vport.sp", "-m analog --alg adaptive -b 1e6 -a 1e10 -e 1e-3", "dec 5 1e6 1e10",
     1e-4},
    {"coupled_adaptive_from_1Hz", "rlc_coupled_vport.sp", "-m analog --alg adaptive -b 1 -a 1e10 -e 1e-4",
     "dec 2 1 1e10", 1e-4},
    {"coupled_delay", "rlc_coupled_vport.sp", "-q 4", "dec 1 1 1e9", 5e-2},
    {"tapped_line_adaptive", "rlc_line_tap_inductor.sp", "-m analog --alg adaptive -e 1e-4 -b 1 -a 1e10",
     "dec 2 1 1e10", 1e-4},
};

INSTANTIATE_TEST_SUITE_P(Circuits, OptimizedModel, ::testing::ValuesIn(kOptimizeCases),
                         [](const ::testing::TestParamInfo<OptimizeCase>& info) {
                           return std::string(info.param.label);
                         });

// Two RC lines coupled by capacitors, an inductor from an inner node of one to
// ground. In delay mode a projection that drops the inductor block made this
// model wrong at DC by orders of magnitude (3e4 per entry). Whatever the
// projection does, the run either writes a model that matches the circuit at
// DC per entry, or refuses with the error it found against the full circuit
// and copies the netlist.
TEST_F(WrittenModel, DelayModelWithAnInductorToGroundIsRefusedOrRightAtDc) {
  const std::string fixture = "lines_inductor_to_ground.sp";
  copy_fixture(fixture, dir_);
  const ToolRun run = reduce(fixture, "out.sp", "-q 4");
  if (run.out.find("** done") == std::string::npos) {
    EXPECT_NE(run.out.find("** Error: " + fixture + " is not reduced: the written netlist would be "),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(" per port entry (I3 to I3, at DC) off the full circuit\n"), std::string::npos) << run.out;
    EXPECT_NE(read_file(path("out.sp")).find("* " + fixture + " is not reduced\n"), std::string::npos);
    return;
  }
  const std::vector<std::string> ports = source_names(path(fixture), true);
  SpiceResponses a, b;
  std::string why;
  ASSERT_TRUE(simulate_ports_dc(dir_, path("out.sp"), ports, a, why)) << why;
  ASSERT_TRUE(simulate_ports_dc(dir_, path(fixture), ports, b, why)) << why;
  EXPECT_LT(worst_entry_error(a, b), 1e-6);
}

// 10 H from an inner node to ground: a short at DC, open from 1 Hz on. The
// adaptive rule stops on an absolute residual with the model far off at DC;
// the model is written, with the error found and a warning.
TEST_F(WrittenModel, AdaptiveModelFarOffAtDcIsWrittenWithAWarning) {
  const std::string fixture = "rlc_line_large_inductor.sp";
  copy_fixture(fixture, dir_);
  const ToolRun run = reduce(fixture, "out.sp", "-m analog --alg adaptive -b 1 -a 1.26e9 -e 1e-4");
  ASSERT_NE(run.out.find("** done"), std::string::npos) << run.out;
  const std::string label = "** the model's error at DC against the full circuit: ";
  const size_t line = run.out.find(label);
  ASSERT_NE(line, std::string::npos) << run.out;
  const double reported = std::atof(run.out.c_str() + line + label.size());
  EXPECT_NE(run.out.find("** Warning: the model is "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" off the full circuit; a smaller -e or a lower -b makes it closer\n"), std::string::npos);
  // What the warning says is what the simulator finds.
  const std::vector<std::string> ports = source_names(path(fixture), true);
  SpiceResponses a, b;
  std::string why;
  ASSERT_TRUE(simulate_ports_dc(dir_, path("out.sp"), ports, a, why)) << why;
  ASSERT_TRUE(simulate_ports_dc(dir_, path(fixture), ports, b, why)) << why;
  const double simulated = worst_entry_error(a, b);
  std::printf("reported %.3e, simulated %.3e per entry at DC\n", reported, simulated);
  EXPECT_GT(reported, 1e-3);
  EXPECT_NEAR(reported, simulated, 1e-3 * simulated);
}

}  // namespace
