#include "util/path.h"

#include <sys/stat.h>

std::string path_stem(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

namespace {

bool same_inode(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The directory part ("." when there is none) and the last component.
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

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  if (same_inode(a, b)) return true;
  std::string dir_a, name_a, dir_b, name_b;
  split_path(a, dir_a, name_a);
  split_path(b, dir_b, name_b);
  return !name_a.empty() && name_a == name_b && same_inode(dir_a, dir_b);
}
