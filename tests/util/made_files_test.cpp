// The list of files a run has made: removal on the way out, and files that
// stand at a noted name without being the noted file.
#include "util/made_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class MadeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/made_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    remove_made_files_now();
    (void) std::system(("rm -rf " + dir_).c_str());
  }
  std::string make(const std::string& name, const std::string& text = "x\n") {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  static bool exists(const std::string& path) { return file_id(path).known; }
  std::string dir_;
};

TEST_F(MadeFiles, NotedFilesAreRemovedAndForgottenOnesKept) {
  const std::string made = make("made");
  const std::string kept = make("kept");
  const int a = note_made_file(made, file_id(made));
  const int b = note_made_file(kept, file_id(kept));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(count_made_files(), 2);
  forget_made_file(b);
  remove_made_files_now();
  EXPECT_FALSE(exists(made));
  EXPECT_TRUE(exists(kept));
  EXPECT_EQ(count_made_files(), 0);
}

TEST_F(MadeFiles, AFileThatReplacedTheNotedOneStays) {
  const std::string path = make("shared");
  ASSERT_GE(note_made_file(path, file_id(path)), 0);
  // Another run puts its own file at the name (made while the first still
  // stands, so that the two cannot share an inode number).
  const std::string other = make("other");
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  remove_made_files_now();
  EXPECT_TRUE(exists(path));
}

TEST_F(MadeFiles, NamesThatDoNotFitAndUnknownFilesAreNotNoted) {
  const std::string path = make("file");
  EXPECT_EQ(note_made_file(std::string(5000, 'a'), file_id(path)), -1);
  EXPECT_EQ(note_made_file(path, FileId()), -1);
  EXPECT_EQ(count_made_files(), 0);
}

TEST_F(MadeFiles, EverySlotCanBeTakenAndThenNoMore) {
  const std::string path = make("file");
  for (int i = 0; i < kMadeFileSlots; ++i) ASSERT_GE(note_made_file(path, file_id(path)), 0);
  EXPECT_EQ(note_made_file(path, file_id(path)), -1);
  remove_made_files_now();
  EXPECT_FALSE(exists(path));
}

// An output appended to is put back to what it held before the run, through
// its descriptor; one that the run created goes.
TEST_F(MadeFiles, AppendedFilesAreCutBackOrRemoved) {
  const std::string earlier = make("earlier", "held before\n");
  const int fd = open(earlier.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_GE(note_appended_file(earlier, file_id(earlier), fd, 12, false), 0);
  ASSERT_EQ(write(fd, "the run's part\n", 15), 15);
  const std::string created = make("created", "the run's file\n");
  const int created_fd = open(created.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(created_fd, 0);
  ASSERT_GE(note_appended_file(created, file_id(created), created_fd, 0, true), 0);
  remove_made_files_now();
  std::ifstream in(earlier);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "held before\n");
  EXPECT_FALSE(exists(created));
  EXPECT_EQ(count_made_files(), 0);
  close(fd);
  close(created_fd);
}

TEST_F(MadeFiles, AnAppendedFileNeedsItsDescriptor) {
  const std::string path = make("file");
  EXPECT_EQ(note_appended_file(path, file_id(path), -1, 0, false), -1);
  EXPECT_EQ(count_made_files(), 0);
}

}  // namespace
