#include "util/made_files.h"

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
  bool appended;  // cut back to size through fd instead of removed
  bool created;   // appended: the run made the file, so it is removed
  int fd;
  off_t size;
  char path[PATH_MAX];
};

Slot slots[kMadeFileSlots];

// Fills a free slot; every field is written before the slot counts as used.
int take_slot(const std::string& path, const FileId& id, bool appended, bool created, int fd, long long size) {
  if (!id.known || path.empty() || path.size() >= sizeof slots[0].path) return -1;
  SignalsBlocked blocked;
  for (int i = 0; i < kMadeFileSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.device = id.device;
    slot.inode = id.inode;
    slot.appended = appended;
    slot.created = created;
    slot.fd = fd;
    slot.size = static_cast<off_t>(size);
    slot.used = 1;
    return i;
  }
  return -1;
}

bool still_stands(const Slot& slot) {
  struct stat info;
  return lstat(slot.path, &info) == 0 && info.st_dev == slot.device && info.st_ino == slot.inode;
}

}  // namespace

SignalsBlocked::SignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsBlocked::~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

int note_made_file(const std::string& path, const FileId& id) { return take_slot(path, id, false, false, -1, 0); }

int note_appended_file(const std::string& path, const FileId& id, int fd, long long size, bool created) {
  if (fd < 0 || size < 0) return -1;
  return take_slot(path, id, true, created, fd, size);
}

void forget_made_file(int slot) {
  if (slot < 0 || slot >= kMadeFileSlots) return;
  SignalsBlocked blocked;
  slots[slot].used = 0;
}

void remove_made_files_now() {
  for (Slot& slot : slots) {
    if (!slot.used) continue;
    if (slot.appended && !slot.created) {
      // Through the descriptor: whatever stands at the name by now, the file
      // appended to is the one put back.
      (void) ftruncate(slot.fd, slot.size);
    } else if (still_stands(slot)) {
      (void) unlink(slot.path);
    }
    slot.used = 0;
  }
}

int count_made_files() {
  int count = 0;
  for (const Slot& slot : slots) count += slot.used ? 1 : 0;
  return count;
}
