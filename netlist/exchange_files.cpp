#include "netlist/exchange_files.h"

#include "reduction/sparse_build.h"
#include "util/message_text.h"
#include "util/number_text.h"
#include "util/path.h"
#include "util/text_io.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <numeric>

namespace {

const char* const suffixes[4] = {".data", ".dataG", ".dataC", ".dataB"};

// ---------------------------------------------------------------- writing

// One line of a triplet file: 1-based numbers and the summed value.
struct FileEntry {
  int row;
  int col;
  double value;
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A name goes into <stem>.data as one word: it must be one for the reader.
bool is_word(const std::string& name) { return !name.empty() && std::none_of(name.begin(), name.end(), is_space); }

// rank[id]: the place of names[id] in byte order (std::string compares bytes as
// unsigned characters, a prefix first). Sorting the names once lets every key
// comparison afterwards be one of two integers.
std::vector<int> name_ranks(const std::vector<std::string>& names) {
  std::vector<int> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return names[a] < names[b]; });
  std::vector<int> rank(names.size());
  for (size_t k = 0; k < order.size(); ++k) rank[order[k]] = static_cast<int>(k);
  return rank;
}

// Checks every stamp against the tables, orders the stamps by (row name,
// column name) and sums each position's contributions in the order they were
// made, as a map keyed by names would have. A counting pass by rows instead of
// a sort of everything: a million-element netlist makes millions of stamps.
// On a failure error says why and the result is false.
bool merge_stamps(const NetlistTables& t, const StampMap& stamps, bool columns_are_ports, const std::vector<int>& rank,
                  char matrix, std::vector<FileEntry>& entries, std::string& error) {
  const int n_names = static_cast<int>(t.names.size());
  for (const Stamp& s : stamps) {
    const bool row_ok = s.row >= 0 && s.row < n_names && t.unknowns[s.row] >= 1;
    const bool col_ok = s.col >= 0 && s.col < n_names && (columns_are_ports ? t.ports[s.col] : t.unknowns[s.col]) >= 1;
    if (!row_ok || !col_ok) {
      error = std::string("an entry of ") + matrix + " has a " + (row_ok ? "column" : "row") + " that is not " +
              (row_ok && columns_are_ports ? "a source" : "an unknown");
      if (s.row >= 0 && s.row < n_names && s.col >= 0 && s.col < n_names)
        error += " (" + message_excerpt(t.names[s.row]) + ", " + message_excerpt(t.names[s.col]) + ")";
      return false;
    }
  }
  // A stable counting sort by row name, then a stable sort of each row by
  // column name: rows are short, and only one copy of the stamps is made.
  std::vector<size_t> row_start(rank.size() + 1, 0);
  for (const Stamp& s : stamps) ++row_start[static_cast<size_t>(rank[s.row]) + 1];
  std::partial_sum(row_start.begin(), row_start.end(), row_start.begin());
  const size_t count = stamps.size();
  std::unique_ptr<Stamp[]> ordered(new Stamp[count]);  // no zero fill: every slot is written below
  {
    std::vector<size_t> next(row_start.begin(), row_start.end() - 1);
    for (const Stamp& s : stamps) ordered[next[rank[s.row]]++] = s;
  }
  for (size_t r = 0; r + 1 < row_start.size(); ++r)
    if (row_start[r + 1] - row_start[r] > 1)
      std::stable_sort(ordered.get() + row_start[r], ordered.get() + row_start[r + 1],
                       [&](const Stamp& a, const Stamp& b) { return rank[a.col] < rank[b.col]; });

  size_t distinct = 0;
  for (size_t k = 0; k < count; ++k)
    distinct += k == 0 || ordered[k].row != ordered[k - 1].row || ordered[k].col != ordered[k - 1].col;
  entries.clear();
  entries.reserve(distinct);
  for (size_t k = 0; k < count;) {
    const Stamp& first = ordered[k];
    double sum = first.value;
    for (++k; k < count && ordered[k].row == first.row && ordered[k].col == first.col; ++k) sum += ordered[k].value;
    if (!std::isfinite(sum)) {
      error = std::string("the entry (") + message_excerpt(t.names[first.row]) + ", " +
              message_excerpt(t.names[first.col]) + ") of " + matrix +
              " is not finite";
      return false;
    }
    entries.push_back({t.unknowns[first.row], columns_are_ports ? t.ports[first.col] : t.unknowns[first.col], sum});
  }
  return true;
}

// The checks of what the files rely on that do not concern single stamps; n
// and p come back as the matrix order and the number of ports.
bool check_tables(const NetlistTables& t, int& n, int& p, std::string& error) {
  const size_t count = t.names.size();
  if (t.unknowns.size() != count || t.ports.size() != count) {
    error = "the unknown and port numbers do not cover the names";
    return false;
  }
  if (t.n_vsrc < 0 || t.n_isrc < 0 || t.n_nodes < 0) {
    error = "a count is negative";
    return false;
  }
  n = static_cast<int>(std::count_if(t.unknowns.begin(), t.unknowns.end(), [](int u) { return u >= 1; }));
  p = t.n_vsrc + t.n_isrc;
  std::vector<char> unknown_used(static_cast<size_t>(n) + 1, 0), port_used(static_cast<size_t>(p) + 1, 0);
  for (size_t id = 0; id < count; ++id) {
    const int u = t.unknowns[id];
    if (u < -1 || u > n || (u >= 1 && unknown_used[u])) {
      error = "the unknown number of " + message_excerpt(t.names[id]) + " is out of range or given twice";
      return false;
    }
    if (u >= 1) unknown_used[u] = 1;
    const int q = t.ports[id];
    if (q == 0) continue;
    if (q < 0 || q > p || port_used[q]) {
      error = "the port number of " + message_excerpt(t.names[id]) + " is out of range or given twice";
      return false;
    }
    port_used[q] = 1;
    const char kind = t.names[id].empty() ? '\0' : t.names[id][0];
    const bool voltage = q <= t.n_vsrc;
    if (!is_word(t.names[id]) || (voltage && kind != 'V' && kind != 'v') || (!voltage && kind != 'I' && kind != 'i')) {
      error = "the source name \"" + message_excerpt(t.names[id]) + "\" does not fit its port number";
      return false;
    }
  }
  if (std::count(port_used.begin(), port_used.end(), 1) != p) {
    error = "not every port has a source";
    return false;
  }
  if (t.n_nodes > n) {
    error = "there are more nodes than unknowns";
    return false;
  }
  if (t.vsrc_terminals.size() != 2 * static_cast<size_t>(t.n_vsrc) ||
      t.isrc_terminals.size() != 2 * static_cast<size_t>(t.n_isrc)) {
    error = "the terminal lists do not hold two names per source";
    return false;
  }
  for (const auto* list : {&t.vsrc_terminals, &t.isrc_terminals})
    for (const std::string& name : *list)
      if (!is_word(name)) {
        error = "the terminal name \"" + message_excerpt(name) + "\" is not one word";
        return false;
      }
  return true;
}

void append_summary(std::string& out, const NetlistTables& t, const std::vector<int>& rank) {
  append_decimal(out, t.n_vsrc);
  out += '\n';
  append_decimal(out, t.n_isrc);
  out += '\n';
  append_decimal(out, int64_t(t.n_nodes) + 1);
  out += '\n';
  std::vector<int> sources;
  for (size_t id = 0; id < t.ports.size(); ++id)
    if (t.ports[id] != 0) sources.push_back(static_cast<int>(id));
  std::sort(sources.begin(), sources.end(), [&](int a, int b) { return rank[a] < rank[b]; });
  for (int id : sources) {
    append_decimal(out, t.ports[id]);
    out += ' ';
    out += t.names[id];
    out += '\n';
  }
  append_decimal(out, int64_t(t.vsrc_terminals.size()));
  out += ' ';
  append_decimal(out, int64_t(t.isrc_terminals.size()));
  out += '\n';
  for (const auto* list : {&t.vsrc_terminals, &t.isrc_terminals}) {
    for (const std::string& name : *list) {
      out += name;
      out += ' ';
    }
    out += '\n';
  }
}

bool write_triplets(const std::string& path, int rows, int cols, const std::vector<FileEntry>& entries) {
  TextWriter w;
  if (!open_writer(w, path)) return false;
  append_decimal(w.buffer, rows);
  w.buffer += ' ';
  append_decimal(w.buffer, cols);
  w.buffer += ' ';
  append_decimal(w.buffer, int64_t(entries.size()));
  w.buffer += '\n';
  for (const FileEntry& e : entries) {
    append_decimal(w.buffer, e.row);
    w.buffer += ' ';
    append_decimal(w.buffer, e.col);
    w.buffer += ' ';
    append_scientific16(w.buffer, e.value);
    w.buffer += '\n';
    flush_if_full(w);
  }
  return close_writer(w);
}

// ---------------------------------------------------------------- reading

// Reads the words of one exchange file and says what is wrong with it.
struct WordSource {
  TextReader reader;
  std::string name;   // the file's name, for messages
  std::string error;  // why the file is damaged, once it is
};

bool damaged(WordSource& in, const std::string& why) {
  if (in.error.empty()) in.error = why;
  return false;
}

bool next_word(WordSource& in, std::string_view& word, const char* what) {
  if (read_word(in.reader, word)) return true;
  return damaged(in, in.reader.failed ? std::string("it cannot be read") : std::string("it ends before ") + what);
}

// The next word as an integer in [low, high].
bool next_int(WordSource& in, int low, int high, int& value, const char* what) {
  std::string_view word;
  if (!next_word(in, word, what)) return false;
  int64_t x = 0;
  if (!parse_integer(word, x))
    return damaged(in, std::string("\"") + message_excerpt(word) + "\" stands where " + what + " belongs");
  if (x < low || x > high) return damaged(in, std::string(what) + " " + message_excerpt(word) + " is out of range");
  value = static_cast<int>(x);
  return true;
}

bool report(const WordSource& in) {
  std::cout << "** Error: the exchange file " << in.name << " is damaged: " << in.error << std::endl;
  return false;
}

// Marks the file damaged and reports it.
bool refuse(WordSource& in, const std::string& why) {
  (void) damaged(in, why);
  return report(in);
}

bool report_open_failure(const std::string& file) {
  std::cout << "** Error: can't open file " << file << std::endl;
  return false;
}

// Reads <stem>.data into circuit.
bool read_summary(WordSource& in, ParsedCircuit& c) {
  int first = 0;
  if (!next_int(in, 0, INT_MAX / 2, c.n_vsrc, "the number of voltage sources") ||
      !next_int(in, 0, INT_MAX / 2 - c.n_vsrc, c.n_isrc, "the number of current sources") ||
      !next_int(in, 1, INT_MAX, first, "the index of the first inductor"))
    return false;
  c.first_inductor_index = first;
  const int p = c.n_vsrc + c.n_isrc;
  // Each source line takes at least four bytes; a damaged count must not make
  // the slots below larger than the file could ever fill.
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(in.name, ec);
  if (!ec && static_cast<uintmax_t>(p) > bytes / 4) return damaged(in, "it counts more sources than it can hold");
  c.vsrc_names.assign(static_cast<size_t>(c.n_vsrc), std::string());
  c.isrc_names.assign(static_cast<size_t>(c.n_isrc), std::string());
  std::vector<char> filled(static_cast<size_t>(p), 0);
  for (int k = 0; k < p; ++k) {
    int q = 0;
    std::string_view name;
    if (!next_int(in, 1, p, q, "a port number") || !next_word(in, name, "a source name")) return false;
    if (filled[q - 1]) return damaged(in, "the port number " + std::to_string(q) + " is given twice");
    filled[q - 1] = 1;
    const char kind = name[0];
    if (kind != 'V' && kind != 'v' && kind != 'I' && kind != 'i') {
      std::cout << "** Error: the source type is unknown" << std::endl;
      std::exit(1);
    }
    const bool voltage = kind == 'V' || kind == 'v';
    if (voltage != (q <= c.n_vsrc))
      return damaged(in, "the source " + message_excerpt(name) + " has the port number " + std::to_string(q));
    (voltage ? c.vsrc_names[q - 1] : c.isrc_names[q - 1 - c.n_vsrc]) = std::string(name);
  }
  int t1 = 0, t2 = 0;
  if (!next_int(in, 0, INT_MAX, t1, "the number of voltage-source terminals") ||
      !next_int(in, 0, INT_MAX, t2, "the number of current-source terminals"))
    return false;
  // The writer pairs terminals 2k and 2k + 1 with source slot k.
  if (t1 != 2 * c.n_vsrc || t2 != 2 * c.n_isrc)
    return damaged(in, "the terminal counts are not twice the source counts");
  c.vsrc_terminals.clear();
  c.isrc_terminals.clear();
  for (int k = 0; k < t1 + t2; ++k) {
    std::string_view name;
    if (!next_word(in, name, "a terminal name")) return false;
    (k < t1 ? c.vsrc_terminals : c.isrc_terminals).emplace_back(name);
  }
  return true;
}

// Reads the header of a triplet file.
bool read_header(WordSource& in, int& rows, int& cols, int& count) {
  return next_int(in, 0, INT_MAX, rows, "the number of rows") &&
         next_int(in, 0, INT_MAX, cols, "the number of columns") &&
         next_int(in, 0, INT_MAX, count, "the number of entries");
}

// Reads the count entries of a triplet file after its header into M.
bool read_entries(WordSource& in, int rows, int cols, int count, itpp::Sparse_Mat<double>& M) {
  // A damaged count must not reserve more than the file can hold: an entry
  // line has at least six bytes.
  std::error_code ec;
  const uintmax_t bytes = std::filesystem::file_size(in.name, ec);
  std::vector<SparseEntry> entries;
  entries.reserve(std::min<uintmax_t>(static_cast<uintmax_t>(count), ec ? 0 : bytes / 6 + 1));
  for (int k = 0; k < count; ++k) {
    int i = 0, j = 0;
    std::string_view word;
    if (!next_int(in, 1, rows, i, "a row number") || !next_int(in, 1, cols, j, "a column number") ||
        !next_word(in, word, "a value"))
      return false;
    double v = 0.0;
    if (!parse_double(word, v)) return damaged(in, "\"" + message_excerpt(word) + "\" stands where a value belongs");
    if (!std::isfinite(v)) return damaged(in, "the value " + message_excerpt(word) + " is not finite");
    entries.push_back({i - 1, j - 1, v});
  }
  M = sparse_from_entries(rows, cols, entries);
  return true;
}

}  // namespace

bool write_exchange_files(const std::string& netlist_path, const NetlistTables& t) {
  const std::string stem = path_stem(netlist_path);
  std::string error;
  int n = 0, p = 0;
  std::vector<FileEntry> g_entries, c_entries, b_entries;
  bool ok = true;
  // A netlist named <stem>.data (or .dataG, ...) would be overwritten by its
  // own exchange file and then deleted with it.
  for (const char* suffix : suffixes) {
    if (ok && same_file(stem + suffix, netlist_path)) {
      error = "its exchange file " + stem + suffix + " would overwrite the netlist itself; rename the netlist";
      ok = false;
    }
  }
  ok = ok && check_tables(t, n, p, error);
  if (ok) {
    const std::vector<int> rank = name_ranks(t.names);
    ok = merge_stamps(t, t.g_stamps, false, rank, 'G', g_entries, error) &&
         merge_stamps(t, t.c_stamps, false, rank, 'C', c_entries, error) &&
         merge_stamps(t, t.b_stamps, true, rank, 'B', b_entries, error);
    if (ok) {
      TextWriter w;
      std::string failed_file;
      if (!open_writer(w, stem + suffixes[0])) {
        failed_file = stem + suffixes[0];
      } else {
        append_summary(w.buffer, t, rank);
        if (!close_writer(w)) failed_file = stem + suffixes[0];
      }
      if (failed_file.empty() && !write_triplets(stem + suffixes[1], n, n, g_entries)) failed_file = stem + suffixes[1];
      if (failed_file.empty() && !write_triplets(stem + suffixes[2], n, n, c_entries)) failed_file = stem + suffixes[2];
      if (failed_file.empty() && !write_triplets(stem + suffixes[3], n, p, b_entries)) failed_file = stem + suffixes[3];
      if (failed_file.empty()) return true;
      // A partial set of files would only mislead a later reader.
      for (const char* suffix : suffixes) (void) std::remove((stem + suffix).c_str());
      std::cout << "** Error: could not write the exchange file " << failed_file << std::endl;
      return false;
    }
  }
  std::cout << "** Error: no exchange files written for " << netlist_path << ": " << error << std::endl;
  return false;
}

bool read_exchange_files(const std::string& netlist_path, ParsedCircuit& circuit) {
  const std::string stem = path_stem(netlist_path);
  WordSource in;
  in.name = stem + suffixes[0];
  if (!open_reader(in.reader, in.name)) return report_open_failure(in.name);
  if (!read_summary(in, circuit)) return report(in);
  close_reader(in.reader);

  itpp::Sparse_Mat<double>* targets[3] = {&circuit.G, &circuit.C, &circuit.B};
  int n = 0;
  for (int m = 0; m < 3; ++m) {
    WordSource file;
    file.name = stem + suffixes[m + 1];
    if (!open_reader(file.reader, file.name)) return report_open_failure(file.name);
    int rows = 0, cols = 0, count = 0;
    if (!read_header(file, rows, cols, count)) return report(file);
    // The consumers index G, C and B together: sizes that disagree can only
    // come from damage.
    if (m == 0) {
      n = rows;
      if (cols != n) return refuse(file, "G is not square");
      if (circuit.first_inductor_index > n + 1)
        return refuse(in, "the index of the first inductor lies beyond the order of G");
    }
    if (m == 1 && (rows != n || cols != n)) return refuse(file, "C is not of the size of G");
    if (m == 2 && rows != n) return refuse(file, "B has not as many rows as G");
    if (m == 2 && cols != circuit.n_vsrc + circuit.n_isrc)
      return refuse(file, "B has not one column per source of " + in.name);
    if (!read_entries(file, rows, cols, count, *targets[m])) return report(file);
  }
  for (const char* suffix : suffixes) (void) std::remove((stem + suffix).c_str());
  return true;
}
