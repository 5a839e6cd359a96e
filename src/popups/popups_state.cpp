#include "popups/popups_state.h"

#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/shell.h"
#include "popups/system_info.h"

void resetPopupsState() {
  resetHelpState();
  SystemInfoActive = 0;
  resetCriticalErrorState();
  SavedWorkingDirectory[0] = 0;
}
