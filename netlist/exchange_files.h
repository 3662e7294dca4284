// Exchange files between the netlist parser and the reduction driver.
//
// The parser writes its result as four text files beside the netlist:
// <stem>.data (the circuit summary) and <stem>.dataG, <stem>.dataC,
// <stem>.dataB (one triplet matrix each); the driver reads them back into
// sparse matrices and name lists and deletes them.
//
// Each file is written under a fresh name in the same directory and renamed
// into place, so that a link or a file planted at the name is replaced, never
// written through, and the process holds each one open until it reads it
// back: two runs that share the names (the same netlist at once, or net.sp
// beside net.cir) each read exactly what they wrote, and each deletes a name
// only while it still stands for its own file.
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

// Writes <stem>.data, .dataG, .dataC and .dataB of netlist_path (stem: the path
// up to its last ".") from tables; the matrix order n is the number of names
// with an unknown number of 1 or more. Before any file is written it checks
// what the files rely on (unknown and port numbers distinct and in range, every
// stamp on unknowns and ports, summed values finite, source and terminal names
// non-empty and free of white space, voltage-source names beginning with V or v
// and current-source names with I or i), and that no exchange file is the
// netlist itself (a netlist named <stem>.data); on a failure, or when a file
// cannot be written completely (or something other than a regular file or a
// link stands at its name), it prints an "** Error: " line, removes the files
// it has written and returns false. not_writable, when given, tells the two
// apart: true when a file could not be written, false when the tables were
// refused.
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

// Reads <stem>.data, .dataG, .dataC, .dataB into circuit and deletes the four
// files. The files that this process wrote last for the stem are read
// through the descriptors it holds, whatever stands at their names by now,
// and their names are deleted only while they still stand for them; other
// files are opened and deleted by name. Returns false, after an "** Error: " line naming the file, when one
// cannot be opened or is damaged (fewer numbers than its counts say, a word
// where a number belongs, a value that is not finite, a row or column number
// beyond its header, a port number out of range or given twice, terminal
// counts other than twice the source counts, matrix sizes that disagree with
// each other); the files then stay on disk and circuit holds what was read so
// far. A source name that begins with a letter other than V, v, I or i ends the
// process with status 1 after "** Error: the source type is unknown".
bool read_exchange_files(const std::string& netlist_path, ParsedCircuit& circuit);

// Gives up the exchange files that this process wrote for netlist_path and
// has not read back: their names are deleted (while they still stand for
// them). For a run that stops between the parse and the reading.
void discard_exchange_files(const std::string& netlist_path);
