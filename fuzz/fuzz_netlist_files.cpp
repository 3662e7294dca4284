// Fuzz target: the netlist parser and the exchange-file reader.
//
// An input is either a netlist, or (when it begins with the line
// "%%exchange") a set of exchange files: the text after that line, cut at
// lines "%%" into <stem>.data, .dataG, .dataC and .dataB in this order (files
// beyond the last part are missing).
//
// A netlist is read by the parser; when it is accepted, the tables must be
// consistent, the exchange files written from them (four new files beside the
// netlist) must read back into matrices of the promised sizes holding exactly
// the summed stamps, and all four files must be gone afterwards. When it is
// refused, or the files cannot be written, no exchange file may be left
// behind.
// Exchange files are read as they are: when the reader accepts them, the
// circuit must be of consistent sizes and finite; whatever it says, every file
// must still be there, since the reader removes only files that its own
// process made.
#include "fuzz_support.h"

#include "netlist/exchange_files.h"
#include "netlist/parser.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const std::string_view kExchangeMagic = "%%exchange\n";
const char* const kSuffixes[4] = {".data", ".dataG", ".dataC", ".dataB"};

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// How many entries the scratch directory holds besides the netlist.
size_t files_beside_netlist() { return scratch_entries().size() - 1; }

bool all_finite(itpp::Sparse_Mat<double>& M) {
  for (int c = 0; c < M.cols(); ++c) {
    itpp::Sparse_Vec<double> col = M.get_col(c);
    for (int k = 0; k < col.nnz(); ++k)
      if (!std::isfinite(col.get_nz_data(k))) return false;
  }
  return true;
}

void check_circuit_shape(ParsedCircuit& c, const std::string& where) {
  const int n = c.G.rows();
  const int p = c.n_vsrc + c.n_isrc;
  if (c.G.cols() != n || c.C.rows() != n || c.C.cols() != n || c.B.rows() != n || c.B.cols() != p)
    fuzz_fail(where + ": the matrices read back disagree in size");
  if (c.first_inductor_index < 1 || c.first_inductor_index > n + 1)
    fuzz_fail(where + ": the first inductor index lies outside the matrices");
  if (static_cast<int>(c.vsrc_names.size()) != c.n_vsrc || static_cast<int>(c.isrc_names.size()) != c.n_isrc)
    fuzz_fail(where + ": the name slots do not match the source counts");
  if (c.vsrc_terminals.size() != 2 * c.vsrc_names.size() || c.isrc_terminals.size() != 2 * c.isrc_names.size())
    fuzz_fail(where + ": the terminal lists do not hold two names per source");
  for (const std::string& name : c.vsrc_names)
    if (name.empty() || (name[0] != 'V' && name[0] != 'v')) fuzz_fail(where + ": a voltage-source slot is wrong");
  for (const std::string& name : c.isrc_names)
    if (name.empty() || (name[0] != 'I' && name[0] != 'i')) fuzz_fail(where + ": a current-source slot is wrong");
  if (!all_finite(c.G) || !all_finite(c.C) || !all_finite(c.B)) fuzz_fail(where + ": a value read back is not finite");
}

// The value of every position of one matrix: its stamps summed in the order
// they were made, as the files promise.
std::map<std::pair<int, int>, double> summed(const StampMap& stamps, const std::vector<int>& rows,
                                             const std::vector<int>& cols) {
  std::map<std::pair<int, int>, double> sums;
  for (const Stamp& s : stamps) {
    const auto key = std::make_pair(rows[s.row] - 1, cols[s.col] - 1);
    const auto found = sums.find(key);
    if (found == sums.end()) {
      sums.emplace(key, s.value);
    } else {
      found->second += s.value;
    }
  }
  return sums;
}

void check_matrix(itpp::Sparse_Mat<double>& M, const std::map<std::pair<int, int>, double>& sums, char name) {
  size_t stored_nonzero = 0;
  for (int c = 0; c < M.cols(); ++c) {
    itpp::Sparse_Vec<double> col = M.get_col(c);
    for (int k = 0; k < col.nnz(); ++k) stored_nonzero += col.get_nz_data(k) != 0.0;
  }
  size_t expected_nonzero = 0;
  for (const auto& entry : sums) {
    const double got = M(entry.first.first, entry.first.second);
    if (got != entry.second) fuzz_fail(std::string("netlist: an entry of ") + name + " did not survive the exchange files");
    expected_nonzero += entry.second != 0.0;
  }
  if (stored_nonzero != expected_nonzero) fuzz_fail(std::string("netlist: ") + name + " holds entries that no stamp made");
}

void fuzz_netlist(std::string_view text) {
  const std::string dir = fuzz_scratch_dir();
  const std::string path = dir + "/net.sp";
  if (!write_text(path, text)) fuzz_fail("cannot write " + path);

  NetlistTables tables;
  const bool read = read_netlist(path, tables) == 1;
  bool written = false;
  if (read) {
    const size_t count = tables.names.size();
    if (count == 0 || tables.names[0] != "0" || tables.unknowns.size() != count || tables.ports.size() != count)
      fuzz_fail("netlist: the name tables are inconsistent");
    written = write_exchange_files(path, tables);
  }
  const std::vector<std::string> made = exchange_file_names(path);
  if (made.size() != (written ? 4u : 0u) || files_beside_netlist() != made.size())
    fuzz_fail(written ? "netlist: the exchange files are not the four new files" : "netlist: stray exchange file");
  for (const std::string& name : made)
    if (!exists(name)) fuzz_fail("netlist: missing exchange file " + name);
  if (!written) return;

  ParsedCircuit circuit;
  if (!read_exchange_files(path, circuit)) fuzz_fail("netlist: the reader refused files that the parser wrote");
  if (files_beside_netlist() != 0) fuzz_fail("netlist: an exchange file was not removed");
  check_circuit_shape(circuit, "netlist");
  if (circuit.n_vsrc != tables.n_vsrc || circuit.n_isrc != tables.n_isrc ||
      circuit.first_inductor_index != tables.n_nodes + 1)
    fuzz_fail("netlist: the summary read back differs from the tables");
  if (circuit.vsrc_terminals != tables.vsrc_terminals || circuit.isrc_terminals != tables.isrc_terminals)
    fuzz_fail("netlist: the terminals read back differ from the tables");
  // Slot k holds the source with port number k + 1 (voltage) or n_vsrc + k + 1.
  for (size_t id = 0; id < tables.names.size(); ++id) {
    const int q = tables.ports[id];
    if (q == 0) continue;
    const std::string& slot = q <= tables.n_vsrc ? circuit.vsrc_names[q - 1] : circuit.isrc_names[q - 1 - tables.n_vsrc];
    if (slot != tables.names[id]) fuzz_fail("netlist: a source landed in the wrong slot");
  }
  check_matrix(circuit.G, summed(tables.g_stamps, tables.unknowns, tables.unknowns), 'G');
  check_matrix(circuit.C, summed(tables.c_stamps, tables.unknowns, tables.unknowns), 'C');
  check_matrix(circuit.B, summed(tables.b_stamps, tables.unknowns, tables.ports), 'B');
}

void fuzz_exchange(std::string_view text) {
  std::string_view parts[4];
  int n_parts = 0;
  while (n_parts < 4) {
    const size_t cut = text.find("\n%%\n");
    if (cut == std::string_view::npos || n_parts == 3) {
      parts[n_parts++] = text;
      break;
    }
    parts[n_parts++] = text.substr(0, cut + 1);
    text.remove_prefix(cut + 4);
  }
  const std::string dir = fuzz_scratch_dir();
  for (int k = 0; k < n_parts; ++k)
    if (!write_text(dir + "/x" + kSuffixes[k], parts[k])) fuzz_fail("cannot write an exchange file");

  ParsedCircuit circuit;
  bool source_type_unknown = false;
  const bool read = read_exchange_files(dir + "/x.sp", circuit, &source_type_unknown);
  if (read && source_type_unknown) fuzz_fail("exchange: an unknown source type was accepted");
  for (int k = 0; k < n_parts; ++k)
    if (!exists(dir + "/x" + kSuffixes[k])) fuzz_fail(std::string("exchange: x") + kSuffixes[k] + " was removed");
  if (read) {
    if (n_parts < 4) fuzz_fail("exchange: the reader accepted a missing file");
    check_circuit_shape(circuit, "exchange");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  silence_console();
  (void) fuzz_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.substr(0, kExchangeMagic.size()) == kExchangeMagic) {
    fuzz_exchange(text.substr(kExchangeMagic.size()));
  } else {
    fuzz_netlist(text);
  }
  clear_scratch_dir();
  return 0;
}
