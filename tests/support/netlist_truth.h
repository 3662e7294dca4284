// The tests' one reading of circuits into dense MNA matrices, written apart
// from the tool's parser so that it can judge the tool: a netlist text read as
// ngspice reads it, or a circuit built in code, both stamped by stamp_mna.
//
// Netlist text, for the cards the tool reads:
// - R, C, L (any two nodes, ground included), G (n+ n- nc+ nc- value: a
//   current value * (v(nc+) - v(nc-)) from n+ through the source to n-), and
//   the sources V and I, whose values are not read; letters in either case;
// - values are SPICE numbers: a scale after the number (f p n u m k meg mil g
//   t, either case; further letters are a unit and ignored, as are letters
//   that are no scale), and `m=<value>` (also `m = <value>`) on R, C, L and
//   G multiplies the element as SPICE does: R/m, C m, L/m, G m;
// - names compare without regard to case, as ngspice compares them; the
//   nodes "0" and "gnd" are ground;
// - the first line is a card like any other (ngspice reads the netlists of
//   the tests from a deck whose title is its own); "*" lines and dot lines
//   are skipped, and reading stops at ".end";
// - what this reader cannot model is refused rather than misread: a card of
//   another letter (K, E, F, H, X, a nonlinear device ...), a continuation
//   line, ".subckt", a field it does not know, a value that is not a finite
//   number, a resistance of 0, an m that is not positive. Lines that begin
//   with anything but a letter, "*", "." or "+" are skipped.
#pragma once

#include <itpp/base/mat.h>

#include <string>
#include <vector>

namespace truth {

// One element with its nodes as node unknowns (0 .. nodes-1; -1 is ground).
struct Element {
  char kind = 'R';  // R, C, L, G, V or I
  int n1 = -1, n2 = -1;  // terminals; for G the output pair
  int c1 = -1, c2 = -1;  // G only: the controlling pair
  double value = 0.0;    // resistance, capacitance, inductance or transconductance, m applied
  int port = -1;         // V, I: its column of B; -1: not a port (V shorted, I open)
};

// A circuit in MNA form: node voltages 0 .. first_inductor_index-2, then one
// current per inductor, then one branch current per voltage source, each in
// the order of the elements. B has one column per port.
struct MnaSystem {
  itpp::mat G, C, B;
  int first_inductor_index = 1;
  int n_inductors = 0;
  int n_vsrc = 0;  // voltage sources, ports or not: the last n_vsrc unknowns
};

// The MNA stamps, as the tool's parser makes them: a resistor 1/R and a
// capacitor C between its nodes; an inductor's current i from n1 to n2 with
// G(n1, i) = +1, G(n2, i) = -1, G(i, n1) = -1, G(i, n2) = +1 (the entries of
// a ground node left out) and C(i, i) = L; a voltage source's branch the same
// way with B(branch, port) = -1; a current source B(n1, port) = -1,
// B(n2, port) = +1. ports is the number of columns of B.
MnaSystem stamp_mna(int nodes, const std::vector<Element>& elements, int ports);

// A netlist read as above. port_names: one per column of B.
struct TextCircuit : MnaSystem {
  std::vector<std::string> port_names;
};

// Reads netlist text (path: the file). ports: the source names that become
// the columns of B, in this order (compared without regard to case); the
// other sources are left at 0 (a voltage source shorted, a current source
// open). A port that the netlist lacks or defines twice is an error. Returns
// false with the reason (file, line and card) when the text is refused.
bool read_circuit_text(const std::string& text, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why);
bool read_text_circuit(const std::string& path, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why);

// The names of the I and V cards, in card order, as spelled; markers (current
// sources whose name's second "_"-separated field is "qurel") left out when
// skip_markers. Empty for a file that cannot be read.
std::vector<std::string> source_names_in_text(const std::string& text, bool skip_markers);
std::vector<std::string> source_names(const std::string& path, bool skip_markers);

// B^T (G + s C)^-1 B at s = j 2 pi f.
itpp::cmat response_at(const TextCircuit& circuit, double f);

// Largest relative difference of the port responses of two netlists (the ports
// of `reference`, markers left out) over the frequencies, measured against the
// largest entry of the reference response at each frequency; infinite when
// either netlist is refused.
double worst_relative_error(const std::string& reference, const std::string& candidate,
                            const std::vector<double>& frequencies);

}  // namespace truth

// The tests that judge the tool's netlists call these by their short names.
using truth::read_text_circuit;
using truth::response_at;
using truth::source_names;
using truth::TextCircuit;
using truth::worst_relative_error;
