// Exchange files between the netlist parser and the reduction driver.
//
// The parser writes its result as four text files beside the netlist, the
// circuit summary and one triplet matrix each for G, C and B; the driver reads
// them back into sparse matrices and name lists, after which they are removed.
//
// They are made under fresh names, <stem>.data.XXXXXX, <stem>.dataG.XXXXXX,
// <stem>.dataC.XXXXXX and <stem>.dataB.XXXXXX (six random letters and digits,
// drawn again while the name is taken), where nothing stands, and the process
// holds each one open until it reads it back. So a file of the user's at
// <stem>.data or any other name is never replaced, written through (a link) or
// removed; runs on one stem at once (the same netlist twice, or net.sp beside
// net.cir) each read exactly what they wrote; and what a run killed outright
// leaves behind stands in no later run's way. Each file is noted in the list
// of made files (util/made_files.h) from the moment it exists until it is
// removed, so that a run stopped by a signal can remove it. Messages name a
// file by what it is, <stem>.data and so on.
//
// <stem>.data, every line ending in a line feed:
//   n_vsrc / n_isrc / first_inductor_index (N + 1), one per line;
//   one line "<port number> <name>" per source, sources in byte order of names;
//   "<2 n_vsrc> <2 n_isrc>";
//   the voltage-source terminals, each followed by one blank (empty without
//   voltage sources); the current-source terminals likewise.
// <stem>.dataG / .dataC / .dataB:
//   "<rows> <cols> <count>", then count lines "<row> <col> <value>" with
//   1-based numbers and values as printf's %.16e, in byte order of the
//   (row name, column name) pairs; each position at most once, zeros included.
#pragma once

#include <itpp/base/smat.h>

#include <string>
#include <vector>

// One contribution to an MNA matrix at (row, col), both given as name ids
// (indices into NetlistTables::names).
struct Stamp {
  int row;
  int col;
  double value;
};

// The entries of one matrix, keyed by (row name, column name), kept as the list
// of contributions in the order in which they were made: the value at a
// position is the sum of its contributions, formed in this order. A list costs
// 16 bytes per contribution where a map keyed by two names costs over 100; the
// writer orders it by names once.
using StampMap = std::vector<Stamp>;

// Per name id: the MNA unknown number (0 for ground "0"; 1..N the nodes,
// N+1..N+L the inductors, N+L+1..N+L+n_vsrc the voltage sources), or -1 for a
// name that is no unknown (a current source's name).
using UnknownIndexMap = std::vector<int>;

// Per name id: the port number (1..n_vsrc the voltage sources, n_vsrc+1 ..
// n_vsrc+n_isrc the current sources), or 0 for a name that is no source.
using PortIndexMap = std::vector<int>;

// The parser's result.
struct NetlistTables {
  std::vector<std::string> names;  // every distinct name met, by id; "0" is id 0
  StampMap g_stamps;  // rows and columns: unknowns
  StampMap c_stamps;  // rows and columns: unknowns
  StampMap b_stamps;  // rows: unknowns; columns: sources (their port numbers)
  UnknownIndexMap unknowns;  // size names.size()
  PortIndexMap ports;        // size names.size()
  int n_vsrc = 0;
  int n_isrc = 0;
  int n_nodes = 0;  // N
  // Per source in card order, its first node and then its second node:
  // 2 n_vsrc and 2 n_isrc names.
  std::vector<std::string> vsrc_terminals;
  std::vector<std::string> isrc_terminals;
};

// Writes the four exchange files of netlist_path beside it (stem: the path up
// to the last "." of its file name), each under a fresh name, and holds them
// for read_exchange_files; a set still held from an earlier call is removed
// first. The matrix order n is the number of names with an unknown number of
// 1 or more. Before any file is written it checks what the files rely on
// (unknown and port numbers distinct and in range, every stamp on unknowns and
// ports, summed values finite, source and terminal names non-empty and free of
// white space, voltage-source names beginning with V or v and current-source
// names with I or i); on a failure, or when a file cannot be made or written
// completely, it prints an "** Error: " line, removes the files it has made
// and returns false. not_writable, when given, tells the two apart: true when
// a file could not be written, false when the tables were refused.
bool write_exchange_files(const std::string& netlist_path, const NetlistTables& tables,
                          bool* not_writable = nullptr);

// What read_exchange_files fills.
struct ParsedCircuit {
  itpp::Sparse_Mat<double> G;  // n x n
  itpp::Sparse_Mat<double> C;  // n x n
  itpp::Sparse_Mat<double> B;  // n x p, p = n_vsrc + n_isrc
  int n_vsrc = 0;
  int n_isrc = 0;
  int first_inductor_index = 0;  // N + 1: 1-based index of the first inductor current
  // Slot k: the voltage source with port number k + 1 (column k of B).
  std::vector<std::string> vsrc_names;
  // Slot k: the current source with port number n_vsrc + k + 1 (column n_vsrc + k of B).
  std::vector<std::string> isrc_names;
  // Terminals 2k and 2k + 1 belong to slot k of the names above.
  std::vector<std::string> vsrc_terminals;
  std::vector<std::string> isrc_terminals;
};

// Reads the exchange files of netlist_path into circuit. When this process
// wrote them (write_exchange_files with the same path, not yet read back or
// given up), they are read through the descriptors it holds, whatever stands at
// their names by now, and then removed, whatever the outcome. Otherwise the
// files <stem>.data, .dataG, .dataC and .dataB are read by name and left in
// place: the reader removes only what this process made.
//
// Returns false, after an "** Error: " line, when a file cannot be opened or
// is damaged (fewer numbers than its counts say, a word where a number
// belongs, a value that is not finite, a row or column number beyond its
// header, a port number out of range or given twice, terminal counts other
// than twice the source counts, matrix sizes that disagree with each other);
// circuit then holds what was read so far. A source name that begins with a
// letter other than V, v, I or i gives false after "** Error: the source type
// is unknown", and sets *source_type_unknown (when given; false otherwise),
// since the run cannot go on past it.
bool read_exchange_files(const std::string& netlist_path, ParsedCircuit& circuit,
                         bool* source_type_unknown = nullptr);

// The fresh names of the four files (.data, .dataG, .dataC, .dataB in this
// order) that this process wrote for netlist_path and holds; empty when it
// holds none for it.
std::vector<std::string> exchange_file_names(const std::string& netlist_path);

// Gives up the exchange files that this process wrote for netlist_path and
// has not read back: they are removed (while their names still stand for
// them). For a run that stops between the parse and the reading.
void discard_exchange_files(const std::string& netlist_path);
