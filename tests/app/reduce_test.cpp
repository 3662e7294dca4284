// qurel_cmd end to end on fixture netlists: whole console and output files
// where the text is fixed, and for reduced netlists the port response of the
// written netlist against that of the original (dense MNA of both, read by the
// test's own netlist reader).
#include "netlist_truth.h"
#include "tool_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each test gets its own scratch directory, made in SetUp and removed in TearDown; fixtures are
// copied into it and the tool runs there, so tests never see one another's files.
class Reduce : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    // ASSERT in SetUp ends the test before its body runs; with an empty dir_, path() would give
    // names rooted at "/".
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { remove_scratch_dir(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The files the scratch directory holds, by name.
  std::vector<std::string> listing() const {
    // The listing file is written inside the directory being listed, so it shows up in its own
    // output; it is skipped below and deleted afterwards so that a later listing() or expectation
    // does not see it.
    const std::string list_file = path(".listing");
    (void) run_in(dir_, "ls -1 > .listing");
    std::istringstream in(read_file(list_file));
    std::vector<std::string> names;
    std::string name;
    while (std::getline(in, name)) {
      if (name != ".listing") names.push_back(name);
    }
    std::remove(list_file.c_str());
    return names;
  }

  std::string dir_;
};

std::string fixture_text(const std::string& name) { return read_file(fixture_path(name)); }

// A fixture as the unreduced copy shows it: without its marker lines (the
// fixtures name markers only as <letter>_qurel_<n>).
std::string without_markers(const std::string& text) {
  // Deletes every whole line holding "_qurel_", together with its newline; a marker on a last line
  // with no newline after it would not match and would stay.
  return std::regex_replace(text, std::regex("[^\\n]*_qurel_[^\\n]*\\n"), "");
}

// std::getline drops a trailing newline without adding an empty element, but keeps blank lines
// inside: "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Frequencies from DC-like to well past the corner of the fixtures.
const std::vector<double> kLowFrequencies = {1.0, 1e3, 1e6, 1e7};

// Only the .int and .info companions are copied, not split3.sp, so the tool must build the pieces
// from them; out.sp already holds a line, which the expected output keeps at its start.
TEST_F(Reduce, SplitNetlistOfThreePiecesIsCollectedInOneOutput) {
  copy_fixture("split3.int", dir_);
  copy_fixture("split3.info", dir_);
  write_file(path("out.sp"), "* earlier content\n");
  const ToolRun run = run_tool(dir_, "-i split3.sp -o out.sp");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, fixture_text("banner.txt") + fixture_text("split3.console"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(mask_run_dependent(read_file(path("out.sp"))), fixture_text("split3_out.expected"));
  // The companion files, the piece files and their exchange files are all gone.
  EXPECT_EQ(listing(), std::vector<std::string>{"out.sp"});
}

TEST_F(Reduce, InfoNamingMorePiecesThanTheIntHoldsStopsAtItsEnd) {
  copy_fixture("split3.int", dir_);
  // The .info names five interconnects while the .int holds three, so the tool has to stop at the
  // end of the .int.
  write_file(path("split3.info"), "0 5\n");
  const ToolRun run = run_tool(dir_, "-i split3.sp -o out.sp");
  EXPECT_EQ(run.exit_status, 0);
  const std::string warning =
      "** Warning: split3.int holds only 3 interconnects, not the 5 that split3.info names; the "
      "others are skipped\n";
  // The console is the three-piece one with its count text changed to 5, and the warning comes
  // last.
  EXPECT_EQ(run.out, fixture_text("banner.txt") +
                         std::regex_replace(fixture_text("split3.console"), std::regex("3 inter"),
                                            "5 inter") +
                         warning);
  std::string expected = fixture_text("split3_out.expected");
  // Drops the expected file's first line (the "earlier content" line) by erasing up to and
  // including the first '\n'.
  expected.erase(0, expected.find('\n') + 1);  // no earlier content this time
  EXPECT_EQ(mask_run_dependent(read_file(path("out.sp"))), expected);
  EXPECT_EQ(listing(), std::vector<std::string>{"out.sp"});
}

TEST_F(Reduce, TooSmallCircuitIsCopiedWithoutMarkerLinesAndWithoutEnd) {
  copy_fixture("small_rc.sp", dir_);
  // Without -o the output name is the input stem plus "_r.sp".
  const ToolRun run = run_tool(dir_, "-i small_rc.sp");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, fixture_text("banner.txt") + fixture_text("small_rc.console"));
  EXPECT_EQ(mask_run_dependent(read_file(path("small_rc_r.sp"))),
            fixture_text("header.txt") + fixture_text("small_rc_r.expected"));
}

TEST_F(Reduce, DelayModeConsoleAndNetlistOfAnRcTree) {
  copy_fixture("rc_tree.sp", dir_);
  const ToolRun run = run_tool(dir_, "-i rc_tree.sp -q 2");
  // ASSERT so that a failed run does not go on to read a missing output file.
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(mask_run_dependent(run.out),
            fixture_text("banner.txt") + fixture_text("rc_tree.console"));

  const std::string written = read_file(path("rc_tree_r.sp"));
  const std::vector<std::string> lines = lines_of(written);
  const std::vector<std::string> header = lines_of(fixture_text("header.txt"));
  // At least five lines past the header, which also keeps lines[i] in range in the header loop
  // below.
  ASSERT_GT(lines.size(), header.size() + 5);
  for (size_t i = 0; i < header.size(); ++i) {
    // Header lines holding "<masked>" vary from run to run and are skipped; the others must match
    // the raw, unmasked output.
    if (header[i].find("<masked>") == std::string::npos) {
      EXPECT_EQ(lines[i], header[i]);
    }
  }
  // Elements: capacitors, then resistors, numbered from 0 per letter; nodes are
  // port names (2, 7, far, a3 for the marker) or numbered internal nodes 5..12.
  const std::regex element("([CR])([0-9]+)_intercon_0 (\\S+) (\\S+) (\\S+)");
  // Accepts ground, the port nodes and internal nodes 5 to 12 carrying the _intercon_0 suffix.
  const std::regex node("0|2|7|far|a3|([5-9]|1[0-2])_intercon_0");
  size_t i = header.size();
  std::string previous_letter = "C";
  int next_number = 0;
  // Stops at the first line that is not a C or R element; i then points at the tail checked below.
  for (; i < lines.size(); ++i) {
    std::smatch m;
    if (!std::regex_match(lines[i], m, element)) break;
    // Only one change of letter is allowed, C to R: after it previous_letter is "R", so a later
    // switch back to C fails. Numbering restarts at 0 for the new letter.
    if (m[1] != previous_letter) {
      EXPECT_EQ(previous_letter, "C") << lines[i];
      previous_letter = m[1];
      next_number = 0;
    }
    EXPECT_EQ(std::stoi(m[2]), next_number++) << lines[i];
    EXPECT_TRUE(std::regex_match(std::string(m[3]), node)) << lines[i];
    EXPECT_TRUE(std::regex_match(std::string(m[4]), node)) << lines[i];
    EXPECT_NE(m[3], m[4]) << lines[i];
  }
  // Also fails when no resistor line was seen at all.
  EXPECT_EQ(previous_letter, "R");
  // The port sources with value 0, the marker source left out, then the end.
  const std::vector<std::string> tail(lines.begin() + i, lines.end());
  // The "" is the blank line before .end, kept because lines_of keeps inner blank lines.
  EXPECT_EQ(tail, (std::vector<std::string>{"I1 2 0 0", "I2 7 0 0", "I3 0 far 0", "", ".end"}));

  EXPECT_LT(worst_relative_error(path("rc_tree.sp"), path("rc_tree_r.sp"), kLowFrequencies), 1e-6);
}

// Both runs read the same copy, net.sp; masking hides the run-dependent header fields, so any
// other difference fails.
TEST_F(Reduce, OutputIsTheSameFromRunToRunApartFromTheDate) {
  for (const char* fixture : {"rc_tree.sp", "rlc_line.sp"}) {
    SCOPED_TRACE(fixture);
    copy_fixture(fixture, dir_, "net.sp");
    ASSERT_EQ(run_tool(dir_, "-i net.sp -q 3 -o first.sp").exit_status, 0);
    ASSERT_EQ(run_tool(dir_, "-i net.sp -q 3 -o second.sp").exit_status, 0);
    const std::string first = read_file(path("first.sp"));
    // Makes sure the comparison is not between two near-empty files.
    EXPECT_GT(first.size(), 500u);
    EXPECT_EQ(mask_run_dependent(first), mask_run_dependent(read_file(path("second.sp"))));
  }
}

// net.int joins the two fixtures with the divider line, and net.info "0 2" names both pieces.
TEST_F(Reduce, SplitPiecesAreReducedUnderTheirOwnNames) {
  // Two reducible pieces: the RC tree and the line with a voltage-source port.
  write_file(path("net.int"), fixture_text("rc_tree.sp") + "**qurel_intercon_divide**\n" +
                                  fixture_text("rc_vsrc.sp"));
  write_file(path("net.info"), "0 2\n");
  const ToolRun run = run_tool(dir_, "-i net.sp -q 2");
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  const std::vector<std::string> lines = lines_of(read_file(path("net_r.sp")));

  // Cut the output at the piece lines; each piece must answer like its original.
  std::vector<std::string> pieces(3);
  // Piece 0 gathers the lines before the first piece marker; a marker line itself starts the piece
  // it names.
  int piece = 0;
  for (const std::string& line : lines) {
    if (line == "* intercon1 generated by QUREL") piece = 1;
    if (line == "* intercon2 generated by QUREL") piece = 2;
    pieces[piece] += line + "\n";
  }
  ASSERT_FALSE(pieces[1].empty());
  ASSERT_FALSE(pieces[2].empty());
  EXPECT_EQ(lines.back(), ".end");
  // A single .end, at the very end: the pieces do not each close the file.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ".end"), 1);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    // Each piece's element names carry only its own suffix, _intercon_1 or _intercon_2.
    const std::string other = p == 1 ? "_intercon_2" : "_intercon_1";
    EXPECT_EQ(pieces[p].find(other), std::string::npos);
    EXPECT_NE(pieces[p].find("C0_intercon_" + std::to_string(p) + " "), std::string::npos);
    write_file(path("piece.sp"), pieces[p]);
    const std::string original = p == 1 ? "rc_tree.sp" : "rc_vsrc.sp";
    EXPECT_LT(worst_relative_error(fixture_path(original), path("piece.sp"), kLowFrequencies),
              1e-6);
  }
  EXPECT_NE(pieces[2].find("V1 in 0 0\n"), std::string::npos);
  // Only the tool's output and the test's own piece.sp remain; net.int and net.info are gone too.
  EXPECT_EQ(listing(), (std::vector<std::string>{"net_r.sp", "piece.sp"}));
}

TEST_F(Reduce, SamplingPointsAreRaisedToTheOrder) {
  copy_fixture("rc_tree.sp", dir_);
  // Four ports, no sampling point asked for: (0 + 1) * 4 < 5 raises it to 5 / 4.
  const ToolRun run = run_tool(dir_, "-i rc_tree.sp -m analog -n 0 -q 5 -b 1e3 -a 1e9");
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("** checking the user input order ...\n"
                         "** Warning: not enough sampling points to form the desired compact "
                         "model, \n"
                         "** the number of sampling points is changed to 1.\n"
                         "** user input order check passed!\n\n** in analog mode ...\n"),
            std::string::npos)
      << run.out;
  // A looser bound than the 1e-6 of the delay-mode tests.
  EXPECT_LT(worst_relative_error(path("rc_tree.sp"), path("rc_tree_r.sp"), kLowFrequencies), 1e-3);
}

TEST_F(Reduce, OrderBoundOfTheRcTree) {
  // n = 23, p = 4, k = 24: (23 - 4) / 2 - 4 = 5, and in delay mode also
  // (24 - 4 - 1) / 4 = 4. An order equal to the bound is reduced.
  struct Case {
    const char* args;
    bool reduced;
    const char* warning;
  };
  // In delay mode the bound is 4, so -q 5 is refused with "smaller than 4"; in analog mode only
  // the first bound, 5, applies, so -q 5 passes and -q 6 is refused.
  const Case cases[] = {
      {"-q 4", true, ""},
      {"-q 5", false, "** Warning: reduced order is too large, please set it smaller than 4\n"},
      {"-m analog -q 5", true, ""},
      {"-m analog -q 6", false,
       "** Warning: reduced order is too large, please set it smaller than 5\n"},
  };
  copy_fixture("rc_tree.sp", dir_);
  // All cases share one directory, so each run overwrites rc_tree_r.sp from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = run_tool(dir_, std::string("-i rc_tree.sp ") + c.args);
    EXPECT_EQ(run.exit_status, 0);
    const std::string written = read_file(path("rc_tree_r.sp"));
    if (c.reduced) {
      EXPECT_NE(run.out.find("** user input order check passed!\n"), std::string::npos);
      EXPECT_NE(written.find("\n.end\n"), std::string::npos);
    } else {
      EXPECT_NE(run.out.find(std::string("** checking the user input order ...\n") + c.warning +
                             "** Reduction will not be performed on this circuit.\n"),
                std::string::npos)
          << run.out;
      EXPECT_NE(written.find("* rc_tree.sp is small and not reduced\n"), std::string::npos);
      // ".end\n\n" is six characters; its first occurrence at size() - 6 means the file ends with
      // it and holds it nowhere earlier.
      EXPECT_EQ(written.find(".end\n\n"), written.size() - 6) << "the copy ends the file";
    }
  }
}

TEST_F(Reduce, AdaptiveMethodReducesOverItsFrequencyRange) {
  copy_fixture("rc_tree.sp", dir_);
  // The accuracy is then checked across the same 1e3 to 1e10 Hz range.
  const ToolRun run = run_tool(dir_, "-i rc_tree.sp -m analog --alg adaptive -b 1e3 -a 1e10");
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("** user input order check passed!\n\n** adaptive method is used ...\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("** done\n"), std::string::npos);
  EXPECT_LT(worst_relative_error(path("rc_tree.sp"), path("rc_tree_r.sp"), {1e3, 1e6, 1e9, 1e10}),
            1e-3);
}

// name becomes the test's suffix through the generator at the end of the instantiation, so it must
// be a valid test name.
struct NotReducedCase {
  const char* name;
  const char* fixture;
  const char* args;
  const char* message;  // the console line that says why
};

// Takes Reduce's scratch directory and helpers, and gives each parameter set its own test.
class NotReduced : public Reduce, public ::testing::WithParamInterface<NotReducedCase> {};

// A circuit that cannot be reduced is copied whole, so that a split output
// stays a complete circuit, and no element of a model is written.
TEST_P(NotReduced, IsCopiedUnreducedAfterAnError) {
  const NotReducedCase& c = GetParam();
  copy_fixture(c.fixture, dir_);
  const ToolRun run = run_tool(dir_, std::string("-i ") + c.fixture + " " + c.args);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  // A failed reduction prints neither the closing "** done" nor the parser timing.
  EXPECT_EQ(run.out.find("** done"), std::string::npos);
  EXPECT_EQ(run.out.find("** parser time"), std::string::npos);
  // The output name swaps a trailing ".sp" for "_r.sp" (floating.sp gives floating_r.sp); the file
  // is the header, a not-reduced note, the fixture without marker lines, and one more newline.
  EXPECT_EQ(mask_run_dependent(
                read_file(path(std::regex_replace(c.fixture, std::regex("\\.sp$"), "_r.sp")))),
            fixture_text("header.txt") + "* " + c.fixture + " is not reduced\n" +
                without_markers(fixture_text(c.fixture)) + "\n");
}

// The sampling-point cases follow the rule traced above: with -n -5 -q 3 and four ports, (-5 + 1)
// * 4 < 3 raises the count to 3 / 4 = 0, which is then refused; with -n 0 -q 1, (0 + 1) * 4 is not
// below 1, so nothing is raised and the 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Failures, NotReduced,
    ::testing::Values(
        NotReducedCase{
            "singular_conductance", "floating.sp", "-q 1",
            "** Error: floating.sp is not reduced: the sparse LU factorisation failed ("},
        // Inductors to ground cannot realise the port's coupling through an
        // inductor: writing the model would give a wrong answer at every
        // frequency (measured: relative error 1.0 up to 1 GHz).
        NotReducedCase{"port_node_on_inductor", "rlc_port_inductor.sp", "-q 4",
                       "** Error: rlc_port_inductor.sp is not reduced: a port node is joined to "
                       "an inductor, which inductors to ground cannot realise\n"},
        NotReducedCase{
            "shared_port_node", "shared_port.sp", "-q 1",
            "** Error: shared_port.sp is not reduced: the ports are outside the limits: "},
        NotReducedCase{"no_sampling_point", "rc_tree.sp", "-m analog -n 0 -q 1",
                       "** Error: rc_tree.sp is not reduced: the number of sampling points should "
                       "be a positive integer, not 0\n"},
        NotReducedCase{"negative_sampling_points", "rc_tree.sp", "-m analog -n -5 -q 3",
                       "** the number of sampling points is changed to 0.\n"
                       "** Error: rc_tree.sp is not reduced: the number of sampling points should "
                       "be a positive integer, not 0\n"},
        NotReducedCase{"zero_fmin", "rc_tree.sp", "-m analog -b 0 -q 2",
                       "** Error: rc_tree.sp is not reduced: the frequency range [0, 1e+06] should "
                       "lie above 0\n"},
        NotReducedCase{"negative_fmax_adaptive", "rc_tree.sp", "-m analog -c adaptive -a -5",
                       "** Error: rc_tree.sp is not reduced: the frequency range [1, -5] should "
                       "lie above 0\n"}),
    [](const ::testing::TestParamInfo<NotReducedCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(Reduce, UnknownMethodWritesNothingOfTheCircuit) {
  copy_fixture("rc_tree.sp", dir_);
  // -c other names no known reduction method.
  const ToolRun run = run_tool(dir_, "-i rc_tree.sp -m analog -c other -q 2");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find("** user input order check passed!\n"
                         "** Error: Ah-oh! the reduction method currently not supported\n\n"),
            std::string::npos)
      << run.out;
  // Only the header is written: no copy of the circuit and no model.
  EXPECT_EQ(mask_run_dependent(read_file(path("rc_tree_r.sp"))), fixture_text("header.txt"));
}

TEST_F(Reduce, EmptySingleNetlistHasNoPortAndIsCopied) {
  write_file(path("empty.sp"), "");
  const ToolRun run = run_tool(dir_, "-i empty.sp");
  EXPECT_EQ(run.exit_status, 0);
  // An empty file parses to zero sources, so there is no port and the circuit is only copied.
  EXPECT_NE(run.out.find("** the number of sources: 0\n"), std::string::npos);
  EXPECT_NE(run.out.find("** Warning: empty.sp has no port source and will not be reduced.\n"),
            std::string::npos);
  EXPECT_EQ(mask_run_dependent(read_file(path("empty_r.sp"))),
            fixture_text("header.txt") + "* empty.sp is not reduced\n\n");
}

TEST_F(Reduce, ModelOptimizationChangesNothingForRcAndIsAnnouncedForRlc) {
  copy_fixture("rc_tree.sp", dir_);
  ASSERT_EQ(run_tool(dir_, "-i rc_tree.sp -q 3 -o plain.sp").exit_status, 0);
  const ToolRun rc = run_tool(dir_, "-i rc_tree.sp -q 3 -d -o optimized.sp");
  ASSERT_EQ(rc.exit_status, 0);
  // For an RC circuit -d prints no optimization step and the output matches the plain run exactly
  // once masked.
  EXPECT_EQ(rc.out.find("model optimization"), std::string::npos);
  EXPECT_EQ(mask_run_dependent(read_file(path("plain.sp"))),
            mask_run_dependent(read_file(path("optimized.sp"))));

  copy_fixture("rlc_line.sp", dir_);
  const ToolRun rlc = run_tool(dir_, "-i rlc_line.sp -q 3 -d");
  ASSERT_EQ(rlc.exit_status, 0) << rlc.out << rlc.err;
  EXPECT_NE(rlc.out.find("** this is an RLC/RLCK circuit \n\n** reduction is finished\n"),
            std::string::npos);
  const size_t announced = rlc.out.find("** model optimization ...\n");
  ASSERT_NE(announced, std::string::npos);
  // Searching again from one past the first hit finds nothing, so the step is announced only once.
  EXPECT_EQ(rlc.out.find("** model optimization ...\n", announced + 1), std::string::npos);
  // The order is: writing the circuit, then the optimization announcement, then "** done".
  EXPECT_LT(rlc.out.find("** writing the reduced circuit into"), announced);
  EXPECT_LT(announced, rlc.out.find("** done"));
}

TEST_F(Reduce, RlcLineKeepsItsLowFrequencyResponse) {
  copy_fixture("rlc_line.sp", dir_);
  for (const char* option : {"", "-d"}) {
    SCOPED_TRACE(option);
    const ToolRun run = run_tool(dir_, std::string("-i rlc_line.sp -q 4 ") + option);
    ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
    const std::string written = read_file(path("rlc_line_r.sp"));
    // An inductor element in the output shows the reduced model keeps the RLC form, with or
    // without -d.
    EXPECT_NE(written.find("\nL0_intercon_0 "), std::string::npos);
    EXPECT_LT(worst_relative_error(path("rlc_line.sp"), path("rlc_line_r.sp"), kLowFrequencies),
              1e-3);
  }
}

}  // namespace
