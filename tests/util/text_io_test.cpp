// Buffered line and word reading across buffer boundaries, and buffered
// writing with its failure report.
#include "util/text_io.h"

#include "util/made_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// A directory of the test's own, removed at the end.
struct ScratchFolder {
  fs::path dir;
  ScratchFolder() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("qurel_writers_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~ScratchFolder() { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name, std::ios::binary) << text; }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
};

// While it lives, no file of the process may grow beyond `bytes`: a full disk
// as the writers meet it (a write that fails with EFBIG part of the way).
struct FileSizeLimit {
  rlimit old{};
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lower = old;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old); }
};

TEST(FreshWriter, RefusesEveryNameThatIsTaken) {
  ScratchFolder folder;
  folder.write("file", "mine\n");
  fs::create_directory(folder.dir / "dir");
  fs::create_symlink(folder.dir / "target", folder.dir / "dangling");
  for (const char* name : {"file", "dir", "dangling"}) {
    SCOPED_TRACE(name);
    TextWriter w;
    EXPECT_FALSE(open_new_writer(w, folder.path(name)));
    EXPECT_EQ(w.error, std::strerror(EEXIST));
  }
  EXPECT_EQ(folder.read("file"), "mine\n");
  EXPECT_FALSE(fs::exists(folder.dir / "target"));  // the link was not followed
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling", "dir", "file"}));
}

TEST(ReplacingWriter, ReplacesALinkWithoutWritingThroughIt) {
  ScratchFolder folder;
  folder.write("victim", "precious\n");
  fs::create_symlink(folder.dir / "victim", folder.dir / "net.data");
  TextWriter w;
  ASSERT_TRUE(open_replacing_writer(w, folder.path("net.data")));
  w.buffer = "new text\n";
  int kept = -1;
  ASSERT_TRUE(close_writer(w, &kept));
  EXPECT_EQ(folder.read("victim"), "precious\n");
  EXPECT_FALSE(fs::is_symlink(folder.dir / "net.data"));
  EXPECT_EQ(folder.read("net.data"), "new text\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"net.data", "victim"}));  // no fresh name left

  // The descriptor reads what was written, whatever stands at the name now.
  fs::remove(folder.dir / "net.data");
  folder.write("net.data", "another run's text\n");
  TextReader in;
  ASSERT_TRUE(open_reader(in, kept));
  std::string_view line;
  ASSERT_TRUE(read_line(in, line));
  EXPECT_EQ(line, "new text");
}

// A pipe or a directory at the name is somebody's, not a file to replace.
TEST(ReplacingWriter, RefusesToReplaceWhatIsNoFile) {
  ScratchFolder folder;
  fs::create_directory(folder.dir / "net.data");
  ASSERT_EQ(mkfifo(folder.path("net.dataG").c_str(), 0644), 0);
  for (const char* name : {"net.data", "net.dataG"}) {
    SCOPED_TRACE(name);
    TextWriter w;
    ASSERT_TRUE(open_replacing_writer(w, folder.path(name)));
    w.buffer = "text\n";
    EXPECT_FALSE(close_writer(w));
  }
  EXPECT_TRUE(fs::is_directory(folder.dir / "net.data"));
  EXPECT_TRUE(fs::is_fifo(folder.dir / "net.dataG"));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"net.data", "net.dataG"}));
}

// Each way of opening undoes a write that fails part of the way: the reader
// of the name sees what stood there before, never a part of the new text.
TEST(Writers, AFailedWriteIsUndone) {
  ScratchFolder folder;
  const std::string text(100000, 'x');
  struct Case {
    const char* name;
    bool (*open)(TextWriter&, const std::string&);
    const char* before;  // nullptr: no file at the name before
    const char* after;   // nullptr: no file at the name after
  };
  const Case cases[] = {
      {"fresh", open_new_writer, nullptr, nullptr},
      {"replace", open_replacing_writer, "old\n", "old\n"},
      {"replace_missing", open_replacing_writer, nullptr, nullptr},
      {"append", open_appending_writer, "old\n", "old\n"},
      {"append_created", open_appending_writer, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".txt";
    if (c.before != nullptr) folder.write(name, c.before);
    TextWriter w;
    {
      FileSizeLimit limit(50000);
      ASSERT_TRUE(c.open(w, folder.path(name)));
      w.buffer = text;
      EXPECT_FALSE(close_writer(w));
    }
    EXPECT_EQ(w.error, std::strerror(EFBIG));
    EXPECT_EQ(fs::exists(folder.dir / name), c.after != nullptr);
    if (c.after != nullptr) {
      EXPECT_EQ(folder.read(name), c.after);
    }
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"append.txt", "replace.txt"}));
}

TEST(AppendingWriter, AppendsAndCanBeUndoneWhileOpen) {
  ScratchFolder folder;
  folder.write("out.sp", "header\n");
  TextWriter w;
  ASSERT_TRUE(open_appending_writer(w, folder.path("out.sp")));
  w.buffer = "piece 1\n";
  ASSERT_TRUE(flush_writer(w));
  EXPECT_EQ(folder.read("out.sp"), "header\npiece 1\n");
  undo_writer(w);  // the run stopped later
  EXPECT_EQ(folder.read("out.sp"), "header\n");
}

// The files that fresh and replacing writers make are noted among the run's
// files while they may still be undone, so that a run stopped by a signal
// removes them too; a file finished as a result is no longer noted, unless
// the caller keeps it noted to remove it itself.
TEST(Writers, TheirFilesAreNotedWhileTheyMayBeUndone) {
  ScratchFolder folder;
  folder.write("out.sp", "earlier\n");
  TextWriter fresh, replacing, kept;
  ASSERT_TRUE(open_new_writer(fresh, folder.path("intercon1")));
  ASSERT_TRUE(open_replacing_writer(replacing, folder.path("out.sp")));
  ASSERT_TRUE(open_new_writer(kept, folder.path("intercon2")));
  for (TextWriter* w : {&fresh, &replacing, &kept}) w->buffer = "text\n";
  EXPECT_EQ(count_made_files(), 3);
  ASSERT_TRUE(flush_writer(replacing));
  kept.keep_noted = true;
  ASSERT_TRUE(close_writer(kept));
  EXPECT_GE(kept.made_slot, 0);
  // A signal now: the open writers' files and the kept one go; the output
  // that the replacing writer would have replaced stays as it was.
  remove_made_files_now();
  EXPECT_EQ(folder.names(), std::vector<std::string>{"out.sp"});
  EXPECT_EQ(folder.read("out.sp"), "earlier\n");

  TextWriter done;
  ASSERT_TRUE(open_replacing_writer(done, folder.path("out.sp")));
  done.buffer = "new\n";
  ASSERT_TRUE(close_writer(done));
  EXPECT_EQ(count_made_files(), 0);
  remove_made_files_now();
  EXPECT_EQ(folder.read("out.sp"), "new\n");
}

}  // namespace
