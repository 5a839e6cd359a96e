#include "program/program_state.h"

#include "app/app_state.h"
#include "colors/colors_state.h"
#include "common/common_state.h"
#include "platform/dos/dos_state.h"
#include "popups/popups_state.h"
#include "ui/ui_state.h"

void resetProgramState() {
  dos::resetDosState();
  reset_ui_state();
  resetCommonState();
  resetColorsState();
  resetPopupsState();  // after DOS: it puts DOS's own handler back too
  resetAppState();
}
