// File-name helpers.
#pragma once

#include <string>

// The path up to its last "." (the whole path when it has none; a "." in a
// directory name counts too): "dir/net.old.sp" -> "dir/net.old", "run.1/net" -> "run".
std::string path_stem(const std::string& path);
