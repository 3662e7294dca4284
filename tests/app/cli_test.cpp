// The command line of qurel_cmd, run as a process: banner, usage, every
// refusal and its exit status, the summary of what will be done, the default
// output name and the choice between one netlist and split netlists.
#include "scratch_test.h"
#include "tool_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kStars(70, '*');

// An expected text made of fixture files ("@name") and literal pieces.
std::string expected(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    // A part that starts with '@' is replaced by the contents of the fixture named after the '@';
    // any other part, including an empty one, is added as it is. For example, {"@banner.txt",
    // "x\n"} gives the banner fixture's text followed by "x\n".
    text += !part.empty() && part[0] == '@' ? read_file(fixture_path(part.substr(1))) : part;
  }
  // The pieces are joined in the order given, so a test compares the tool's whole output line by
  // line in that order.
  return text;
}

// Printed after the banner once option scanning has finished; errors found while scanning, such as
// a bad mode, come before it and so appear without it.
const char* const kChecking = "** checking the input arguments ...\n";
// Printed after the summary of what will be done; the blank line that ends it is part of the text.
const char* const kPassed = "** input arguments check passed!\n\n";
// Printed when the run uses a single netlist rather than the split .int/.info pair.
const char* const kSingle = "** only one interconnect netlist detected...\n";

// One refusal: name becomes the test's name suffix, args is passed to the tool as one string, and
// the pieces of out are joined by expected().
struct RefusalCase {
  const char* name;
  const char* args;
  std::vector<std::string> out;
  // Matched as a substring because option-parser messages on standard error are checked only by a
  // key phrase, such as "invalid option".
  const char* err_contains;  // "" for an empty standard error
};

// ScratchTest provides dir_ and path(), which the cases use as the working directory and to look
// for files the run may have left.
class Refusals : public ScratchTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each case runs the tool in the scratch directory dir_ with its own arguments and checks four
// things: the exit status, standard output exactly, standard error either empty or containing a
// given piece, and that no output netlist was made.
TEST_P(Refusals, PrintExactlyTheirTextAndExitWith255) {
  const RefusalCase& c = GetParam();
  const ToolRun run = run_tool(dir_, c.args);
  // Every refusal ends with 255, which keeps it apart from the exit status 1 of a run that gets
  // past the checks and then cannot read its input.
  EXPECT_EQ(run.exit_status, 255);
  // The whole of standard output is compared, so any extra, missing or reordered line fails the
  // case.
  EXPECT_EQ(run.out, expected(c.out));
  if (std::string(c.err_contains).empty()) {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.err_contains), std::string::npos) << run.err;
  }
  // Nothing was reduced, so no output netlist was made.
  EXPECT_FALSE(file_exists(path("x_r.sp")));
  EXPECT_FALSE(file_exists(path("not_set_r.sp")));
}

// These error lines are shared by several cases, so each message is compared word for word across
// all of them.
const char* const kModeError = "** Error: mode should be only 'delay' or 'analog'\n";
const char* const kOrderError = "** Error: the reduced order should be a positive integer!\n";
const char* const kNsampError = "** Error: the number of sampling points should be a positive integer!\n";

// Each case is named by its name field through the lambda below. Names must therefore be unique
// and use only letters, digits and underscores. They appear as
// CommandLine/Refusals.PrintExactlyTheirTextAndExitWith255/<name>.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Refusals,
    ::testing::Values(
        RefusalCase{"no_argument", "", {"@banner.txt", "@usage.txt"}, ""},
        RefusalCase{"help", "-h", {"@banner.txt", "@usage.txt"}, ""},
        RefusalCase{"help_after_input", "-i x.sp -h", {"@banner.txt", "@usage.txt"}, ""},
        RefusalCase{
            "unknown_option", "-i x.sp -x", {"@banner.txt", "@usage.txt"}, "invalid option"},
        RefusalCase{
            "missing_value", "-i x.sp -q", {"@banner.txt", "@usage.txt"}, "requires an argument"},
        RefusalCase{"missing_long_value",
                    "-i x.sp --fmax",
                    {"@banner.txt", "@usage.txt"},
                    "requires an argument"},
        // An invalid mode stops at once: the bad order after it is never read.
        RefusalCase{"bad_mode", "-m fast -q 0 -i x.sp", {"@banner.txt", kModeError}, ""},
        RefusalCase{"mode_case_matters", "-i x.sp -m Delay", {"@banner.txt", kModeError}, ""},
        // A stray word is reported before a missing input name or a bad order.
        RefusalCase{
            "stray_operand",
            "-q 0 extra -i x.sp more",
            {"@banner.txt", kChecking, "** Error: not regonized argument: extra\n", "@usage.txt"},
            ""},
        RefusalCase{
            "stray_operand_without_input",
            "extra",
            {"@banner.txt", kChecking, "** Error: not regonized argument: extra\n", "@usage.txt"},
            ""},
        RefusalCase{"no_input",
                    "-q 3 -m analog",
                    {"@banner.txt", kChecking, "** Error: input file name is null\n"},
                    ""},
        RefusalCase{"order_zero", "-i x.sp -q 0", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"order_negative", "-i x.sp -q -3", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{
            "order_not_a_number", "-i x.sp -q abc", {"@banner.txt", kChecking, kOrderError}, ""},
        // Option values are read whole, and checked before anything is read or
        // written, whatever the mode.
        RefusalCase{"order_in_exponent_form", "-i x.sp -q 1e12", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"order_beyond_int", "-i x.sp -q 99999999999", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"order_not_whole", "-i x.sp -q 2.9", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"order_with_trailing_text", "-i x.sp -q 4x", {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"nsamp_not_whole", "-i x.sp -m analog -n 2.9", {"@banner.txt", kChecking, kNsampError}, ""},
        RefusalCase{"nsamp_beyond_int", "-i x.sp --nsamp 4294967297", {"@banner.txt", kChecking, kNsampError}, ""},
        RefusalCase{"nsamp_zero", "-i x.sp -m analog -n 0", {"@banner.txt", kChecking, kNsampError}, ""},
        RefusalCase{"nsamp_negative", "-i x.sp --nsamp=-5", {"@banner.txt", kChecking, kNsampError}, ""},
        RefusalCase{"fmin_not_a_number",
                    "-i x.sp -m analog -b abc",
                    {"@banner.txt", kChecking,
                     "** Error: the minimum frequency (-b, --fmin) should be a number in hertz, not \"abc\"\n"},
                    ""},
        // Also in delay mode, which does not use the range.
        RefusalCase{"fmax_empty",
                    "-i x.sp --fmax=",
                    {"@banner.txt", kChecking,
                     "** Error: the maximum frequency (-a, --fmax) should be a number in hertz, not \"\"\n"},
                    ""},
        RefusalCase{"fmax_scale_letter_alone",
                    "-i x.sp -m analog -a Meg",
                    {"@banner.txt", kChecking,
                     "** Error: the maximum frequency (-a, --fmax) should be a number in hertz, not \"Meg\"\n"},
                    ""},
        RefusalCase{"threshold_zero",
                    "-i x.sp -m analog -c adaptive -e 0",
                    {"@banner.txt", kChecking,
                     "** Error: the error threshold (-e) should be a positive finite number, not \"0\"\n"},
                    ""},
        RefusalCase{"threshold_negative",
                    "-i x.sp -m analog -c adaptive -e -1",
                    {"@banner.txt", kChecking,
                     "** Error: the error threshold (-e) should be a positive finite number, not \"-1\"\n"},
                    ""},
        RefusalCase{"threshold_nan",
                    "-i x.sp -e nan",
                    {"@banner.txt", kChecking,
                     "** Error: the error threshold (-e) should be a positive finite number, not \"nan\"\n"},
                    ""},
        RefusalCase{"threshold_beyond_double",
                    "-i x.sp -m analog -c adaptive -e 1e400",
                    {"@banner.txt", kChecking,
                     "** Error: the error threshold (-e) should be a positive finite number, not \"1e400\"\n"},
                    ""},
        RefusalCase{"unknown_method",
                    "-i x.sp -m analog -c byorder",
                    {"@banner.txt", kChecking,
                     "** Error: the method (-c, --alg) should be only 'by_order' or 'adaptive', not \"byorder\"\n"},
                    ""},
        // The method is compared exactly, as the mode is; a later option wins.
        RefusalCase{"method_case_matters",
                    "-i x.sp -c adaptive --alg=Adaptive",
                    {"@banner.txt", kChecking,
                     "** Error: the method (-c, --alg) should be only 'by_order' or 'adaptive', not \"Adaptive\"\n"},
                    ""},
        RefusalCase{"range_upside_down_by_order",
                    "-i x.sp -m analog -b 1e10 -a 1e3",
                    {"@banner.txt", kChecking,
                     "** Error: the minimum frequency 1e+10 (-b, --fmin) is above the maximum frequency 1000 "
                     "(-a, --fmax)\n"},
                    ""},
        // Scale letters as in the netlist: 1G is 1e9, 1Meg 1e6.
        RefusalCase{"range_upside_down_adaptive",
                    "-i x.sp -m analog -c adaptive --fmin 1G --fmax=1Meg",
                    {"@banner.txt", kChecking,
                     "** Error: the minimum frequency 1e+09 (-b, --fmin) is above the maximum frequency 1e+06 "
                     "(-a, --fmax)\n"},
                    ""},
        // One end given, the other at its default.
        RefusalCase{"range_below_default_fmin",
                    "-i x.sp -m analog -a 0.5",
                    {"@banner.txt", kChecking,
                     "** Error: the minimum frequency 1 (-b, --fmin) is above the maximum frequency 0.5 "
                     "(-a, --fmax)\n"},
                    ""},
        // The checks keep their order: the order before the other values.
        RefusalCase{"order_before_other_values", "-b abc -e 0 -i x.sp -q 0 -c x",
                    {"@banner.txt", kChecking, kOrderError}, ""},
        RefusalCase{"input_before_values", "-b abc -c x",
                    {"@banner.txt", kChecking, "** Error: input file name is null\n"}, ""},
        // The input exists: one that cannot be read is refused before the output.
        RefusalCase{
            "output_in_missing_directory",
            "-i " QUREL_TEST_DATA_DIR "/app/small_rc.sp -o nodir/out.sp",
            {"@banner.txt", kChecking, "** the reduction order in delay mode is 5\n", kPassed,
             kSingle, "** Error: cannot open the output file nodir/out.sp for writing\n"},
            ""}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// One accepted command line whose input, missing.sp, does not exist, so the run reaches its
// summary and then stops.
struct SummaryCase {
  const char* name;
  const char* args;
  // The text between kChecking and kPassed: the mode's order, the number of samples or the
  // adaptive line, and in analog mode the range with its warning when the default is used.
  const char* summary;  // what is printed between the check lines
};

class Summaries : public ScratchTest, public ::testing::WithParamInterface<SummaryCase> {};

// The input does not exist, so the run stops after the summary, before the
// output is made, with exit status 1 and the cause on standard error.
TEST_P(Summaries, TellWhatWillBeDoneBeforeTheInputIsRead) {
  // The expected output is always banner, kChecking, the case's summary, kPassed, then kSingle. So
  // the summary and the single-netlist line are printed before the input is opened.
  const SummaryCase& c = GetParam();
  const ToolRun run = run_tool(dir_, c.args);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, expected({"@banner.txt", kChecking, c.summary, kPassed, kSingle}));
  // The cause of the failure goes to standard error exactly, naming the input as it was given on
  // the command line.
  EXPECT_EQ(run.err, "** Error: cannot read the input netlist missing.sp: No such file or directory\n");
  // missing_r.sp is the default output for missing.sp, and its absence shows that the output is
  // not created before the input has been read.
  EXPECT_FALSE(file_exists(path("missing_r.sp")));
}

// As with Refusals, the lambda names each instance after its name field, so failures point to the
// case by name.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, Summaries,
    ::testing::Values(
        SummaryCase{"delay_default", "-i missing.sp",
                    "** the reduction order in delay mode is 5\n"},
        // No range line in delay mode, given or not.
        SummaryCase{"delay_with_range", "-b 5 -i missing.sp -q 7 --fmax 9",
                    "** the reduction order in delay mode is 7\n"},
        SummaryCase{"analog_default", "-m analog -i missing.sp",
                    "** the number of sample points in analog mode is 10\n"
                    "** the reduction order in analog mode is 5\n"
                    "** the frequency range is : [1, 1e+06]\n"
                    "** Warning: the frequency range is default, please set it as the interested "
                    "range\n"},
        // One end given silences the warning.
        SummaryCase{"analog_by_order_range", "-m analog -a 1e9 -n 3 -q 4 -i missing.sp",
                    "** the number of sample points in analog mode is 3\n"
                    "** the reduction order in analog mode is 4\n"
                    "** the frequency range is : [1, 1e+09]\n"},
        SummaryCase{"analog_adaptive_long_options",
                    "--alg adaptive --fmin=1000 -a 1e9 -m analog -i missing.sp",
                    "** adaptive algorithm used, the number of sample points will be determined "
                    "automatically\n"
                    "** the frequency range is : [1000, 1e+09]\n"},
        SummaryCase{"analog_adaptive_default_range", "-m analog -c adaptive -e 0.5 -i missing.sp",
                    "** adaptive algorithm used, the number of sample points will be determined "
                    "automatically\n"
                    "** the frequency range is : [1, 1e+06]\n"
                    "** Warning: the frequency range is default, please set it as the interested "
                    "range\n"},
        // SPICE values: 1Meg is 1e6, 10G 1e10, 1k 1000; "+" and blanks around a
        // whole number are allowed.
        SummaryCase{"analog_range_with_scale_letters", "-m analog -b 1Meg -a 10G -q ' +07 ' -i missing.sp",
                    "** the number of sample points in analog mode is 10\n"
                    "** the reduction order in analog mode is 7\n"
                    "** the frequency range is : [1e+06, 1e+10]\n"},
        SummaryCase{"analog_adaptive_scale_letters", "-m analog -c adaptive -b 1k -a 2.5g -e 5m -i missing.sp",
                    "** adaptive algorithm used, the number of sample points will be determined "
                    "automatically\n"
                    "** the frequency range is : [1000, 2.5e+09]\n"},
        // Delay mode does not use the range, so its ends are not compared.
        SummaryCase{"delay_ignores_the_range", "-b 1e10 -a 1e3 -i missing.sp",
                    "** the reduction order in delay mode is 5\n"},
        // Later options win, also over a value that would be refused.
        SummaryCase{"later_value_wins", "-q abc -q 3 -n 0 -n 4 -c other -c by_order -m analog -i missing.sp",
                    "** the number of sample points in analog mode is 4\n"
                    "** the reduction order in analog mode is 3\n"
                    "** the frequency range is : [1, 1e+06]\n"
                    "** Warning: the frequency range is default, please set it as the interested "
                    "range\n"},
        SummaryCase{"last_option_wins", "-i other.sp -m analog -q 2 -m delay -q 3 -i missing.sp",
                    "** the reduction order in delay mode is 3\n"}),
    [](const ::testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

using OutputName = ScratchTest;

// The inputs are empty netlists: without a port source each is copied
// unreduced under its comment line.
std::string empty_netlist_copy(const std::string& netlist) {
  // For example, "net.sp" gives the header fixture followed by "* net.sp is not reduced\n\n"; the
  // netlist name appears exactly as passed to -i.
  return expected({"@header.txt", "* " + netlist + " is not reduced\n\n"});
}

TEST_F(OutputName, IsFormedFromTheStemOfTheInputPath) {
  // Only the last extension is dropped, and the directory part is kept. "dir/net.old.sp" becomes
  // "dir/net.old_r.sp", a name without an extension just gets "_r.sp" added, and the dot in the
  // directory "run.1" is not taken for an extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"dir/net.old.sp", "dir/net.old_r.sp"},
      {"net", "net_r.sp"},
      {"run.1/net", "run.1/net_r.sp"},
  };
  for (const auto& c : cases) {
    // Labels any failure inside the loop with the input path, since all three cases share the same
    // checks.
    SCOPED_TRACE(c.first);
    write_file(path(c.first), "");
    const ToolRun run = run_tool(dir_, "-i " + c.first);
    EXPECT_EQ(run.exit_status, 0);
    // The file is passed through mask_run_dependent before it is compared with the expected copy.
    EXPECT_EQ(mask_run_dependent(read_file(path(c.second))), empty_netlist_copy(c.first));
  }
}

TEST_F(OutputName, DashOSetsTheOutputAndNothingElse) {
  write_file(path("net.sp"), "");
  // -o comes before -i here to show that the order of options does not matter.
  const ToolRun run = run_tool(dir_, "-o chosen.sp -i net.sp");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_TRUE(file_exists(path("chosen.sp")));
  // With -o given, the default name is not also written.
  EXPECT_FALSE(file_exists(path("net_r.sp")));
  // The summary still shows the default order of 5, so -o changed no other setting.
  EXPECT_NE(run.out.find("** the reduction order in delay mode is 5\n"), std::string::npos);
}

TEST_F(OutputName, SingleModeEmptiesAnExistingOutput) {
  write_file(path("net.sp"), "");
  // A longer earlier file whose text must not survive the run.
  write_file(path("net_r.sp"), "old text\n");
  const ToolRun run = run_tool(dir_, "-i net.sp");
  EXPECT_EQ(run.exit_status, 0);
  // The comparison is exact, so no trace of "old text" may be left after the new content; the old
  // file is replaced whole, not overwritten from its start.
  EXPECT_EQ(mask_run_dependent(read_file(path("net_r.sp"))), empty_netlist_copy("net.sp"));
}

// The output is replaced by a new file: it keeps the earlier file's mode, and
// through a link the file linked to is replaced, the link stays.
TEST_F(OutputName, AReplacedOutputKeepsItsModeAndItsLink) {
  write_file(path("net.sp"), "");
  write_file(path("models/kept.sp"), "old text\n");
  // A mode that differs from what a new file would get under an ordinary umask, so keeping it can
  // be told apart from creating a fresh file.
  ASSERT_EQ(chmod(path("models/kept.sp").c_str(), 0640), 0);
  // The link's relative target is resolved from the link's own directory, dir_, so out.sp points
  // at models/kept.sp.
  ASSERT_EQ(symlink("models/kept.sp", path("out.sp").c_str()), 0);
  const ToolRun run = run_tool(dir_, "-i net.sp -o out.sp");
  EXPECT_EQ(run.exit_status, 0);
  struct stat link, kept;
  // lstat does not follow the link, so this checks that out.sp itself is still a link after the
  // run.
  ASSERT_EQ(lstat(path("out.sp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(stat(path("models/kept.sp").c_str(), &kept), 0);
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits from st_mode.
  EXPECT_EQ(kept.st_mode & 07777, 0640u);
  EXPECT_EQ(mask_run_dependent(read_file(path("models/kept.sp"))), empty_netlist_copy("net.sp"));
  // A new output gets the mode of any new file.
  ASSERT_EQ(run_in(dir_, "umask 027 && '" QUREL_CMD "' -i net.sp -o new.sp > /dev/null"), 0);
  struct stat fresh;
  ASSERT_EQ(stat(path("new.sp").c_str(), &fresh), 0);
  EXPECT_EQ(fresh.st_mode & 07777, 0640u);
}

// Standard output (a pipe here) cannot be renamed over: the model goes to it
// in place, behind the console's own lines.
TEST_F(OutputName, StandardOutputIsWrittenInPlace) {
  write_file(path("net.sp"), "");
  // run_limited with default Limits gives the tool a pipe as its standard output, so -o
  // /dev/stdout sends the model into run.out.
  const ToolRun run = run_limited(dir_, "-i net.sp -o /dev/stdout", Limits());
  EXPECT_EQ(run.exit_status, 0);
  const std::string console = mask_run_dependent(run.out);
  // Only find is used, because the console's own banner and progress lines come before the model
  // in the same stream.
  EXPECT_NE(console.find(expected({"@header.txt"})), std::string::npos) << console;
  EXPECT_NE(console.find("\n* net.sp is not reduced\n"), std::string::npos) << console;
  std::vector<std::string> names;
  // The directory listing must hold only the input: no net_r.sp and no temporary file may be left
  // beside it.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"net.sp"});
}

using InfoFile = ScratchTest;

TEST_F(InfoFile, HoldingOneMeansASingleNetlistAndStaysOnDisk) {
  write_file(path("net.sp"), "");
  // A first number of 1 means a single netlist, whatever the second number is.
  write_file(path("net.info"), "1 4\n");
  write_file(path("net.int"), "I1 a 0 0\n");
  const ToolRun run = run_tool(dir_, "-i net.sp");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(run.out.find(kSingle), std::string::npos);
  // In single mode the .info and .int files are neither used nor deleted.
  EXPECT_TRUE(file_exists(path("net.info")));
  EXPECT_TRUE(file_exists(path("net.int")));
}

TEST_F(InfoFile, ZeroPiecesGiveAnEmptyInterconnectSection) {
  // A count of zero with an empty net.int: no net.sp is written, and the run still succeeds.
  write_file(path("net.info"), "0 0\n");
  write_file(path("net.int"), "");
  const ToolRun run = run_tool(dir_, "-i net.sp");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(
      run.out,
      expected({"@banner.txt", kChecking, "** the reduction order in delay mode is 5\n", kPassed,
                "** 0 interconnects detected...\n", "** begin to reduce interconnects ..\n"}));
  // A split output starts with the intro line, then the header, and is closed by ".end"; with zero
  // pieces there is nothing in between.
  EXPECT_EQ(mask_run_dependent(read_file(path("net_r.sp"))),
            expected({"* The interconnects (linear part)\n", "@header.txt", "\n.end\n"}));
  // After a successful split run both inputs are deleted.
  EXPECT_FALSE(file_exists(path("net.info")));
  EXPECT_FALSE(file_exists(path("net.int")));
}

// Without a number of pieces the pieces of net.int would be deleted unread.
TEST_F(InfoFile, HoldingOnlyZeroIsRefusedAndEveryFileKept) {
  // A first number of 0 with no count after it.
  write_file(path("net.info"), "0\n");
  write_file(path("net.int"), "I1 a 0 0\nR1 a 0 1\n");
  const ToolRun run = run_tool(dir_, "-i net.sp");
  EXPECT_EQ(run.exit_status, 255);
  // Output stops right after kPassed: no "interconnects detected" line, so the refusal comes
  // before any piece is read.
  EXPECT_EQ(run.out, expected({"@banner.txt", kChecking, "** the reduction order in delay mode is 5\n", kPassed}));
  EXPECT_EQ(run.err,
            "** Error: cannot read the number of interconnects from net.info; it should hold 0 and the "
            "number of pieces of net.int\n");
  EXPECT_FALSE(file_exists(path("net_r.sp")));
  // The inputs are compared byte for byte with what was written, so they were neither emptied nor
  // rewritten.
  EXPECT_EQ(read_file(path("net.info")), "0\n");
  EXPECT_EQ(read_file(path("net.int")), "I1 a 0 0\nR1 a 0 1\n");
}

TEST_F(InfoFile, SplitModeWithoutIntFileStopsBeforeTouchingTheOutput) {
  // .info names two pieces, but no net.int is written.
  write_file(path("net.info"), "0 2\n");
  const ToolRun run = run_tool(dir_, "-i net.sp");
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_EQ(
      run.out,
      expected({"@banner.txt", kChecking, "** the reduction order in delay mode is 5\n", kPassed,
                "** 2 interconnects detected...\n", "** begin to reduce interconnects ..\n"}));
  // This message is compared exactly and without the "** " prefix used by the tool's other errors.
  EXPECT_EQ(run.err, "Error: Could not open file for read: net.int\n");
  // The failure comes before the output is created, so no net_r.sp appears.
  EXPECT_FALSE(file_exists(path("net_r.sp")));
  EXPECT_TRUE(file_exists(path("net.info")));
}

TEST_F(InfoFile, SplitModeWithUnwritableOutputIsRefused) {
  // The fixture holds three pieces; split3.sp itself is never written, since split mode reads only
  // the .int and .info pair.
  copy_fixture("split3.int", dir_);
  copy_fixture("split3.info", dir_);
  // The directory nodir does not exist, so the output cannot be opened.
  const ToolRun run = run_tool(dir_, "-i split3.sp -o nodir/out.sp");
  EXPECT_EQ(run.exit_status, 255);
  EXPECT_NE(run.out.find("** Error: cannot open the output file nodir/out.sp for writing\n"),
            std::string::npos);
  // No "** reducing" line appears, so the output is checked before any piece is reduced.
  EXPECT_EQ(run.out.find("** reducing"), std::string::npos);
  // Both inputs stay, so running again with a writable output can still use them.
  EXPECT_TRUE(file_exists(path("split3.int")));
  EXPECT_TRUE(file_exists(path("split3.info")));
}

}  // namespace
