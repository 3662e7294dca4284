// Test-side reading of small netlists into dense MNA matrices, written apart
// from the tool's parser so that it can judge the tool's output: R, C and L
// cards between any two nodes, and the port sources I and V. Values are plain
// numbers (no scale letters). Comment lines, dot lines and everything else are
// skipped.
#pragma once

#include <itpp/base/mat.h>

#include <complex>
#include <string>
#include <vector>

struct TextCircuit {
  itpp::mat G, C, B;                    // MNA: nodes, inductor currents, V-source currents
  std::vector<std::string> port_names;  // one per column of B, in the order asked for
};

// Reads path. ports: the source names that become columns of B, in this order
// (other sources are left open, as a current source of value 0 is). A source
// named in ports that the netlist lacks is an error. Returns false with a
// reason on an unreadable file or card.
bool read_text_circuit(const std::string& path, const std::vector<std::string>& ports,
                       TextCircuit& circuit, std::string& why);

// The names of the I and V cards of a netlist, in card order, markers
// (second "_"-separated field "qurel") left out when skip_markers.
std::vector<std::string> source_names(const std::string& path, bool skip_markers);

// B^T (G + s C)^-1 B at s = j 2 pi f.
itpp::cmat response_at(const TextCircuit& circuit, double f);

// Largest relative difference of the port responses of two netlists (the ports
// of `reference`, markers left out) over the frequencies, measured against the
// largest entry of the reference response at each frequency.
double worst_relative_error(const std::string& reference, const std::string& candidate,
                            const std::vector<double>& frequencies);
