// Quoting user text in messages, and telling whether two paths name one file.
#include "netlist/exchange_files.h"
#include "util/message_text.h"
#include "util/path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Bytes from 0x80 upward pass through unchanged, so UTF-8 sequences such as the two-byte é stay
// whole.
TEST(MessageExcerpt, ShortPrintableTextStaysAsItIs) {
  EXPECT_EQ(message_excerpt("R1 a b 1k"), "R1 a b 1k");
  EXPECT_EQ(message_excerpt(""), "");
  EXPECT_EQ(message_excerpt("n\xc3\xa9ud"), "n\xc3\xa9ud");  // UTF-8 stays
}

// Each control byte below 0x20, and 0x7f, becomes a backslash, x and two lowercase hex digits,
// while printable bytes around it, like "[2J", are kept.
TEST(MessageExcerpt, ControlBytesAreEscaped) {
  EXPECT_EQ(message_excerpt(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(message_excerpt("a\rb\x1b[2J\x7f"), "a\\x0db\\x1b[2J\\x7f");
  EXPECT_EQ(message_excerpt("tab\there\n"), "tab\\x09here\\x0a");
}

TEST(MessageExcerpt, LongTextIsCutAndItsSizeGiven) {
  const std::string text(10000000, 'x');
  // The first five bytes are kept and then followed by "... (N bytes)", where N is the full input
  // size and not the cut size.
  EXPECT_EQ(message_excerpt(text, 5), "xxxxx... (10000000 bytes)");
  // Exactly at the limit nothing is cut.
  EXPECT_EQ(message_excerpt("12345", 5), "12345");
  // The cut counts bytes before escaping: five bytes shown, each escaped.
  EXPECT_EQ(message_excerpt(std::string(8, '\x01'), 2), "\\x01\\x01... (8 bytes)");
}

// A damaged exchange file is named with its fault in one short line, however
// long the word that damaged it.
TEST(ExchangeFileMessages, QuoteALongWordShortly) {
  // The process id in the directory name keeps concurrent test runs apart.
  const fs::path dir = fs::temp_directory_path() / ("qurel_exchange_words_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string stem = (dir / "net").string();
  // The fourth line holds a word of one million 7s followed by x, 1000001 bytes in all; the
  // expected message shows only its first 80 bytes.
  std::ofstream(stem + ".data") << "0\n1\n2\n" << std::string(1000000, '7') << "x I1\n0 2\n\na 0 \n";
  for (const char* suffix : {".dataG", ".dataC", ".dataB"}) std::ofstream(stem + suffix) << "1 1 0\n";
  // The fault is printed to stdout, so it is captured and compared whole.
  testing::internal::CaptureStdout();
  ParsedCircuit circuit;
  // The .sp name is given, and the exchange files are found from its stem.
  EXPECT_FALSE(read_exchange_files(stem + ".sp", circuit));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "** Error: the exchange file " + stem + ".data is damaged: \"" + std::string(80, '7') +
                     "... (1000001 bytes)\" stands where a port number belongs\n");
  // Refused files stay for inspection.
  EXPECT_TRUE(fs::exists(stem + ".data"));
  fs::remove_all(dir);
}

class SameFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Any leftover directory is removed first, and the working directory is moved into it so that
    // the relative paths below resolve there.
    dir_ = fs::temp_directory_path() / ("qurel_same_file_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "sub");
    std::ofstream((dir_ / "net.sp").string()) << "* x\n";
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The old working directory is restored before the directory it was moved into is removed.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  fs::path dir_, old_cwd_;
};

TEST_F(SameFile, OneFileUnderDifferentSpellings) {
  EXPECT_TRUE(same_file("net.sp", "net.sp"));
  EXPECT_TRUE(same_file("net.sp", "./net.sp"));
  EXPECT_TRUE(same_file("sub/../net.sp", (dir_ / "net.sp").string()));
  fs::create_symlink(dir_ / "net.sp", dir_ / "link.sp");
  EXPECT_TRUE(same_file("link.sp", "net.sp"));
}

// Files that do not exist still match when their directories exist and their names agree.
TEST_F(SameFile, FilesThatDoNotExistYetInOneDirectory) {
  EXPECT_TRUE(same_file("net.data", "./net.data"));
  EXPECT_TRUE(same_file("sub/x", (dir_ / "sub" / "x").string()));
}

TEST_F(SameFile, DifferentFiles) {
  EXPECT_FALSE(same_file("net.sp", "net_r.sp"));
  EXPECT_FALSE(same_file("net.sp", "sub/net.sp"));
  EXPECT_FALSE(same_file("nodir/a", "other/a"));  // neither directory exists
  EXPECT_FALSE(same_file("net.data", "sub/net.data"));
}

}  // namespace
