// The whole tree of files under a directory, as a run leaves it, for tests
// that check every file before and after a run.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct Entry {
  char kind = 'f';   // 'f' regular file, 'd' directory, 'l' link, 'o' anything else
  std::string data;  // a file's content, a link's target
  bool operator==(const Entry& other) const { return kind == other.kind && data == other.data; }
};
using Tree = std::map<std::string, Entry>;

// Everything under root, by path relative to it; links are not followed.
Tree snapshot(const std::filesystem::path& root);

// One line per entry: its path, kind and size, for a failure message.
std::string describe(const Tree& tree);
