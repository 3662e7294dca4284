// qurel_cmd: reduces linear interconnect netlists (see app/command_line.h).
#include "app/command_line.h"

#include <iostream>
#include <new>

int main(int argc, char* argv[]) {
  // The runs undo themselves when memory runs out (app/run_files.h); this is
  // for what is left before a run makes any file.
  try {
    return run_command_line(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cout << "** Error: out of memory" << std::endl;
    return 1;
  }
}
