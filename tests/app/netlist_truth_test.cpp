// The tests' own netlist reader (tests/support/netlist_truth.h) is the truth
// that many tests judge the tool by, so it is judged itself: its port
// response B^T (G + sC)^-1 B against ngspice on the same netlist, entry by
// entry, for every card and value form it reads; and its refusals.
#include "circuit_truth.h"
#include "netlist_truth.h"
#include "scratch_test.h"
#include "spice_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// name also becomes the test name; ports lists the sources that become the columns of B, in this
// order.
struct ReaderCase {
  const char* name;
  const char* text;
  std::vector<std::string> ports;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

// Each netlist mixes the forms ngspice accepts for one feature (value suffixes and case, ground
// aliases, G cards, m multipliers, source kinds), and the reader must produce the same matrix
// ngspice does.
const ReaderCase kCases[] = {
    {"scale letters and units",
     "I1 in 0 1\n"
     "R1 in a 1.5k\n"
     "r2 a b 2.2KOHM\n"
     "R3 b 0 1meg\n"
     "R4 a 0 3Meg\n"
     "R5 b c 40mil\n"
     "R6 c 0 0.002g\n"
     "R7 in 0 1e-3t\n"
     "C1 a 0 10pF\n"
     "c2 b 0 2.5e3f\n"
     "C3 c 0 0.001n\n"
     "C4 in 0 1e-6u\n"
     "L1 b c 3nH\n"
     "R8 c 0 50x\n"
     "I2 c 0 1\n",
     {"I1", "I2"}},
    {"inductors to ground at either terminal, gnd for ground",
     "I1 a 0 1\n"
     "R1 a b 10\n"
     "L1 d 0 2n\n"
     "R4 b d 3\n"
     "L2 GND c 5n\n"
     "R3 c a 7\n"
     "R2 b gnd 100\n"
     "C1 b Gnd 1p\n"
     "C2 a 0 0.5p\n"
     "I2 b 0 1\n",
     {"I1", "I2"}},
    {"G cards, node names in either case",
     "I1 N1 0 1\n"
     "R1 n1 n2 10\n"
     "R2 n2 0 20\n"
     "R3 n1 0 30\n"
     "G1 n2 0 N1 0 5m\n"
     "g2 n1 n2 n2 0 -0.01\n"
     "C1 n1 0 1p\n"
     "C2 N2 0 2p\n"
     "I2 n2 0 1\n",
     {"I1", "I2"}},
    {"m on R, C, L and G",
     "I1 a 0 1\n"
     "R1 a b 10 m=2\n"
     "R2 b 0 30 M=3\n"
     "C1 a 0 1p m = 4\n"
     "C2 b 0 2p m= 0.5\n"
     "L1 b c 1n m =2\n"
     "R3 c 0 5\n"
     "G1 c 0 a 0 1m m=3\n"
     "I2 c 0 1\n",
     {"I1", "I2"}},
    {"voltage and current ports, sources that are no ports",
     "V1 a 0 1\n"
     "R1 a b 10\n"
     "R2 b c 20\n"
     "C1 b 0 1p\n"
     "L1 c d 2n\n"
     "R3 d 0 40\n"
     "V2 d e 0\n"
     "R4 e 0 15\n"
     "I9 b c 1\n"
     "I1 c 0 1\n",
     {"V1", "I1"}},
};

class ReaderAgainstSpice : public ScratchTest, public ::testing::WithParamInterface<ReaderCase> {};

// Without ngspice the case is skipped rather than failed. The DC response, taken at f = 0, is
// checked against the operating point, and each sweep point, one per decade from 1 MHz to 100 GHz,
// must agree to 1e-9 entry by entry.
TEST_P(ReaderAgainstSpice, ResponseIsNgspices) {
  const ReaderCase& c = GetParam();
  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  write_file(path("net.sp"), c.text);
  truth::TextCircuit circuit;
  std::string why;
  ASSERT_TRUE(truth::read_text_circuit(path("net.sp"), c.ports, circuit, why)) << why;

  SpiceResponses band, dc;
  ASSERT_TRUE(simulate_ports(dir_, path("net.sp"), c.ports, "dec 1 1e6 1e11", band, why)) << why;
  ASSERT_TRUE(simulate_ports_dc(dir_, path("net.sp"), c.ports, dc, why)) << why;
  EXPECT_LT(truth::per_entry_difference(truth::response_at(circuit, 0.0), dc.H[0]), 1e-9);
  for (size_t k = 0; k < band.H.size(); ++k) {
    EXPECT_LT(truth::per_entry_difference(truth::response_at(circuit, band.frequencies[k]), band.H[k]), 1e-9)
        << band.frequencies[k] << " Hz";
  }
}

INSTANTIATE_TEST_SUITE_P(Netlists, ReaderAgainstSpice, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                           // gtest names allow only letters, digits and "_", so "scale letters and
                           // units" becomes "scale_letters_and_units", and a comma followed by a
                           // space gives two underscores.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// What the reader cannot model it refuses, naming the line, so that no test
// is judged by a circuit read otherwise than ngspice reads it.
TEST(ReaderRefusals, CardsItCannotModelAreRefused) {
  // reason is a substring that must appear in why: either the line refused or a phrase of the
  // message.
  struct Case {
    const char* name;
    std::string text;
    std::string reason;
  };
  const std::string line = "I1 a 0 1\nR1 a 0 10\nC1 a 0 1p\nL1 a b 1n\nR2 b 0 5\n";
  const Case cases[] = {
      {"mutual inductance", line + "K1 L1 L2 0.5\n", "line 6"},
      {"controlled source of another kind", line + "E1 a 0 b 0 2\n", "line 6"},
      {"subcircuit call", line + "X1 a b inv\n", "line 6"},
      {"continuation line", line + "+ 2n\n", "line 6"},
      {"subcircuit definition", ".subckt inv a b\n" + line, "line 1"},
      {"an option other than m", "I1 a 0 1\nR1 a 0 10 tc1=0.1\n", "line 2"},
      {"m of 0", "I1 a 0 1\nR1 a 0 10 m=0\n", "line 2"},
      {"a value that is no number", "I1 a 0 1\nR1 a 0 ten\n", "line 2"},
      {"a value that is not finite", "I1 a 0 1\nC1 a 0 1e400\n", "line 2"},
      {"a resistance of 0", "I1 a 0 1\nR1 a 0 0\n", "line 2"},
      {"too few fields", "I1 a 0 1\nR1 a 0\n", "line 2"},
      {"a port the netlist lacks", "I2 a 0 1\nR1 a 0 10\n", "no source I1"},
      {"a port defined twice", "I1 a 0 1\nR1 a 0 10\ni1 a 0 1\n", "defined twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    truth::TextCircuit circuit;
    std::string why;
    // Every case is read with the single port I1, which is what makes the "lacks" and "defined
    // twice" cases fail.
    EXPECT_FALSE(truth::read_circuit_text(c.text, {"I1"}, circuit, why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// Reading stops at .end, as in the tool and in SPICE; comment lines and other
// dot lines are skipped, and so is a first line that begins with "*".
TEST(ReaderRefusals, ReadingStopsAtEnd) {
  // Its first line is a "*" title and its third a dot line, both skipped, so only node a remains
  // and no branch is added.
  const std::string body = "* title\nI1 a 0 1\n.option x\nR1 a 0 10\nC1 a 0 1p\n";
  truth::TextCircuit plain, trailed;
  std::string why;
  ASSERT_TRUE(truth::read_circuit_text(body, {"I1"}, plain, why)) << why;
  // After ".END", written in upper case, come an R card and a K card that would otherwise be
  // refused. Success here, with one unknown and an unchanged response, shows that reading stopped
  // there.
  ASSERT_TRUE(truth::read_circuit_text(body + ".END\nR2 a 0 10\nK1 x y 1\n", {"I1"}, trailed, why)) << why;
  EXPECT_EQ(trailed.G.rows(), 1);
  EXPECT_EQ(truth::response_at(trailed, 1e9), truth::response_at(plain, 1e9));
  // I2 lies after .end, so only I1 is named.
  EXPECT_EQ(truth::source_names_in_text(body + ".end\nI2 a 0 1\n", true), std::vector<std::string>{"I1"});
}

}  // namespace
