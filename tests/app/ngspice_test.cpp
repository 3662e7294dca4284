// The reduced netlists in a real simulator: ngspice runs an AC analysis on the
// original fixture and on the tool's reduced netlist, driving each port in
// turn, and the port responses are compared.
#include "netlist_truth.h"
#include "spice_run.h"
#include "scratch_test.h"

#include <gtest/gtest.h>
#include <itpp/base/mat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

class Spice : public ScratchTest {
 protected:
  bool simulate(const std::string& netlist, const std::vector<std::string>& ports,
                const char* sweep, SpiceResponses& result) {
    std::string why;
    const bool ok = simulate_ports(dir_, netlist, ports, sweep, result, why);
    if (!ok) ADD_FAILURE() << why;
    return ok;
  }

  // Reduces fixture with the given options and simulates the original and the
  // reduced netlist; errors[k] is the relative difference at frequency k.
  std::vector<double> errors(const std::string& fixture, const std::string& options,
                             const char* sweep) {
    copy_fixture(fixture, dir_);
    const ToolRun run = run_tool(dir_, "-i " + fixture + " -o reduced.sp " + options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("** done"), std::string::npos) << run.out;
    const std::vector<std::string> ports = source_names(path(fixture), true);
    SpiceResponses original, reduced;
    if (!simulate(path(fixture), ports, sweep, original) ||
        !simulate(path("reduced.sp"), ports, sweep, reduced)) {
      return std::vector<double>();
    }
    EXPECT_EQ(original.frequencies, reduced.frequencies);
    return relative_errors(reduced, original);
  }
};

double worst(const std::vector<double>& e, size_t from, size_t to) {
  double w = 0.0;
  for (size_t k = from; k < to && k < e.size(); ++k)
    w = std::max(w, std::isnan(e[k]) ? INFINITY : e[k]);
  return w;
}

// One point per decade from 1 Hz to 10 GHz: index k is 10^k Hz.
const char* const kSweep = "dec 1 1 1e10";

TEST_F(Spice, RcTreeInDelayModeAgreesAtLowFrequenciesAndImprovesWithOrder) {
  std::vector<double> high_band;
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    const std::vector<double> e = errors("rc_tree.sp", "-q " + std::to_string(order), kSweep);
    ASSERT_EQ(e.size(), 11u);
    EXPECT_LT(worst(e, 0, 1), 1e-3) << "DC";
    EXPECT_LT(worst(e, 0, 8), 1e-3) << "up to 10 MHz";
    high_band.push_back(worst(e, 8, 11));
    std::printf("rc_tree order %d: DC %.2e, <=10 MHz %.2e, 0.1-10 GHz %.2e\n", order, e[0],
                worst(e, 0, 8), high_band.back());
  }
  EXPECT_LT(high_band[1], high_band[0]);
  EXPECT_LT(high_band[2], high_band[1]);
}

TEST_F(Spice, VoltageSourcePortAgreesAtLowFrequencies) {
  const std::vector<double> e = errors("rc_vsrc.sp", "-q 3", kSweep);
  ASSERT_EQ(e.size(), 11u);
  std::printf("rc_vsrc order 3: DC %.2e, <=10 MHz %.2e, 100 MHz-10 GHz %.2e\n", e[0],
              worst(e, 0, 8), worst(e, 8, 11));
  EXPECT_LT(worst(e, 0, 8), 1e-3);
  EXPECT_LT(worst(e, 8, 11), 1e-3);
}

TEST_F(Spice, RlcLineAgreesAtLowFrequencies) {
  for (const char* option : {"-q 4", "-q 4 -d"}) {
    SCOPED_TRACE(option);
    const std::vector<double> e = errors("rlc_line.sp", option, kSweep);
    ASSERT_EQ(e.size(), 11u);
    std::printf("rlc_line %s: DC %.2e, <=10 MHz %.2e, 0.1-10 GHz %.2e\n", option, e[0],
                worst(e, 0, 8), worst(e, 8, 11));
    EXPECT_LT(worst(e, 0, 8), 1e-3);
    EXPECT_LT(worst(e, 8, 11), 1e-2);
  }
}

}  // namespace
