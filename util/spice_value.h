// The value of a SPICE number field, read for the netlist parser.
#pragma once

#include <cstddef>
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

// The same for a text that must be a value and nothing else: the number part
// must be one number as a whole, and only letters (the scale and a unit) may
// follow it, so "2", "2k", "1.5Meg" and "3x" are read while "2,3", "2=3",
// "2-1", "1.5.2", "2%", "{2}" and "" return false. Overwrites value only when
// it returns true.
bool spice_value_whole(std::string_view text, double& value);

// The length of the number part of text: its leading run of digits, ".", "+",
// "-", "e", "E".
size_t spice_number_length(std::string_view text);

// The factor of the scale letter at text[at] (1 at the end of text or for any
// other character); for M the letter after it decides between milli, mega and
// mil.
double spice_scale_factor(std::string_view text, size_t at);
