#include "fuzz_support.h"

#include "util/number_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace {

// A stream buffer that drops everything: cheaper than formatting into
// /dev/null, and std::cout is the tool's main console.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c == EOF ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string scratch;

void remove_scratch_at_exit() {
  if (scratch.empty()) return;
  clear_scratch_dir();
  (void) rmdir(scratch.c_str());
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

const std::string& fuzz_scratch_dir() {
  if (!scratch.empty()) return scratch;
  struct stat info;
  std::string base = "/dev/shm";
  if (stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string pattern = base + "/qurel_fuzz_XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::cerr << "fuzz: cannot make a scratch directory under " << base << std::endl;
    std::abort();
  }
  scratch = buffer.data();
  std::atexit(remove_scratch_at_exit);
  return scratch;
}

void silence_console() {
  static NullBuffer null_buffer;
  std::cout.rdbuf(&null_buffer);
  std::fflush(stdout);
  const int null_fd = open("/dev/null", O_WRONLY);
  if (null_fd >= 0) {
    (void) dup2(null_fd, STDOUT_FILENO);
    (void) close(null_fd);
  }
}

bool write_text(const std::string& path, std::string_view text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void clear_scratch_dir() {
  DIR* dir = opendir(fuzz_scratch_dir().c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) (void) std::remove((fuzz_scratch_dir() + "/" + name).c_str());
}

bool has_nonlinear_card(std::string_view netlist) {
  size_t at = 0;
  while (at < netlist.size()) {
    while (at < netlist.size() && (netlist[at] == ' ' || netlist[at] == '\t')) ++at;
    if (at < netlist.size()) {
      switch (netlist[at]) {
        case 'D': case 'd': case 'M': case 'm': case 'Q': case 'q': case 'J': case 'j':
          return true;
        default:
          break;
      }
    }
    const size_t end = netlist.find('\n', at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return false;
}

bool summary_reaches_type_exit(std::string_view summary) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < summary.size()) {
    while (at < summary.size() && is_space(summary[at])) ++at;
    const size_t start = at;
    while (at < summary.size() && !is_space(summary[at])) ++at;
    if (at > start) words.push_back(summary.substr(start, at - start));
  }
  // The reader reaches the names only after three counts that parse.
  if (words.size() < 3) return false;
  int64_t counts[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    if (!parse_integer(words[k], counts[k]) || counts[k] < 0 || counts[k] > INT_MAX) return false;
  const int64_t sources = counts[0] + counts[1];
  // Name k is word 4 + 2k; any of them may be reached, whatever the port
  // numbers between them say.
  for (int64_t k = 0; k < sources && 4 + 2 * static_cast<size_t>(k) < words.size(); ++k) {
    const char kind = words[4 + 2 * static_cast<size_t>(k)][0];
    if (kind != 'V' && kind != 'v' && kind != 'I' && kind != 'i') return true;
  }
  return false;
}

void fuzz_fail(const std::string& what) {
  std::cerr << "fuzz: " << what << std::endl;
  std::abort();
}
