// The command line of qurel_cmd: options, their checks, and the choice between
// one netlist and a set of split netlists.
#pragma once

// Runs the tool as main does: prints the banner, reads and checks the options
// (getopt_long, "a:b:c:i:q:hm:o:e:n:d" and --nsamp, --fmax, --fmin, --alg),
// prints what it will do, and reduces the input netlist, or the pieces of
// <stem>.int when <stem>.info names a split netlist, into the output netlist.
// Returns 0 after a run, whatever became of each netlist, and -1 for a usage
// error, a missing input name, an order below 1, an unreadable <stem>.int, an
// output that cannot be opened or whose header cannot be written, and an
// output that is the input itself or one of the files that the tool keeps
// beside it (<stem>.info, .int, .data, .dataG, .dataC, .dataB).
// getopt_long keeps state between calls; this call resets it.
int run_command_line(int argc, char* argv[]);
