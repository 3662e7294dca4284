// The exchange files: exact contents for a hand-checked circuit, a bit-exact
// round trip of random tables against an independent ordered-map model, the
// refusal of damaged files, and files of the user's at the exchange names.
#include "netlist/exchange_files.h"
#include "netlist/parser.h"
#include "util/made_files.h"

#include "circuit_truth.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

const char* const kSuffixes[] = {".data", ".dataG", ".dataC", ".dataB"};

// The text of exchange file m (0: .data, .. 3: .dataB) that this process
// wrote for netlist and holds, "" when it holds none.
std::string held_text(const std::string& netlist, int m) {
  const std::vector<std::string> names = exchange_file_names(netlist);
  return names.size() == 4 ? ScratchDir::read_file(names[m]) : std::string();
}

// Parses netlist: the names of the four exchange files that the parse made
// and this process holds (none when it failed).
std::vector<std::string> parse_and_hold(const std::string& netlist) {
  EXPECT_EQ(parse_netlist(netlist), 1);
  return exchange_file_names(netlist);
}

// names are <stem><suffix>.XXXXXX (six characters), one per suffix in order.
void expect_fresh_names(const std::vector<std::string>& names, const std::string& stem) {
  ASSERT_EQ(names.size(), 4u);
  for (int m = 0; m < 4; ++m) {
    const std::string prefix = stem + kSuffixes[m] + ".";
    EXPECT_EQ(names[m].compare(0, prefix.size(), prefix), 0) << names[m];
    EXPECT_EQ(names[m].size(), prefix.size() + 6) << names[m];
  }
}

// The worked example's four exchange files beside netlist: this process's own
// (written by a parse, held) or another's (copies of the fixtures, read by
// name). Returns the name of file m.
std::string place_worked_example_files(const ScratchDir& scratch, const std::string& netlist, bool own, int m) {
  if (own) {
    const std::vector<std::string> names = parse_and_hold(netlist);
    return names.size() == 4 ? names[m] : std::string();
  }
  for (const char* suffix : kSuffixes) scratch.copy_fixture(std::string("worked_example") + suffix);
  return scratch.path(std::string("worked_example") + kSuffixes[m]);
}

// The names of the entries of dir, sorted.
std::vector<std::string> entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The four files of the hand-checked circuit V9 a 0 1 / V10 b 0 1 / R1 a b 2 /
// C1 b 0 1: V10 sorts before V9, and capitals before lower case.
TEST(ExchangeFiles, WorkedExampleGivesExactlyTheExpectedFiles) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  // Four new files beside the netlist, <stem><suffix>.XXXXXX, and nothing else.
  const std::vector<std::string> names = parse_and_hold(netlist);
  expect_fresh_names(names, scratch.path("worked_example"));
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(entries(scratch.dir).size(), 5u);
  for (int m = 0; m < 4; ++m) {
    SCOPED_TRACE(kSuffixes[m]);
    EXPECT_EQ(ScratchDir::read_file(names[m]),
              ScratchDir::read_file(std::string(QUREL_TEST_DATA_DIR) + "/netlist/worked_example" + kSuffixes[m]));
  }

  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.n_vsrc, 2);
  EXPECT_EQ(c.n_isrc, 0);
  EXPECT_EQ(c.first_inductor_index, 3);
  // Slots follow the port numbers although the file lists V10 first.
  EXPECT_EQ(c.vsrc_names, (std::vector<std::string>{"V9", "V10"}));
  EXPECT_TRUE(c.isrc_names.empty());
  EXPECT_EQ(c.vsrc_terminals, (std::vector<std::string>{"a", "0", "b", "0"}));
  EXPECT_TRUE(c.isrc_terminals.empty());
  // Unknowns a, b, V9, V10.
  const itpp::mat G_expected("0.5 -0.5 1 0; -0.5 0.5 0 1; -1 0 0 0; 0 -1 0 0");
  const itpp::mat C_expected("0 0 0 0; 0 1 0 0; 0 0 0 0; 0 0 0 0");
  const itpp::mat B_expected("0 0; 0 0; -1 0; 0 -1");
  EXPECT_EQ(truth::to_dense(c.G), G_expected);
  EXPECT_EQ(truth::to_dense(c.C), C_expected);
  EXPECT_EQ(truth::to_dense(c.B), B_expected);
  EXPECT_EQ(entries(scratch.dir), std::vector<std::string>{"worked_example.sp"});
  EXPECT_TRUE(exchange_file_names(netlist).empty());
}

// Files of the user's at the exchange names are neither replaced nor
// removed; and files that another run puts at this run's own fresh names (a
// rename over them) are left alone while this run still reads what it wrote.
TEST(ExchangeFiles, OwnFilesAreReadAndNoOtherFileIsTouched) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  for (const char* suffix : kSuffixes) (void) scratch.write(std::string("worked_example") + suffix, "user's file\n");
  const std::vector<std::string> names = parse_and_hold(netlist);
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& name : names) {
    (void) scratch.write("other", "another run's file\n");
    ASSERT_EQ(std::rename(scratch.path("other").c_str(), name.c_str()), 0);
  }
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.vsrc_names, (std::vector<std::string>{"V9", "V10"}));
  EXPECT_EQ(truth::to_dense(c.G), itpp::mat("0.5 -0.5 1 0; -0.5 0.5 0 1; -1 0 0 0; 0 -1 0 0"));
  for (const char* suffix : kSuffixes)
    EXPECT_EQ(ScratchDir::read_file(scratch.path(std::string("worked_example") + suffix)), "user's file\n") << suffix;
  for (const std::string& name : names) EXPECT_EQ(ScratchDir::read_file(name), "another run's file\n") << name;
  EXPECT_EQ(entries(scratch.dir).size(), 9u);
}

// Each write makes a set of its own under new names, and gives up the set
// that an earlier write left unread.
TEST(ExchangeFiles, EachWriteMakesANewSetAndGivesUpTheLast) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  const std::vector<std::string> first = parse_and_hold(netlist);
  ASSERT_EQ(first.size(), 4u);
  // A second parse gives up the first set and makes four other names.
  const std::vector<std::string> second = parse_and_hold(netlist);
  ASSERT_EQ(second.size(), 4u);
  for (int m = 0; m < 4; ++m) {
    EXPECT_NE(first[m], second[m]);
    EXPECT_FALSE(std::filesystem::exists(first[m])) << first[m];
  }
  discard_exchange_files(netlist);
  EXPECT_EQ(entries(scratch.dir), std::vector<std::string>{"worked_example.sp"});
}

// A run that stops between its parse and its reading gives up its own files
// and no other.
TEST(ExchangeFiles, DiscardRemovesOnlyThisProcesssFiles) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  (void) scratch.write("worked_example.dataC", "user's file\n");
  const std::vector<std::string> names = parse_and_hold(netlist);
  ASSERT_EQ(names.size(), 4u);
  (void) scratch.write("other", "another run's file\n");
  ASSERT_EQ(std::rename(scratch.path("other").c_str(), names[1].c_str()), 0);
  discard_exchange_files(netlist);
  EXPECT_TRUE(exchange_file_names(netlist).empty());
  for (int m : {0, 2, 3}) EXPECT_FALSE(std::filesystem::exists(names[m])) << names[m];
  EXPECT_EQ(ScratchDir::read_file(names[1]), "another run's file\n");
  EXPECT_EQ(ScratchDir::read_file(scratch.path("worked_example.dataC")), "user's file\n");
  // Nothing is held any more: the reader now goes by the names.
  ParsedCircuit c;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_exchange_files(netlist, c));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "** Error: can't open file " + scratch.path("worked_example.data") + "\n");
}

TEST(ExchangeFiles, CircuitWithoutSources) {
  ScratchDir scratch;
  const std::string netlist = scratch.write("nosrc.sp", "R1 a b 1\nC1 b 0 1\n");
  ASSERT_EQ(parse_netlist(netlist), 1);
  EXPECT_EQ(held_text(netlist, 0), "0\n0\n3\n0 0\n\n\n");
  EXPECT_EQ(held_text(netlist, 3), "2 0 0\n");
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.B.rows(), 2);
  EXPECT_EQ(c.B.cols(), 0);
  EXPECT_EQ(c.G.rows(), 2);
}

TEST(ExchangeFiles, EmptyNetlistGivesEmptyMatrices) {
  ScratchDir scratch;
  const std::string netlist = scratch.write("empty.sp", "* nothing but a comment\n");
  ASSERT_EQ(parse_netlist(netlist), 1);
  EXPECT_EQ(held_text(netlist, 0), "0\n0\n1\n0 0\n\n\n");
  EXPECT_EQ(held_text(netlist, 1), "0 0 0\n");
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.G.rows(), 0);
  EXPECT_EQ(c.first_inductor_index, 1);
}

// The files lie beside the netlist and take its own name, not a name cut at a
// dot of its directory: run.1/net gives run.1/net.data.XXXXXX, and the
// directory above, with files named run.*, stays as it was.
TEST(ExchangeFiles, StemEndsAtTheLastDotOfTheFileName) {
  ScratchDir scratch;
  const std::string netlist = scratch.write("run.1/net", "I1 a 0 1\nR1 a 0 1\n");
  for (const char* name : {"run.data", "run.dataG", "run.int"}) (void) scratch.write(name, "user's file\n");
  expect_fresh_names(parse_and_hold(netlist), scratch.path("run.1/net"));
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.isrc_names, (std::vector<std::string>{"I1"}));
  EXPECT_EQ(entries(scratch.dir / "run.1"), std::vector<std::string>{"net"});
  EXPECT_EQ(entries(scratch.dir), (std::vector<std::string>{"run.1", "run.data", "run.dataG", "run.int"}));
  for (const char* name : {"run.data", "run.dataG", "run.int"})
    EXPECT_EQ(ScratchDir::read_file(scratch.path(name)), "user's file\n") << name;
}

// ---------------------------------------------------------------- round trip

std::string random_name(std::mt19937_64& rng, const std::string& first_letters) {
  // Byte order matters: capitals, lower case, digits, punctuation and bytes
  // above 127 (which sort after every ASCII byte).
  const std::string alphabet = "aAbBzZ019_.#\x80\xE9";
  std::string name(1, first_letters[rng() % first_letters.size()]);
  const size_t length = rng() % 6;
  for (size_t k = 0; k < length; ++k) name += alphabet[rng() % alphabet.size()];
  return name;
}

double random_value(std::mt19937_64& rng) {
  switch (rng() % 6) {
    case 0: return 0.0;
    case 1: return -0.0;
    case 2: return std::ldexp(static_cast<double>(rng() % 1000), -1074);  // subnormal
    default: {
      double v;
      uint64_t bits = rng();
      std::memcpy(&v, &bits, sizeof v);
      // Keep sums of a few finite values finite.
      return std::isfinite(v) && std::fabs(v) < 1e300 ? v : 1.0 / 3.0;
    }
  }
}

// The files as an ordered map keyed by names would give them, with the
// values summed in the order of the stamps and the lines formatted by printf.
std::string expected_triplets(const NetlistTables& t, const StampMap& stamps, bool port_columns, int rows, int cols) {
  std::map<std::pair<std::string, std::string>, double> m;
  for (const Stamp& s : stamps) {
    const auto key = std::make_pair(t.names[s.row], t.names[s.col]);
    auto it = m.find(key);
    if (it == m.end())
      m.emplace(key, s.value);
    else
      it->second += s.value;
  }
  std::map<std::string, int> id;
  for (size_t k = 0; k < t.names.size(); ++k) id[t.names[k]] = static_cast<int>(k);
  std::string text = std::to_string(rows) + " " + std::to_string(cols) + " " + std::to_string(m.size()) + "\n";
  for (const auto& [key, value] : m) {
    char line[96];
    const int col = port_columns ? t.ports[id[key.second]] : t.unknowns[id[key.second]];
    std::snprintf(line, sizeof line, "%d %d %.16e\n", t.unknowns[id[key.first]], col, value);
    text += line;
  }
  return text;
}

NetlistTables random_tables(std::mt19937_64& rng, int nodes, int inductors, int nv, int ni, int stamps) {
  NetlistTables t;
  std::set<std::string> used = {"0"};
  t.names.push_back("0");
  t.unknowns.push_back(0);
  t.ports.push_back(0);
  auto add = [&](const std::string& letters) {
    std::string name;
    do name = random_name(rng, letters);
    while (!used.insert(name).second);
    t.names.push_back(name);
    t.unknowns.push_back(-1);
    t.ports.push_back(0);
    return static_cast<int>(t.names.size()) - 1;
  };
  std::vector<int> node_ids, unknown_ids, source_ids;
  for (int k = 0; k < nodes; ++k) node_ids.push_back(add("abnAB_1"));
  for (int k = 0; k < nodes; ++k) t.unknowns[node_ids[k]] = k + 1;
  unknown_ids = node_ids;
  for (int k = 0; k < inductors; ++k) {
    const int id = add("Ll");
    t.unknowns[id] = nodes + k + 1;
    unknown_ids.push_back(id);
  }
  for (int k = 0; k < nv; ++k) {
    const int id = add("Vv");
    t.unknowns[id] = nodes + inductors + k + 1;
    t.ports[id] = k + 1;
    unknown_ids.push_back(id);
    source_ids.push_back(id);
  }
  for (int k = 0; k < ni; ++k) {
    const int id = add("Ii");
    t.ports[id] = nv + k + 1;
    source_ids.push_back(id);
  }
  t.n_nodes = nodes;
  t.n_vsrc = nv;
  t.n_isrc = ni;
  auto pick = [&](const std::vector<int>& ids) { return ids[rng() % ids.size()]; };
  for (int k = 0; k < stamps; ++k) {
    t.g_stamps.push_back({pick(unknown_ids), pick(unknown_ids), random_value(rng)});
    t.c_stamps.push_back({pick(unknown_ids), pick(unknown_ids), random_value(rng)});
    if (!source_ids.empty()) t.b_stamps.push_back({pick(unknown_ids), pick(source_ids), random_value(rng)});
    // Repeat a few positions so that sums are formed.
    if (k % 4 == 3) t.g_stamps.push_back({t.g_stamps[k].row, t.g_stamps[k].col, random_value(rng)});
  }
  for (int k = 0; k < 2 * nv; ++k) t.vsrc_terminals.push_back(k % 3 == 0 ? "0" : t.names[pick(node_ids)]);
  for (int k = 0; k < 2 * ni; ++k) t.isrc_terminals.push_back(k % 3 == 0 ? "0" : t.names[pick(node_ids)]);
  return t;
}

// Writes the files of t beside scratch/random.sp and checks them: the file
// lines are those of an ordered map keyed by names, in its key order; every
// value read back equals, bit for bit, the sum that the map holds; names and
// terminals land in their slots.
void expect_round_trip(const ScratchDir& scratch, const NetlistTables& t, int n, int nv, int ni) {
  const std::string netlist = scratch.path("random.sp");
  ASSERT_TRUE(write_exchange_files(netlist, t));

  const std::string g_text = expected_triplets(t, t.g_stamps, false, n, n);
  EXPECT_EQ(held_text(netlist, 1), g_text);
  EXPECT_EQ(held_text(netlist, 2), expected_triplets(t, t.c_stamps, false, n, n));
  EXPECT_EQ(held_text(netlist, 3), expected_triplets(t, t.b_stamps, true, n, nv + ni));

  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  ASSERT_EQ(c.G.rows(), n);
  // Each expected line, read with sscanf, is found bit for bit in G.
  std::istringstream lines(g_text);
  std::string line;
  std::getline(lines, line);
  int nonzero = 0;
  while (std::getline(lines, line)) {
    int i = 0, j = 0;
    double v = 0.0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %lg", &i, &j, &v), 3);
    const double got = c.G(i - 1, j - 1);
    ASSERT_EQ(std::memcmp(&got, &v, sizeof v) == 0 || (v == 0.0 && got == 0.0), true) << line;
    nonzero += v != 0.0;
  }
  const itpp::mat G = truth::to_dense(c.G);
  int stored_nonzero = 0;
  for (int k = 0; k < G.size(); ++k) stored_nonzero += G(k) != 0.0;
  EXPECT_EQ(stored_nonzero, nonzero);
  // Names by port number, terminals in card order.
  for (size_t id = 0; id < t.names.size(); ++id) {
    const int q = t.ports[id];
    if (q == 0) continue;
    EXPECT_EQ(q <= nv ? c.vsrc_names[q - 1] : c.isrc_names[q - nv - 1], t.names[id]);
  }
  EXPECT_EQ(c.vsrc_terminals, t.vsrc_terminals);
  EXPECT_EQ(c.isrc_terminals, t.isrc_terminals);
}

TEST(ExchangeFiles, RandomTablesRoundTripBitForBit) {
  ScratchDir scratch;
  std::mt19937_64 rng(17);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    const int nodes = 1 + static_cast<int>(rng() % 30), inductors = static_cast<int>(rng() % 4),
              nv = static_cast<int>(rng() % 4), ni = static_cast<int>(rng() % 4);
    const NetlistTables t = random_tables(rng, nodes, inductors, nv, ni, 1 + static_cast<int>(rng() % 200));
    expect_round_trip(scratch, t, nodes + inductors + nv, nv, ni);
  }
}

// Names that agree in their first eight bytes or more, names that are
// prefixes of others, bytes above 127 beyond the eighth, and a hub node whose
// row and column hold hundreds of stamps, many at repeated positions with
// values whose sum depends on the order of adding (1e16, -1e16, 1 gives 1;
// 1, -1e16, 1e16 gives 0).
TEST(ExchangeFiles, SharedNamePrefixesAndLongRowsRoundTripBitForBit) {
  ScratchDir scratch;
  std::mt19937_64 rng(23);
  NetlistTables t;
  auto add = [&](const std::string& name, int unknown, int port) {
    t.names.push_back(name);
    t.unknowns.push_back(unknown);
    t.ports.push_back(port);
    return static_cast<int>(t.names.size()) - 1;
  };
  add("0", 0, 0);
  std::vector<int> nodes;
  const std::string starts[] = {"node_with_a_common_start_", "node_wit", "node_with\x80", "node_with\xff_", "n", "N"};
  for (int k = 0; k < 120; ++k) {
    const std::string& start = starts[k % 6];
    const std::string name = k < 6 ? start : start + std::to_string(k * 37 % 1000);
    nodes.push_back(add(name, 0, 0));
  }
  add("node_with_a_common_start", 0, 0);  // a prefix of many
  nodes.push_back(static_cast<int>(t.names.size()) - 1);
  const int hub = add("hub", 0, 0);
  nodes.push_back(hub);
  for (size_t k = 0; k < nodes.size(); ++k) t.unknowns[nodes[k]] = static_cast<int>(k) + 1;
  const int n_nodes = static_cast<int>(nodes.size());
  std::vector<int> unknown_ids = nodes;
  for (int k = 0; k < 3; ++k) unknown_ids.push_back(add("L_long_common_prefix_" + std::to_string(k * 10 + 1), n_nodes + k + 1, 0));
  const int nv = 3, ni = 2;
  std::vector<int> sources;
  for (int k = 0; k < nv; ++k) {
    const int id = add("V_source_number_" + std::to_string(k == 1 ? 10 : k + 1), n_nodes + 3 + k + 1, k + 1);
    unknown_ids.push_back(id);
    sources.push_back(id);
  }
  for (int k = 0; k < ni; ++k) sources.push_back(add("I_source_number_" + std::to_string(k == 0 ? 10 : 1), -1, nv + k + 1));
  t.n_nodes = n_nodes;
  t.n_vsrc = nv;
  t.n_isrc = ni;
  for (int k = 0; k < 2 * nv; ++k) t.vsrc_terminals.push_back(t.names[nodes[k]]);
  for (int k = 0; k < 2 * ni; ++k) t.isrc_terminals.push_back(k % 2 ? "0" : t.names[nodes[10 + k]]);

  const double order_sensitive[2][3] = {{1e16, -1e16, 1.0}, {1.0, -1e16, 1e16}};
  auto pick = [&](const std::vector<int>& ids) { return ids[rng() % ids.size()]; };
  for (int k = 0; k < 600; ++k) {
    // The hub's row and column, each position met several times.
    const int other = nodes[rng() % 40];
    const double* values = order_sensitive[rng() % 2];
    for (int m = 0; m < 3; ++m) {
      t.g_stamps.push_back({hub, other, values[m]});
      t.c_stamps.push_back({other, hub, values[m]});
    }
    t.g_stamps.push_back({pick(unknown_ids), pick(unknown_ids), 1.0 / static_cast<double>(1 + rng() % 7)});
    t.c_stamps.push_back({pick(unknown_ids), pick(unknown_ids), static_cast<double>(rng() % 5)});
    if (k % 10 == 0) t.b_stamps.push_back({pick(unknown_ids), pick(sources), k % 20 ? -1.0 : 1.0});
  }
  expect_round_trip(scratch, t, static_cast<int>(unknown_ids.size()), nv, ni);
}

// Exchange files written by hand may name a position more than once: the
// reader adds the values in the order of the file, in short columns, in long
// ones and in those with more rows than the reader keeps columns ready for,
// and stores every column with its rows ascending.
TEST(ExchangeFiles, ReaderAddsRepeatedPositionsInFileOrder) {
  ScratchDir scratch;
  std::mt19937_64 rng(31);
  const int n = 100;
  struct Line {
    int i, j;
    double v;
  };
  std::vector<Line> lines;
  const double order_sensitive[2][3] = {{1e16, -1e16, 1.0}, {1.0, -1e16, 1e16}};
  // Column 1: three entries; column 2: 30 entries over 8 rows; column 3: all
  // 100 rows, some several times; the repeats spread over the whole file.
  const int spans[3] = {2, 8, n};
  for (int col = 1; col <= 3; ++col) {
    const int span = spans[col - 1];
    const int count = col == 1 ? 3 : col == 2 ? 30 : 2 * n;
    for (int k = 0; k < count; ++k) {
      const int row = col == 3 && k < n ? k + 1 : 1 + static_cast<int>(rng() % span);
      lines.push_back({row, col, order_sensitive[rng() % 2][rng() % 3]});
    }
  }
  std::shuffle(lines.begin(), lines.end(), rng);
  std::map<std::pair<int, int>, double> expected;
  std::string g_text = std::to_string(n) + " " + std::to_string(n) + " " + std::to_string(lines.size()) + "\n";
  for (const Line& l : lines) {
    char text[96];
    std::snprintf(text, sizeof text, "%d %d %.16e\n", l.i, l.j, l.v);
    g_text += text;
    const auto key = std::make_pair(l.i - 1, l.j - 1);
    const auto it = expected.find(key);
    if (it == expected.end())
      expected.emplace(key, l.v);
    else
      it->second += l.v;
  }
  const std::string netlist = scratch.write("hand.sp", "* the files are written by hand\n");
  scratch.write("hand.data", "0\n0\n" + std::to_string(n + 1) + "\n0 0\n\n\n");
  scratch.write("hand.dataG", g_text);
  scratch.write("hand.dataC", std::to_string(n) + " " + std::to_string(n) + " 0\n");
  scratch.write("hand.dataB", std::to_string(n) + " 0 0\n");
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  int nonzero = 0;
  for (const auto& [key, value] : expected) {
    const double got = c.G(key.first, key.second);
    EXPECT_TRUE(std::memcmp(&got, &value, sizeof got) == 0 || (got == 0.0 && value == 0.0))
        << key.first << ", " << key.second << ": " << got << " for " << value;
    nonzero += value != 0.0;
  }
  int stored_nonzero = 0;
  for (int col = 0; col < n; ++col) {
    itpp::Sparse_Vec<double> stored = c.G.get_col(col);
    for (int k = 0; k < stored.nnz(); ++k) {
      stored_nonzero += stored.get_nz_data(k) != 0.0;
      if (k > 0) {
        EXPECT_LT(stored.get_nz_index(k - 1), stored.get_nz_index(k)) << "column " << col;
      }
    }
  }
  EXPECT_EQ(stored_nonzero, nonzero);
  // The test tells the orders apart: adding in reverse gives other sums.
  std::map<std::pair<int, int>, double> reversed;
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) reversed[{l->i - 1, l->j - 1}] += l->v;
  EXPECT_NE(reversed, expected);
}

// ---------------------------------------------------------------- refusals

NetlistTables two_node_tables() {
  NetlistTables t;
  t.names = {"0", "a", "I1"};
  t.unknowns = {0, 1, -1};
  t.ports = {0, 0, 1};
  t.n_nodes = 1;
  t.n_isrc = 1;
  t.isrc_terminals = {"a", "0"};
  t.g_stamps = {{1, 1, 1.0}};
  t.b_stamps = {{1, 2, -1.0}};
  return t;
}

TEST(ExchangeFiles, WriterRefusesTablesTheFilesCannotHold) {
  struct Case {
    const char* what;
    void (*spoil)(NetlistTables&);
  };
  const Case cases[] = {
      {"a sum that overflows", [](NetlistTables& t) { t.g_stamps = {{1, 1, 1e308}, {1, 1, 1e308}}; }},
      {"a value that is not finite", [](NetlistTables& t) { t.c_stamps = {{1, 1, std::nan("")}}; }},
      {"a stamp on ground", [](NetlistTables& t) { t.g_stamps.push_back({0, 1, 1.0}); }},
      {"a column of B that is no source", [](NetlistTables& t) { t.b_stamps = {{1, 1, -1.0}}; }},
      {"an id beyond the names", [](NetlistTables& t) { t.c_stamps = {{1, 7, 1.0}}; }},
      {"a port number given twice", [](NetlistTables& t) { t.ports[1] = 1; }},
      {"a current source named like a voltage source", [](NetlistTables& t) { t.names[2] = "V1"; }},
      {"a name with a blank", [](NetlistTables& t) { t.isrc_terminals[0] = "a b"; }},
      {"one terminal missing", [](NetlistTables& t) { t.isrc_terminals.pop_back(); }},
  };
  ScratchDir scratch;
  {
    const NetlistTables good = two_node_tables();
    ASSERT_TRUE(write_exchange_files(scratch.path("good.sp"), good));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NetlistTables t = two_node_tables();
    c.spoil(t);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(write_exchange_files(scratch.path("bad.sp"), t));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("** Error: ", 0), 0u) << out;
    // Nothing made for bad.sp; good.sp's set is still there.
    EXPECT_TRUE(exchange_file_names(scratch.path("bad.sp")).empty());
    EXPECT_EQ(entries(scratch.dir).size(), 4u);
  }
}

TEST(ExchangeFiles, UnwritableDirectoryIsAnError) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(write_exchange_files("/nonexistent/dir/net.sp", two_node_tables()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "** Error: could not write the exchange file /nonexistent/dir/net.data: No such file or directory\n");
}

// Replaces the first occurrence of from by to in the file.
void edit(const std::string& path, const std::string& from, const std::string& to) {
  std::string text = ScratchDir::read_file(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << path;
  text.replace(at, from.size(), to);
  std::ofstream(path, std::ios::binary) << text;
}

// Damage is found in files read by name, which are then kept, and in the
// files this process wrote (held open under their fresh names), which are
// then removed: the run is done with them either way. The message names the
// file by what it is, <stem><suffix>.
TEST(ExchangeFiles, DamagedFilesAreRefused) {
  struct Case {
    const char* suffix;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {".data", "2 V10\n1 V9\n4 0\na 0 b 0 \n\n", "2 V10\n"},  // ends early
      {".data", "\n0\n", "\nx\n"},                           // a word for a count
      {".data", "2 V10", "3 V10"},                           // port beyond the sources
      {".data", "2 V10", "1 V10"},                           // port given twice
      {".data", "4 0", "3 0"},                               // terminal count
      {".data", "2\n0\n3\n", "2\n0\n6\n"},                   // first inductor beyond the order
      {".data", "2\n0\n", "2\n2000000000\n"},                  // more sources than the file holds
      {".dataG", "2 2 5.0000000000000000e-01\n", ""},        // one entry short
      {".dataG", "4 2 -1", "5 2 -1"},                        // row beyond the header
      {".dataG", "1 3 1", "1 0 1"},                          // column 0
      {".dataG", "1 3 1.0000000000000000e+00", "1 3 abc"},   // not a number
      {".dataG", "1 3 1.0000000000000000e+00", "1 3 nan"},   // not finite
      {".dataG", "1 3 1.0000000000000000e+00", "1 3 inf"},
      {".dataG", "4 4 8", "4 5 8"},                          // not square
      {".dataG", "4 4 8", "4 4 -1"},                         // negative count
      {".dataC", "4 4 1", "3 3 1"},                          // not the size of G
      {".dataB", "4 2 2", "4 3 2"},                          // a column per source
      {".dataB", "4 2 2", "5 2 2"},
  };
  for (const Case& c : cases) {
    for (const bool own : {false, true}) {
      SCOPED_TRACE(std::string(c.suffix) + ": " + c.from + " -> " + c.to + (own ? " (own files)" : " (by name)"));
      ScratchDir scratch;
      const std::string netlist = scratch.copy_fixture("worked_example.sp");
      const int m = static_cast<int>(std::find_if(std::begin(kSuffixes), std::end(kSuffixes),
                                                  [&](const char* s) { return std::strcmp(s, c.suffix) == 0; }) -
                                     std::begin(kSuffixes));
      const std::string file = scratch.path(std::string("worked_example") + c.suffix);
      edit(place_worked_example_files(scratch, netlist, own, m), c.from, c.to);
      const std::vector<std::string> before = entries(scratch.dir);
      ParsedCircuit circuit;
      bool source_type_unknown = true;
      testing::internal::CaptureStdout();
      EXPECT_FALSE(read_exchange_files(netlist, circuit, &source_type_unknown));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.rfind("** Error: the exchange file " + file + " is damaged: ", 0), 0u) << out;
      EXPECT_FALSE(source_type_unknown);
      EXPECT_EQ(entries(scratch.dir), own ? std::vector<std::string>{"worked_example.sp"} : before);
    }
  }
}

// Files that another process wrote are read by name. (Those this process
// wrote are read through the descriptors it holds, whatever became of their
// names.)
TEST(ExchangeFiles, MissingFileIsNamedAndTheOthersStay) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  for (const char* suffix : {".data", ".dataG", ".dataB"}) scratch.copy_fixture(std::string("worked_example") + suffix);
  ParsedCircuit c;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(read_exchange_files(netlist, c));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "** Error: can't open file " + scratch.path("worked_example.dataC") + "\n");
  EXPECT_TRUE(scratch.exists("worked_example.data"));
  EXPECT_TRUE(scratch.exists("worked_example.dataG"));
  EXPECT_TRUE(scratch.exists("worked_example.dataB"));
}

// Files that the reader did not make are read and left as they were.
TEST(ExchangeFiles, FilesReadByNameAreKept) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  for (const char* suffix : kSuffixes) scratch.copy_fixture(std::string("worked_example") + suffix);
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(c.vsrc_names, (std::vector<std::string>{"V9", "V10"}));
  for (const char* suffix : kSuffixes)
    EXPECT_EQ(ScratchDir::read_file(scratch.path(std::string("worked_example") + suffix)),
              ScratchDir::read_file(std::string(QUREL_TEST_DATA_DIR) + "/netlist/worked_example" + suffix))
        << suffix;
}

// Every file of a held set is in the list of made files from its writing
// until it is removed, so that a run stopped by a signal can remove it; a
// handler that does so leaves the run nothing to trip over.
TEST(ExchangeFiles, HeldFilesAreInTheListOfMadeFiles) {
  ScratchDir scratch;
  const std::string netlist = scratch.copy_fixture("worked_example.sp");
  const int before = count_made_files();
  ASSERT_EQ(parse_netlist(netlist), 1);
  EXPECT_EQ(count_made_files(), before + 4);
  ParsedCircuit c;
  ASSERT_TRUE(read_exchange_files(netlist, c));
  EXPECT_EQ(count_made_files(), before);

  ASSERT_EQ(parse_netlist(netlist), 1);
  EXPECT_EQ(count_made_files(), before + 4);
  discard_exchange_files(netlist);
  EXPECT_EQ(count_made_files(), before);

  ASSERT_EQ(parse_netlist(netlist), 1);
  remove_made_files_now();
  EXPECT_EQ(entries(scratch.dir), std::vector<std::string>{"worked_example.sp"});
  discard_exchange_files(netlist);
  EXPECT_EQ(entries(scratch.dir), std::vector<std::string>{"worked_example.sp"});
}

// A source name of unknown kind is told apart from damage, so that the run
// can end on it; the process goes on (the caller decides), and only this
// process's own files are removed.
TEST(ExchangeFiles, UnknownSourceTypeIsToldApart) {
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "own files" : "by name");
    ScratchDir scratch;
    const std::string netlist = scratch.copy_fixture("worked_example.sp");
    edit(place_worked_example_files(scratch, netlist, own, 0), "2 V10", "2 R10");
    const std::vector<std::string> before = entries(scratch.dir);
    ParsedCircuit c;
    bool source_type_unknown = false;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(read_exchange_files(netlist, c, &source_type_unknown));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "** Error: the source type is unknown\n");
    EXPECT_TRUE(source_type_unknown);
    EXPECT_EQ(entries(scratch.dir), own ? std::vector<std::string>{"worked_example.sp"} : before);
  }
}

}  // namespace
