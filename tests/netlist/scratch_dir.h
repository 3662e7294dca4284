// A directory of the running test's own, for netlists and the exchange files
// written beside them; removed with everything in it at the end of the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct ScratchDir {
  std::filesystem::path dir;

  ScratchDir() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("qurel_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~ScratchDir() { std::filesystem::remove_all(dir); }

  // Writes content to the file name in the directory; returns its path.
  std::string write(const std::string& name, const std::string& content) const {
    const std::filesystem::path path = dir / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  // A copy of the fixture tests/data/netlist/<name> in the directory.
  std::string copy_fixture(const std::string& name) const {
    return write(name, read_file(std::string(QUREL_TEST_DATA_DIR) + "/netlist/" + name));
  }

  std::string path(const std::string& name) const { return (dir / name).string(); }

  bool exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};
