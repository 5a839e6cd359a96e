// The critical-error vector that DOS file operations call on device errors.
#pragma once

#include <cerrno>

#include "platform/dos/faults.h"

namespace dos {


// A handler gets the DOS error code (0 write protected, 1 invalid drive, 2
// not ready, 8 sector not found, ...) and answers 1 retry, 2 abort or 3
// fail (the call then fails as an ordinary error).
using CriticalHandler = int (*)(int errorCode);

CriticalHandler getCriticalVector();
void setCriticalVector(CriticalHandler handler);

// DOS error code of a device-class errno, or -1 for an ordinary failure.
int deviceErrorCode(int err);

// Runs the critical-error protocol for errno `err` after a failed operation:
// false for an ordinary failure (the caller reports it); for a device error
// calls the handler and returns true when it answers retry, false when it
// answers fail, ending the program when it answers abort.
bool retryAfterDeviceError(int err);

// Runs `attempt` (true on success, errno set on failure) until it succeeds,
// fails with an ordinary error (false, errno kept), or the user aborts at the
// critical-error box. An injected fault of kind `op` stands for a failure.
template <typename Attempt>
bool withRetry(Op op, Attempt attempt) {
  for (;;) {
    int injected = takeFault(op);
    if (injected == 0 && attempt()) return true;
    int err = injected ? injected : errno;
    if (!retryAfterDeviceError(err)) {
      errno = err;
      return false;
    }
  }
}

}  // namespace dos
