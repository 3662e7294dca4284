// The command line of qurel_cmd: options, their checks, and the choice between
// one netlist and a set of split netlists.
#pragma once

// Runs the tool as main does: prints the banner, reads and checks the options
// (getopt_long, "a:b:c:i:q:hm:o:e:n:d" and --nsamp, --fmax, --fmin, --alg),
// prints what it will do, and reduces the input netlist, or the pieces of
// <stem>.int when <stem>.info names a split netlist, into the output netlist.
// Returns what main returns (-1 is the exit status 255):
//   0  a model or a complete copy was written for the single netlist, or
//      every piece of a split netlist was reduced or copied whole;
//   1  nothing of the kind: a single netlist that cannot be read (refused
//      before the output is touched), that the parser refuses, whose
//      reduction runs out of memory, or whose model or copy cannot be written
//      (the output then holds the header alone); or a split run stopped by a
//      file that cannot be written (the output as it was before the run, no
//      file deleted);
//  -1  a usage error, a missing input name, an order below 1, an output that
//      is the input itself or one of the files that the tool keeps beside it
//      (<stem>.info, .int) or makes in a split run (the piece files
//      intercon<i>), an output that cannot be
//      opened or whose header cannot be written, a <stem>.info whose number
//      of pieces cannot be read, and a <stem>.int that cannot be read.
// A fatal netlist error (a nonlinear device) ends the process with status 1.
// getopt_long keeps state between calls; this call resets it.
int run_command_line(int argc, char* argv[]);
