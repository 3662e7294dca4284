// File-name helpers.
#pragma once

#include <sys/types.h>

#include <string>

// The path up to the last "." of its file name (its last component); the
// whole path when the file name has none, whatever dots its directories hold:
// "dir/net.old.sp" -> "dir/net.old", "run.1/net" -> "run.1/net". The default
// output and the companion files are named from it, so a dot in a directory
// name must not lead them out of the netlist's own name.
std::string path_stem(const std::string& path);

// base followed by "." and six random letters and digits, for a file that is
// to be made where nothing stands: "net.dataG" -> "net.dataG.k3Qz8a". Two
// calls, also in two processes, almost never give the same name; a caller
// that finds the name taken asks again.
std::string fresh_name(const std::string& base);

// The directory part of path ("." when it has none, "/" for a file in the
// root) and its last component.
void split_path(const std::string& path, std::string& dir, std::string& name);

// Where path leads when the links that its last component names are followed
// (a link that points nowhere gives where it points): "out.sp" -> "intercon2"
// for a link out.sp to intercon2. A path that is no link comes back as it is.
std::string follow_links(const std::string& path);

// True when the two paths name one file: both exist and are the same file
// (also through a link or a different spelling of the directory), or neither
// need exist but both have the same last component in the same existing
// directory ("x.sp" and "./x.sp"). Paths that are equal as texts always name
// one file.
bool same_file(const std::string& a, const std::string& b);

// True when path can be opened for reading and is a regular file (what a
// netlist must be); otherwise why says why ("No such file or directory",
// "it is a directory", ...).
bool is_readable_file(const std::string& path, std::string& why);

// Which file a name stood for when it was looked at: a file keeps its device
// and inode number whatever it is renamed to, and a new file at the same name
// gets another.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;  // false: nothing stood at the name, or it could not be looked at
};

// The file that path names itself (a link is not followed).
FileId file_id(const std::string& path);

// The file behind an open descriptor.
FileId file_id(int fd);

// Removes path only while it still names the file id: a file that another
// run has put at the same name meanwhile is left alone. True when it was
// removed.
bool remove_if_same(const std::string& path, const FileId& id);
