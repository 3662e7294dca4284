#include "util/made_files.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// PATH_MAX bytes a slot: the list lives in static storage, so that a handler
// needs no allocation to walk it.
struct Slot {
  volatile sig_atomic_t used;
  dev_t device;
  ino_t inode;
  char path[PATH_MAX];
};

Slot slots[kMadeFileSlots];

// Blocks every signal for its lifetime, so that a handler that runs
// remove_made_files_now never meets a slot that is being filled or freed.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

int note_made_file(const std::string& path, const FileId& id) {
  if (!id.known || path.empty() || path.size() >= sizeof slots[0].path) return -1;
  SignalsBlocked blocked;
  for (int i = 0; i < kMadeFileSlots; ++i) {
    if (slots[i].used) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].device = id.device;
    slots[i].inode = id.inode;
    slots[i].used = 1;
    return i;
  }
  return -1;
}

void forget_made_file(int slot) {
  if (slot < 0 || slot >= kMadeFileSlots) return;
  SignalsBlocked blocked;
  slots[slot].used = 0;
}

void remove_made_files_now() {
  for (Slot& slot : slots) {
    if (!slot.used) continue;
    struct stat info;
    if (lstat(slot.path, &info) == 0 && info.st_dev == slot.device && info.st_ino == slot.inode)
      (void) unlink(slot.path);
    slot.used = 0;
  }
}

int count_made_files() {
  int count = 0;
  for (const Slot& slot : slots) count += slot.used ? 1 : 0;
  return count;
}
