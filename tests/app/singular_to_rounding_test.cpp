// A conductance matrix that is singular to rounding: the fixture's only
// resistor to ground is cancelled by a G card but for one rounding step, so
// the sparse LU completes with pivots that are rounding noise. Every mode
// factorises G (the adaptive one to check its model at DC) and refuses the
// netlist with the solver's message, copying it unreduced; the copy simulates in ngspice like the original, where the
// circuit is well defined (at high frequencies).
#include "circuit_truth.h"
#include "scratch_test.h"
#include "spice_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct RefusalCase {
  const char* name;
  const char* options;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SingularToRounding : public ScratchTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SingularToRounding, RefusedWithTheSolversMessageAndCopied) {
  copy_fixture("singular_to_rounding.sp", dir_, "net.sp");
  const ToolRun run = run_tool(dir_, std::string("-i net.sp -o out.sp ") + GetParam().options);
  EXPECT_EQ(run.exit_status, 0) << "a netlist copied whole is a run that lost nothing";
  EXPECT_NE(run.out.find("** Error: net.sp is not reduced: the sparse LU factorisation failed (the matrix is "
                         "singular to rounding: its reciprocal condition estimate is below 1e-14); likely "
                         "causes: negative resistances or G cards that cancel a net's conductance to ground, "
                         "element values too far apart for double precision\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("** done"), std::string::npos) << run.out;
  const std::string written = read_file(path("out.sp"));
  const std::string copy = "* net.sp is not reduced\n" + read_file(path("net.sp")) + "\n";
  ASSERT_GE(written.size(), copy.size());
  EXPECT_EQ(written.substr(written.size() - copy.size()), copy);

  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  SpiceResponses original, output;
  std::string why;
  ASSERT_TRUE(simulate_ports(dir_, path("net.sp"), {"I1", "I2"}, "dec 1 1e9 1e10", original, why)) << why;
  ASSERT_TRUE(simulate_ports(dir_, path("out.sp"), {"I1", "I2"}, "dec 1 1e9 1e10", output, why)) << why;
  ASSERT_EQ(output.H.size(), original.H.size());
  for (size_t k = 0; k < original.H.size(); ++k)
    EXPECT_EQ(truth::per_entry_difference(output.H[k], original.H[k]), 0.0) << original.frequencies[k];
}

INSTANTIATE_TEST_SUITE_P(Modes, SingularToRounding,
                         ::testing::Values(RefusalCase{"delay_order_1", "-q 1"}, RefusalCase{"delay_order_4", "-q 4"},
                                           RefusalCase{"delay_model_optimisation", "-q 2 -d"},
                                           RefusalCase{"by_order", "-m analog -q 2"},
                                           RefusalCase{"by_order_in_the_band", "-m analog -q 4 -b 1e8 -a 1e10"},
                                           // The adaptive method samples only complex shifts, which are well
                                           // conditioned; the check of its model at DC factorises G.
                                           RefusalCase{"adaptive", "-m analog -c adaptive"},
                                           RefusalCase{"adaptive_in_the_band",
                                                       "-m analog -c adaptive -b 1e8 -a 1e10 -e 1e-4"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
