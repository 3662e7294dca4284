#include "netlist/exchange_files.h"

#include "reduction/sparse_build.h"
#include "util/huge_pages.h"
#include "util/made_files.h"
#include "util/message_text.h"
#include "util/number_text.h"
#include "util/path.h"
#include "util/text_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numeric>

namespace {

const char* const suffixes[4] = {".data", ".dataG", ".dataC", ".dataB"};

// ---------------------------------------------------------------- writing

// A name goes into <stem>.data as one word: it must be one for the reader.
bool is_word(const std::string& name) { return !name.empty() && std::none_of(name.begin(), name.end(), is_word_break); }

// The first eight bytes of a name as a big-endian number, zero-padded: when
// two of these differ, they order their names as byte order does.
uint64_t name_prefix(const std::string& name) {
  uint64_t key = 0;
  const size_t n = std::min<size_t>(name.size(), 8);
  for (size_t k = 0; k < n; ++k) key |= uint64_t(static_cast<unsigned char>(name[k])) << (56 - 8 * k);
  return key;
}

// The names in byte order (std::string compares bytes as unsigned characters,
// a prefix first; equal names, which the parser never makes, by id):
// rank[id] is the place of names[id], by_rank[place] its id. Sorting the names
// once lets every key comparison afterwards be one of two integers; sorting
// their prefixes first keeps most comparisons off the strings, which lie all
// over memory.
struct NameOrder {
  std::vector<uint32_t> rank;     // size names
  std::vector<uint32_t> by_rank;  // size names
};

void order_names(const std::vector<std::string>& names, NameOrder& order) {
  struct Key {
    uint64_t prefix;
    uint32_t id;
  };
  std::vector<Key> keys;
  reserve_huge(keys, names.size());
  keys.resize(names.size());
  for (size_t id = 0; id < names.size(); ++id) keys[id] = {name_prefix(names[id]), static_cast<uint32_t>(id)};
  std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int by_name = names[a.id].compare(names[b.id]);
    return by_name != 0 ? by_name < 0 : a.id < b.id;
  });
  reserve_huge(order.rank, names.size());
  order.rank.resize(names.size());
  reserve_huge(order.by_rank, names.size());
  order.by_rank.resize(names.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    order.rank[keys[k].id] = static_cast<uint32_t>(k);
    order.by_rank[k] = keys[k].id;
  }
}

// The entry lines of one triplet file, formed before any file is written:
// the rows in byte order of their names, within a row the positions in byte
// order of the column names, each with the sum of its stamps formed in card
// order, as a map keyed by names would have summed them. Index is uint32_t
// unless there are 2^32 stamps.
template <class Index>
struct FileLines {
  std::vector<Index> row_start;  // size names + 1: row rank r owns [row_start[r], row_start[r + 1]) below
  std::vector<uint32_t> cols;    // column name id per position (room for one per stamp)
  std::vector<double> sums;      // value per position (room for one per stamp)
};

// Checks every stamp against the tables, forms the lines of its file and
// checks that every sum is finite. On a failure error says why and the result
// is false.
template <class Index>
bool form_lines(const NetlistTables& t, const StampMap& stamps, bool columns_are_ports, const NameOrder& names,
                char matrix, FileLines<Index>& out, std::string& error) {
  const size_t n_names = t.names.size();
  for (const Stamp& s : stamps) {
    const bool row_ok = s.row >= 0 && static_cast<size_t>(s.row) < n_names && t.unknowns[s.row] >= 1;
    const bool col_ok = s.col >= 0 && static_cast<size_t>(s.col) < n_names &&
                        (columns_are_ports ? t.ports[s.col] : t.unknowns[s.col]) >= 1;
    if (!row_ok || !col_ok) {
      error = std::string("an entry of ") + matrix + " has a " + (row_ok ? "column" : "row") + " that is not " +
              (row_ok && columns_are_ports ? "a source" : "an unknown");
      if (s.row >= 0 && static_cast<size_t>(s.row) < n_names && s.col >= 0 && static_cast<size_t>(s.col) < n_names)
        error += " (" + message_excerpt(t.names[s.row]) + ", " + message_excerpt(t.names[s.col]) + ")";
      return false;
    }
  }
  const std::vector<uint32_t>& rank = names.rank;
  // A stable counting sort by row name, copying column and value: the stamps
  // are read once in their order and the rows are then worked through in
  // sequence, where gathering each row's stamps from the list would wait on
  // memory for nearly every one. row_start[r + 1] counts first; the placing
  // pass moves each start on to the next row's, and one shift restores them.
  std::vector<Index>& start = out.row_start;
  reserve_huge(start, n_names + 1);
  start.assign(n_names + 1, 0);
  for (const Stamp& s : stamps) ++start[rank[s.row] + 1];
  std::partial_sum(start.begin(), start.end(), start.begin());
  const size_t count = stamps.size();
  reserve_huge(out.cols, count);
  out.cols.resize(count);
  reserve_huge(out.sums, count);
  out.sums.resize(count);
  uint32_t* cols = out.cols.data();
  double* sums = out.sums.data();
  for (const Stamp& s : stamps) {
    const Index at = start[rank[s.row]]++;
    cols[at] = static_cast<uint32_t>(s.col);
    sums[at] = s.value;
  }
  std::copy_backward(start.begin(), start.end() - 1, start.end());
  start[0] = 0;

  // Each row by column name, stably, then one line per position, written back
  // over the row's own stamps (a row never has more positions than stamps).
  // Rows are short (a node meets a few elements), but one node may meet
  // millions, hence a real sort beyond a handful.
  struct Cell {
    uint32_t col_rank;
    uint32_t col;
    double value;
  };
  const auto by_column = [](const Cell& a, const Cell& b) { return a.col_rank < b.col_rank; };
  std::vector<Cell> row;
  Index written = 0;
  for (size_t r = 0; r < n_names; ++r) {
    const Index first = start[r], last = start[r + 1];
    start[r] = written;
    row.clear();
    for (Index k = first; k < last; ++k) row.push_back({rank[cols[k]], cols[k], sums[k]});
    stable_sort_short(row.begin(), row.end(), by_column);
    for (size_t i = 0; i < row.size();) {
      const uint32_t col = row[i].col;
      double sum = row[i].value;
      for (++i; i < row.size() && row[i].col == col; ++i) sum += row[i].value;
      if (!std::isfinite(sum)) {
        error = std::string("the entry (") + message_excerpt(t.names[names.by_rank[r]]) + ", " +
                message_excerpt(t.names[col]) + ") of " + matrix + " is not finite";
        return false;
      }
      cols[written] = col;
      sums[written] = sum;
      ++written;
    }
  }
  start[n_names] = written;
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

void append_summary(std::string& out, const NetlistTables& t, const std::vector<uint32_t>& rank) {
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

// The exchange files that this process made last, each under a fresh name
// beside the netlist and held open from its writing until it is read back.
// Fresh names leave every file of the user's alone (net.data beside net.sp is
// never replaced or removed), let runs on one stem at once each read their
// own set, and a set that a killed run leaves behind stands in no later run's
// way. A file is removed only while its name still stands for it. One set at
// a time: the driver reads a netlist's files back right after its parse.
struct HeldFiles {
  std::string netlist;           // the netlist the set belongs to; empty: nothing is held
  std::string path[4];           // per suffix, the fresh name the file was made at
  int fd[4] = {-1, -1, -1, -1};  // per suffix, open for reading once written
  FileId id[4];                  // per suffix, the file made
  int slot[4] = {-1, -1, -1, -1};  // per suffix, its place in the list of made files
};
HeldFiles held;

// Removes the held files (while their names still stand for them), closes
// their descriptors and forgets them.
void give_up_held() {
  for (int m = 0; m < 4; ++m) {
    if (held.id[m].known) (void) remove_if_same(held.path[m], held.id[m]);
    forget_made_file(held.slot[m]);
    if (held.fd[m] >= 0) ::close(held.fd[m]);
    held.path[m].clear();
    held.fd[m] = -1;
    held.id[m] = FileId();
    held.slot[m] = -1;
  }
  held.netlist.clear();
}

// Opens file m of the set at a fresh name beside the netlist, made where
// nothing stands (no link followed), and notes it at once, so that a run
// stopped by a signal from now on can remove it. False when no file can be
// made there (w.error says why).
bool open_exchange_file(TextWriter& w, const std::string& stem, int m) {
  const std::string base = stem + suffixes[m];
  // A name already taken (by chance, or by a file that only looks like one
  // of ours) is never touched: another one is drawn.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = fresh_name(base);
    if (open_new_writer(w, name)) {
      held.path[m] = name;
      held.id[m] = w.id;
      // The writer notes the file among the run's files as it makes it; once
      // the file is written whole the note is the set's (finish_file).
      w.keep_noted = true;
      return true;
    }
    if (!file_id(name).known) return false;
  }
  return false;
}

// Finishes the writer's file and holds it open for reading as file m.
bool finish_file(TextWriter& w, int m) {
  int fd = -1;
  if (!close_writer(w, &fd)) return false;
  held.slot[m] = w.made_slot;
  held.fd[m] = fd;
  return true;
}

// Writes one triplet file: the header, then the lines that form_lines made.
template <class Index>
bool write_triplets(TextWriter& w, int m, int rows, int cols, const NetlistTables& t, bool columns_are_ports,
                    const NameOrder& names, const FileLines<Index>& lines) {
  const size_t n_names = t.names.size();
  append_decimal(w.buffer, rows);
  w.buffer += ' ';
  append_decimal(w.buffer, cols);
  w.buffer += ' ';
  append_decimal(w.buffer, int64_t(lines.row_start[n_names]));
  w.buffer += '\n';
  const std::vector<int>& col_numbers = columns_are_ports ? t.ports : t.unknowns;
  for (size_t r = 0; r < n_names; ++r) {
    const Index first = lines.row_start[r], last = lines.row_start[r + 1];
    if (first == last) continue;
    const int row_number = t.unknowns[names.by_rank[r]];
    for (Index k = first; k < last; ++k) {
      // Composed in place and appended once: tens of millions of lines.
      char line[80];
      char* end = write_decimal(line, row_number);
      *end++ = ' ';
      end = write_decimal(end, col_numbers[lines.cols[k]]);
      *end++ = ' ';
      end = write_scientific16(end, lines.sums[k]);
      *end++ = '\n';
      w.buffer.append(line, end);
      flush_if_full(w);
    }
  }
  return finish_file(w, m);
}

// Everything write_exchange_files does once the tables passed check_tables.
template <class Index>
bool write_files(const std::string& netlist_path, const std::string& stem, const NetlistTables& t, int n, int p,
                 std::string& error, bool* not_writable) {
  NameOrder names;
  order_names(t.names, names);
  FileLines<Index> g, c, b;
  if (!form_lines(t, t.g_stamps, false, names, 'G', g, error) ||
      !form_lines(t, t.c_stamps, false, names, 'C', c, error) ||
      !form_lines(t, t.b_stamps, true, names, 'B', b, error)) {
    std::cout << "** Error: no exchange files written for " << netlist_path << ": " << error << std::endl;
    return false;
  }
  // The previous set, should it still be held, is nobody's any more.
  give_up_held();
  held.netlist = netlist_path;
  TextWriter w;
  bool ok = true;
  int m = 0;
  for (; ok && m < 4; ++m) {
    if (!open_exchange_file(w, stem, m)) {
      ok = false;
    } else if (m == 0) {
      append_summary(w.buffer, t, names.rank);
      ok = finish_file(w, 0);
    } else {
      const bool is_b = m == 3;
      ok = write_triplets(w, m, n, is_b ? p : n, t, is_b, names, m == 1 ? g : m == 2 ? c : b);
    }
  }
  if (ok) return true;
  // A partial set is of no use to anyone.
  give_up_held();
  // Named by what the file is; its fresh name is gone with it.
  std::cout << "** Error: could not write the exchange file " << stem << suffixes[m - 1] << ": " << w.error
            << std::endl;
  if (not_writable != nullptr) *not_writable = true;
  return false;
}

// ---------------------------------------------------------------- reading

// Reads the words of one exchange file and says what is wrong with it.
struct WordSource {
  TextReader reader;
  std::string name;   // the file's name, for messages
  std::string error;  // why the file is damaged, once it is
  bool source_type_unknown = false;  // a source name begins with no letter of a source kind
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
  // Up to nine plain digits, as the files hold their numbers, need no
  // general conversion; anything else takes it.
  int64_t x = 0;
  bool digits = word.size() <= 9;
  for (size_t k = 0; digits && k < word.size(); ++k) {
    const unsigned d = static_cast<unsigned char>(word[k]) - unsigned('0');
    digits = d <= 9;
    x = 10 * x + d;
  }
  if (!digits && !parse_integer(word, x))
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
  uintmax_t bytes = 0;
  if (reader_file_size(in.reader, bytes) && static_cast<uintmax_t>(p) > bytes / 4)
    return damaged(in, "it counts more sources than it can hold");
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
      in.source_type_unknown = true;
      return false;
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

// The reader's working memory, kept from one matrix to the next: G, the
// largest, touches it first and C and B reuse it, since fresh memory costs
// more here than the reading itself.
struct EntryBuffers {
  std::vector<SparseEntry> entries;  // the entries in the order of the file
  SparseBuildBuffers build;
};

// Makes M the matrix of the entries read, reserving the builder's large
// arrays first where they must grow, so that they can take huge pages.
void build_matrix(int rows, int cols, EntryBuffers& b, itpp::Sparse_Mat<double>& M) {
  SparseBuildBuffers& build = b.build;
  if (build.col_start.capacity() < static_cast<size_t>(cols) + 1)
    reserve_huge(build.col_start, static_cast<size_t>(cols) + 1);
  if (build.rows.capacity() < b.entries.size()) {
    // Cleared first, so that growing copies nothing.
    build.rows.clear();
    reserve_huge(build.rows, b.entries.size());
    build.values.clear();
    reserve_huge(build.values, b.entries.size());
  }
  sparse_from_entries(rows, cols, b.entries, build, M);
}

// Reads the count entries of a triplet file after its header into M.
bool read_entries(WordSource& in, int rows, int cols, int count, EntryBuffers& b, itpp::Sparse_Mat<double>& M) {
  // A damaged count must not reserve more than the file can hold: an entry
  // line has at least six bytes.
  uintmax_t bytes = 0;
  const bool known = reader_file_size(in.reader, bytes);
  b.entries.clear();
  const size_t most = std::min<uintmax_t>(static_cast<uintmax_t>(count), known ? bytes / 6 + 1 : 0);
  if (b.entries.capacity() < most) reserve_huge(b.entries, most);
  for (int k = 0; k < count; ++k) {
    int i = 0, j = 0;
    std::string_view word;
    if (!next_int(in, 1, rows, i, "a row number") || !next_int(in, 1, cols, j, "a column number") ||
        !next_word(in, word, "a value"))
      return false;
    double v = 0.0;
    if (!parse_double(word, v)) return damaged(in, "\"" + message_excerpt(word) + "\" stands where a value belongs");
    if (!std::isfinite(v)) return damaged(in, "the value " + message_excerpt(word) + " is not finite");
    b.entries.push_back({i - 1, j - 1, v});
  }
  build_matrix(rows, cols, b, M);
  return true;
}

// Opens file m of the stem: through a copy of the held descriptor when this
// process wrote the file (own), otherwise by its name. Either way messages
// name it <stem><suffix>, what it is.
bool open_file(const std::string& stem, int m, bool own, WordSource& source) {
  source.name = stem + suffixes[m];
  if (!own) return open_reader(source.reader, source.name);
  return open_reader(source.reader, fcntl(held.fd[m], F_DUPFD_CLOEXEC, 0));
}

// Everything read_exchange_files does before it gives up its own files.
bool read_files(const std::string& stem, bool own, ParsedCircuit& circuit, bool& source_type_unknown) {
  WordSource in;
  if (!open_file(stem, 0, own, in)) return report_open_failure(in.name);
  if (!read_summary(in, circuit)) {
    // That refusal has its own message.
    source_type_unknown = in.source_type_unknown;
    return source_type_unknown ? false : report(in);
  }
  close_reader(in.reader);

  itpp::Sparse_Mat<double>* targets[3] = {&circuit.G, &circuit.C, &circuit.B};
  EntryBuffers buffers;
  int n = 0;
  for (int m = 0; m < 3; ++m) {
    WordSource file;
    if (!open_file(stem, m + 1, own, file)) return report_open_failure(file.name);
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
    if (!read_entries(file, rows, cols, count, buffers, *targets[m])) return report(file);
  }
  return true;
}

}  // namespace

bool write_exchange_files(const std::string& netlist_path, const NetlistTables& t, bool* not_writable) {
  if (not_writable != nullptr) *not_writable = false;
  const std::string stem = path_stem(netlist_path);
  std::string error;
  int n = 0, p = 0;
  if (!check_tables(t, n, p, error)) {
    std::cout << "** Error: no exchange files written for " << netlist_path << ": " << error << std::endl;
    return false;
  }
  const size_t most = std::max({t.names.size(), t.g_stamps.size(), t.c_stamps.size(), t.b_stamps.size()});
  if (most < UINT32_MAX) return write_files<uint32_t>(netlist_path, stem, t, n, p, error, not_writable);
  return write_files<uint64_t>(netlist_path, stem, t, n, p, error, not_writable);
}

bool read_exchange_files(const std::string& netlist_path, ParsedCircuit& circuit, bool* source_type_unknown) {
  const std::string stem = path_stem(netlist_path);
  // The set stays held while it is read, so that a run that stops meanwhile
  // (out of memory) can still give it up.
  const bool own = !held.netlist.empty() && held.netlist == netlist_path;
  bool unknown = false;
  const bool read = read_files(stem, own, circuit, unknown);
  if (source_type_unknown != nullptr) *source_type_unknown = unknown;
  // The run is done with its own files whatever the outcome; files it did
  // not make are not its to remove.
  if (own) give_up_held();
  return read;
}

std::vector<std::string> exchange_file_names(const std::string& netlist_path) {
  if (held.netlist.empty() || held.netlist != netlist_path) return {};
  return std::vector<std::string>(held.path, held.path + 4);
}

void discard_exchange_files(const std::string& netlist_path) {
  if (!held.netlist.empty() && held.netlist == netlist_path) give_up_held();
}
