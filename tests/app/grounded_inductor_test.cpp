// Circuits whose inductor to ground carries no current at DC for the first
// ports: two RC lines coupled only by capacitors, the second one grounded
// through an inductor from its middle node (and, in the second fixture, a
// resistor too), with current-source ports at both ends of the first line and
// the far end of the second. The first columns of a delay-mode basis, the DC
// solutions of the first ports, are exactly zero in the inductor's row; every
// mode must still keep the inductor. Judged in ngspice, original against
// model, entry by entry: |dH_ij| / sqrt(|H_ii| |H_jj|).
#include "circuit_truth.h"
#include "netlist_truth.h"
#include "scratch_test.h"
#include "spice_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct ModeCase {
  const char* name;
  const char* fixture;
  const char* options;  // besides -q
  bool exact_at_dc;     // the basis holds G^-1 B
  bool improves;        // the order steers the basis, so the band error falls with it
  int band_order;       // from this order on the band is within 1e-3
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

const char* const kLines = "coupled_lines_grounded_inductor.sp";
const char* const kLinesAndResistor = "coupled_lines_grounded_inductor_and_resistor.sp";
// The band: 1 MHz to 10 GHz, two points a decade; the lines' first poles lie
// near 1 GHz, the inductor's resonance with the second line near 5 GHz.
const char* const kBand = "dec 2 1e6 1e10";

double worst_entry(const SpiceResponses& model, const SpiceResponses& original) {
  double worst = 0.0;
  for (size_t k = 0; k < original.H.size(); ++k) {
    const double e = truth::per_entry_difference(model.H[k], original.H[k]);
    if (std::isnan(e)) return INFINITY;
    worst = std::max(worst, e);
  }
  return worst;
}

class GroundedInductor : public ScratchTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // The AC sweep and the DC operating point of a netlist in ngspice.
  void simulate(const std::string& netlist, SpiceResponses& band, SpiceResponses& dc) {
    std::string why;
    ASSERT_TRUE(simulate_ports(dir_, netlist, ports_, kBand, band, why)) << why;
    ASSERT_TRUE(simulate_ports_dc(dir_, netlist, ports_, dc, why)) << why;
  }
  std::vector<std::string> ports_ = {"I1", "I2", "I3"};
};

TEST_P(GroundedInductor, EveryOrderKeepsTheDcResponseAndTheBandImproves) {
  const ModeCase& c = GetParam();
  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  copy_fixture(c.fixture, dir_, "net.sp");
  SpiceResponses band, dc;
  ASSERT_NO_FATAL_FAILURE(simulate(path("net.sp"), band, dc));

  double previous = INFINITY;
  for (int order : {2, 4, 8}) {
    SCOPED_TRACE("order " + std::to_string(order));
    const std::string model = "model_" + std::to_string(order) + ".sp";
    const ToolRun run = run_tool(dir_, "-i net.sp -o " + model + " -q " + std::to_string(order) + " " + c.options);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    ASSERT_NE(run.out.find("** done"), std::string::npos) << run.out;
    // The model keeps an inductor for the one it came from.
    EXPECT_NE(read_file(path(model)).find("\nL0_intercon_0 "), std::string::npos);

    SpiceResponses model_band, model_dc;
    ASSERT_NO_FATAL_FAILURE(simulate(path(model), model_band, model_dc));
    const double dc_error = worst_entry(model_dc, dc);
    const double band_error = worst_entry(model_band, band);
    std::printf("%s, order %d: DC %.2e, band %.2e\n", c.name, order, dc_error, band_error);
    EXPECT_LT(dc_error, c.exact_at_dc ? 1e-9 : 1e-6);
    if (order >= c.band_order) {
      EXPECT_LT(band_error, 1e-3);
    }
    if (c.improves) {
      EXPECT_LT(band_error, previous);
    }
    previous = band_error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, GroundedInductor,
    ::testing::Values(ModeCase{"delay", kLines, "", true, true, 4},
                      ModeCase{"delay_model_optimisation", kLines, "-d", true, true, 4},
                      ModeCase{"by_order", kLines, "-m analog -c by_order -n 10 -b 1e6 -a 1e10", true, true, 8},
                      ModeCase{"adaptive", kLines, "-m analog -c adaptive -b 1e6 -a 1e10", false, false, 2},
                      ModeCase{"delay_with_resistor", kLinesAndResistor, "", true, true, 4},
                      ModeCase{"delay_model_optimisation_with_resistor", kLinesAndResistor, "-d", true, true, 4},
                      ModeCase{"by_order_with_resistor", kLinesAndResistor, "-m analog -c by_order -n 10 -b 1e6 -a 1e10",
                               true, true, 8},
                      ModeCase{"adaptive_with_resistor", kLinesAndResistor, "-m analog -c adaptive -b 1e6 -a 1e10", false,
                               false, 2}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
