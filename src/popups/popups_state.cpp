/*
 * Resets the shared pop-up record and the critical-error vector together.
 */
#include "popups/popups_state.h"

PopupsState popupsState;

void resetPopupsState() {
  popupsState = PopupsState{};
  dos::setCriticalVector(nullptr);  // DOS's own handler
}
