#include "app/split_netlists.h"

#include "app/banner.h"
#include "app/driver.h"
#include "app/run_file_names.h"
#include "app/run_files.h"
#include "util/made_files.h"
#include "util/path.h"
#include "util/text_io.h"
#include "util/utility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

const char* const kDivider = "**qurel_intercon_divide**";

// Counts the pieces that int_file holds after the ones read: each divider
// ends one (an empty one too), and lines that are not blank after the last
// divider make one more. False after a read error.
bool count_remaining_pieces(TextReader& int_file, int& count) {
  count = 0;
  bool open = false;
  std::string_view line;
  while (read_line(int_file, line)) {
    if (is_piece_divider(line)) {
      ++count;
      open = false;
    } else if (line.find_first_not_of(" \t\r\v\f") != std::string_view::npos) {
      open = true;
    }
  }
  if (open) ++count;
  return !int_file.failed;
}

// Where a split run stands.
struct SplitRun {
  std::string int_path;
  std::string info_path;
  int pieces = 0;  // as <stem>.info names them
  ReductionOptions opts;
  TextReader int_file;
  RunOutput out;
  // Another piece's names reach the output as port names or in its copy:
  // generated names avoid the names of every piece.
  ReservedNames reserved;
  int done = 0;          // pieces reduced or copied
  bool ended = false;    // int_path ended before the count was reached
  int remaining = 0;     // pieces int_path holds beyond the count
};

// The run cannot go on: everything it made is removed, the output is put
// back, nothing is deleted. Returns the exit status.
int stop_run(SplitRun& run, const std::string& where, int status = 1) {
  unwind_run(run.out);
  std::cout << "** Error: the run stops " << where << "; " << run.int_path << " and " << run.info_path
            << " are kept, and " << run.out.name << " is left as it was before the run" << std::endl;
  return status;
}

int stop_at_read_error(SplitRun& run) {
  std::cerr << "Error: Could not read file: " << run.int_path << std::endl;
  return stop_run(run, "at a read error", -1);
}

// The error line for a piece file that could not be made.
void report_piece_not_made(const TextWriter& piece_file) {
  std::cout << "** Error: cannot create the piece file " << piece_file.path << " in the working directory: "
            << piece_file.error;
  if (file_id(piece_file.path).known) std::cout << " (the tool does not replace what it did not make)";
  std::cout << std::endl;
}

// Opens int_path; false (after the message) when it cannot be read.
bool open_int_file(SplitRun& run) {
  if (!open_reader(run.int_file, run.int_path)) {
    std::cerr << "Error: Could not open file for read: " << run.int_path << std::endl;
    return false;
  }
  // A directory opens, and then reads as an empty file.
  std::string why;
  if (!is_readable_file(run.int_path, why)) {
    std::cerr << "Error: Could not open file for read: " << run.int_path << ": " << why << std::endl;
    return false;
  }
  return true;
}

// Opens the output for appending and writes the section's first line and
// the header. The driver and the writer append to the same file through
// writers of their own; this one hands its text over at once, so the file
// keeps the order of the calls.
bool start_output(SplitRun& run, const std::string& output) {
  if (!open_appended_output(run.out, output)) return false;
  std::ostringstream header;
  header << "* The interconnects (linear part)" << std::endl;
  write_netlist_header(header);
  run.out.writer.buffer = header.str();
  if (write_output_now(run.out)) return true;
  unwind_run(run.out);
  return false;
}

// What cutting a piece out of int_path came to.
enum class Cut { made, int_ended, read_error, not_written };

// Copies the next piece of int_path, up to its divider, into the new file
// piece. On made, piece_file is closed and its file stays noted among the
// run's files (piece_file.made_slot) until the caller removes it.
Cut cut_piece(SplitRun& run, const std::string& piece, TextWriter& piece_file) {
  std::string_view line;
  // A piece exists when at least one line of it (perhaps its divider) is left.
  if (!read_line(run.int_file, line)) return run.int_file.failed ? Cut::read_error : Cut::int_ended;
  // A new file: whatever stands at the name already is not the run's to
  // replace, and it is not followed if it is a link.
  if (!open_new_writer(piece_file, piece)) {
    report_piece_not_made(piece_file);
    return Cut::not_written;
  }
  bool more = true;
  while (more && !is_piece_divider(line)) {
    piece_file.buffer.append(line.data(), line.size());
    piece_file.buffer += '\n';
    flush_if_full(piece_file);
    more = read_line(run.int_file, line);
  }
  if (run.int_file.failed) return Cut::read_error;
  piece_file.keep_noted = true;
  if (close_writer(piece_file)) return Cut::made;
  std::cout << "** Error: " << write_failure_text(piece_file) << std::endl;
  return Cut::not_written;
}

// Cuts piece i, hands it to the driver and removes it again. Returns 0 when
// it was reduced or copied whole, -2 when int_path had ended, or the exit
// status of a run that stops.
const int kPieceDone = 0;
const int kNoMorePieces = -2;
int reduce_piece(SplitRun& run, int i) {
  const std::string piece = "intercon" + int_to_string(i);
  TextWriter piece_file;
  switch (cut_piece(run, piece, piece_file)) {
    case Cut::made: break;
    case Cut::int_ended: return kNoMorePieces;
    case Cut::read_error: return stop_at_read_error(run);
    case Cut::not_written: return stop_run(run, "before " + piece);
  }
  run.out.writer.buffer = "\n* " + piece + " generated by QUREL\n";
  if (!write_output_now(run.out)) return stop_run(run, "before " + piece);
  const int result = reduce_netlist(piece, run.opts, run.out.path, i, false, &run.reserved);
  // A piece is reduced or copied whole; anything else (a file that could not
  // be written, a fatal netlist error, said by the driver) would lose it.
  if (result != kNetlistReduced && result != kNetlistCopied) return stop_run(run, "at " + piece);
  (void) remove_if_same(piece, piece_file.id);
  forget_made_file(piece_file.made_slot);
  return kPieceDone;
}

// Deletes int_path and info_path, whose pieces are all in the output now; a
// file that stays is named with the cause, since the same command would then
// add its models to the output a second time.
void delete_split_input(const SplitRun& run) {
  std::vector<std::string> kept;
  std::string why;
  for (const std::string& path : {run.int_path, run.info_path}) {
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) continue;
    kept.push_back(path);
    why = std::strerror(errno);
  }
  if (kept.empty()) return;
  std::cout << "** Warning: cannot delete " << kept[0] << (kept.size() > 1 ? " and " + kept[1] : std::string())
            << " (" << why << "): " << (kept.size() > 1 ? "they stay" : "it stays")
            << ", and running the same command again would add these models to " << run.out.name
            << " a second time" << std::endl;
}

// Warns about a count that does not match int_path; both files then stay.
void report_count_mismatch(const SplitRun& run) {
  if (run.ended) {
    std::cout << "** Warning: " << run.int_path << " holds only " << run.done << " interconnects, not the "
              << run.pieces << " that " << run.info_path << " names; both files are kept" << std::endl;
  } else if (run.remaining > 0) {
    std::cout << "** Warning: " << run.int_path << " holds " << run.done + run.remaining
              << " interconnects, more than the " << run.pieces << " that " << run.info_path
              << " names; the others are not reduced, and both files are kept" << std::endl;
  }
}

// Closes the section and the output; int_path and info_path are deleted
// when the output holds every piece they hold. Returns the exit status.
int finish_run(SplitRun& run) {
  run.out.writer.buffer = "\n.end\n";
  if (!write_output_now(run.out)) return stop_run(run, "at the end");
  close_reader(run.int_file);
  const bool complete = !run.ended && run.remaining == 0;
  {
    // The output becomes the result and its inputs go at once: a signal
    // between the two would leave both the models and the pieces, and the
    // same command would add the models again.
    SignalsBlocked blocked;
    if (!commit_output(run.out)) return stop_run(run, "at the end");
    if (complete) delete_split_input(run);
  }
  return 0;
}

// Reduces every piece and closes the run. Returns the exit status.
int reduce_pieces(SplitRun& run) {
  (void) collect_reserved_names(run.int_path, run.reserved);
  for (int i = 1; i <= run.pieces; ++i) {
    const int status = reduce_piece(run, i);
    if (status == kNoMorePieces) {
      run.ended = true;
      break;
    }
    if (status != kPieceDone) return status;
    run.done = i;
  }
  // An .int without any piece that .info says it holds gave no model: the
  // two files disagree, and an output with an empty section would hide it.
  if (run.ended && run.done == 0) {
    std::cout << "** Error: " << run.int_path << " holds no interconnect, but " << run.info_path << " names "
              << run.pieces << std::endl;
    return stop_run(run, "before intercon1");
  }
  // Pieces beyond the count stay in int_path, which is then kept.
  if (!run.ended && !count_remaining_pieces(run.int_file, run.remaining)) return stop_at_read_error(run);
  report_count_mismatch(run);
  return finish_run(run);
}

}  // namespace

bool is_piece_divider(std::string_view line) {
  const size_t last = line.find_last_not_of(" \t\r");
  return last != std::string_view::npos && line.substr(0, last + 1) == kDivider;
}

int reduce_split_netlists(const std::string& int_path, const std::string& info_path, int pieces,
                          const ReductionOptions& opts, const std::string& output) {
  if (output_is_piece_file(output, pieces)) return -1;
  SplitRun run;
  run.int_path = int_path;
  run.info_path = info_path;
  run.pieces = pieces;
  run.opts = opts;
  if (!open_int_file(run) || !start_output(run, output)) return -1;
  // A line of int_path too long to hold, or the names of every piece.
  try {
    return reduce_pieces(run);
  } catch (const std::bad_alloc&) {
    std::cout << "** Error: out of memory" << std::endl;
    return stop_run(run, "out of memory");
  }
}
