// Buffered reading and writing of text files of millions of lines: one buffer
// per file, lines and words handed out as views into it, no allocation per
// line. Every write is checked, and a file that could not be written
// completely is undone as its way of opening says, so that no reader ever
// takes a part of a text for the whole.
#pragma once

#include "util/path.h"

#include <cstddef>
#include <cstdint>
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

// Reads from fd (taking it over; the reader closes it) from the start of the
// file, with a buffer as open_reader gives. False when fd cannot be read
// from (it is closed all the same).
bool open_reader(TextReader& reader, int fd, size_t buffer_size = size_t(1) << 20);

// The size of the file being read; false when it is not known (a pipe).
bool reader_file_size(const TextReader& reader, uintmax_t& size);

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

// How a TextWriter was opened: what close_writer does at the end, and what
// is undone when the file could not be written completely.
enum class WriteMode {
  truncate,  // created or emptied in place; a failure leaves what was written
  fresh,     // a new file (nothing may stand at the name); removed on failure
  replace,   // written under a fresh name in the same directory and renamed
             // over the name at close; the fresh file is removed on failure
  append,    // appended to; put back to the size it had on failure (removed
             // when the open created it)
};

// A file open for writing and the text not yet handed to it.
struct TextWriter {
  int fd = -1;          // the open file; -1 once closed
  std::string buffer;   // append text here, then call flush_if_full
  bool failed = false;  // a write has failed; later writes are skipped
  std::string error;    // why, once failed: the system's text, or what stood in the way
  WriteMode mode = WriteMode::truncate;
  std::string path;       // the name written
  std::string temp_path;  // replace: the fresh name the text goes to until close
  FileId id;              // the file written (fresh, replace, append)
  long long start_size = 0;  // append: the bytes the file held when opened
  bool created = false;      // append: the open created the file
  // fresh, replace: the slot that notes the file (replace: the fresh name) in
  // the list of the run's files (util/made_files.h) while the writer may still
  // undo it, so that a run stopped by a signal removes it too; -1 otherwise.
  int made_slot = -1;
  // fresh: a file closed whole stays noted, and made_slot is then the
  // caller's to forget once it removes the file or hands it on.
  bool keep_noted = false;
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // A writer that is destroyed while open was not finished (an early return,
  // an exception on its way out): it is undone as after a failure.
  ~TextWriter();
};

// Creates path, or empties it, for writing. False when it cannot be opened.
bool open_writer(TextWriter& writer, const std::string& path);

// Creates path as a new file; false when anything stands at the name already
// (a file, a directory, a link, which is not followed) or it cannot be made.
// The file is noted among the run's files (made_slot) until it is closed
// whole, or beyond that with keep_noted.
bool open_new_writer(TextWriter& writer, const std::string& path);

// Opens a fresh file beside path (path + ".XXXXXX", made with O_EXCL) that
// close_writer renames over path: a link at path is replaced, never
// followed, and a reader of path never sees a part of the text. False when
// the fresh file cannot be made. The fresh file is noted among the run's
// files (made_slot) until it is renamed or removed.
bool open_replacing_writer(TextWriter& writer, const std::string& path);

// Opens path for appending (created when missing) and notes its size, so that
// a failure can put it back. False when it cannot be opened.
bool open_appending_writer(TextWriter& writer, const std::string& path);

// Writes the buffer out once it holds 1 MiB or more.
void flush_if_full(TextWriter& writer);

// Writes the buffer out now. False once a write has failed.
bool flush_writer(TextWriter& writer);

// Writes what is left and closes the file; a replacing writer then renames
// its fresh file over the name, unless something other than a regular file or
// a link stands there. True when every byte was written and the file closed
// (and renamed) cleanly; otherwise the writer's mode says what was undone and
// writer.error says why. When reopened is given and the writer is a fresh or
// replacing one, *reopened receives, on success, a descriptor open for reading
// on the file written (the caller closes it), which reads that file whatever
// is put at its name later.
bool close_writer(TextWriter& writer, int* reopened = nullptr);

// "cannot write <path>: <why>", for the message about a writer that failed.
std::string write_failure_text(const TextWriter& writer);

// Closes the writer and undoes what it wrote, as after a failure: a fresh or
// replacing writer's file is removed, an appended file is put back to the
// size it had (removed when the writer created it). For a writer that is
// already closed it does nothing.
void undo_writer(TextWriter& writer);
