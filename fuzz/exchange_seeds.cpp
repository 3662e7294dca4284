// fuzz_exchange_seeds <output directory> <netlist>...
//
// Parses each netlist as the tool does and writes its four exchange files,
// joined into one input of the exchange mode of fuzz_netlist_files
// ("%%exchange", then <stem>.data, .dataG, .dataC and .dataB, each after a
// line "%%"), to <output directory>/<netlist file name>.exchange. Netlists
// that the parser refuses give no seed; a nonlinear device card ends the
// program as it ends the tool, so the caller passes linear netlists only.
#include "netlist/exchange_files.h"
#include "netlist/parser.h"
#include "util/path.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 2) {
    std::cerr << "usage: fuzz_exchange_seeds <output directory> <netlist>..." << std::endl;
    return 2;
  }
  const std::string out_dir = argv[1];
  const char* const suffixes[4] = {".data", ".dataG", ".dataC", ".dataB"};
  int made = 0;
  for (int a = 2; a < argc; ++a) {
    const std::string netlist = argv[a];
    const std::string base = netlist.substr(netlist.rfind('/') + 1);
    // Parse a copy inside the output directory, so that the exchange files
    // are made there and the fixtures' own directory stays untouched.
    const std::string copy = out_dir + "/" + base + ".tmp.sp";
    {
      std::ofstream out(copy.c_str(), std::ios::binary);
      out << slurp(netlist);
    }
    std::streambuf* console = std::cout.rdbuf(nullptr);
    NetlistTables tables;
    const bool ok = read_netlist(copy, tables) == 1 && write_exchange_files(copy, tables);
    std::cout.rdbuf(console);
    std::remove(copy.c_str());
    if (!ok) continue;
    std::string seed = "%%exchange\n";
    const std::string stem = path_stem(copy);
    for (int k = 0; k < 4; ++k) {
      if (k > 0) seed += "%%\n";
      seed += slurp(stem + suffixes[k]);
      std::remove((stem + suffixes[k]).c_str());
    }
    std::ofstream out((out_dir + "/" + base + ".exchange").c_str(), std::ios::binary);
    out << seed;
    ++made;
  }
  std::cout << "fuzz_exchange_seeds: " << made << " seeds" << std::endl;
  return 0;
}
