// A test that works in a scratch directory of its own, made before the test
// and removed after it.
#pragma once

#include "tool_run.h"

#include <gtest/gtest.h>

#include <string>

class ScratchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_scratch_dir();
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { remove_scratch_dir(dir_); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};
