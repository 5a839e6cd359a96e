// The DOS services' state, all of it, in one record whose default value is
// the state at program load, so that a reset is an assignment and no field
// can be left out of it. The machine record (platform/pc/pc.h's `Machine`)
// is reset apart, with pc::reset, which attaches the backend.
#pragma once

#include <map>
#include <string>

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/journal.h"
#include "platform/dos/process.h"

namespace dos {

// An in-place save under way: what puts the old file back should it stop
// half way (a failed call, an abort at the critical-error box).
struct InPlaceSave {
  int fd = -1;          // the file, open to read and write; -1: none under way
  std::string oldText;  // its whole content before the save
  Journal journal;      // the same on the disk, if it could be written
};

struct DosState {
  // The critical-error vector: DOS's own handler, its prompt at the cursor,
  // until the program installs its own, and while the shell runs a child.
  CriticalHandler criticalVector = dosCriticalPrompt;
  // The faults injected into DOS services, by kind of operation: none.
  std::map<Op, Fault> faults;
  // The clock, heap-figure and after-child sources: the system's own.
  Sources sources;
  // The named temporary file of the save in progress, if it has one: an
  // abort at the critical-error box removes it, so the program ends leaving
  // the old file as it was and nothing beside it.
  std::string pendingTemp;
  // The in-place save in progress, if any: an abort puts the old text back.
  InPlaceSave inPlace;
};

// The one record of the process.
extern DosState dosState;

// Puts the record back to its value at program load.
void resetDosState();

}  // namespace dos
