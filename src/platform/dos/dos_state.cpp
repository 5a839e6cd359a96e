#include "platform/platform_state.h"

#include "platform/dos_critical.h"
#include "platform/dos_faults.h"
#include "platform/dos_process.h"

namespace pc {

void resetPlatformState() {
  dos::setCriticalVector(nullptr);  // DOS's own handler
  dos::clearFaults();
  dos::resetProcessState();
}

}  // namespace pc
