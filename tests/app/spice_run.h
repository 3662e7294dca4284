// Port responses of a netlist in ngspice, over a frequency sweep (AC analysis)
// or at DC (operating point), each port driven in turn with a unit source while
// the other sources stay at 0. Used to judge a reduced netlist against its
// original in a real simulator.
#pragma once

#include <itpp/base/mat.h>

#include <string>
#include <vector>

// The simulator's response matrices over one sweep: H[k](i, j) is what port i
// shows at frequencies[k] when port j is driven (the voltage v(second) -
// v(first) across a current source port, the current through a voltage source
// port), the same quantity as B^T (G + sC)^-1 B of the MNA form.
struct SpiceResponses {
  std::vector<double> frequencies;  // hertz, as ngspice reports them
  std::vector<itpp::cmat> H;        // one p x p matrix per frequency
};

// Runs "ngspice -b" in dir once per port of `ports` (source names of netlist)
// with the control line "ac <sweep>", e.g. "dec 10 1e6 1e10". The element lines
// of the netlist are taken as they stand; comment and dot lines are dropped;
// sources not listed in ports stay at 0 (open current sources, shorted voltage
// sources). Returns false with a reason (ngspice's log included) when a source
// is missing, ngspice fails or warns (a warning means it changed the circuit),
// or its output cannot be read. Leaves deck.cir, ngspice.log and response.txt
// in dir.
bool simulate_ports(const std::string& dir, const std::string& netlist,
                    const std::vector<std::string>& ports, const std::string& sweep,
                    SpiceResponses& result, std::string& why);

// The same at DC: an operating point per port, driven by a DC value of 1, in
// which every inductor is a short; result holds one matrix at frequency 0.
bool simulate_ports_dc(const std::string& dir, const std::string& netlist,
                       const std::vector<std::string>& ports, SpiceResponses& result,
                       std::string& why);

// Per frequency, max_ij |a_ij - b_ij| / max_ij |b_ij| of two sweeps (b the
// reference): one value per frequency, NaN where a value is not finite or b is
// all zero; empty when the sweeps differ in their frequencies or port counts.
std::vector<double> relative_errors(const SpiceResponses& a, const SpiceResponses& b);
