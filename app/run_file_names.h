// The files that a run reads or makes under names of its own choosing, and
// the checks that refuse an output named like one of them. (The exchange
// files take fresh names where nothing stands, so no output can be one.)
#pragma once

#include <string>

// True when output names <stem>.info or <stem>.int, the companion files of the
// input that a run reads and a split run deletes: as given, through a link, or
// spelt another way. Prints the "** Error: " line that says so; prints
// nothing when the result is false.
bool output_is_companion_file(const std::string& output, const std::string& stem);

// True when output names, as given or through links, a piece file
// intercon<i> (1 <= i <= pieces) in the working directory, which a split run
// makes and deletes. Prints the "** Error: " line that says so; prints
// nothing when the result is false.
bool output_is_piece_file(const std::string& output, int pieces);
