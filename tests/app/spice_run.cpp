#include "spice_run.h"

#include "tool_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

struct SourceCard {
  std::string name, node1, node2;
  bool voltage;
};

bool is_source(const std::string& first_field) {
  return !first_field.empty() && std::string("IiVv").find(first_field[0]) != std::string::npos;
}

// What ngspice computes for a port: the current through a voltage source, or
// v(second) - v(first) across a current source, as the MNA port matrix sees it.
// ngspice's i() of a source is the current into its first terminal, through
// the source: the port matrix counts the current the source delivers, the
// opposite.
std::string port_expression(const SourceCard& c) {
  if (c.voltage) return "0-i(" + c.name + ")";
  // ngspice's expressions read a name that begins with a digit as a number
  // unless it is quoted.
  auto voltage = [](const std::string& node) {
    return std::isdigit(static_cast<unsigned char>(node[0])) ? "v(\"" + node + "\")" : "v(" + node + ")";
  };
  std::string expression = "0";
  if (c.node2 != "0") expression += "+" + voltage(c.node2);
  if (c.node1 != "0") expression += "-" + voltage(c.node1);
  return expression;
}

// Runs one ngspice deck per port with the control line `analysis`; with
// at_dc the port is driven by a DC value of 1 ("op"), otherwise by an AC
// magnitude of 1.
bool run_ports(const std::string& dir, const std::string& netlist,
               const std::vector<std::string>& ports, const std::string& analysis, bool at_dc,
               SpiceResponses& result, std::string& why) {
  result = SpiceResponses();
  std::ifstream in(netlist.c_str());
  if (!in) {
    why = "cannot open " + netlist;
    return false;
  }
  std::vector<std::string> elements;
  std::vector<SourceCard> sources;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first, a, b;
    if (!(words >> first) || first[0] == '*' || first[0] == '.') continue;
    if (is_source(first)) {
      words >> a >> b;
      sources.push_back({first, a, b, first[0] == 'V' || first[0] == 'v'});
    } else {
      elements.push_back(line);
    }
  }
  const int p = static_cast<int>(ports.size());
  std::vector<SourceCard> port_cards;
  for (const std::string& name : ports) {
    auto it = std::find_if(sources.begin(), sources.end(),
                           [&](const SourceCard& c) { return c.name == name; });
    if (it == sources.end()) {
      why = "no source " + name + " in " + netlist;
      return false;
    }
    port_cards.push_back(*it);
  }

  for (int j = 0; j < p; ++j) {
    std::ostringstream deck;
    deck << "port " << j << " of " << netlist << "\n";
    for (const std::string& e : elements) deck << e << "\n";
    for (const SourceCard& c : sources) {
      const int drive = c.name == ports[j] ? 1 : 0;
      deck << c.name << " " << c.node1 << " " << c.node2 << " DC " << (at_dc ? drive : 0)
           << " AC " << (at_dc ? 0 : drive) << "\n";
    }
    deck << ".control\nset numdgt=14\n" << analysis << "\n";
    std::string vectors;
    for (int i = 0; i < p; ++i) {
      deck << "let y" << i << " = " << port_expression(port_cards[i]) << "\n";
      vectors += " y" + std::to_string(i);
    }
    // "quit 0": in batch mode ngspice otherwise ends with status 1 when no
    // .print line asks for output; failures are read from its log instead.
    deck << "wrdata response.txt" << vectors << "\nquit 0\n.endc\n.end\n";
    write_file(dir + "/deck.cir", deck.str());
    std::remove((dir + "/response.txt").c_str());
    const int status = run_in(dir, "ngspice -b deck.cir > ngspice.log 2>&1");
    const std::string log = read_file(dir + "/ngspice.log");
    if (status != 0 || log.find("rror") != std::string::npos ||
        log.find("arning") != std::string::npos) {
      why = "ngspice failed on " + netlist + " (status " + std::to_string(status) + "):\n" + log;
      return false;
    }
    // wrdata writes one row per point of the analysis, holding for every
    // vector its scale value (the frequency) and its value: real and
    // imaginary part in an AC analysis, the real value at an operating point.
    std::istringstream rows(read_file(dir + "/response.txt"));
    std::string row;
    size_t k = 0;
    while (std::getline(rows, row)) {
      std::istringstream values(row);
      double f = 0.0;
      for (int i = 0; i < p; ++i) {
        double re = 0.0, im = 0.0;
        if (!(values >> f >> re) || (!at_dc && !(values >> im))) {
          why = "unreadable ngspice row: " + row;
          return false;
        }
        if (k == result.H.size()) {
          result.frequencies.push_back(at_dc ? 0.0 : f);
          result.H.push_back(itpp::cmat(p, p));
        }
        result.H[k](i, j) = std::complex<double>(re, im);
      }
      ++k;
    }
    if (k == 0 || k != result.H.size()) {
      why = "ngspice wrote " + std::to_string(k) + " rows for port " + std::to_string(j) +
            " of " + netlist;
      return false;
    }
  }
  return true;
}

}  // namespace

bool simulate_ports(const std::string& dir, const std::string& netlist,
                    const std::vector<std::string>& ports, const std::string& sweep,
                    SpiceResponses& result, std::string& why) {
  return run_ports(dir, netlist, ports, "ac " + sweep, false, result, why);
}

bool simulate_ports_dc(const std::string& dir, const std::string& netlist,
                       const std::vector<std::string>& ports, SpiceResponses& result,
                       std::string& why) {
  return run_ports(dir, netlist, ports, "op", true, result, why);
}

std::vector<double> relative_errors(const SpiceResponses& a, const SpiceResponses& b) {
  std::vector<double> e;
  if (a.H.size() != b.H.size() || a.frequencies.size() != b.frequencies.size()) return e;
  for (size_t k = 0; k < b.H.size(); ++k) {
    const double f = b.frequencies[k];
    if (std::abs(a.frequencies[k] - f) > 1e-9 * std::abs(f) || a.H[k].rows() != b.H[k].rows() ||
        a.H[k].cols() != b.H[k].cols())
      return std::vector<double>();
  }
  for (size_t k = 0; k < b.H.size(); ++k) {
    double diff = 0.0, scale = 0.0;
    bool finite = true;
    for (int i = 0; i < b.H[k].rows(); ++i) {
      for (int j = 0; j < b.H[k].cols(); ++j) {
        const double d = std::abs(a.H[k](i, j) - b.H[k](i, j));
        finite = finite && std::isfinite(d);
        diff = std::max(diff, d);
        scale = std::max(scale, std::abs(b.H[k](i, j)));
      }
    }
    e.push_back(finite && scale > 0.0 ? diff / scale : NAN);
  }
  return e;
}
