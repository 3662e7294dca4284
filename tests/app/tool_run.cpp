/*
 * Runs the built qurel_cmd through the shell in a scratch directory and collects what it printed
 * and wrote. run_tool_apart builds a cd-and-timeout command line for run_in, sends standard output
 * and error to dot files in console_dir, reads them back with read_file and then deletes them;
 * run_tool is the case where both directories are the same. Fixture helpers copy test data into
 * the directory, and mask_run_dependent blanks the header lines that change from run to run so
 * outputs can be compared.
 */
#include "tool_run.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

std::string make_scratch_dir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qurel_app_XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
  // rather than the string's own buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const char* made = mkdtemp(buffer.data());
  // An empty string means mkdtemp failed; callers assert on it.
  return made != nullptr ? std::string(made) : std::string();
}

void remove_scratch_dir(const std::string& dir) {
  // Paths of five characters or fewer, such as "" or "/", never reach rm -rf.
  if (dir.size() > 5) (void) std::system(("rm -rf '" + dir + "'").c_str());
}

int run_in(const std::string& dir, const std::string& command) {
  const int status = std::system(("cd '" + dir + "' && " + command).c_str());
  // system gives -1 when no shell could start, and a run ended by a signal also maps to -1, as
  // ToolRun expects.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

ToolRun run_tool_apart(const std::string& dir, const std::string& console_dir, const std::string& args) {
  const std::string out = console_dir + "/.tool_stdout";
  const std::string err = console_dir + "/.tool_stderr";
  ToolRun run;
  // timeout exits with 124 when the 120-second limit stops the tool; input from /dev/null means a
  // tool that reads input gets end of file at once instead of waiting.
  run.exit_status = run_in(dir, std::string("timeout 120 '") + QUREL_CMD + "' " + args + " > '" + out + "' 2> '" +
                                    err + "' < /dev/null");
  run.out = read_file(out);
  run.err = read_file(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

ToolRun run_tool(const std::string& dir, const std::string& args) { return run_tool_apart(dir, dir, args); }

std::string read_file(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent);
  std::ofstream out(path.c_str(), std::ios::binary);
  out << text;
}

bool file_exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

std::string fixture_path(const std::string& name) {
  return std::string(QUREL_TEST_DATA_DIR) + "/app/" + name;
}

void copy_fixture(const std::string& name, const std::string& dir, const std::string& as) {
  write_file(dir + "/" + (as.empty() ? name : as), read_file(fixture_path(name)));
}

std::string mask_run_dependent(const std::string& text) {
  static const char* const kLabels[] = {
      "** Generated on ", "** parser time: ", "** reduction time: ", "** realization time: "};
  std::istringstream in(text);
  std::string masked, line;
  while (std::getline(in, line)) {
    for (const char* label : kLabels) {
      const std::string l(label);
      // Zero only when the line starts with the label, e.g. "** parser time: 0.12" becomes "**
      // parser time: <masked>".
      if (line.compare(0, l.size(), l) == 0) {
        line = l + "<masked>";
        break;
      }
    }
    masked += line;
    // A newline is put back only where getline consumed one, so "a\nb" stays without a final
    // newline and "a\n" keeps its own.
    if (!in.eof()) masked += '\n';
  }
  return masked;
}
