// qurel_cmd on input nobody planned for, run as a process: each case checks
// the exit status, that the console names the problem (and stays short), that
// the output holds the header and then either a complete reduced model, the
// complete unreduced copy of the netlist, or nothing more (or that no output
// was made), that the input files are untouched, and that no temporary file
// is left behind.
#include "circuit_truth.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path.c_str(), std::ios::binary) << text;
}

std::string fixture(const std::string& name) {
  return read_file(std::string(QUREL_TEST_DATA_DIR) + "/hostile/" + name);
}

// The ladder fixture with one line replaced (the line must be there).
std::string ladder_with(const std::string& line, const std::string& replacement) {
  std::string text = fixture("ladder20.sp");
  const size_t at = text.find("\n" + line + "\n");
  if (at == std::string::npos) return "";
  return text.replace(at + 1, line.size(), replacement);
}

struct ToolRun {
  int status = -1;  // exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;
};

// Runs qurel_cmd with args (shell words) in dir; its console goes to files in
// console_dir, so that dir holds only what the tool left. A run that hangs is
// stopped after two minutes (status 124).
ToolRun run_tool(const std::string& dir, const std::string& console_dir, const std::string& args) {
  const std::string out = console_dir + "/stdout";
  const std::string err = console_dir + "/stderr";
  const std::string command =
      "cd '" + dir + "' && timeout 120 '" QUREL_CMD "' " + args + " > '" + out + "' 2> '" + err + "' < /dev/null";
  const int status = std::system(command.c_str());
  ToolRun run;
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file(out);
  run.err = read_file(err);
  return run;
}

// ------------------------------------------------------------ independent truth

// Dense MNA of a netlist made of R and C cards with plain numeric values and
// current sources as ports (each a column of B: -1 at its first node, +1 at its
// second). Comment, dot and empty lines are skipped; anything else fails.
bool read_rc_netlist(const std::string& text, truth::DenseCircuit& circuit, std::string& why) {
  std::map<std::string, int> nodes;
  struct Card { char kind; std::string a, b; double value; };
  std::vector<Card> cards;
  std::istringstream in(text);
  std::string line;
  auto node = [&](const std::string& name) {
    if (name == "0") return -1;
    const auto found = nodes.find(name);
    if (found != nodes.end()) return found->second;
    const int id = static_cast<int>(nodes.size());
    nodes.emplace(name, id);
    return id;
  };
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, a, b, value;
    if (!(fields >> name) || name[0] == '*' || name[0] == '.') continue;
    if (!(fields >> a >> b >> value)) {
      why = "short card: " + line;
      return false;
    }
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v)) {
      why = "value of " + line;
      return false;
    }
    const char kind = name[0];
    if (kind != 'R' && kind != 'C' && kind != 'I') {
      why = "card kind of " + line;
      return false;
    }
    (void) node(a);
    (void) node(b);
    cards.push_back({kind, a, b, v});
  }
  const int n = static_cast<int>(nodes.size());
  int p = 0;
  for (const Card& c : cards) p += c.kind == 'I';
  circuit.G.set_size(n, n);
  circuit.G.zeros();
  circuit.C.set_size(n, n);
  circuit.C.zeros();
  circuit.B.set_size(n, p);
  circuit.B.zeros();
  int port = 0;
  for (const Card& c : cards) {
    const int i = node(c.a), j = node(c.b);
    if (c.kind == 'I') {
      if (i >= 0) circuit.B(i, port) = -1.0;
      if (j >= 0) circuit.B(j, port) = 1.0;
      ++port;
      continue;
    }
    itpp::mat& M = c.kind == 'R' ? circuit.G : circuit.C;
    const double y = c.kind == 'R' ? 1.0 / c.value : c.value;
    if (i >= 0) M(i, i) += y;
    if (j >= 0) M(j, j) += y;
    if (i >= 0 && j >= 0) {
      M(i, j) -= y;
      M(j, i) -= y;
    }
  }
  return true;
}

// ------------------------------------------------------------ what the output holds

enum class Output {
  none,            // no output file was made
  header_only,     // the generated-file header and nothing more
  unreduced_copy,  // the header, then the netlist's own text under its comment line
  reduced,         // the header, then a complete reduced model ending in .end
  split,           // a split-netlist output: see SplitNetlistOfTooFewPieces
};

const char* const kHeaderStart = "\n** Generated by qurel - Tarnwick Model Order Reduction Tool Suite\n";

// The length of the header at the start of text, or npos when it is not there.
size_t header_length(const std::string& text, size_t from = 0) {
  if (text.compare(from, std::string(kHeaderStart).size(), kHeaderStart) != 0) return std::string::npos;
  size_t at = from;
  for (int line = 0; line < 6; ++line) {
    at = text.find('\n', at);
    if (at == std::string::npos) return std::string::npos;
    ++at;
  }
  return text.compare(at - 2, 2, "\n\n") == 0 ? at - from : std::string::npos;
}

bool is_marker_line(const std::string& line) {
  // Fields between underscores, trailing underscores, tabs, CR and LF cut.
  std::string trimmed = line;
  while (!trimmed.empty() && std::string("_\t\r\n").find(trimmed.back()) != std::string::npos) trimmed.pop_back();
  std::vector<std::string> fields;
  std::string field;
  for (const char c : trimmed) {
    if (c == '_') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields.size() >= 2 && fields[1] == "qurel";
}

// "* <netlist> is ... reduced", then every line of the netlist but its marker
// lines, then an empty line.
void expect_unreduced_copy(const std::string& rest, const std::string& netlist_arg, const std::string& netlist) {
  const std::string head = "* " + netlist_arg;
  ASSERT_EQ(rest.compare(0, head.size(), head), 0) << rest.substr(0, 200);
  const size_t eol = rest.find('\n');
  ASSERT_NE(eol, std::string::npos);
  const std::string comment = rest.substr(head.size(), eol - head.size());
  EXPECT_TRUE(comment == " is small and not reduced" || comment == " is not reduced") << comment;
  std::string body;
  size_t at = 0;
  while (at < netlist.size()) {
    size_t end = netlist.find('\n', at);
    if (end == std::string::npos) end = netlist.size();
    const std::string line = netlist.substr(at, end - at);
    if (!is_marker_line(line)) body += line + "\n";
    at = end + 1;
  }
  EXPECT_TRUE(rest.substr(eol + 1) == body + "\n") << "the copy is not the netlist's text";
}

// Element lines with finite values, then source lines with the value 0, then
// an empty line and ".end"; and the model keeps the port's first two moments
// of the circuit it came from.
void expect_reduced_model(const std::string& rest, const std::string& netlist) {
  ASSERT_GE(rest.size(), 6u);
  ASSERT_EQ(rest.substr(rest.size() - 6), "\n.end\n") << rest;
  std::istringstream in(rest.substr(0, rest.size() - 6));
  std::string line;
  bool sources = false;
  int n_sources = 0;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    std::istringstream fields(line);
    std::string name, a, b, value, extra;
    ASSERT_TRUE(fields >> name >> a >> b >> value) << "a short line";
    EXPECT_FALSE(fields >> extra);
    const bool element = (name[0] == 'C' || name[0] == 'R' || name[0] == 'L') &&
                         name.find("_intercon_") != std::string::npos;
    if (element) {
      EXPECT_FALSE(sources) << "an element after a source line";
      char* end = nullptr;
      EXPECT_TRUE(std::isfinite(std::strtod(value.c_str(), &end)) && *end == '\0');
    } else {
      sources = true;
      ++n_sources;
      EXPECT_EQ(value, "0");
    }
  }
  EXPECT_GE(n_sources, 1);

  truth::DenseCircuit full, reduced;
  std::string why;
  ASSERT_TRUE(read_rc_netlist(netlist, full, why)) << why;
  ASSERT_TRUE(read_rc_netlist(rest, reduced, why)) << why;
  ASSERT_EQ(reduced.B.cols(), full.B.cols());
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("moment " + std::to_string(k));
    EXPECT_LT(truth::relative_difference(truth::port_moment(reduced.G, reduced.C, reduced.B, k),
                                         truth::port_moment(full.G, full.C, full.B, k)),
              1e-8);
  }
}

// ------------------------------------------------------------ the table

struct HostileCase {
  const char* name;
  // The input files, by name relative to the run directory.
  std::function<std::map<std::string, std::string>()> files;
  std::string args;
  int status;
  std::vector<std::string> messages;  // each appears on standard output or error
  std::string output;                 // the output file, relative to the run directory
  Output kind;
  std::string netlist_arg;            // the netlist as the tool names it in a copy
  std::set<std::string> consumed;     // input files that the tool deletes by design
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name());
    for (char& c : name) if (c == '/') c = '_';
    base_ = fs::temp_directory_path() / ("qurel_hostile_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "run");
    fs::create_directories(base_ / "console");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_P(Hostile, ClearErrorAndNothingLost) {
  const HostileCase& c = GetParam();
  const std::string dir = (base_ / "run").string();
  const std::map<std::string, std::string> files = c.files();
  for (const auto& f : files) write_file(dir + "/" + f.first, f.second);

  const ToolRun run = run_tool(dir, (base_ / "console").string(), c.args);
  EXPECT_EQ(run.status, c.status) << run.out.substr(0, 4000) << run.err.substr(0, 4000);
  const std::string console = run.out + run.err;
  for (const std::string& message : c.messages)
    EXPECT_NE(console.find(message), std::string::npos) << "missing: " << message << "\n" << console.substr(0, 4000);
  // No input makes the console a flood: a quoted card is cut short.
  EXPECT_LT(console.size(), 16384u);

  // The inputs are untouched, apart from those consumed by design.
  for (const auto& f : files) {
    const std::string path = dir + "/" + f.first;
    if (c.consumed.count(f.first)) {
      EXPECT_FALSE(fs::exists(path)) << f.first << " was not consumed";
    } else {
      EXPECT_TRUE(read_file(path) == f.second) << f.first << " changed or vanished";
    }
  }
  // Nothing else is left beside them: no exchange file, no piece file.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), dir).string();
    EXPECT_TRUE(files.count(rel) || rel == c.output) << "left behind: " << rel;
  }

  const std::string output_path = c.output.empty() ? "" : dir + "/" + c.output;
  if (c.kind == Output::none) {
    if (!output_path.empty()) {
      EXPECT_FALSE(fs::exists(output_path));
    }
    return;
  }
  ASSERT_TRUE(fs::exists(output_path)) << c.output;
  const std::string written = read_file(output_path);
  if (c.kind == Output::split) {
    const std::string intro = "* The interconnects (linear part)\n";
    ASSERT_EQ(written.compare(0, intro.size(), intro), 0);
    ASSERT_NE(header_length(written, intro.size()), std::string::npos);
    EXPECT_EQ(written.substr(written.size() - 6), "\n.end\n");
    // The first piece reduced, the second copied, no third one.
    EXPECT_NE(written.find("\n* intercon1 generated by QUREL\n"), std::string::npos);
    EXPECT_NE(written.find("\nI1 n1 0 0\n"), std::string::npos);
    EXPECT_NE(written.find("\n* intercon2 generated by QUREL\n* intercon2 is small and not reduced\nI1 a 0 1\nR1 a 0 5\n\n"),
              std::string::npos);
    EXPECT_EQ(written.find("intercon3"), std::string::npos);
    return;
  }
  const size_t header = header_length(written);
  ASSERT_NE(header, std::string::npos) << written.substr(0, 300);
  const std::string rest = written.substr(header);
  switch (c.kind) {
    case Output::header_only:
      EXPECT_EQ(rest, "");
      break;
    case Output::unreduced_copy:
      expect_unreduced_copy(rest, c.netlist_arg, files.at(c.netlist_arg));
      break;
    case Output::reduced:
      expect_reduced_model(rest, files.at(c.netlist_arg));
      break;
    default:
      break;
  }
}

// Input builders.
std::function<std::map<std::string, std::string>()> one(const std::string& name, std::function<std::string()> text) {
  return [name, text] { return std::map<std::string, std::string>{{name, text()}}; };
}
std::function<std::string()> ladder() {
  return [] { return fixture("ladder20.sp"); };
}
std::function<std::string()> ladder_line(const std::string& line, const std::string& replacement) {
  return [line, replacement] { return ladder_with(line, replacement); };
}
std::function<std::string()> literal(const std::string& text) {
  return [text] { return text; };
}

// Bytes of every value from a fixed generator, without line feeds, so that the
// file is one line that begins with a byte no card begins with.
std::string binary_garbage() {
  std::mt19937 generator(20240611u);
  std::string bytes(64 * 1024, '\0');
  for (char& b : bytes) {
    b = static_cast<char>(generator() & 0xff);
    if (b == '\n') b = '\0';
  }
  bytes[0] = '\x01';
  return bytes;
}

// 5,000 current-source ports on the 20 nodes of the ladder.
std::string many_ports() {
  std::string text = fixture("ladder20.sp");
  for (int k = 2; k <= 5000; ++k) text += "I" + std::to_string(k) + " n" + std::to_string(1 + k % 20) + " 0 1\n";
  return text;
}

const std::string kParsed = "** parsering finished !";

INSTANTIATE_TEST_SUITE_P(
    Inputs, Hostile,
    ::testing::Values(
        // The reference: the fixture itself is reduced.
        HostileCase{"ladder", one("net.sp", ladder()), "-i net.sp", 0, {"** done"}, "net_r.sp", Output::reduced,
                    "net.sp", {}},
        HostileCase{"empty_file", one("net.sp", literal("")), "-i net.sp", 0,
                    {"net.sp has no port source and will not be reduced"}, "net_r.sp", Output::unreduced_copy,
                    "net.sp", {}},
        HostileCase{"blanks", one("net.sp", literal("   \n\t \n \r\n\n      ")), "-i net.sp", 0,
                    {"net.sp has no port source and will not be reduced"}, "net_r.sp", Output::unreduced_copy,
                    "net.sp", {}},
        HostileCase{"binary_garbage", one("net.sp", binary_garbage), "-i net.sp", 0,
                    {"net.sp has no port source and will not be reduced"}, "net_r.sp", Output::unreduced_copy,
                    "net.sp", {}},
        // A card of binary bytes is quoted with its control bytes escaped.
        HostileCase{"binary_card", one("net.sp", literal(std::string("R\x01\x1b[2J a b \x00\x07z\n", 16))),
                    "-i net.sp", 0, {"line 1, card \"R\\x01\\x1b[2J a b \\x00\\x07z\": the value \"\\x00\\x07z\" is not a number"},
                    "net_r.sp", Output::header_only, "", {}},
        // A line that begins with D, M, Q or J is a nonlinear device: the run ends.
        HostileCase{"binary_device_letter", one("net.sp", literal("\x03\xff\nQ\x02\x7f\n")), "-i net.sp", 1,
                    {"Error: None-linear element detected"}, "net_r.sp", Output::header_only, "", {}},
        HostileCase{"ten_megabyte_comment", one("net.sp", [] { return "*" + std::string(10000000, 'x') + "\n" + fixture("ladder20.sp"); }),
                    "-i net.sp", 0, {"** done"}, "net_r.sp", Output::reduced, "net.sp", {}},
        HostileCase{"ten_megabyte_value", one("net.sp", ladder_line("R4 n4 n5 10", "R4 n4 n5 " + std::string(10000000, '1'))),
                    "-i net.sp", 0, {"line 9, card \"R4 n4 n5 1111", "bytes)\": the value \"1111", "is not finite"}, "net_r.sp",
                    Output::header_only, "", {}},
        HostileCase{"ten_megabyte_line_alone", one("net.sp", literal(std::string(10000000, 'v'))), "-i net.sp", 0,
                    {"too few fields"}, "net_r.sp", Output::header_only, "", {}},
        HostileCase{"value_1e400", one("net.sp", ladder_line("C3 n4 0 1e-12", "C3 n4 0 1e400")), "-i net.sp", 0,
                    {"card \"C3 n4 0 1e400\": the value \"1e400\" is not finite"}, "net_r.sp", Output::header_only,
                    "", {}},
        HostileCase{"value_nan", one("net.sp", ladder_line("R3 n3 n4 10", "R3 n3 n4 nan")), "-i net.sp", 0,
                    {"card \"R3 n3 n4 nan\": the value \"nan\" is not a number"}, "net_r.sp", Output::header_only,
                    "", {}},
        HostileCase{"resistance_minus_zero", one("net.sp", ladder_line("R3 n3 n4 10", "R3 n3 n4 -0")), "-i net.sp",
                    0, {"card \"R3 n3 n4 -0\": a resistance of 0 has no finite conductance"}, "net_r.sp",
                    Output::header_only, "", {}},
        // A capacitance of -0 is no capacitance: the circuit is reduced without it.
        HostileCase{"capacitance_minus_zero", one("net.sp", ladder_line("C3 n4 0 1e-12", "C3 n4 0 -0")),
                    "-i net.sp", 0, {"** done"}, "net_r.sp", Output::reduced, "net.sp", {}},
        HostileCase{"node_named_like_an_inductor",
                    one("net.sp", [] { return fixture("ladder20.sp") + "L1 n3 n5 1e-9\nR99 L1 0 5\n"; }), "-i net.sp",
                    0, {"card \"R99 L1 0 5\": the node L1 has the name of the inductor of line 43"}, "net_r.sp",
                    Output::header_only, "", {}},
        HostileCase{"duplicate_current_sources",
                    one("net.sp", [] { return fixture("ladder20.sp") + "I1 n7 0 1\n"; }), "-i net.sp", 0,
                    {"card \"I1 n7 0 1\": the current source I1 is defined twice (first on line 2)"}, "net_r.sp",
                    Output::header_only, "", {}},
        HostileCase{"duplicate_voltage_sources",
                    one("net.sp", [] { return fixture("ladder20.sp") + "V5 n5 0 1\nv5 n6 0 1\nV5 n7 0 1\n"; }),
                    "-i net.sp", 0, {"card \"V5 n7 0 1\": the voltage source V5 is defined twice (first on line 43)"},
                    "net_r.sp", Output::header_only, "", {}},
        HostileCase{"five_thousand_ports_on_twenty_nodes", one("net.sp", many_ports), "-i net.sp", 0,
                    {"** the number of sources: 5000", "** Warning: this circuit is too small and will not be reduced."},
                    "net_r.sp", Output::unreduced_copy, "net.sp", {}},
        // Options nobody planned for either: a sample block beyond what a
        // dense matrix can count, and a frequency beyond the range of double.
        HostileCase{"two_billion_sampling_points", one("net.sp", ladder()), "-i net.sp -m analog -n 2000000000 -q 2",
                    0, {"** Error: net.sp is not reduced: 2000000000 sampling points of 1 ports make a sample block "
                        "too large to hold; choose fewer with -n"},
                    "net_r.sp", Output::unreduced_copy, "net.sp", {}},
        HostileCase{"infinite_frequency", one("net.sp", ladder()), "-i net.sp -m analog -c adaptive -a 1e400", 0,
                    {"** Error: net.sp is not reduced: the frequency range [1, inf] should be finite"}, "net_r.sp",
                    Output::unreduced_copy, "net.sp", {}},
        // An endless device would fill the memory line by line.
        HostileCase{"input_is_an_endless_device", [] { return std::map<std::string, std::string>{}; },
                    "-i /dev/zero -o out.sp", 0, {"** Error: /dev/zero is not a regular file"}, "out.sp",
                    Output::header_only, "", {}},
        HostileCase{"input_is_a_directory", [] { return std::map<std::string, std::string>{}; },
                    "-i . -o out.sp", 0, {"** Error: . is not a regular file"}, "out.sp", Output::header_only, "",
                    {}},
        HostileCase{"input_in_a_missing_directory", [] { return std::map<std::string, std::string>{}; },
                    "-i nodir/net.sp", 255, {"** Error: cannot open the output file nodir/net_r.sp for writing"}, "",
                    Output::none, "", {}},
        HostileCase{"input_in_a_missing_directory_output_elsewhere",
                    [] { return std::map<std::string, std::string>{}; }, "-i nodir/net.sp -o out.sp", 0,
                    {"Error: Could not open file: nodir/net.sp"}, "out.sp", Output::header_only, "", {}},
        HostileCase{"output_in_a_missing_directory", one("net.sp", ladder()), "-i net.sp -o nodir/out.sp", 255,
                    {"** Error: cannot open the output file nodir/out.sp for writing"}, "nodir/out.sp", Output::none,
                    "", {}},
        HostileCase{"output_is_a_directory", one("net.sp", ladder()), "-i net.sp -o .", 255,
                    {"** Error: cannot open the output file . for writing"}, "", Output::none, "", {}},
        HostileCase{"output_on_a_full_device", one("net.sp", ladder()), "-i net.sp -o /dev/full", 255,
                    {"** Error: cannot write the output file /dev/full"}, "", Output::none, "", {}},
        HostileCase{"output_is_the_input", one("net.sp", ladder()), "-i net.sp -o ./net.sp", 255,
                    {"** Error: the output file ./net.sp is the input file"}, "", Output::none, "", {}},
        HostileCase{"output_is_an_exchange_file", one("net.sp", ladder()), "-i net.sp -o net.dataG", 255,
                    {"** Error: the output file net.dataG is one of the files that the tool keeps beside the input"}, "net.dataG",
                    Output::none, "", {}},
        // Its exchange file <stem>.data would be the netlist itself.
        HostileCase{"input_named_like_an_exchange_file", one("net.data", ladder()), "-i net.data -o out.sp", 0,
                    {"its exchange file net.data would overwrite the netlist itself"}, "out.sp", Output::header_only, "",
                    {}},
        HostileCase{"input_without_a_dot", one("net", ladder()), "-i net", 0, {"** done"}, "net_r.sp",
                    Output::reduced, "net", {}},
        HostileCase{"input_with_several_dots", one("a.b.c.sp", ladder()), "-i a.b.c.sp", 0, {"** done"},
                    "a.b.c_r.sp", Output::reduced, "a.b.c.sp", {}},
        HostileCase{"input_whose_only_dot_is_in_its_directory", one("run.1/net", ladder()), "-i run.1/net", 0,
                    {"** done"}, "run_r.sp", Output::reduced, "run.1/net", {}},
        // A split netlist whose output cannot be made keeps its .int and .info.
        HostileCase{"split_netlist_with_unwritable_output",
                    [] {
                      return std::map<std::string, std::string>{{"net.sp", ""},
                                                                {"net.info", "0 1\n"},
                                                                {"net.int", fixture("ladder20.sp")}};
                    },
                    "-i net.sp -o nodir/out.sp", 255,
                    {"** Error: cannot open the output file nodir/out.sp for writing"}, "nodir/out.sp", Output::none,
                    "", {}},
        // .info names 1000 pieces, .int holds two: the two are reduced or
        // copied, the run says that the rest is missing, and the output ends.
        HostileCase{"piece_count_beyond_the_int_file",
                    [] {
                      return std::map<std::string, std::string>{
                          {"net.sp", fixture("ladder20.sp")},
                          {"net.info", "0 1000\n"},
                          {"net.int", fixture("ladder20.sp") + "**qurel_intercon_divide**\nI1 a 0 1\nR1 a 0 5\n"}};
                    },
                    "-i net.sp", 0,
                    {"** 1000 interconnects detected...", "net.int holds only 2 interconnects, not the 1000"},
                    "net_r.sp", Output::split, "", {"net.int", "net.info"}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
