/*
 * Gives the fuzz targets one scratch directory per process, made lazily by fuzz_scratch_dir and
 * kept in the file-level string scratch, which scratch_entries, clear_scratch_dir and the exit
 * handler all reach through it. The first call picks a base directory, makes a unique directory
 * under it and registers its removal at exit. The other functions silence the console, read and
 * write whole files, and abort on a broken check.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // Any value but EOF means success, so 0 is returned for EOF and writes never set badbit.
  int overflow(int c) override { return c == EOF ? 0 : c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string scratch;

void remove_scratch_at_exit() {
  if (scratch.empty()) return;
  clear_scratch_dir();
  (void) rmdir(scratch.c_str());
}

}  // namespace

const std::string& fuzz_scratch_dir() {
  if (!scratch.empty()) return scratch;
  struct stat info;
  std::string base = "/dev/shm";
  // Falls back when /dev/shm is missing, not a directory, or not writable.
  if (stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || access(base.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  std::string pattern = base + "/qurel_fuzz_XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    std::cerr << "fuzz: cannot make a scratch directory under " << base << std::endl;
    std::abort();
  }
  scratch = buffer.data();
  // Registered once, since later calls return at the cached path.
  std::atexit(remove_scratch_at_exit);
  return scratch;
}

void silence_console() {
  static NullBuffer null_buffer;
  std::cout.rdbuf(&null_buffer);
  // Flushes C output still buffered before descriptor 1 is pointed at /dev/null.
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
  // The file is closed even after a short write; both steps must succeed.
  return std::fclose(f) == 0 && ok;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> scratch_entries() {
  std::vector<std::string> names;
  DIR* dir = opendir(fuzz_scratch_dir().c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

void clear_scratch_dir() {
  // Names are collected before any removal, so deleting does not disturb readdir; failures are
  // ignored.
  for (const std::string& name : scratch_entries()) (void) std::remove((fuzz_scratch_dir() + "/" + name).c_str());
}

void fuzz_fail(const std::string& what) {
  std::cerr << "fuzz: " << what << std::endl;
  std::abort();
}
