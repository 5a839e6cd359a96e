#include "platform/dos/dos_state.h"

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/process.h"

namespace pc {

void resetPlatformState() {
  dos::setCriticalVector(nullptr);  // DOS's own handler
  dos::clearFaults();
  dos::resetProcessState();
}

}  // namespace pc
