// Taking an flock with an end to the wait. Every lock the program waits for
// (the save lock of file_lock.h, the state directory of journal.h) is taken
// here: the wait lasts a few seconds at most, says what it waits for once
// it lasts, and what holds the lock is named when it runs out.
#pragma once

#include <string>

namespace dos {

// Where a wait that lasts is told: one line, without the program's name.
// Null (the default): it is not told.
using WaitTeller = void (*)(const std::string& text);
void setWaitTeller(WaitTeller teller);

// How a lock came out.
enum class Locked : unsigned char {
  Taken,    // held now
  Busy,     // another process held it all the while the wait lasted
  NoLocks,  // the file system takes no locks (ENOLCK, EINVAL: some network
            // and FUSE mounts): nothing can be held there
  Failed,   // another failure, errno set
};

// How long a wait for another program's lock lasts at most (its saves take
// milliseconds), and after how long the wait is told.
inline constexpr long kLockWaitMs = 10000;
inline constexpr long kTellWaitAfterMs = 1000;

// flock(`how`: LOCK_EX or LOCK_SH) on `fd`, waiting up to `limitMs` for
// another holder; once the wait lasts kTellWaitAfterMs, tells "HOLDER holds
// `what`: waiting for it" (what: "the lock of /some/dir"), the holder first
// so that a row too short for the path still shows it.
Locked lockWithin(int fd, int how, long limitMs, const std::string& what);

// Whether the errno of a failed flock says that the file system has no
// locks at all.
bool noLocksError(int err);

// Who holds a lock on the file open as `fd`, as the system's lock table
// shows it: "mo-cfg (pid 1234)"; "another program" when it does not say.
std::string lockHolder(int fd);

}  // namespace dos
