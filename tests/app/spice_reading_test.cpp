// Netlists that SPICE reads one way and a literal reading another, run
// through qurel_cmd: each variant of a small RC line must give the reduced
// model of the line as SPICE reads it. Judged by the port response of the
// plain netlist (the test's own reader), by the warnings printed, by the
// source lines written (port names spelled as on the source cards), and,
// where ngspice can run the variant as it stands, by ngspice itself.
#include "netlist_truth.h"
#include "scratch_test.h"
#include "spice_run.h"

#include <gtest/gtest.h>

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

}  // namespace
