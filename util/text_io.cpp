#include "util/text_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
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

}  // namespace

TextReader::~TextReader() { close_reader(*this); }

bool open_reader(TextReader& r, const std::string& path, size_t buffer_size) {
  close_reader(r);
  r.file = std::fopen(path.c_str(), "rb");
  if (r.file == nullptr) return false;
  // A small file gets a buffer of its own size: the tool opens five files per
  // netlist, most of them small, and a megabyte cleared for each costs more
  // than reading them. The buffer still grows if the file does.
  struct stat info;
  if (fstat(fileno(r.file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uintmax_t>(info.st_size) < buffer_size)
    buffer_size = static_cast<size_t>(info.st_size) + 1;
  r.buffer.assign(std::max<size_t>(buffer_size, 16), '\0');
  r.begin = r.end = 0;
  r.at_eof = r.failed = false;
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

TextWriter::~TextWriter() {
  if (file != nullptr) std::fclose(file);
}

bool open_writer(TextWriter& w, const std::string& path) {
  if (w.file != nullptr) std::fclose(w.file);
  w.file = std::fopen(path.c_str(), "wb");
  w.buffer.clear();
  w.failed = w.file == nullptr;
  return w.file != nullptr;
}

void flush_if_full(TextWriter& w) {
  if (w.buffer.size() < flush_threshold) return;
  if (!w.failed && std::fwrite(w.buffer.data(), 1, w.buffer.size(), w.file) != w.buffer.size()) w.failed = true;
  w.buffer.clear();
}

bool close_writer(TextWriter& w) {
  if (w.file == nullptr) return false;
  if (!w.failed && !w.buffer.empty() && std::fwrite(w.buffer.data(), 1, w.buffer.size(), w.file) != w.buffer.size())
    w.failed = true;
  w.buffer.clear();
  if (std::fclose(w.file) != 0) w.failed = true;
  w.file = nullptr;
  return !w.failed;
}
