#include "util/text_io.h"

#include "util/made_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// The white space of formatted stream input, as a table: words are cut at
// every byte of files of hundreds of megabytes.
struct SpaceTable {
  bool space[256] = {};
  SpaceTable() {
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'}) space[c] = true;
  }
};
const SpaceTable spaces;


// Moves the unread bytes to the front, grows the buffer when they fill it, and
// reads more. False when nothing more could be read.
bool refill(TextReader& r) {
  if (r.at_eof || r.failed || r.file == nullptr) return false;
  if (r.begin > 0) {
    std::memmove(r.buffer.data(), r.buffer.data() + r.begin, r.end - r.begin);
    r.end -= r.begin;
    r.begin = 0;
  }
  if (r.end == r.buffer.size()) r.buffer.resize(2 * r.buffer.size());
  const size_t got = std::fread(r.buffer.data() + r.end, 1, r.buffer.size() - r.end, r.file);
  r.end += got;
  if (got == 0) {
    if (std::ferror(r.file)) r.failed = true;
    r.at_eof = true;
    return false;
  }
  return true;
}

const size_t flush_threshold = size_t(1) << 20;

// A small file gets a buffer of its own size: the tool opens five files per
// netlist, most of them small, and a megabyte cleared for each costs more than
// reading them. The buffer still grows if the file does.
void size_buffer(TextReader& r, size_t buffer_size) {
  struct stat info;
  if (fstat(fileno(r.file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uintmax_t>(info.st_size) < buffer_size)
    buffer_size = static_cast<size_t>(info.st_size) + 1;
  r.buffer.assign(std::max<size_t>(buffer_size, 16), '\0');
  r.begin = r.end = 0;
  r.at_eof = r.failed = false;
}

}  // namespace

TextReader::~TextReader() { close_reader(*this); }

bool open_reader(TextReader& r, const std::string& path, size_t buffer_size) {
  close_reader(r);
  r.file = std::fopen(path.c_str(), "rb");
  if (r.file == nullptr) return false;
  size_buffer(r, buffer_size);
  return true;
}

bool open_reader(TextReader& r, int fd, size_t buffer_size) {
  close_reader(r);
  if (fd < 0) return false;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return false;
  }
  r.file = fdopen(fd, "rb");
  if (r.file == nullptr) {
    ::close(fd);
    return false;
  }
  size_buffer(r, buffer_size);
  return true;
}

bool reader_file_size(const TextReader& r, uintmax_t& size) {
  struct stat info;
  if (r.file == nullptr || fstat(fileno(r.file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
    return false;
  size = static_cast<uintmax_t>(info.st_size);
  return true;
}

bool read_line(TextReader& r, std::string_view& line) {
  size_t searched = r.begin;  // bytes before this hold no line feed
  for (;;) {
    const char* start = r.buffer.data() + searched;
    const void* nl = std::memchr(start, '\n', r.end - searched);
    if (nl != nullptr) {
      const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - r.buffer.data());
      line = std::string_view(r.buffer.data() + r.begin, at - r.begin);
      r.begin = at + 1;
      return true;
    }
    const size_t scanned = r.end - r.begin;
    if (!refill(r)) {
      if (r.failed || r.begin == r.end) return false;
      line = std::string_view(r.buffer.data() + r.begin, r.end - r.begin);
      r.begin = r.end;
      return true;
    }
    searched = r.begin + scanned;
  }
}

bool is_word_break(char c) { return spaces.space[static_cast<unsigned char>(c)]; }

bool read_word(TextReader& r, std::string_view& word) {
  for (;;) {
    while (r.begin < r.end && is_word_break(r.buffer[r.begin])) ++r.begin;
    if (r.begin < r.end) break;
    if (!refill(r)) return false;
  }
  size_t stop = r.begin;
  for (;;) {
    while (stop < r.end && !is_word_break(r.buffer[stop])) ++stop;
    if (stop < r.end) break;
    const size_t scanned = stop - r.begin;
    if (!refill(r)) {
      if (r.failed) return false;
      stop = r.end;
      break;
    }
    stop = r.begin + scanned;
  }
  word = std::string_view(r.buffer.data() + r.begin, stop - r.begin);
  r.begin = stop;
  return true;
}

bool rewind_reader(TextReader& r) {
  if (r.file == nullptr || std::fseek(r.file, 0, SEEK_SET) != 0) return false;
  std::clearerr(r.file);
  r.begin = r.end = 0;
  r.at_eof = r.failed = false;
  return true;
}

void close_reader(TextReader& r) {
  if (r.file != nullptr) std::fclose(r.file);
  r.file = nullptr;
}

TextWriter::~TextWriter() { undo_writer(*this); }

namespace {

bool fail_writer(TextWriter& w, const std::string& why) {
  if (!w.failed) w.error = why;
  w.failed = true;
  return false;
}

bool fail_writer_errno(TextWriter& w) { return fail_writer(w, std::strerror(errno)); }

// Makes w a writer on the descriptor that open gave (or -1 with errno set).
bool start_writer(TextWriter& w, const std::string& path, WriteMode mode, int fd) {
  undo_writer(w);
  w.path = path;
  w.mode = mode;
  w.fd = fd;
  w.buffer.clear();
  w.failed = false;
  w.error.clear();
  w.temp_path.clear();
  w.id = FileId();
  w.start_size = 0;
  w.created = false;
  w.made_slot = -1;
  if (fd < 0) return fail_writer_errno(w);
  w.id = file_id(fd);
  return true;
}

// The file that a fresh or replacing writer made, noted until it is finished.
void note_writer_file(TextWriter& w, const std::string& name) { w.made_slot = note_made_file(name, w.id); }

void forget_writer_file(TextWriter& w) {
  forget_made_file(w.made_slot);
  w.made_slot = -1;
}

// Hands all of text to the file: write may take less than it is given.
bool write_all(TextWriter& w, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(w.fd, text, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return fail_writer_errno(w);
    if (put == 0) return fail_writer(w, "the file takes no more bytes");
    text += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Puts an appended file back to what it held when the writer opened it.
void restore_appended(TextWriter& w) {
  if (w.created) {
    (void) remove_if_same(w.path, w.id);
  } else if (w.fd >= 0) {
    (void) ftruncate(w.fd, static_cast<off_t>(w.start_size));
  } else {
    // Closed already: only while the name still stands for the same file.
    const FileId now = file_id(w.path);
    if (now.known && now.device == w.id.device && now.inode == w.id.inode)
      (void) truncate(w.path.c_str(), static_cast<off_t>(w.start_size));
  }
}

}  // namespace

bool open_writer(TextWriter& w, const std::string& path) {
  return start_writer(w, path, WriteMode::truncate,
                      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

bool open_new_writer(TextWriter& w, const std::string& path) {
  // A signal between the file's making and its note would leave it behind.
  SignalsBlocked blocked;
  // O_EXCL with O_CREAT refuses any name that exists, a link included, even
  // one that points nowhere.
  if (!start_writer(w, path, WriteMode::fresh,
                    ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)))
    return false;
  note_writer_file(w, path);
  return true;
}

bool open_replacing_writer(TextWriter& w, const std::string& path) {
  std::vector<char> name(path.begin(), path.end());
  const char pattern[] = ".XXXXXX";
  name.insert(name.end(), pattern, pattern + sizeof pattern);  // with its terminating zero
  SignalsBlocked blocked;  // until the fresh file is noted
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (!start_writer(w, path, WriteMode::replace, fd)) return false;
  w.temp_path = name.data();
  note_writer_file(w, w.temp_path);
  return true;
}

bool open_appending_writer(TextWriter& w, const std::string& path) {
  // Without O_CREAT first, so that a file made here is known to be ours.
  bool created = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    // A link that points nowhere yet: created through it, as any open would,
    // but not known to be this writer's to remove.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  if (!start_writer(w, path, WriteMode::append, fd)) return false;
  w.created = created;
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) w.start_size = info.st_size;
  return true;
}

void flush_if_full(TextWriter& w) {
  if (w.buffer.size() < flush_threshold) return;
  (void) flush_writer(w);
}

bool flush_writer(TextWriter& w) {
  if (w.fd < 0) return fail_writer(w, "the file is not open");
  if (!w.failed && !w.buffer.empty()) (void) write_all(w, w.buffer.data(), w.buffer.size());
  w.buffer.clear();
  return !w.failed;
}

bool close_writer(TextWriter& w, int* reopened) {
  if (reopened != nullptr) *reopened = -1;
  if (w.fd < 0) return fail_writer(w, w.error.empty() ? "the file is not open" : w.error);
  (void) flush_writer(w);
  int kept = -1;
  if (!w.failed && reopened != nullptr && (w.mode == WriteMode::fresh || w.mode == WriteMode::replace)) {
    kept = fcntl(w.fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) (void) fail_writer_errno(w);
  }
  if (::close(w.fd) != 0) (void) fail_writer_errno(w);
  w.fd = -1;
  if (!w.failed && w.mode == WriteMode::replace) {
    // rename replaces a link or a file at the name without following it; a
    // directory, a device or a pipe there is not the tool's to replace.
    struct stat there;
    if (lstat(w.path.c_str(), &there) == 0 && !S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) {
      (void) fail_writer(w, "something other than a regular file stands at that name");
    } else if (std::rename(w.temp_path.c_str(), w.path.c_str()) != 0) {
      (void) fail_writer_errno(w);
    } else {
      w.temp_path.clear();
    }
  }
  if (w.failed) {
    if (kept >= 0) ::close(kept);
    undo_writer(w);
    return false;
  }
  if (reopened != nullptr) *reopened = kept;
  w.temp_path.clear();
  // The fresh name is gone once renamed; a fresh file is the caller's now.
  if (w.mode == WriteMode::replace || !w.keep_noted) forget_writer_file(w);
  w.mode = WriteMode::truncate;  // finished: nothing is left to undo
  return true;
}

std::string write_failure_text(const TextWriter& w) {
  return "cannot write " + w.path + ": " + (w.error.empty() ? std::string("unknown cause") : w.error);
}

void undo_writer(TextWriter& w) {
  const bool open = w.fd >= 0;
  switch (w.mode) {
    case WriteMode::truncate:
      break;
    case WriteMode::fresh:
      if (open || w.failed) (void) remove_if_same(w.path, w.id);
      forget_writer_file(w);
      break;
    case WriteMode::replace:
      if (!w.temp_path.empty()) (void) std::remove(w.temp_path.c_str());
      forget_writer_file(w);
      break;
    case WriteMode::append:
      if (open || w.failed) restore_appended(w);
      break;
  }
  if (open) ::close(w.fd);
  w.fd = -1;
  w.temp_path.clear();
  w.buffer.clear();
  w.mode = WriteMode::truncate;
}
