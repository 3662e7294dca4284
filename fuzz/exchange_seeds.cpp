// fuzz_exchange_seeds <output directory> <netlist>...
//
// Parses each netlist as the tool does and writes its four exchange files,
// joined into one input of the exchange mode of fuzz_netlist_files
// ("%%exchange", then <stem>.data, .dataG, .dataC and .dataB, each after a
// line "%%"), to <output directory>/<netlist file name>.exchange. Netlists
// that the parser refuses or stops at (a nonlinear device) give no seed.
#include "netlist/exchange_files.h"
#include "netlist/parser.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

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
    std::string seed = "%%exchange\n";
    const std::vector<std::string> files = exchange_file_names(copy);
    for (size_t k = 0; k < files.size(); ++k) {
      if (k > 0) seed += "%%\n";
      seed += slurp(files[k]);
    }
    discard_exchange_files(copy);
    std::remove(copy.c_str());
    if (!ok) continue;
    std::ofstream out((out_dir + "/" + base + ".exchange").c_str(), std::ios::binary);
    out << seed;
    ++made;
  }
  std::cout << "fuzz_exchange_seeds: " << made << " seeds" << std::endl;
  return 0;
}
