// The command line of qurel_cmd: options, their checks, and the choice between
// one netlist and a set of split netlists.
#pragma once

// Runs the tool as main does: prints the banner, reads and checks the options
// (getopt_long, "a:b:c:i:q:hm:o:e:n:d" and --nsamp, --fmax, --fmin, --alg),
// prints what it will do, and reduces the input netlist
// (app/single_netlist.h), or the pieces of <stem>.int when <stem>.info names a
// split netlist (app/split_netlists.h), into the output netlist. From the
// moment the run makes files, SIGINT, SIGTERM and SIGHUP undo it and end the
// process with 128 + the signal's number (app/run_files.h).
// Returns what main returns (-1 is the exit status 255); the only place that
// decides how the process ends:
//   0  a model or a complete copy replaced the single netlist's output, or
//      every piece of a split netlist was reduced or copied whole;
//   1  nothing of the kind: a single netlist that cannot be read (refused
//      before the output is touched) or that the parser refuses (the output
//      then holds the header alone); or a run that stopped part of the way (a
//      file that cannot be written, a nonlinear device, a source of unknown
//      kind in an exchange file, a voltage-source row without its unit entry,
//      a single netlist's reduction out of memory): every file the run made
//      is removed and the output is as it was before the run;
//  -1  a usage error, a missing input name, an order below 1, an output that
//      is the input itself or one of the files that the tool keeps beside it
//      (<stem>.info, .int) or makes in a split run (the piece files
//      intercon<i>), an output that cannot be opened or whose header cannot
//      be written, a <stem>.info that stands but cannot be read or whose
//      number of pieces is no whole number of 0 or more, and a <stem>.int
//      that cannot be read.
// getopt_long keeps state between calls; this call resets it.
int run_command_line(int argc, char* argv[]);
