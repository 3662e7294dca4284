// The fixed texts of the tool: the start banner, the usage text and the
// comment header that opens every generated netlist.
#pragma once

#include <ostream>

// Prints the start banner on standard output.
void print_banner();

// Prints the usage text on standard output.
void print_usage();

// Writes the comment header of a generated netlist (the generation date
// included) to out and leaves it open. Every line is a comment or empty.
void write_netlist_header(std::ostream& out);
