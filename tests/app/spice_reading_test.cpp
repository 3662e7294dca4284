// Netlists that SPICE reads one way and a literal reading another, run
// through qurel_cmd: each variant of a small RC line must give the reduced
// model of the line as SPICE reads it. Judged by the port response of the
// plain netlist (the test's own reader), by the warnings printed, by the
// source lines written (port names spelled as on the source cards), and,
// where ngspice can run the variant as it stands, by ngspice itself. And
// cards with the multiplier m=, whose reduced models are judged in ngspice
// against the original, entry by entry.
#include "netlist_truth.h"
#include "scratch_test.h"
#include "spice_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Two current-source ports at the ends of a ten-segment RC line, a driver
// resistance at one end and a load at the other. Its first line is a card,
// and its last names a node that the cards before it name already.
std::string plain_line() {
  std::string text = "I1 in 0 0\nRdrv in 0 50\n";
  for (int k = 1; k <= 10; ++k) {
    const std::string from = k == 1 ? "in" : "n" + std::to_string(k - 1);
    const std::string to = k == 10 ? "far" : "n" + std::to_string(k);
    text += "R" + std::to_string(k) + " " + from + " " + to + " 100\n";
    text += "C" + std::to_string(k) + " " + to + " 0 1e-12\n";
  }
  return text + "Rload far 0 1000\nI2 far 0 0\n";
}

// plain_line() with whole lines replaced; every line must be there.
std::string line_with(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string text = plain_line();
  for (const auto& [line, replacement] : edits) {
    const size_t at = ("\n" + text).find("\n" + line + "\n");
    if (at == std::string::npos) return "";
    text.replace(at, line.size(), replacement);
  }
  return text;
}

struct ReadingCase {
  const char* name;
  std::map<std::string, std::string> files;  // the input files of the run
  std::string output;                        // the netlist the run writes
  std::vector<std::string> warnings;         // every "** Warning: " line, in order
  std::string sources;                       // the source lines of the model
  bool ngspice;                              // ngspice reads the variant as it stands
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> warning_lines(const std::string& console) {
  std::vector<std::string> lines;
  std::istringstream in(console);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("** Warning: ", 0) == 0) lines.push_back(line);
  return lines;
}

class SpiceReading : public ScratchTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(SpiceReading, ReducesTheCircuitSpiceReads) {
  const ReadingCase& c = GetParam();
  for (const auto& [name, text] : c.files) {
    ASSERT_FALSE(text.empty()) << name;
    write_file(path(name), text);
  }
  write_file(path("plain.sp"), plain_line());
  const ToolRun run = run_tool(dir_, "-i net.sp -q 2");
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("** done"), std::string::npos) << run.out;
  EXPECT_EQ(warning_lines(run.out), c.warnings) << run.out;

  const std::string model = read_file(path(c.output));
  EXPECT_NE(model.find("\n" + c.sources + "\n\n.end\n"), std::string::npos) << model;
  // Order 2 in delay mode matches the line closely below its first pole
  // (about 16 MHz); a circuit read otherwise is off by 30 % and more.
  EXPECT_LT(worst_relative_error(path("plain.sp"), path(c.output), {0.0, 1e3, 1e5, 1e6}), 1e-6);

  if (!c.ngspice) return;
  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  SpiceResponses variant, plain;
  std::string why;
  ASSERT_TRUE(simulate_ports(dir_, path("net.sp"), {"I1", "I2"}, "dec 2 1e3 1e9", variant, why)) << why;
  ASSERT_TRUE(simulate_ports(dir_, path("plain.sp"), {"I1", "I2"}, "dec 2 1e3 1e9", plain, why)) << why;
  const std::vector<double> e = relative_errors(variant, plain);
  ASSERT_FALSE(e.empty());
  for (double x : e) EXPECT_LT(x, 1e-9);
}

const char* const kSources = "I1 in 0 0\nI2 far 0 0";

INSTANTIATE_TEST_SUITE_P(
    Netlists, SpiceReading,
    ::testing::Values(
        // Nodes in several spellings; a port keeps its source card's.
        ReadingCase{"node_names_differ_in_case",
                    {{"net.sp", line_with({{"Rdrv in 0 50", "Rdrv IN 0 50"},
                                           {"R5 n4 n5 100", "R5 N4 n5 100"},
                                           {"I2 far 0 0", "I2 Far 0 0"}})}},
                    "net_r.sp",
                    {},
                    "I1 in 0 0\nI2 Far 0 0",
                    true},
        ReadingCase{"gnd_in_any_case",
                    {{"net.sp", line_with({{"Rdrv in 0 50", "Rdrv in gnd 50"},
                                           {"C3 n3 0 1e-12", "C3 n3 GND 1e-12"},
                                           {"Rload far 0 1000", "Rload far Gnd 1000"}})}},
                    "net_r.sp",
                    {"** Warning: net.sp: 3 cards name the node gnd, which is read as ground "
                     "(node 0), as SPICE reads it"},
                    kSources,
                    true},
        // A port on gnd is written on "0".
        ReadingCase{"port_on_gnd",
                    {{"net.sp", line_with({{"I2 far 0 0", "I2 far gnd 0"}})}},
                    "net_r.sp",
                    {"** Warning: net.sp: 1 card names the node gnd, which is read as ground "
                     "(node 0), as SPICE reads it"},
                    kSources,
                    false},
        // A card and a note after the end: the note would be a C card.
        ReadingCase{"cards_after_end",
                    {{"net.sp", plain_line() + ".End\nR99 in far 1\nChecked 3 May by hand\n"}},
                    "net_r.sp",
                    {},
                    kSources,
                    false},
        ReadingCase{"cards_after_end_in_a_piece",
                    {{"net.info", "0 1\n"},
                     {"net.int", plain_line() + "  .END\nR99 in far 1\n**qurel_intercon_divide**\n"}},
                    "net_r.sp",
                    {},
                    kSources,
                    false},
        // The mark would otherwise hide the first card, and with it port I1.
        ReadingCase{"byte_order_mark",
                    {{"net.sp", "\xEF\xBB\xBF" + plain_line()}},
                    "net_r.sp",
                    {},
                    kSources,
                    false}),
    [](const ::testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the multiplier m=

// A twelve-segment RC line (10 ohm, 1 pF per segment) with a voltage-source
// port behind 50 ohm at one end and a current-source port at the other, a
// 1 uH inductor in series in its seventh segment and a G card that draws
// 5 mS times v(n3) out of n9: every element kind shows in every port entry in
// the band (the G card and the resistors at DC too).
std::string mixed_line() {
  std::string text = "* RC line with an inductor and a G card\nV1 src 0 0\nRs src n0 50\n";
  for (int k = 1; k <= 12; ++k) {
    const std::string from = "n" + std::to_string(k - 1), to = "n" + std::to_string(k);
    if (k == 7)
      text += "R7 n6 m7 10\nL1 m7 n7 1u\n";
    else
      text += "R" + std::to_string(k) + " " + from + " " + to + " 10\n";
    text += "C" + std::to_string(k) + " " + to + " 0 1p\n";
  }
  return text + "G1 n9 0 n3 0 5m\nRload n12 0 100\nI1 n12 0 0\n";
}

// mixed_line() with one card replaced; empty when the card is not there.
std::string line_with_card(const std::string& card, const std::string& replacement) {
  std::string text = mixed_line();
  const size_t at = text.find("\n" + card + "\n");
  if (at == std::string::npos) return "";
  return text.replace(at + 1, card.size(), replacement);
}

// Per frequency, the largest |a_ij - b_ij| / sqrt(|b_ii| |b_jj|) of two
// sweeps (b the reference): each entry against the size of its own row and
// column, so that a port whose entries are small (the admittance of a
// voltage-source port beside the impedance of a current-source port) is
// judged as closely as the others. Empty when the sweeps differ in shape.
std::vector<double> entry_errors(const SpiceResponses& a, const SpiceResponses& b) {
  std::vector<double> e;
  if (a.H.size() != b.H.size()) return e;
  for (size_t k = 0; k < b.H.size(); ++k) {
    const itpp::cmat& x = a.H[k];
    const itpp::cmat& y = b.H[k];
    if (x.rows() != y.rows() || x.cols() != y.cols() || y.rows() != y.cols()) return std::vector<double>();
    double worst = 0.0;
    for (int i = 0; i < y.rows(); ++i)
      for (int j = 0; j < y.cols(); ++j) {
        const double scaled = std::abs(x(i, j) - y(i, j)) / std::sqrt(std::abs(y(i, i)) * std::abs(y(j, j)));
        worst = std::isnan(scaled) ? INFINITY : std::max(worst, scaled);
      }
    e.push_back(worst);
  }
  return e;
}

struct MultiplierCase {
  const char* name;
  const char* card;       // the card of mixed_line() that the case replaces
  const char* with_m;     // the card with its multiplier
  const char* options;    // of the reduction
};

void PrintTo(const MultiplierCase& c, std::ostream* os) { *os << c.name; }

class Multiplier : public ScratchTest, public ::testing::WithParamInterface<MultiplierCase> {
 protected:
  bool simulate(const std::string& netlist, bool at_dc, SpiceResponses& result) {
    std::string why;
    const bool ok = at_dc ? simulate_ports_dc(dir_, path(netlist), {"V1", "I1"}, result, why)
                          : simulate_ports(dir_, path(netlist), {"V1", "I1"}, kBand, result, why);
    if (!ok) ADD_FAILURE() << why;
    return ok;
  }
  // The band: 1 kHz to 10 MHz, one point per decade, below the line's first
  // pole, where the reductions of the cases match the line closely.
  static constexpr const char* kBand = "dec 1 1e3 1e7";
};

// The reduced netlist simulates in ngspice as the original does, which
// ngspice reads with its m=: judged per port entry at DC and over the band.
// Read with m ignored, the cases are off by 2 % (resistor) to 37 % (G card)
// in some entry of the band, the resistor and the G card at DC too.
TEST_P(Multiplier, ReducedModelSimulatesLikeTheOriginal) {
  if (std::system("ngspice --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ngspice is not installed";
  const MultiplierCase& c = GetParam();
  const std::string original = line_with_card(c.card, c.with_m);
  ASSERT_FALSE(original.empty());
  write_file(path("net.sp"), original);
  const ToolRun run = run_tool(dir_, std::string("-i net.sp -o reduced.sp ") + c.options);
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  ASSERT_NE(run.out.find("** done"), std::string::npos) << run.out;
  EXPECT_TRUE(warning_lines(run.out).empty()) << run.out;

  SpiceResponses dc_original, dc_reduced, band_original, band_reduced;
  ASSERT_TRUE(simulate("net.sp", true, dc_original) && simulate("reduced.sp", true, dc_reduced));
  ASSERT_TRUE(simulate("net.sp", false, band_original) && simulate("reduced.sp", false, band_reduced));
  const std::vector<double> dc = entry_errors(dc_reduced, dc_original);
  const std::vector<double> band = entry_errors(band_reduced, band_original);
  ASSERT_EQ(dc.size(), 1u);
  ASSERT_EQ(band.size(), 5u);
  const double band_worst = *std::max_element(band.begin(), band.end());
  std::printf("%s (%s): per entry DC %.2e, 1 kHz-10 MHz %.2e\n", c.name, c.options, dc[0], band_worst);
  EXPECT_LT(dc[0], 1e-5);
  EXPECT_LT(band_worst, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    EachElementKind, Multiplier,
    ::testing::Values(MultiplierCase{"resistor", "R4 n3 n4 10", "R4 n3 n4 10 m=2", "-q 4"},
                      MultiplierCase{"capacitor", "C5 n5 0 1p", "C5 n5 0 1p M = 40", "-m analog -q 4 -a 1e7"},
                      MultiplierCase{"inductor", "L1 m7 n7 1u", "L1 m7 n7 1u ic=0 m=4", "-q 3"},
                      MultiplierCase{"controlled_source", "G1 n9 0 n3 0 5m", "G1 n9 0 n3 0 5m m =3",
                                     "-m analog -c adaptive -b 1e3 -a 1e7"}),
    [](const ::testing::TestParamInfo<MultiplierCase>& info) { return std::string(info.param.name); });

}  // namespace
