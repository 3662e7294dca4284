// qurel_cmd started as a process of its own: under limits (file size,
// address space), as another user, with SIGXFSZ as a test wants it.
#pragma once

#include "file_tree.h"
#include "tool_run.h"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

struct Limits {
  long long file_size = -1;      // bytes any file may grow to (RLIMIT_FSIZE); -1: none
  long long address_space = -1;  // bytes of address space (RLIMIT_AS); -1: none
  bool as_nobody = false;        // run as user and group 65534 (for a root test run)
  // SIGXFSZ as a plain shell leaves it (the default action, which ends the
  // process); otherwise ignored, so that a write beyond the limit fails with
  // EFBIG whatever the tool does.
  bool plain_sigxfsz = false;
};

// Starts qurel_cmd in dir with the limits; its standard output and error go
// to pipes (read them with finish_tool), since a file-size limit would cut
// files the console went to. As nobody, a copy of the tool that nobody may
// run is started (the build tree may lie where nobody can enter). Returns
// the process id, or -1.
pid_t start_tool(const std::string& dir, const std::string& args, const Limits& limits, int& out_fd, int& err_fd);

// Reads both pipes to their end and waits for the process; one that hangs is
// killed after two minutes (exit status 124). A process ended by a signal
// gives -1.
ToolRun finish_tool(pid_t pid, int out_fd, int err_fd);

ToolRun run_limited(const std::string& dir, const std::string& args, const Limits& limits);

// Why user nobody could not run the tool in dir (a directory on the way that
// others may not enter), or "" when it can.
std::string why_nobody_cannot_run_in(const std::string& dir);

bool running_as_root();
