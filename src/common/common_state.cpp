/*
 * Holds the shared record and closes its open streams before a reset overwrites their pointers.
 */
#include "common/common_state.h"

#include "platform/dos/files.h"

CommonState commonState;

void resetCommonState() {
  for (dos::File* f : commonState.ConfigFileSlots)
    if (f) dos::close(f);
  commonState = CommonState{};
}
