// qurel_cmd run as a process where files fight back: unwritable working
// directories, full disks (a file-size limit makes every write beyond it
// fail), names that are taken, links planted beside the input, two runs on
// one stem at once, memory that runs out. Each case checks the exit status,
// the messages and the whole tree of files the run leaves: what it must
// leave, what it must remove, and that nothing else changed.
#include "circuit_truth.h"
#include "file_tree.h"
#include "netlist_truth.h"
#include "rc_mesh.h"
#include "tool_process.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ netlists

// An RC ladder driven at n1 by the current source I1: segments resistors r in
// series (n1 .. n<segments + 1>), a capacitor c from every node but n1 to
// ground, and r_ground from the far node to ground.
std::string ladder(int segments, double r, double c, double r_ground) {
  std::ostringstream text;
  text << "* RC ladder\nI1 n1 0 1\n";
  for (int k = 1; k <= segments; ++k)
    text << "R" << k << " n" << k << " n" << k + 1 << " " << r << "\nC" << k << " n" << k + 1 << " 0 " << c << "\n";
  text << "R" << segments + 1 << " n" << segments + 1 << " 0 " << r_ground << "\n";
  return text.str();
}

// Moments 0 and 1 of the ladder's port response, worked out by hand: a unit
// current into n1 flows through every series resistor to ground, so node k
// sits at v_k = r_ground + (segments + 1 - k) r; M0 = v_1, M1 = -sum c v_k^2.
void ladder_moments(int segments, double r, double c, double r_ground, double& m0, double& m1) {
  m0 = r_ground + segments * r;
  m1 = 0.0;
  for (int k = 2; k <= segments + 1; ++k) {
    const double v = r_ground + (segments + 1 - k) * r;
    m1 -= c * v * v;
  }
}

// The moments of the one-port model in a written netlist against the ladder's.
void expect_ladder_model(const std::string& netlist, int segments, double r, double c, double r_ground) {
  TextCircuit model;
  std::string why;
  ASSERT_TRUE(read_text_circuit(netlist, {"I1"}, model, why)) << why;
  double m0 = 0.0, m1 = 0.0;
  ladder_moments(segments, r, c, r_ground, m0, m1);
  EXPECT_NEAR(truth::port_moment(model.G, model.C, model.B, 0)(0, 0), m0, 1e-8 * std::fabs(m0)) << netlist;
  EXPECT_NEAR(truth::port_moment(model.G, model.C, model.B, 1)(0, 0), m1, 1e-8 * std::fabs(m1)) << netlist;
}

const char* const kSplitIntro = "* The interconnects (linear part)\n";

std::string header_text() { return read_file(fixture_path("header.txt")); }

// The fixture split3.int: three pieces, the first two too small, the third a
// line too short for order 5; all three are copied.
std::string split3_int() { return read_file(fixture_path("split3.int")); }

bool root() { return running_as_root(); }

// ------------------------------------------------------------ the table

struct FileCase {
  const char* name;
  // Makes the files under base; the tool runs in base/run.
  std::function<void(const fs::path& base)> setup;
  std::string args;
  std::function<Limits()> limits;
  int status;
  std::vector<std::string> messages;  // each on standard output or error
  std::vector<std::string> absent;    // texts that must not appear on either
  // What the run changes in the tree of files, from the tree before it.
  std::function<void(Tree& expected)> changes;
  // Files whose content the tool makes, checked here (path relative to base).
  std::map<std::string, std::function<void(const std::string& path)>> checks;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FileSafety : public ::testing::TestWithParam<FileCase> {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty());
    fs::create_directories(fs::path(dir_) / "base" / "run");
  }
  void TearDown() override {
    // Directories made read-only for a case must not stop the clean-up.
    (void) run_in(dir_, "chmod -R u+rwx .");
    remove_scratch_dir(dir_);
  }
  std::string dir_;
};

TEST_P(FileSafety, TheRunLeavesEveryFileWholeAndSaysWhy) {
  const FileCase& c = GetParam();
  const fs::path base = fs::path(dir_) / "base";
  c.setup(base);
  const Limits limits = c.limits ? c.limits() : Limits();
  // Only what lies outside the case's own tree can keep nobody out: the
  // directories above the scratch directory.
  if (limits.as_nobody) {
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    const std::string why = why_nobody_cannot_run_in(dir_);
    if (!why.empty()) GTEST_SKIP() << "the case needs a user that permissions bind: " << why;
  }
  const Tree before = snapshot(base);

  const ToolRun run = run_limited((base / "run").string(), c.args, limits);
  const std::string console = run.out + run.err;
  EXPECT_EQ(run.exit_status, c.status) << console.substr(0, 6000);
  for (const std::string& message : c.messages)
    EXPECT_NE(console.find(message), std::string::npos) << "missing: " << message << "\n" << console.substr(0, 6000);
  for (const std::string& text : c.absent)
    EXPECT_EQ(console.find(text), std::string::npos) << "unexpected: " << text << "\n" << console.substr(0, 6000);

  const Tree after = snapshot(base);
  Tree expected = before;
  if (c.changes) c.changes(expected);
  for (const auto& [path, check] : c.checks) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(after.count(path)) << path << " is missing\n" << describe(after);
    check((base / path).string());
    expected[path] = after.at(path);
  }
  EXPECT_TRUE(after == expected) << "left:\n" << describe(after) << "expected:\n" << describe(expected);
}

// ------------------------------------------------------------ setups and checks

void put(const fs::path& base, const std::string& path, const std::string& text) {
  write_file((base / path).string(), text);
}

// A split netlist data/net.int and data/net.info beside an earlier output.
std::function<void(const fs::path&)> split_in_data(const std::string& int_text, const std::string& info_text) {
  return [int_text, info_text](const fs::path& base) {
    put(base, "data/net.int", int_text);
    put(base, "data/net.info", info_text);
    put(base, "data/out.sp", "* earlier content\n");
  };
}

// The same files in the working directory.
std::function<void(const fs::path&)> split_in_run(const std::string& int_text, const std::string& info_text) {
  return [int_text, info_text](const fs::path& base) {
    put(base, "run/net.int", int_text);
    put(base, "run/net.info", info_text);
  };
}

std::function<void(Tree&)> nothing_changes() {
  return [](Tree&) {};
}

// A piece of 3000 resistors: its text is some 40 KB, its .dataG twice that.
std::string large_piece() { return ladder(3000, 10, 1e-13, 100); }

// Exactly the header of a generated netlist.
void header_alone(const std::string& path) {
  EXPECT_EQ(mask_run_dependent(read_file(path)), header_text());
}

// A collected output that holds the pieces named, each copied or reduced, and
// is closed by ".end".
std::function<void(const std::string&)> split_output(std::vector<std::string> pieces, std::vector<std::string> not_there) {
  return [pieces, not_there](const std::string& path) {
    const std::string text = mask_run_dependent(read_file(path));
    const std::string intro = kSplitIntro + header_text();
    EXPECT_EQ(text.compare(0, intro.size(), intro), 0) << text.substr(0, 400);
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "\n.end\n");
    for (const std::string& piece : pieces)
      EXPECT_NE(text.find("\n* " + piece + " generated by QUREL\n"), std::string::npos) << piece;
    for (const std::string& piece : not_there) EXPECT_EQ(text.find(piece), std::string::npos) << piece;
  };
}

const std::string kKept = "net.int and ../data/net.info are kept";

const char* const kEarlierModel = "* an earlier model\nI1 a 0 0\nR1 a 0 1\n.end\n";

// Runs as nobody where the tests run as root, whom permissions do not bind.
std::function<Limits()> bound_by_permissions() {
  return [] {
    Limits l;
    l.as_nobody = root();
    return l;
  };
}

// A file-size limit in a shell as users have it: SIGXFSZ left at its default.
std::function<Limits()> plain_shell_file_size(long long bytes) {
  return [bytes] {
    Limits l;
    l.file_size = bytes;
    l.plain_sigxfsz = true;
    return l;
  };
}

void set_mode(const fs::path& path, fs::perms perms) { fs::permissions(path, perms, fs::perm_options::replace); }

const fs::perms kOpenDirectory = fs::perms::all;
const fs::perms kReadOnlyDirectory = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// Lines ended by CR LF, as an editor on another system writes them.
std::string with_cr_lf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Two ladder pieces split by the divider line given.
std::string two_ladders(const std::string& divider_line) {
  return ladder(20, 10, 1e-12, 100) + divider_line + ladder(30, 20, 1e-12, 50);
}

// A split run that reduces both pieces of two_ladders and deletes its inputs.
FileCase divider_case(const char* name, const std::string& int_text) {
  return FileCase{name, split_in_run(int_text, "0 2\n"), "-i net.sp -o out.sp", nullptr, 0,
                  {"** reducing intercon2"}, {"Warning", "Error", "intercon3"},
                  [](Tree& t) {
                    t.erase("run/net.int");
                    t.erase("run/net.info");
                  },
                  {{"run/out.sp", split_output({"intercon1", "intercon2"}, {"qurel_intercon_divide"})}}};
}

// .info whose count is no whole number >= 0: refused before anything is read.
FileCase bad_count_case(const char* name, const std::string& info_text) {
  return FileCase{name, split_in_run(split3_int(), info_text), "-i net.sp -o out.sp", nullptr, 255,
                  {"** Error: cannot read the number of interconnects from net.info; it should hold 0 and the "
                   "number of pieces of net.int"},
                  {"** reducing", "interconnects detected"}, nothing_changes(), {}};
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileSafety,
    ::testing::Values(
        // A working directory that takes no file: the first piece cannot be
        // made, and nothing is deleted. Root ignores permissions, so the run
        // is made as nobody there.
        FileCase{"read_only_working_directory",
                 [](const fs::path& base) {
                   split_in_data(split3_int(), "0 3\n")(base);
                   fs::permissions(base.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                           fs::perms::group_exec | fs::perms::others_read |
                                                           fs::perms::others_exec);
                   fs::permissions(base / "data", fs::perms::all);
                   for (const char* f : {"data/net.int", "data/net.info", "data/out.sp"})
                     fs::permissions(base / f, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                                    fs::perms::others_write);
                   fs::permissions(base / "run", fs::perms::owner_read | fs::perms::owner_exec |
                                                     fs::perms::group_read | fs::perms::group_exec |
                                                     fs::perms::others_read | fs::perms::others_exec);
                 },
                 "-i ../data/net.sp -o ../data/out.sp",
                 [] {
                   Limits l;
                   l.as_nobody = root();
                   return l;
                 },
                 1,
                 {"** Error: cannot create the piece file intercon1 in the working directory: Permission denied",
                  "** Error: the run stops before intercon1; ../data/" + kKept +
                      ", and ../data/out.sp is left as it was before the run"},
                 {"** reducing"},
                 nothing_changes(),
                 {}},
        // A disk that fills: a piece file, an exchange file or the output that
        // cannot be written whole stops the run, and nothing is deleted.
        FileCase{"piece_file_cut_by_a_full_disk",
                 split_in_data("I1 a 0 0\nR1 a 0 5\n**qurel_intercon_divide**\n" + large_piece(), "0 2\n"),
                 "-i ../data/net.sp -o ../data/out.sp",
                 [] {
                   Limits l;
                   l.file_size = 20000;
                   return l;
                 },
                 1,
                 {"** Error: cannot write intercon2: File too large",
                  "** Error: the run stops before intercon2; ../data/" + kKept},
                 {},
                 nothing_changes(),
                 {}},
        FileCase{"exchange_file_cut_by_a_full_disk",
                 split_in_data("I1 a 0 0\nR1 a 0 5\n**qurel_intercon_divide**\n" + large_piece(), "0 2\n"),
                 "-i ../data/net.sp -o ../data/out.sp",
                 [] {
                   Limits l;
                   l.file_size = 200000;  // the piece's text fits, its .dataG does not
                   return l;
                 },
                 1,
                 {"** Error: could not write the exchange file intercon2.dataG: File too large",
                  "** Error: the run stops at intercon2; ../data/" + kKept},
                 {},
                 nothing_changes(),
                 {}},
        // The output already holds almost all the disk takes: the first
        // piece's copy does not fit after the header.
        FileCase{"output_cut_by_a_full_disk",
                 [](const fs::path& base) {
                   split_in_data(split3_int(), "0 3\n")(base);
                   put(base, "data/out.sp", "*" + std::string(19500, 'x') + "\n");
                 },
                 "-i ../data/net.sp -o ../data/out.sp",
                 [] {
                   Limits l;
                   l.file_size = 19900;
                   return l;
                 },
                 1,
                 {"** Error: cannot write ../data/out.sp: File too large; the output is left as it was before this "
                  "netlist",
                  "** Error: the run stops at intercon1; ../data/" + kKept},
                 {},
                 nothing_changes(),
                 {}},
        // Names in the working directory that the run did not make: it
        // neither replaces nor follows nor removes them.
        FileCase{"directory_named_like_a_piece_file",
                 [](const fs::path& base) {
                   split_in_run(split3_int(), "0 3\n")(base);
                   put(base, "run/intercon2/keep", "mine\n");
                 },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"** Error: cannot create the piece file intercon2 in the working directory: File exists (the tool "
                  "does not replace what it did not make)",
                  "** Error: the run stops before intercon2; net.int and net.info are kept, and out.sp is left as it "
                  "was before the run"},
                 {},
                 nothing_changes(),  // out.sp, made by the run, is removed again
                 {}},
        FileCase{"file_and_link_named_like_piece_files",
                 [](const fs::path& base) {
                   split_in_run(split3_int(), "0 3\n")(base);
                   put(base, "run/intercon1", "a file of the user's\n");
                   put(base, "victim", "not to be written through\n");
                   fs::create_symlink("../victim", base / "run" / "intercon3");
                 },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"** Error: cannot create the piece file intercon1 in the working directory: File exists"},
                 {},
                 nothing_changes(),
                 {}},
        FileCase{"link_named_like_a_later_piece_file",
                 [](const fs::path& base) {
                   split_in_run(split3_int(), "0 3\n")(base);
                   put(base, "victim", "not to be written through\n");
                   fs::create_symlink("../victim", base / "run" / "intercon3");
                 },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"** Error: cannot create the piece file intercon3 in the working directory: File exists",
                  "** Error: the run stops before intercon3"},
                 {},
                 nothing_changes(),
                 {}},
        // An output that is one of the run's own files is refused before
        // anything is written.
        FileCase{"output_named_like_a_piece_file", split_in_run(split3_int(), "0 3\n"), "-i net.sp -o intercon1",
                 nullptr, 255,
                 {"** Error: the output file intercon1 is one of the files that a split run makes and deletes in the "
                  "working directory (intercon1 to intercon3); choose another with -o"},
                 {"** reducing"},
                 nothing_changes(),
                 {}},
        // The exchange files take fresh names: a name like theirs is free.
        FileCase{"output_named_like_a_piece_exchange_file", split_in_run(split3_int(), "0 3\n"),
                 "-i net.sp -o ./intercon3.dataG", nullptr, 0, {"** reducing intercon3"},
                 {"** Error: the output file"},
                 [](Tree& t) {
                   t.erase("run/net.int");
                   t.erase("run/net.info");
                 },
                 {{"run/intercon3.dataG", split_output({"intercon1", "intercon2", "intercon3"}, {})}}},
        FileCase{"output_linked_to_a_piece_file",
                 [](const fs::path& base) {
                   split_in_run(split3_int(), "0 3\n")(base);
                   fs::create_symlink("intercon2", base / "run" / "out.sp");
                 },
                 "-i net.sp -o out.sp", nullptr, 255, {"** Error: the output file out.sp is one of the files"},
                 {"** reducing"},
                 nothing_changes(),
                 {}},
        // A piece number beyond the count is no file of this run.
        FileCase{"output_named_like_a_piece_beyond_the_count", split_in_run(split3_int(), "0 3\n"),
                 "-i net.sp -o intercon4", nullptr, 0, {"** reducing intercon3"}, {"** Error: the output file"},
                 [](Tree& t) {
                   t.erase("run/net.int");
                   t.erase("run/net.info");
                 },
                 {{"run/intercon4", split_output({"intercon1", "intercon2", "intercon3"}, {})}}},
        // .info names fewer pieces than .int holds: those named are reduced,
        // and both files stay, since they hold pieces that were not.
        FileCase{"info_names_fewer_pieces_than_the_int_holds", split_in_run(split3_int(), "0 2\n"),
                 "-i net.sp -o out.sp", nullptr, 0,
                 {"** Warning: net.int holds 3 interconnects, more than the 2 that net.info names; the others are "
                  "not reduced, and both files are kept"},
                 {"** reducing intercon3"},
                 nothing_changes(),
                 {{"run/out.sp", split_output({"intercon1", "intercon2"}, {"intercon3"})}}},
        // Blank lines after the last piece are no piece: the run is complete.
        FileCase{"blank_lines_after_the_last_piece", split_in_run(split3_int() + "\n \t\n", "0 3\n"),
                 "-i net.sp -o out.sp", nullptr, 0, {"** reducing intercon3"}, {"Warning: net.int holds"},
                 [](Tree& t) {
                   t.erase("run/net.int");
                   t.erase("run/net.info");
                 },
                 {{"run/out.sp", split_output({"intercon1", "intercon2", "intercon3"}, {})}}},
        // The copy of a piece ends before its ".end" card, which would end the
        // collected output there for a simulator.
        FileCase{"piece_copy_ends_before_an_end_card",
                 split_in_run("I1 a 0 0\nR1 a 0 5\n.END\nR2 a 0 7\n**qurel_intercon_divide**\nI1 b 0 0\nR1 b 0 3\n",
                              "0 2\n"),
                 "-i net.sp -o out.sp", nullptr, 0, {"** reducing intercon2"}, {"Error"},
                 [](Tree& t) {
                   t.erase("run/net.int");
                   t.erase("run/net.info");
                 },
                 {{"run/out.sp", [](const std::string& path) {
                     EXPECT_EQ(mask_run_dependent(read_file(path)),
                               kSplitIntro + header_text() +
                                   "\n* intercon1 generated by QUREL\n* intercon1 is small and not reduced\n"
                                   "I1 a 0 0\nR1 a 0 5\n\n"
                                   "\n* intercon2 generated by QUREL\n* intercon2 is small and not reduced\n"
                                   "I1 b 0 0\nR1 b 0 3\n\n"
                                   "\n.end\n");
                   }}}},
        FileCase{"info_count_unreadable", split_in_run(split3_int(), "x 3\n"), "-i net.sp -o out.sp", nullptr, 255,
                 {"** Error: cannot read the number of interconnects from net.info"}, {"** reducing"},
                 nothing_changes(),
                 {}},
        // A read error on .int is no end of file.
        FileCase{"int_is_a_directory",
                 [](const fs::path& base) {
                   put(base, "run/net.int/piece", "I1 a 0 0\n");
                   put(base, "run/net.info", "0 1\n");
                 },
                 "-i net.sp -o out.sp", nullptr, 255,
                 {"Error: Could not open file for read: net.int: it is a directory"}, {"** reducing"},
                 nothing_changes(),
                 {}},
        // An input that cannot be read is refused before the output is made
        // or emptied.
        FileCase{"misspelt_input_keeps_the_earlier_model",
                 [](const fs::path& base) { put(base, "run/model.sp", "* an earlier model\nR1 a 0 1\n"); },
                 "-i nett.sp -o model.sp", nullptr, 1,
                 {"** Error: cannot read the input netlist nett.sp: No such file or directory"}, {"** reducing"},
                 nothing_changes(),
                 {}},
        // The second run of one split command: .int and .info are gone, and
        // net.sp was never there.
        FileCase{"split_command_run_again",
                 [](const fs::path& base) { put(base, "run/out.sp", "* the first run's output\n.end\n"); },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"** only one interconnect netlist detected...",
                  "** Error: cannot read the input netlist net.sp: No such file or directory"},
                 {},
                 nothing_changes(),
                 {}},
        // A single netlist that the parser refuses: the output holds the
        // header alone, and the status says that no model was written.
        FileCase{"malformed_card",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", "I1 a 0 1\nR1 a 0\n");
                   put(base, "run/net_r.sp", kEarlierModel);
                 },
                 "-i net.sp", nullptr, 1, {"** Error: net.sp, line 2, card \"R1 a 0\""}, {"** done"},
                 nothing_changes(),
                 {{"run/net_r.sp", header_alone}}},
        FileCase{"subcircuit", [](const fs::path& base) { put(base, "run/net.sp", "I1 a 0 1\n.subckt x a\n.ends\n"); },
                 "-i net.sp", nullptr, 1, {"Should no subckts"}, {"** done"},
                 nothing_changes(),
                 {{"run/net_r.sp", header_alone}}},
        FileCase{"zero_resistance", [](const fs::path& base) { put(base, "run/net.sp", "I1 a 0 1\nR1 a 0 0\n"); },
                 "-i net.sp", nullptr, 1, {"a resistance of 0 has no finite conductance"}, {"** done"},
                 nothing_changes(),
                 {{"run/net_r.sp", header_alone}}},
        // The model does not fit on the disk: the earlier output stays as it
        // was, and "** done" is not printed.
        FileCase{"model_cut_by_a_full_disk",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", rc_mesh(10, 10, 20));
                   put(base, "run/net_r.sp", kEarlierModel);
                 },
                 "-i net.sp -q 1",
                 [] {
                   Limits l;
                   l.file_size = 20000;  // the exchange files fit, the model does not
                   return l;
                 },
                 1,
                 {"** writing the reduced circuit into net_r.sp", "File too large",
                  "** Error: no model of net.sp is written; net_r.sp is left as it was before the run"},
                 {"** done"},
                 nothing_changes(),
                 {}},
        // Links planted at the exchange files' names are neither followed nor
        // replaced (the files take fresh names): the links and what they
        // point to are untouched, and the model is right.
        FileCase{"links_planted_at_the_exchange_files",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", ladder(20, 10, 1e-12, 100));
                   for (const char* suffix : {".data", ".dataG", ".dataC", ".dataB"}) {
                     put(base, std::string("victim") + suffix, "precious\n");
                     fs::create_symlink(std::string("../victim") + suffix, base / "run" / (std::string("net") + suffix));
                   }
                 },
                 "-i net.sp -q 2", nullptr, 0, {"** done"}, {"Error"},
                 nothing_changes(),
                 {{"run/net_r.sp", [](const std::string& path) { expect_ladder_model(path, 20, 10, 1e-12, 100); }}}},
        FileCase{"pipe_planted_at_an_exchange_file",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", ladder(20, 10, 1e-12, 100));
                   ASSERT_EQ(mkfifo((base / "run" / "net.dataC").c_str(), 0644), 0);
                 },
                 "-i net.sp -q 2", nullptr, 0, {"** done"}, {"Error"},
                 nothing_changes(),
                 {{"run/net_r.sp", [](const std::string& path) { expect_ladder_model(path, 20, 10, 1e-12, 100); }}}},
        // A divider line is one with blanks, tabs or a carriage return after
        // it; with anything before it, it is a line of the piece.
        divider_case("divider_lines_with_cr_lf", with_cr_lf(two_ladders("**qurel_intercon_divide**\n"))),
        divider_case("divider_line_with_trailing_blanks", two_ladders("**qurel_intercon_divide** \t \n")),
        // A count of pieces that is no whole number >= 0.
        bad_count_case("info_count_negative", "0 -3\n"),
        bad_count_case("info_count_hexadecimal", "0 0x3\n"),
        bad_count_case("info_count_fraction", "0 2.5\n"),
        // An .info that stands but cannot be read does not make a single run
        // of net.sp.
        FileCase{"info_that_cannot_be_read",
                 [](const fs::path& base) {
                   split_in_run(split3_int(), "0 3\n")(base);
                   put(base, "run/net.sp", ladder(20, 10, 1e-12, 100));
                   set_mode(base / "run" / "net.info", fs::perms::none);
                 },
                 "-i net.sp", bound_by_permissions(), 255, {"** Error: cannot read net.info: Permission denied"},
                 {"** reducing", "only one interconnect"}, nothing_changes(), {}},
        // An .int without the pieces that .info names: nothing reduced, the
        // run stops, both files stay. With some of them the run reduces those
        // and keeps both files.
        FileCase{"int_holds_no_piece",
                 [](const fs::path& base) {
                   split_in_run("", "0 3\n")(base);
                   put(base, "run/out.sp", kEarlierModel);
                 },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"** Error: net.int holds no interconnect, but net.info names 3",
                  "** Error: the run stops before intercon1; net.int and net.info are kept, and out.sp is left as "
                  "it was before the run"},
                 {"** reducing"}, nothing_changes(), {}},
        FileCase{"int_holds_fewer_pieces_than_info_names", split_in_run(split3_int(), "0 5\n"),
                 "-i net.sp -o out.sp", nullptr, 0,
                 {"** Warning: net.int holds only 3 interconnects, not the 5 that net.info names; both files are "
                  "kept"},
                 {"Error"}, nothing_changes(),
                 {{"run/out.sp", split_output({"intercon1", "intercon2", "intercon3"}, {"intercon4"})}}},
        // The inputs cannot be deleted at the end: the run says which stay
        // and why, since running it again would add the models twice.
        FileCase{"split_input_that_cannot_be_deleted",
                 [](const fs::path& base) {
                   split_in_data(split3_int(), "0 3\n")(base);
                   set_mode(base / "run", kOpenDirectory);
                   set_mode(base / "data", kReadOnlyDirectory);
                 },
                 "-i ../data/net.sp -o out.sp", bound_by_permissions(), 0,
                 {"** Warning: cannot delete ../data/net.int and ../data/net.info (Permission denied): they stay, "
                  "and running the same command again would add these models to out.sp a second time"},
                 {"Error"}, nothing_changes(),
                 {{"run/out.sp", split_output({"intercon1", "intercon2", "intercon3"}, {})}}},
        // A fatal netlist error unwinds the run as a write failure does:
        // the output as it was, no file of the run left, the inputs kept.
        FileCase{"nonlinear_device_in_a_later_piece",
                 [](const fs::path& base) {
                   split_in_run(two_ladders("**qurel_intercon_divide**\n") + "D1 n3 0 dmod\n", "0 2\n")(base);
                   put(base, "run/out.sp", kEarlierModel);
                 },
                 "-i net.sp -o out.sp", nullptr, 1,
                 {"Error: None-linear element detected, please run varnex_split first.",
                  "** Error: the run stops at intercon2; net.int and net.info are kept, and out.sp is left as it "
                  "was before the run"},
                 {}, nothing_changes(), {}},
        FileCase{"nonlinear_device_in_a_single_netlist",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", ladder(20, 10, 1e-12, 100) + "M1 n3 n4 0 0 nmos\n");
                   put(base, "run/net_r.sp", kEarlierModel);
                 },
                 "-i net.sp", nullptr, 1,
                 {"Error: None-linear element detected, please run varnex_split first.",
                  "** Error: no model of net.sp is written; net_r.sp is left as it was before the run"},
                 {"** done"}, nothing_changes(), {}},
        // ulimit -f in a plain shell: the limit is a write failure like a
        // full disk, not a signal that ends the run before it undoes itself.
        FileCase{"file_size_limit_in_a_plain_shell",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", large_piece());
                   put(base, "run/net_r.sp", kEarlierModel);
                 },
                 "-i net.sp", plain_shell_file_size(40000), 1,
                 {"** Error: could not write the exchange file net.dataG: File too large",
                  "** Error: no model of net.sp is written; net_r.sp is left as it was before the run"},
                 {}, nothing_changes(), {}},
        FileCase{"file_size_limit_in_a_plain_shell_split",
                 split_in_data("I1 a 0 0\nR1 a 0 5\n**qurel_intercon_divide**\n" + large_piece(), "0 2\n"),
                 "-i ../data/net.sp -o ../data/out.sp", plain_shell_file_size(20000), 1,
                 {"** Error: cannot write intercon2: File too large",
                  "** Error: the run stops before intercon2; ../data/" + kKept},
                 {}, nothing_changes(), {}},
        // A single run that fails keeps the earlier output; one that writes a
        // copy replaces it whole.
        FileCase{"input_in_a_read_only_directory",
                 [](const fs::path& base) {
                   put(base, "data/net.sp", ladder(20, 10, 1e-12, 100));
                   put(base, "run/out.sp", kEarlierModel);
                   set_mode(base / "run", kOpenDirectory);
                   set_mode(base / "data", kReadOnlyDirectory);
                 },
                 "-i ../data/net.sp -o out.sp", bound_by_permissions(), 1,
                 {"** Error: could not write the exchange file ../data/net.data: Permission denied",
                  "** Error: no model of ../data/net.sp is written; out.sp is left as it was before the run"},
                 {"** done"}, nothing_changes(), {}},
        FileCase{"copy_replaces_an_earlier_output",
                 [](const fs::path& base) {
                   put(base, "run/net.sp", "I1 a 0 0\nR1 a 0 5\n");
                   put(base, "run/net_r.sp", kEarlierModel);
                 },
                 "-i net.sp", nullptr, 0, {"** Warning: this circuit is too small and will not be reduced."},
                 {"Error"}, nothing_changes(),
                 {{"run/net_r.sp", [](const std::string& path) {
                     EXPECT_EQ(mask_run_dependent(read_file(path)),
                               header_text() + "* net.sp is small and not reduced\nI1 a 0 0\nR1 a 0 5\n\n");
                   }}}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ memory

#if defined(__SANITIZE_ADDRESS__)
#define QUREL_SKIP_MEMORY_LIMITS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUREL_SKIP_MEMORY_LIMITS 1
#endif
#endif

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QUREL_SKIP_MEMORY_LIMITS
    GTEST_SKIP() << "the address sanitizer needs more address space than any limit leaves";
#endif
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) remove_scratch_dir(dir_);
  }
  // 1e5 sampling points of a 2000-node ladder make a sample block of 1.6 GB,
  // refused as an allocation under a 1 GB limit before any work is done.
  Limits limits() const {
    Limits l;
    l.address_space = 1LL << 30;
    return l;
  }
  std::string dir_;
};

const char* const kHugeSampling = "-m analog -n 100000 -q 2";

TEST_F(OutOfMemory, ASingleNetlistIsRefusedAndTheEarlierOutputKept) {
  write_file(dir_ + "/net.sp", ladder(2000, 10, 1e-13, 100));
  write_file(dir_ + "/net_r.sp", kEarlierModel);
  const Tree before = snapshot(dir_);
  const ToolRun run = run_limited(dir_, std::string("-i net.sp ") + kHugeSampling, limits());
  EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("** Error: out of memory while reducing net.sp\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("** Error: no model of net.sp is written; net_r.sp is left as it was before the run"),
            std::string::npos)
      << run.out;
  const Tree left = snapshot(dir_);
  EXPECT_TRUE(left == before) << describe(left);  // no exchange file, no fresh output
}

TEST_F(OutOfMemory, APieceIsCopiedAndTheRunGoesOn) {
  const std::string piece1 = ladder(2000, 10, 1e-13, 100);
  write_file(dir_ + "/net.int", piece1 + "**qurel_intercon_divide**\nI1 a 0 0\nR1 a 0 5\n");
  write_file(dir_ + "/net.info", "0 2\n");
  const ToolRun run = run_limited(dir_, std::string("-i net.sp -o out.sp ") + kHugeSampling, limits());
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("** Error: out of memory while reducing intercon1\n"), std::string::npos) << run.out;
  const std::string out = mask_run_dependent(read_file(dir_ + "/out.sp"));
  EXPECT_EQ(out, kSplitIntro + header_text() + "\n* intercon1 generated by QUREL\n* intercon1 is not reduced\n" + piece1 +
                     "\n\n* intercon2 generated by QUREL\n* intercon2 is small and not reduced\nI1 a 0 0\nR1 a 0 5\n\n"
                     "\n.end\n");
  const Tree left = snapshot(dir_);
  EXPECT_EQ(left.size(), 1u) << describe(left);  // out.sp; .int and .info consumed
}

// ------------------------------------------------------------ runs at once

// Twelve runs at once on two netlists of one stem (net.sp and net.cir share
// every exchange-file name), six on each, with two orders: each must read back
// exactly the files it wrote and reduce its own circuit.
TEST(RunsAtOnce, EachReducesItsOwnCircuit) {
  const std::string dir = make_scratch_dir();
  ASSERT_FALSE(dir.empty());
  const int segments = 4000;
  struct Circuit {
    const char* file;
    double r, c, r_ground;
  };
  const Circuit circuits[2] = {{"net.sp", 10, 1e-13, 100}, {"net.cir", 25, 3e-13, 40}};
  for (const Circuit& k : circuits) write_file(dir + "/" + k.file, ladder(segments, k.r, k.c, k.r_ground));

  struct Started {
    pid_t pid;
    int out_fd, err_fd;
    int circuit;
    std::string output;
  };
  std::vector<Started> runs;
  for (int k = 0; k < 12; ++k) {
    Started s;
    s.circuit = k % 2;
    s.output = "out" + std::to_string(k) + ".sp";
    const std::string args = std::string("-i ") + circuits[s.circuit].file + " -q " + (k % 4 < 2 ? "4" : "8") + " -o " + s.output;
    s.pid = start_tool(dir, args, Limits(), s.out_fd, s.err_fd);
    ASSERT_GT(s.pid, 0);
    runs.push_back(s);
  }
  for (const Started& s : runs) {
    SCOPED_TRACE(s.output);
    const ToolRun run = finish_tool(s.pid, s.out_fd, s.err_fd);
    EXPECT_EQ(run.exit_status, 0) << run.out.substr(0, 3000) << run.err;
    EXPECT_NE(run.out.find("** done"), std::string::npos) << run.out.substr(0, 3000);
    EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out.substr(0, 3000);
    const Circuit& k = circuits[s.circuit];
    expect_ladder_model(dir + "/" + s.output, segments, k.r, k.c, k.r_ground);
  }
  // The two netlists and the twelve models: no exchange file is left.
  EXPECT_EQ(snapshot(dir).size(), 14u) << describe(snapshot(dir));
  remove_scratch_dir(dir);
}

}  // namespace
