// The files of one run and the one place that undoes them.
//
// Every file a run makes (piece files, exchange files, the fresh files that
// text is written to before it is renamed into place) is noted in the list of
// made files (util/made_files.h) from the moment it exists, and so is the
// output that a split run appends to, with the size it had. A run that cannot
// go on comes back to unwind_run, and a run stopped by SIGINT, SIGTERM or
// SIGHUP to the handler that stop_runs_on_signals installs: both remove every
// noted file and put the output back as it was before the run, so that the
// same command can simply be run again.
#pragma once

#include "util/text_io.h"

#include <string>

// How a run writes its output.
enum class OutputKind {
  // A single netlist's output: written under a fresh name in its directory
  // and renamed over it when the run ends, so that a run that stops leaves
  // the earlier output as it was, and runs at once each leave a whole file.
  replaced,
  // A single netlist's output that cannot be replaced: a pipe, a FIFO, a
  // device, the file that standard output or error goes to, or a file whose
  // directory takes no new file. Emptied and written where it stands.
  in_place,
  // A split run's output: appended to; cut back to its size if the run stops.
  appended,
};

// The output of one run.
struct RunOutput {
  std::string name;  // as the user named it (-o, or the default)
  std::string path;  // where the driver and the writer append: the fresh file, or name
  OutputKind kind = OutputKind::in_place;
  // Open until commit_output: replaced, on the fresh file (noted among the
  // made files); in_place, on name; appended, on name, its descriptor noted
  // so that a signal handler can cut the file back.
  TextWriter writer;
  int restore_slot = -1;  // appended: its note among the made files
};

// Opens the output of a single netlist as replaced or, where it cannot be
// replaced, in place (emptied). A replaced output's fresh file gets the mode
// (and, where the run may set it, the owner) of the file it replaces. False,
// after "** Error: cannot open the output file <name> for writing", when
// neither can be opened; nothing is left behind then.
bool open_single_output(RunOutput& out, const std::string& name);

// Opens a split run's output for appending (created when missing) and notes
// it with its size. False, after the same error line, when it cannot be opened.
bool open_appended_output(RunOutput& out, const std::string& name);

// Hands out.writer.buffer to the output now. False, after an "** Error: "
// line naming the output and the cause, when it cannot be written whole; the
// caller then unwinds the run.
bool write_output_now(RunOutput& out);

// Ends the output as the run's result: a replaced output's fresh file is
// renamed over the name, an appended output is closed and no longer put back
// by a stop; a stop signal after that is let pass, since the run is done.
// False, after an "** Error: " line, when that fails (the caller then unwinds
// the run). A caller that deletes the run's inputs together with the commit
// holds a SignalsBlocked (util/made_files.h) across both.
bool commit_output(RunOutput& out);

// The one place that undoes a run: removes every file noted among the made
// files, cuts an appended output back to its size (removes it when the run
// created it) and removes a replaced output's fresh file, so that the output
// holds what it held before the run. An output written in place keeps what
// reached it.
void unwind_run(RunOutput& out);

// From now on SIGINT, SIGTERM and SIGHUP undo the run as unwind_run does
// (with async-signal-safe calls only), print one "** Error: " line on
// standard error and end the process with status 128 + the signal's number;
// SIGXFSZ is ignored, so that a file-size limit (ulimit -f) makes a write
// fail as a full disk does instead of killing the process before it undoes
// anything.
void stop_runs_on_signals();
