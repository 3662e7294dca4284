#include "util/path.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

std::string path_stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
  return path.substr(0, dot);
}

std::string fresh_name(const std::string& base) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  const size_t kinds = sizeof letters - 1;
  // The kernel's random bytes; should they be unavailable, the clock, the
  // process and a count still differ from call to call and between runs.
  static uint64_t count = 0;
  uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    struct timespec now {};
    (void) clock_gettime(CLOCK_REALTIME, &now);
    bits = (uint64_t(now.tv_sec) * 1000000007u) ^ uint64_t(now.tv_nsec) ^ (uint64_t(getpid()) << 40) ^ (++count << 20);
    bits *= 0x9E3779B97F4A7C15u;  // spreads the mixed bits over the six letters
  }
  std::string name = base + ".";
  for (int k = 0; k < 6; ++k) {
    name += letters[bits % kinds];
    bits /= kinds;
  }
  return name;
}

namespace {

bool same_inode(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileId id_of(const struct stat& info) {
  FileId id;
  id.device = info.st_dev;
  id.inode = info.st_ino;
  id.known = true;
  return id;
}

}  // namespace

void split_path(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

std::string follow_links(const std::string& path) {
  std::string at = path;
  // As many hops as the system follows before it gives up (ELOOP).
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[4096];
    const ssize_t size = readlink(at.c_str(), target, sizeof target - 1);
    if (size <= 0) break;
    const std::string next(target, static_cast<size_t>(size));
    std::string dir, name;
    split_path(at, dir, name);
    at = next[0] == '/' ? next : dir + "/" + next;
  }
  return at;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (same_inode(a, b)) return true;
  std::string dir_a, name_a, dir_b, name_b;
  split_path(a, dir_a, name_a);
  split_path(b, dir_b, name_b);
  return !name_a.empty() && name_a == name_b && same_inode(dir_a, dir_b);
}

bool is_readable_file(const std::string& path, std::string& why) {
  // Opened rather than looked at: permissions, links and missing directories
  // all count as the reader will meet them. O_NONBLOCK: a pipe must not hang
  // the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat info;
  const bool stated = fstat(fd, &info) == 0;
  if (!stated) why = std::strerror(errno);
  ::close(fd);
  if (!stated) return false;
  if (S_ISREG(info.st_mode)) return true;
  why = S_ISDIR(info.st_mode) ? "it is a directory" : "it is not a regular file";
  return false;
}

FileId file_id(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? id_of(info) : FileId();
}

FileId file_id(int fd) {
  struct stat info;
  return fd >= 0 && fstat(fd, &info) == 0 ? id_of(info) : FileId();
}

bool remove_if_same(const std::string& path, const FileId& id) {
  const FileId now = file_id(path);
  // The look and the removal are two steps; a file put at the name between
  // them is removed. Runs that share names read their own files through open
  // descriptors, so that loses nothing of theirs.
  if (!id.known || !now.known || now.device != id.device || now.inode != id.inode) return false;
  return std::remove(path.c_str()) == 0;
}
