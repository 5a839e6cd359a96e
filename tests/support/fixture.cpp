#include "support/fixture.h"

#include "popups/help_index.h"
#include "program/program_state.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace testing_support {

headless::HeadlessBackend& freshProgram(int rows, bool mono) {
  headless::HeadlessBackend& backend = headless::freshMachine(rows, mono);
  resetProgramState();
  ui_state.screen.screen_lines = 25;
  setHelpFileDirs({});  // help is looked for only where a test puts it
  return backend;
}

}  // namespace testing_support
