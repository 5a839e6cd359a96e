#include "support/fixture.h"

#include "common/config_file.h"
#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "colors/color_settings.h"
#include "platform/dos_faults.h"
#include "platform/dos_process.h"
#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/system_info.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"

namespace testing_support {

void resetProgramState(int rows, bool mono) {
  headless::freshMachine(rows, mono);
  reset_window_stack();
  reset_screen_state();
  reset_hot_keys();
  reset_video_state();
  resetColorSettings();
  dos::clearFaults();
  resetCriticalErrorState();
  dos::resetProcessState();
  SystemInfoActive = 0;
  resetConfigFiles();
  resetKeyCatalogue();
  TaggedKey = -1;
  resetHelpState();
  screen.screen_lines = 25;
}

}  // namespace testing_support
