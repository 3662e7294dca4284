#include "app/split_netlists.h"

#include "app/banner.h"
#include "app/driver.h"
#include "app/run_file_names.h"
#include "util/path.h"
#include "util/text_io.h"
#include "util/utility.h"

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string_view>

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
    if (line == kDivider) {
      ++count;
      open = false;
    } else if (line.find_first_not_of(" \t\r\v\f") != std::string_view::npos) {
      open = true;
    }
  }
  if (open) ++count;
  return !int_file.failed;
}

// Where a split run stands, for the way out after a failure.
struct SplitRun {
  std::string int_path;
  std::string info_path;
  std::string output;
  TextWriter out;  // the output, appended to from the run's start
};

// Stops the run after a failure that an error line has named: the output is
// put back to what it held before the run, and nothing is deleted.
int stop_run(SplitRun& run, const std::string& where) {
  undo_writer(run.out);
  std::cout << "** Error: the run stops " << where << "; " << run.int_path << " and " << run.info_path
            << " are kept, and " << run.output << " is left as it was before the run" << std::endl;
  return 1;
}

// The error line for a piece file that could not be made.
void report_piece_not_made(const TextWriter& piece_file) {
  std::cout << "** Error: cannot create the piece file " << piece_file.path << " in the working directory: "
            << piece_file.error;
  if (file_id(piece_file.path).known) std::cout << " (the tool does not replace what it did not make)";
  std::cout << std::endl;
}

}  // namespace

int reduce_split_netlists(const std::string& int_path, const std::string& info_path, int pieces,
                          const ReductionOptions& opts, const std::string& output) {
  if (output_is_piece_file(output, pieces)) return -1;
  TextReader int_file;
  if (!open_reader(int_file, int_path)) {
    std::cerr << "Error: Could not open file for read: " << int_path << std::endl;
    return -1;
  }
  // A directory opens, and then reads as an empty file.
  std::string why;
  if (!is_readable_file(int_path, why)) {
    std::cerr << "Error: Could not open file for read: " << int_path << ": " << why << std::endl;
    return -1;
  }

  SplitRun run;
  run.int_path = int_path;
  run.info_path = info_path;
  run.output = output;
  // The driver and the writer append to the same file through writers of
  // their own; this one hands its text over at once, so the file keeps the
  // order of the calls, and puts the file back if the run stops.
  TextWriter& out = run.out;
  if (!open_appending_writer(out, output)) {
    std::cout << "** Error: cannot open the output file " << output << " for writing" << std::endl;
    return -1;
  }
  std::ostringstream header;
  header << "* The interconnects (linear part)" << std::endl;
  write_netlist_header(header);
  out.buffer = header.str();
  if (!flush_writer(out)) {
    undo_writer(out);
    std::cout << "** Error: cannot write the output file " << output << std::endl;
    return -1;
  }

  // Another piece's names reach the output as port names or in its copy:
  // generated names avoid the names of every piece.
  ReservedNames reserved;
  (void) collect_reserved_names(int_path, reserved);
  int done = 0;  // pieces handled
  for (int i = 1; i <= pieces; ++i) {
    std::string_view line;
    // A piece exists when at least one line of it (perhaps its divider) is left.
    if (!read_line(int_file, line)) {
      if (int_file.failed) break;
      std::cout << "** Warning: " << int_path << " holds only " << i - 1 << " interconnects, not the " << pieces
                << " that " << info_path << " names; the others are skipped" << std::endl;
      break;
    }
    const std::string piece = "intercon" + int_to_string(i);
    // A new file: whatever stands at the name already is not the run's to
    // replace, and it is not followed if it is a link.
    TextWriter piece_file;
    if (!open_new_writer(piece_file, piece)) {
      report_piece_not_made(piece_file);
      return stop_run(run, "before " + piece);
    }
    bool more = true;
    while (more && line != kDivider) {
      piece_file.buffer.append(line.data(), line.size());
      piece_file.buffer += '\n';
      flush_if_full(piece_file);
      more = read_line(int_file, line);
    }
    if (int_file.failed) break;
    const FileId piece_id = piece_file.id;
    if (!close_writer(piece_file)) {
      std::cout << "** Error: " << write_failure_text(piece_file) << std::endl;
      return stop_run(run, "before " + piece);
    }
    out.buffer = "\n* " + piece + " generated by QUREL\n";
    if (!flush_writer(out)) {
      (void) remove_if_same(piece, piece_id);
      std::cout << "** Error: " << write_failure_text(out) << std::endl;
      return stop_run(run, "before " + piece);
    }
    const int result = reduce_netlist(piece, opts, output, i, false, &reserved);
    (void) remove_if_same(piece, piece_id);
    // A piece is reduced or copied whole; anything else (a file that could
    // not be written, said by the driver) would lose it.
    if (result != kNetlistReduced && result != kNetlistCopied) return stop_run(run, "at " + piece);
    done = i;
  }

  // Pieces beyond the count stay in int_path, which is then kept.
  int remaining = 0;
  if (int_file.failed || !count_remaining_pieces(int_file, remaining)) {
    std::cerr << "Error: Could not read file: " << int_path << std::endl;
    (void) stop_run(run, "at a read error");
    return -1;
  }
  if (remaining > 0) {
    std::cout << "** Warning: " << int_path << " holds " << done + remaining << " interconnects, more than the "
              << pieces << " that " << info_path << " names; the others are not reduced, and both files are kept"
              << std::endl;
  }
  out.buffer = "\n.end\n";
  if (!close_writer(out)) {
    std::cout << "** Error: " << write_failure_text(out) << std::endl;
    return stop_run(run, "at the end");
  }
  close_reader(int_file);
  if (remaining == 0) {
    std::remove(int_path.c_str());
    std::remove(info_path.c_str());
  }
  return 0;
}
