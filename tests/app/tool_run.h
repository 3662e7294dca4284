// Running the built qurel_cmd in a scratch directory and reading what it left.
#pragma once

#include <string>

struct ToolRun {
  int exit_status = -1;  // the process's exit status; -1 when it did not exit normally
  std::string out;       // standard output
  std::string err;       // standard error
};

// A new empty directory under the system's temporary directory.
std::string make_scratch_dir();

// Removes a scratch directory and everything in it.
void remove_scratch_dir(const std::string& dir);

// Runs qurel_cmd with the argument text (shell words) in dir, standard input
// empty. A run that hangs is stopped after two minutes (exit status 124).
ToolRun run_tool(const std::string& dir, const std::string& args);

// The same with the console written to files in console_dir, so that dir
// holds only what the tool left there (and a directory the tool may not write
// to does not stop the console from being caught).
ToolRun run_tool_apart(const std::string& dir, const std::string& console_dir, const std::string& args);

// Runs a shell command in dir; returns its exit status.
int run_in(const std::string& dir, const std::string& command);

std::string read_file(const std::string& path);
// Writes text to path, making its directory first when it is missing.
void write_file(const std::string& path, const std::string& text);
bool file_exists(const std::string& path);

// tests/data/app/<name>
std::string fixture_path(const std::string& name);
// Copies tests/data/app/<name> to dir/<as> (to dir/<name> when as is empty).
void copy_fixture(const std::string& name, const std::string& dir, const std::string& as = "");

// Replaces what differs from run to run by fixed marks: the text after
// "** Generated on " and the seconds after the three timing labels.
std::string mask_run_dependent(const std::string& text);
