#include "app/run_files.h"

#include "util/made_files.h"
#include "util/path.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

namespace {

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when name leads to something that renaming a fresh file over it would
// not update: no regular file, or the file that the console goes to (-o
// /dev/stdout with standard output sent to a file), whose readers hold it
// open.
bool written_in_place(const std::string& name) {
  struct stat there;
  if (stat(name.c_str(), &there) != 0) return false;  // a new file (or a link to one)
  if (!S_ISREG(there.st_mode)) return true;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat console;
    if (fstat(fd, &console) == 0 && same_inode(console, there)) return true;
  }
  return false;
}

// The mode of a new file, as open with 0666 gives it under the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  (void) umask(mask);
  return 0666 & ~mask;
}

// A fresh file is made with mode 0600; the output it replaces keeps what it
// had, and a new output gets what any new file gets.
void give_output_its_mode(const TextWriter& writer) {
  struct stat earlier;
  if (stat(writer.path.c_str(), &earlier) != 0) {
    (void) fchmod(writer.fd, new_file_mode());
    return;
  }
  // Only root may give a file away; for anyone else the owner is the same.
  (void) !fchown(writer.fd, earlier.st_uid, earlier.st_gid);
  (void) fchmod(writer.fd, earlier.st_mode & 07777);
}

// The file that the finished output is renamed over. A link to a file is
// kept and the file it leads to replaced (that file is what the user means by
// the output); a link that leads nowhere is itself replaced, so that no file
// is made through it where the user did not put one.
std::string replaced_name(const std::string& name) {
  struct stat there;
  return stat(name.c_str(), &there) == 0 ? follow_links(name) : name;
}

// Opens a fresh file beside the file that the output replaces; false when its
// directory takes none.
bool open_replaced(RunOutput& out) {
  if (!open_replacing_writer(out.writer, replaced_name(out.name))) return false;
  give_output_its_mode(out.writer);
  out.kind = OutputKind::replaced;
  out.path = out.writer.temp_path;
  return true;
}

bool refuse_output(const std::string& name) {
  std::cout << "** Error: cannot open the output file " << name << " for writing" << std::endl;
  return false;
}

// Set once the output is the run's result: a stop signal then finds nothing
// to undo, and the run ends as it would have.
volatile sig_atomic_t run_committed = 0;

// What the signal handler prints, formed before any signal can come.
const char kStopText[] = "** Error: the run stops at signal ";
const char kStopDone[] = "; the files it made are removed, and its output is as it was before the run\n";

void write_text(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t put = write(STDERR_FILENO, text, size);
    if (put <= 0) return;
    text += put;
    size -= static_cast<size_t>(put);
  }
}

extern "C" void stop_at_signal(int signal_number) {
  if (run_committed) return;
  remove_made_files_now();
  char digits[12];
  int n = 0;
  for (int v = signal_number; n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  char text[sizeof kStopText + sizeof digits + sizeof kStopDone];
  size_t size = 0;
  text[size++] = '\n';
  std::memcpy(text + size, kStopText, sizeof kStopText - 1);
  size += sizeof kStopText - 1;
  while (n > 0) text[size++] = digits[--n];
  std::memcpy(text + size, kStopDone, sizeof kStopDone - 1);
  size += sizeof kStopDone - 1;
  write_text(text, size);
  _exit(128 + signal_number);
}

}  // namespace

bool open_single_output(RunOutput& out, const std::string& name) {
  out.name = name;
  if (!written_in_place(name) && open_replaced(out)) return true;
  // A pipe or the console cannot be renamed over, and a directory that takes
  // no new file may still hold a file that can be written.
  if (!open_writer(out.writer, name)) return refuse_output(name);
  out.kind = OutputKind::in_place;
  out.path = name;
  return true;
}

bool open_appended_output(RunOutput& out, const std::string& name) {
  out.name = name;
  out.path = name;
  out.kind = OutputKind::appended;
  // A signal between the opening (which may make the file) and the note
  // would leave the file as the run made it.
  SignalsBlocked blocked;
  if (!open_appending_writer(out.writer, name)) return refuse_output(name);
  const TextWriter& w = out.writer;
  out.restore_slot = note_appended_file(w.path, w.id, w.fd, w.start_size, w.created);
  return true;
}

bool write_output_now(RunOutput& out) {
  if (flush_writer(out.writer)) return true;
  std::cout << "** Error: cannot write the output file " << out.name << ": " << out.writer.error << std::endl;
  return false;
}

bool commit_output(RunOutput& out) {
  // The rename and the mark go together: a handler between them would call
  // the finished run undone.
  SignalsBlocked blocked;
  const bool closed = close_writer(out.writer);
  if (closed) run_committed = 1;
  if (closed || out.kind != OutputKind::in_place) {
    forget_made_file(out.restore_slot);
    out.restore_slot = -1;
  }
  if (closed) return true;
  std::cout << "** Error: cannot write the output file " << out.name << ": " << out.writer.error << std::endl;
  return false;
}

void unwind_run(RunOutput& out) {
  // The noted descriptor first, while it is still the output's.
  remove_made_files_now();
  out.restore_slot = -1;
  undo_writer(out.writer);
}

void stop_runs_on_signals() {
  struct sigaction stop;
  std::memset(&stop, 0, sizeof stop);
  stop.sa_handler = stop_at_signal;
  // A second signal while the first is undone waits; the process ends first.
  sigfillset(&stop.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) (void) sigaction(s, &stop, nullptr);
  (void) signal(SIGXFSZ, SIG_IGN);
}
