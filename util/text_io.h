// Buffered reading and writing of text files of millions of lines: one buffer
// per file, lines and words handed out as views into it, no allocation per
// line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// A file open for reading and its buffer. The views that read_line and
// read_word give stay valid until the next read from the same reader.
struct TextReader {
  std::FILE* file = nullptr;
  std::vector<char> buffer;  // grows when a line or word is longer than it
  size_t begin = 0;          // first byte not handed out yet
  size_t end = 0;            // one past the last byte read from the file
  bool at_eof = false;       // the file has no more bytes
  bool failed = false;       // a read error happened
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();
};

// Opens path for reading with a buffer of buffer_size bytes (at least 16; a
// regular file smaller than that gets a buffer of its size plus one). False
// when the file cannot be opened.
bool open_reader(TextReader& reader, const std::string& path, size_t buffer_size = size_t(1) << 20);

// The next line without its line feed (a carriage return before it stays).
// A last line without a line feed is read too. False at the end of the file or
// after a read error (reader.failed tells them apart).
bool read_line(TextReader& reader, std::string_view& line);

// The next word: a maximal run of characters other than blank, tab, line
// feed, carriage return, vertical tab and form feed (what formatted stream
// input separates at). False at the end of the file or after a read error.
bool read_word(TextReader& reader, std::string_view& word);

// True for the bytes that read_word separates words at: blank, tab, line
// feed, carriage return, vertical tab, form feed. A name written as one word
// must hold none of them.
bool is_word_break(char c);

// Starts reading again from the beginning of the file, keeping the buffer.
// False when the file cannot be positioned (a pipe).
bool rewind_reader(TextReader& reader);

// Closes the file (also done by the destructor).
void close_reader(TextReader& reader);

// A file open for writing and the text not yet handed to it.
struct TextWriter {
  std::FILE* file = nullptr;
  std::string buffer;   // append text here, then call flush_if_full
  bool failed = false;  // a write has failed; later writes are skipped
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();
};

// Creates path, or empties it, for writing. False when it cannot be opened.
bool open_writer(TextWriter& writer, const std::string& path);

// Writes the buffer out once it holds 1 MiB or more.
void flush_if_full(TextWriter& writer);

// Writes what is left and closes the file. True when every byte was written
// and the file closed cleanly.
bool close_writer(TextWriter& writer);
