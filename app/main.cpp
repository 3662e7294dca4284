// qurel_cmd: reduces linear interconnect netlists (see app/command_line.h).
#include "app/command_line.h"

int main(int argc, char* argv[]) { return run_command_line(argc, argv); }
