// The options of one run, as the command line sets them.
#pragma once

#include <string>

// Built by the command line and handed by value to the driver for each netlist.
struct ReductionOptions {
  int nsamp = 10;                // sampling points of the "by_order" method (-n, --nsamp)
  double fmin = 1.0;             // lower end of the frequency range in hertz (-b, --fmin)
  double fmax = 1e6;             // upper end of the frequency range in hertz (-a, --fmax)
  double err = 0.1;              // residual threshold of the "adaptive" method (-e)
  std::string alg = "by_order";  // method in analog mode: "by_order" or "adaptive" (-c, --alg)
  std::string mode = "delay";    // "delay" or "analog" (-m)
  int order = 5;                 // requested reduced order, at least 1 (-q)
  bool optimize = false;         // model optimisation for RLC circuits (-d)
};
