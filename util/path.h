// File-name helpers.
#pragma once

#include <string>

// The path up to its last "." (the whole path when it has none; a "." in a
// directory name counts too): "dir/net.old.sp" -> "dir/net.old", "run.1/net" -> "run".
std::string path_stem(const std::string& path);

// True when the two paths name one file: both exist and are the same file
// (also through a link or a different spelling of the directory), or neither
// need exist but both have the same last component in the same existing
// directory ("x.sp" and "./x.sp"). Paths that are equal as texts always name
// one file.
bool same_file(const std::string& a, const std::string& b);
