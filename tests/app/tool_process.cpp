/*
 * Runs the tool as a child process with its standard output and error on pipes, optionally under
 * file-size and address-space limits and as user nobody, and collects what it prints. start_tool
 * sets up the child and hands back the read ends, finish_tool drains both pipes and reaps the
 * child, and run_limited chains the two. A user-nobody run uses one shared copy of the tool, made
 * on first use in a directory others may enter, and why_nobody_cannot_run_in checks in a throwaway
 * child that such a run can reach both the tool and the scratch directory.
 */
#include "tool_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The words of a command line (no quoting: the cases need none).
std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A copy of the tool in a scratch directory that everyone may enter, made
// once and removed when the tests end: a clone in root's home directory (mode
// 0700) holds a build tree that nobody cannot reach.
struct NobodyTool {
  std::string dir, path;
  // On any failure `path` is left empty, and both nobody_tool's callers treat an empty path as "no
  // copy".
  NobodyTool() {
    dir = make_scratch_dir();
    if (dir.empty()) return;
    path = dir + "/qurel_cmd";
    std::error_code ec;
    fs::copy_file(QUREL_CMD, path, fs::copy_options::overwrite_existing, ec);
    if (ec || chmod(dir.c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0) path.clear();
  }
  ~NobodyTool() { remove_scratch_dir(dir); }
};

const std::string& nobody_tool() {
  // A function-local static, so the copy is made on first use only and its destructor removes the
  // directory when the program exits.
  static const NobodyTool tool;
  return tool.path;
}

// The groups and gid are dropped before the uid, because once the uid changes the process may no
// longer change them.
bool become_nobody() { return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0; }

}  // namespace

bool running_as_root() { return geteuid() == 0; }

pid_t start_tool(const std::string& dir, const std::string& args, const Limits& limits, int& out_fd, int& err_fd) {
  const std::string tool = limits.as_nobody ? nobody_tool() : std::string(QUREL_CMD);
  if (tool.empty()) return -1;
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return -1;
  const pid_t pid = fork();
  // In the child, exit codes 120 to 123 and 127 each mark the step that failed before the tool
  // could run.
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    // All four pipe ends are closed here so that only the dup'ed descriptors keep the write ends
    // open.
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    const int null_fd = open("/dev/null", O_RDONLY);
    dup2(null_fd, STDIN_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(120);
    // With SIGXFSZ ignored, a write past the file-size limit fails with an error the tool can
    // report, instead of killing it.
    signal(SIGXFSZ, limits.plain_sigxfsz ? SIG_DFL : SIG_IGN);
    if (limits.file_size >= 0) {
      const rlimit r = {static_cast<rlim_t>(limits.file_size), static_cast<rlim_t>(limits.file_size)};
      if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(121);
    }
    if (limits.address_space >= 0) {
      const rlimit r = {static_cast<rlim_t>(limits.address_space), static_cast<rlim_t>(limits.address_space)};
      if (setrlimit(RLIMIT_AS, &r) != 0) _exit(122);
    }
    // This comes after chdir and the limits, so those steps still run with the caller's rights.
    if (limits.as_nobody && !become_nobody()) _exit(123);
    std::vector<std::string> words = words_of(args);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(tool.c_str(), argv.data());
    _exit(127);
  }
  // Without closing its own write ends, the parent would hold the pipes open and never read end of
  // file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd = out_pipe[0];
  err_fd = err_pipe[0];
  return pid;
}

ToolRun finish_tool(pid_t pid, int out_fd, int err_fd) {
  ToolRun run;
  std::string* texts[2] = {&run.out, &run.err};
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_fds = 2;
  // The one-second poll timeout lets the 120-second deadline be checked even while the tool prints
  // nothing.
  const time_t deadline = time(nullptr) + 120;
  bool killed = false;
  while (open_fds > 0) {
    if (!killed && time(nullptr) > deadline) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (poll(fds, 2, 1000) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[65536];
      // A read of zero bytes (end of file) or an error closes that pipe; the loop ends once both
      // are closed.
      const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        texts[k]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[k].fd);
        fds[k].fd = -1;
        --open_fds;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A killed run reports 124 and one ended by a signal reports -1, so neither can pass for a
  // normal exit code.
  run.exit_status = killed ? 124 : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ToolRun run_limited(const std::string& dir, const std::string& args, const Limits& limits) {
  int out_fd = -1, err_fd = -1;
  const pid_t pid = start_tool(dir, args, limits, out_fd, err_fd);
  if (pid < 0) return ToolRun();
  return finish_tool(pid, out_fd, err_fd);
}

std::string why_nobody_cannot_run_in(const std::string& dir) {
  const std::string& tool = nobody_tool();
  if (tool.empty()) return "no copy of the tool could be made for user nobody";
  const pid_t pid = fork();
  // The child's exit code, from 0 to 3, tells the parent which check failed; the switch below
  // turns it into a message.
  if (pid == 0) {
    if (!become_nobody()) _exit(1);
    if (access(tool.c_str(), X_OK) != 0) _exit(2);
    _exit(chdir(dir.c_str()) == 0 ? 0 : 3);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return "the check as user nobody failed";
  switch (WEXITSTATUS(status)) {
    case 0: return "";
    case 1: return "this process cannot become user nobody";
    case 2: return "user nobody cannot run " + tool;
    default: return "user nobody cannot enter " + dir + " (a directory on the way is closed to others)";
  }
}
