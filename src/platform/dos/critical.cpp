/*
 * Sorts an errno into a DOS device code or an ordinary failure, and lets the installed handler
 * choose whether a device error is retried, failed or fatal.
 */
#include "platform/dos/critical.h"

#include "platform/dos/dos_state.h"
#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"

namespace dos {

CriticalHandler getCriticalVector() { return dosState.criticalVector; }

void setCriticalVector(CriticalHandler handler) {
  // Null puts back the load-time default, so this never stores a null vector.
  dosState.criticalVector = handler ? handler : DosState{}.criticalVector;
}

int deviceErrorCode(int err) {
  switch (err) {
    case EROFS: return 0;
    case ENXIO:
    case ENODEV: return 1;
    case ENOMEDIUM:
    case ETIMEDOUT:
    case EHOSTDOWN: return 2;
    case EIO: return 8;
    default: return -1;
  }
}

bool retryAfterDeviceError(int err) {
  int code = deviceErrorCode(err);
  if (code < 0) return false;
  int answer = dosState.criticalVector(code);
  if (answer == 1) return true;
  if (answer == 3) return false;  // fail: the call fails as an ordinary error
  // Any answer other than 1 or 3 ends here, not just 2.
  abandonSave();
  pc::exitProgram(1);
}

}  // namespace dos
