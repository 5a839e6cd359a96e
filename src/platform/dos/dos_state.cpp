#include "platform/dos/dos_state.h"

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/process.h"

namespace dos {

void resetDosState() {
  setCriticalVector(nullptr);  // DOS's own handler
  clearFaults();
  resetProcessState();
}

}  // namespace dos
