// The reduced netlists in a real simulator: ngspice runs an AC analysis on the
// original fixture and on the tool's reduced netlist, driving each port in
// turn, and the port responses are compared.
#include "netlist_truth.h"
#include "tool_run.h"

#include <gtest/gtest.h>
#include <itpp/base/mat.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Card {
  std::string name, node1, node2;
  bool voltage;
};

bool is_source(const std::string& first_field) {
  return !first_field.empty() && std::string("IiVv").find(first_field[0]) != std::string::npos;
}

// The simulator's response matrix H(f): entry (i, j) is what port i shows when
// port j is driven with an AC magnitude of 1 (the voltage across a current
// source port, the current through a voltage source port). One matrix per
// frequency of "ac dec <points> <fstart> <fstop>".
struct Responses {
  std::vector<double> frequencies;
  std::vector<itpp::cmat> H;
};

class Spice : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { remove_scratch_dir(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs ngspice on netlist once per port of `ports` (source names; sources not
  // listed stay at 0, that is open or shorted). Element lines are taken as they
  // stand; comment and dot lines are dropped.
  bool simulate(const std::string& netlist, const std::vector<std::string>& ports,
                const char* sweep, Responses& result) {
    std::ifstream in(netlist.c_str());
    std::vector<std::string> elements;
    std::vector<Card> sources;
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
    std::vector<Card> port_cards(p);
    for (int i = 0; i < p; ++i) {
      auto it = std::find_if(sources.begin(), sources.end(),
                             [&](const Card& c) { return c.name == ports[i]; });
      if (it == sources.end()) {
        ADD_FAILURE() << "no source " << ports[i] << " in " << netlist;
        return false;
      }
      port_cards[i] = *it;
    }

    result = Responses();
    for (int j = 0; j < p; ++j) {
      std::ostringstream deck;
      deck << "port " << j << " of " << netlist << "\n";
      for (const std::string& e : elements) deck << e << "\n";
      for (const Card& c : sources) {
        deck << c.name << " " << c.node1 << " " << c.node2 << " DC 0 AC "
             << (c.name == ports[j] ? 1 : 0) << "\n";
      }
      deck << ".control\nset numdgt=14\nac " << sweep << "\n";
      std::string vectors;
      for (int i = 0; i < p; ++i) {
        const Card& c = port_cards[i];
        std::string expression;
        if (c.voltage) {
          expression = "i(" + c.name + ")";
        } else {
          // As a current source of the tool's kind sees it: v(second) - v(first).
          expression = "0";
          if (c.node2 != "0") expression += "+v(" + c.node2 + ")";
          if (c.node1 != "0") expression += "-v(" + c.node1 + ")";
        }
        deck << "let y" << i << " = " << expression << "\n";
        vectors += " y" + std::to_string(i);
      }
      // "quit 0": in batch mode ngspice otherwise ends with status 1 when no
      // .print line asks for output; failures are read from its log instead.
      deck << "wrdata response.txt" << vectors << "\nquit 0\n.endc\n.end\n";
      write_file(path("deck.cir"), deck.str());
      std::remove(path("response.txt").c_str());
      const int status = run_in(dir_, "ngspice -b deck.cir > ngspice.log 2>&1");
      const std::string log = read_file(path("ngspice.log"));
      // A warning means ngspice changed the circuit (a value it would not take).
      if (status != 0 || log.find("rror") != std::string::npos ||
          log.find("arning") != std::string::npos) {
        ADD_FAILURE() << "ngspice failed on " << netlist << " (status " << status << "):\n" << log;
        return false;
      }
      std::istringstream rows(read_file(path("response.txt")));
      std::string row;
      size_t k = 0;
      while (std::getline(rows, row)) {
        std::istringstream values(row);
        double f = 0.0;
        for (int i = 0; i < p; ++i) {
          double re = 0.0, im = 0.0;
          if (!(values >> f >> re >> im)) {
            ADD_FAILURE() << "unreadable ngspice row: " << row;
            return false;
          }
          if (k == result.H.size()) {
            result.frequencies.push_back(f);
            result.H.push_back(itpp::cmat(p, p));
          }
          result.H[k](i, j) = std::complex<double>(re, im);
        }
        ++k;
      }
      if (k == 0 || k != result.H.size()) {
        ADD_FAILURE() << "ngspice wrote " << k << " rows for port " << j;
        return false;
      }
    }
    return true;
  }

  // Reduces fixture with the given options and simulates the original and the
  // reduced netlist; errors[k] is the relative difference at frequency k.
  std::vector<double> errors(const std::string& fixture, const std::string& options,
                             const char* sweep) {
    copy_fixture(fixture, dir_);
    const ToolRun run = run_tool(dir_, "-i " + fixture + " -o reduced.sp " + options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.out.find("** done"), std::string::npos) << run.out;
    const std::vector<std::string> ports = source_names(path(fixture), true);
    Responses original, reduced;
    std::vector<double> e;
    if (!simulate(path(fixture), ports, sweep, original) ||
        !simulate(path("reduced.sp"), ports, sweep, reduced)) {
      return e;
    }
    EXPECT_EQ(original.frequencies, reduced.frequencies);
    for (size_t k = 0; k < original.H.size() && k < reduced.H.size(); ++k) {
      double diff = 0.0, scale = 0.0;
      for (int i = 0; i < original.H[k].rows(); ++i) {
        for (int j = 0; j < original.H[k].cols(); ++j) {
          diff = std::max(diff, std::abs(reduced.H[k](i, j) - original.H[k](i, j)));
          scale = std::max(scale, std::abs(original.H[k](i, j)));
        }
      }
      e.push_back(diff / scale);
    }
    return e;
  }

  std::string dir_;
};

double worst(const std::vector<double>& e, size_t from, size_t to) {
  double w = 0.0;
  for (size_t k = from; k < to && k < e.size(); ++k)
    w = std::max(w, std::isnan(e[k]) ? INFINITY : e[k]);
  return w;
}

// One point per decade from 1 Hz to 10 GHz: index k is 10^k Hz.
const char* const kSweep = "dec 1 1 1e10";

TEST_F(Spice, RcTreeInDelayModeAgreesAtLowFrequenciesAndImprovesWithOrder) {
  std::vector<double> high_band;
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    const std::vector<double> e = errors("rc_tree.sp", "-q " + std::to_string(order), kSweep);
    ASSERT_EQ(e.size(), 11u);
    EXPECT_LT(worst(e, 0, 1), 1e-3) << "DC";
    EXPECT_LT(worst(e, 0, 8), 1e-3) << "up to 10 MHz";
    high_band.push_back(worst(e, 8, 11));
    std::printf("rc_tree order %d: DC %.2e, <=10 MHz %.2e, 0.1-10 GHz %.2e\n", order, e[0],
                worst(e, 0, 8), high_band.back());
  }
  EXPECT_LT(high_band[1], high_band[0]);
  EXPECT_LT(high_band[2], high_band[1]);
}

TEST_F(Spice, VoltageSourcePortAgreesAtLowFrequencies) {
  const std::vector<double> e = errors("rc_vsrc.sp", "-q 3", kSweep);
  ASSERT_EQ(e.size(), 11u);
  std::printf("rc_vsrc order 3: DC %.2e, <=10 MHz %.2e, 100 MHz-10 GHz %.2e\n", e[0],
              worst(e, 0, 8), worst(e, 8, 11));
  EXPECT_LT(worst(e, 0, 8), 1e-3);
  EXPECT_LT(worst(e, 8, 11), 1e-3);
}

TEST_F(Spice, RlcLineAgreesAtLowFrequencies) {
  for (const char* option : {"-q 4", "-q 4 -d"}) {
    SCOPED_TRACE(option);
    const std::vector<double> e = errors("rlc_line.sp", option, kSweep);
    ASSERT_EQ(e.size(), 11u);
    std::printf("rlc_line %s: DC %.2e, <=10 MHz %.2e, 0.1-10 GHz %.2e\n", option, e[0],
                worst(e, 0, 8), worst(e, 8, 11));
    EXPECT_LT(worst(e, 0, 8), 1e-3);
    EXPECT_LT(worst(e, 8, 11), 1e-2);
  }
}

}  // namespace
