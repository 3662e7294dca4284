// qurel_cmd: reduces linear interconnect netlists (see app/command_line.h).
#include "app/command_line.h"

#include <iostream>
#include <new>

int main(int argc, char* argv[]) {
  // The driver refuses a netlist whose reduction runs out of memory; this is
  // for what is left (a line of a split-netlist file too long to hold). The
  // output writers put their files back on the way out.
  try {
    return run_command_line(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << "** Error: out of memory" << std::endl;
    return 1;
  }
}
