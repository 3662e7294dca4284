// The files that a run has made and would leave behind if it stopped now,
// kept where a signal handler can reach them: remove_made_files_now uses
// async-signal-safe calls only (lstat, unlink, ftruncate), and the list is
// changed with every signal blocked, so a handler never sees a slot half
// written.
//
// A file is noted as soon as it exists and forgotten once the run has removed
// it or handed it on as a result of its own. Each slot holds the file's name
// and its identity (device and inode), and a name is removed only while it
// still stands for that file: what another run has put at the name since is
// left alone.
//
// An output that the run appends to is noted too, with the size it had: it is
// cut back to that size (or removed, when the run created it), so that what
// it held before the run is all it holds again.
#pragma once

#include "util/path.h"

#include <signal.h>

#include <string>

// Room for this many files at once; a run holds a handful (the exchange files
// of one netlist, a piece file, a fresh output).
const int kMadeFileSlots = 64;

// Notes path (as the run names it; relative names are taken against the
// working directory, which the tool never changes) with the identity of the
// file that stands there now. Returns the slot, or -1 when the name is longer
// than a slot holds or every slot is taken (the file is then not removed by
// remove_made_files_now).
int note_made_file(const std::string& path, const FileId& id);

// Notes a file that the run appends to through fd, which the caller keeps
// open until it forgets the slot: size is what the file held before the run,
// created whether the run made it. remove_made_files_now cuts the file back
// to size through fd, or removes a file the run created while path still
// stands for id. Returns the slot, or -1 as note_made_file does.
int note_appended_file(const std::string& path, const FileId& id, int fd, long long size, bool created);

// Forgets the slot (a file that was removed or kept as a result); -1 is
// ignored.
void forget_made_file(int slot);

// Removes every noted file whose name still stands for it, cuts every noted
// appended file back to its size, and forgets them all. Safe to call from a
// signal handler.
void remove_made_files_now();

// How many files are noted now (for tests).
int count_made_files();

// Blocks every signal for its lifetime: steps that must not be cut in two by
// a handler (a result handed on and its inputs deleted) run inside one.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};
