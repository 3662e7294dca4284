/*
 * Records each entry under a directory as its path relative to the root, mapped to its kind and
 * data (link target or file contents), and renders that map as one text line per entry.
 */
#include "file_tree.h"

#include "tool_run.h"

namespace fs = std::filesystem;

Tree snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    Entry e;
    // symlink_status does not follow links, so a link keeps its target text instead of its
    // target's contents.
    const fs::file_status st = it->symlink_status();
    if (fs::is_symlink(st)) {
      e.kind = 'l';
      e.data = fs::read_symlink(it->path()).string();
    } else if (fs::is_directory(st)) {
      e.kind = 'd';
    } else if (fs::is_regular_file(st)) {
      e.data = read_file(it->path().string());
    } else {
      e.kind = 'o';
    }
    tree[rel] = e;
  }
  return tree;
}

std::string describe(const Tree& tree) {
  std::string text;
  for (const auto& [path, e] : tree)
    text += "  " + path + " (" + e.kind + ", " + std::to_string(e.data.size()) + " bytes)\n";
  return text;
}
