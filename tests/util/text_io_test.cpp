// Buffered line and word reading across buffer boundaries, and buffered
// writing with its failure report.
#include "util/text_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A file of the test's own, removed at the end.
struct ScratchFile {
  fs::path path;
  explicit ScratchFile(const std::string& content) {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() /
           ("qurel_text_io_" + std::string(info->name()) + "_" + std::to_string(getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << content;
  }
  ~ScratchFile() { fs::remove(path); }
};

// Lines as std::getline gives them, with the last line kept when it has no
// line feed.
std::vector<std::string> reference_lines(const std::string& content) {
  std::vector<std::string> lines;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> reference_words(const std::string& content) {
  std::vector<std::string> words;
  std::istringstream in(content);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

std::vector<std::string> contents() {
  std::mt19937 rng(3);
  std::string random_text(5000, ' ');
  const std::string alphabet = "ab c\t\r\n\n\v\f";
  for (char& c : random_text) c = alphabet[rng() % alphabet.size()];
  return {"",
          "\n",
          "one line without a line feed",
          "R1 a b 1k\r\nC1 b 0 1p\r\n",
          "\n\nx\n\n",
          std::string(100, 'x') + "\n" + std::string(37, 'y') + "\nshort\n" + std::string(70, 'z'),
          "  words\tand\v\fmore  words \n\n last",
          random_text};
}

TEST(TextReader, LinesAcrossBufferBoundaries) {
  for (const std::string& content : contents()) {
    ScratchFile file(content);
    for (size_t size : {16, 17, 64, 1 << 20}) {
      SCOPED_TRACE("buffer " + std::to_string(size) + ", content of " + std::to_string(content.size()) + " bytes");
      TextReader in;
      ASSERT_TRUE(open_reader(in, file.path.string(), size));
      std::vector<std::string> lines;
      std::string_view line;
      while (read_line(in, line)) lines.emplace_back(line);
      EXPECT_FALSE(in.failed);
      EXPECT_EQ(lines, reference_lines(content));
    }
  }
}

TEST(TextReader, WordsAcrossBufferBoundaries) {
  for (const std::string& content : contents()) {
    ScratchFile file(content);
    for (size_t size : {16, 23, 1 << 20}) {
      SCOPED_TRACE("buffer " + std::to_string(size));
      TextReader in;
      ASSERT_TRUE(open_reader(in, file.path.string(), size));
      std::vector<std::string> words;
      std::string_view word;
      while (read_word(in, word)) words.emplace_back(word);
      EXPECT_EQ(words, reference_words(content));
    }
  }
}

// A rewind from anywhere (mid-file, after a buffer grew for a long line, at
// the end) reads the whole file again, as lines and as words.
TEST(TextReader, RewindReadsTheFileAgain) {
  for (const std::string& content : contents()) {
    ScratchFile file(content);
    const std::vector<std::string> all = reference_lines(content);
    for (size_t size : {16, 1 << 20}) {
      for (size_t first_pass : {size_t(0), size_t(1), all.size() / 2, all.size() + 1}) {
        SCOPED_TRACE("buffer " + std::to_string(size) + ", " + std::to_string(first_pass) + " lines first");
        TextReader in;
        ASSERT_TRUE(open_reader(in, file.path.string(), size));
        std::string_view line;
        for (size_t k = 0; k < first_pass && read_line(in, line); ++k) {
        }
        ASSERT_TRUE(rewind_reader(in));
        std::vector<std::string> lines;
        while (read_line(in, line)) lines.emplace_back(line);
        EXPECT_EQ(lines, all);
        ASSERT_TRUE(rewind_reader(in));
        std::vector<std::string> words;
        while (read_word(in, line)) words.emplace_back(line);
        EXPECT_EQ(words, reference_words(content));
      }
    }
  }
  TextReader closed;
  EXPECT_FALSE(rewind_reader(closed));
}

TEST(TextReader, MissingFileIsReported) {
  TextReader in;
  EXPECT_FALSE(open_reader(in, "/nonexistent/dir/file.sp"));
}

TEST(TextWriter, WritesEverythingAcrossFlushes) {
  ScratchFile file("");
  std::string expected;
  TextWriter out;
  ASSERT_TRUE(open_writer(out, file.path.string()));
  for (int k = 0; k < 200000; ++k) {
    const std::string line = "line " + std::to_string(k) + "\n";
    out.buffer += line;
    expected += line;
    flush_if_full(out);
  }
  ASSERT_TRUE(close_writer(out));
  std::ifstream in(file.path, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), expected);
}

TEST(TextWriter, FailuresAreReported) {
  TextWriter missing_dir;
  EXPECT_FALSE(open_writer(missing_dir, "/nonexistent/dir/file.data"));
  EXPECT_FALSE(close_writer(missing_dir));
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  TextWriter full;
  ASSERT_TRUE(open_writer(full, "/dev/full"));
  full.buffer = "x\n";
  EXPECT_FALSE(close_writer(full));  // the device takes no byte
}

}  // namespace
