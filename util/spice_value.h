// The value of a SPICE number field, read for the netlist parser.
#pragma once

#include <string_view>

// Reads text the way trans_value (util/utility.h) does: the leading run of
// digits, ".", "+", "-", "e", "E" is the number and the first character after
// it chooses the scale (F, P, N, U, M, MEG, MIL, K, G, T in either case;
// anything else 1), so "10pF" is 1e-11, "1meg" 1e6, "2.2K" 2200. Overwrites
// value and returns true; returns false, leaving value alone, when the number
// part holds no number ("abc", "nan", "-", ""). A number beyond the range of
// double reads as infinity and one below it as zero or a subnormal, as strtod
// gives them.
bool spice_value(std::string_view text, double& value);
