// The DOS services' state, all of it, in one record whose default value is
// the state at program load, so that a reset is an assignment and no field
// can be left out of it. The machine record (platform/pc/pc.h's `Machine`)
// is reset apart, with pc::reset, which attaches the backend.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/journal.h"
#include "platform/dos/lock_wait.h"
#include "platform/dos/process.h"

namespace dos {

// The save under way, as far as undoing it must know it: an abort at the
// critical-error box, or a failed call, reads this and nothing else.
struct SaveInProgress {
  enum class Stage : unsigned char {
    None,     // no save under way
    NewFile,  // the text goes to a new file beside the old one
    InPlace,  // the old file is being rewritten where it is
  };
  Stage stage = Stage::None;
  std::string tempName;  // NewFile: the new file's temporary name, once it has one
  int fd = -1;           // InPlace: the file, open to read and write
  std::string oldText;   // InPlace: its whole content before the save
  Journal journal;       // InPlace: the same on the disk, held for the save's life

  bool operator==(const SaveInProgress&) const = default;
};

// A save lock this run holds (file_lock.h): the locked directory or file by
// device and inode, its descriptor, and how many SaveLocks hold it.
struct HeldLock {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  int fd = -1;
  int holders = 0;
  bool operator==(const HeldLock&) const = default;
};

struct DosState {
  // The critical-error vector: DOS's own handler, its prompt at the cursor,
  // until the program installs its own, and while the shell runs a child.
  CriticalHandler criticalVector = dosCriticalPrompt;
  // The faults injected into DOS services, by kind of operation: none.
  std::map<Op, Fault> faults;
  // The clock, heap-figure and after-child sources: the system's own.
  Sources sources;
  // The save in progress, if any: an abort removes its new file or puts
  // the old text back, so the program ends leaving the old file as it was
  // and nothing beside it.
  SaveInProgress saving;
  // The save locks held: none.
  std::vector<HeldLock> saveLocks;
  // Where a wait for another program's lock is told (lock_wait.h): nowhere.
  WaitTeller waitTeller = nullptr;
  // The places where no lock could be had that the user was told of: each
  // is told once a run.
  std::vector<std::string> toldNoLocks;

  bool operator==(const DosState&) const = default;
};

// The one record of the process.
extern DosState dosState;

// Puts the record back to its value at program load.
void resetDosState();

}  // namespace dos
