// The stem of a path, from which the default output, the companion files and
// the exchange files are named, and the fresh names of the exchange files.
#include "util/path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>

namespace {

// A dot counts only in the file name: a directory's dot never cuts the stem,
// and names whose file name holds a dot are cut at its last one.
TEST(PathStem, CutAtTheLastDotOfTheFileName) {
  const std::pair<std::string, std::string> cases[] = {
      {"net.sp", "net"},
      {"dir/net.old.sp", "dir/net.old"},
      {"run.1/net", "run.1/net"},
      {"run.1/net.sp", "run.1/net"},
      {"./net", "./net"},
      {"../net.sp", "../net"},
      {"/tmp/a.b/c.d/net", "/tmp/a.b/c.d/net"},
      {"/tmp/a.b/c.d/net.x.sp", "/tmp/a.b/c.d/net.x"},
      {"intercon3", "intercon3"},
      {"", ""},
      {"a.", "a"},
      {".net", ""},
      {"dir.1/.net", "dir.1/"},
  };
  for (const auto& c : cases) EXPECT_EQ(path_stem(c.first), c.second) << c.first;
}

// base, a dot and six letters or digits; a thousand calls give a thousand
// names (a repeated name would make a run look for another one, and a
// constant one would make runs at once wait on each other).
TEST(FreshName, SixRandomLettersOrDigitsAfterTheBase) {
  std::set<std::string> seen;
  for (int k = 0; k < 1000; ++k) {
    const std::string name = fresh_name("dir.1/net.dataG");
    ASSERT_EQ(name.size(), std::string("dir.1/net.dataG.").size() + 6) << name;
    EXPECT_EQ(name.compare(0, 16, "dir.1/net.dataG."), 0) << name;
    for (size_t i = 16; i < name.size(); ++i) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(name[i]))) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
