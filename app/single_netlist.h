// One netlist reduced into one output netlist.
#pragma once

#include "app/options.h"

#include <string>

// Reduces input into output, which then holds the header and the model or
// the unreduced copy, or, for a netlist that the parser refuses, the header
// alone. The output is written under a fresh name beside it and renamed over
// it when the run ends (in place where it cannot be: a pipe, a device, the
// console's file; app/run_files.h), so that a run that stops leaves what the
// output held before.
// Returns what run_command_line returns:
//   0  a model or a complete copy replaced the output;
//   1  input cannot be read (nothing touched); the parser refused it (the
//      output holds the header alone); or the run stopped (a file that could
//      not be written, a nonlinear device, a port error, memory that ran
//      out): every file the run made is removed and the output is as it was;
//  -1  the output cannot be opened or its header not written.
int reduce_single_netlist(const std::string& input, const ReductionOptions& opts, const std::string& output);
