// Exchange files between the netlist parser and the reduction driver.
//
// The parser writes its result as four text files beside the netlist:
// <stem>.data (the circuit summary) and <stem>.dataG, <stem>.dataC,
// <stem>.dataB (one triplet matrix each); the driver reads them back into
// sparse matrices and name lists and deletes them.
#pragma once

#include <itpp/base/smat.h>

#include <string>
#include <vector>

// NetlistTables (the parser's result) and its maps are declared below by the
// front end.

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
// files. Returns false, after an "** Error: " line naming the file, when one
// cannot be opened or is damaged; the files then stay on disk.
bool read_exchange_files(const std::string& netlist_path, ParsedCircuit& circuit);
