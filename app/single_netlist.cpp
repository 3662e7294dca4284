#include "app/single_netlist.h"

#include "app/banner.h"
#include "app/driver.h"
#include "app/run_files.h"
#include "util/path.h"

#include <iostream>
#include <sstream>

namespace {

// The output with its header, ready for the driver to append to. False
// (after the error line, nothing left behind) when it cannot be opened or
// written.
bool start_output(RunOutput& out, const std::string& output) {
  if (!open_single_output(out, output)) return false;
  std::ostringstream header;
  write_netlist_header(header);
  out.writer.buffer = header.str();
  if (write_output_now(out)) return true;
  unwind_run(out);
  return false;
}

// Ends the run by the driver's result: the output is kept as the run's
// result, or the run is undone.
int finish_run(RunOutput& out, const std::string& input, int result) {
  const bool whole = result == kNetlistReduced || result == kNetlistCopied;
  // A netlist that the parser refuses leaves the header alone, which says
  // that the netlist has no model.
  if ((whole || result == kNetlistRefused) && commit_output(out)) return whole ? 0 : 1;
  unwind_run(out);
  std::cout << "** Error: no model of " << input << " is written";
  if (out.kind == OutputKind::in_place)
    std::cout << "; " << out.name << " holds what reached it" << std::endl;
  else
    std::cout << "; " << out.name << " is left as it was before the run" << std::endl;
  return 1;
}

}  // namespace

int reduce_single_netlist(const std::string& input, const ReductionOptions& opts, const std::string& output) {
  std::cout << "** only one interconnect netlist detected..." << std::endl;
  // A misspelt name or a split netlist already reduced: refused before the
  // output is touched.
  std::string why;
  if (!is_readable_file(input, why)) {
    std::cerr << "** Error: cannot read the input netlist " << input << ": " << why << std::endl;
    return 1;
  }
  RunOutput out;
  if (!start_output(out, output)) return -1;
  const int result = reduce_netlist(input, opts, out.path, 0, true, nullptr, output);
  return finish_run(out, input, result);
}
