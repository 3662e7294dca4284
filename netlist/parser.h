// SPICE netlist parser: reads one netlist into MNA form and writes the four
// exchange files beside it.
#pragma once

#include <string>

// Returns 1 when the netlist was read and the exchange files were written, 0
// when it was refused (it cannot be opened, holds a subcircuit, or a card is
// malformed; a message says why) and no exchange file was written. A nonlinear
// device card (D, M, Q, J) ends the process with status 1.
int parse_netlist(std::string path);
