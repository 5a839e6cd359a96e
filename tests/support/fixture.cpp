#include "support/fixture.h"

#include "program_state.h"
#include "ui/screen.h"

namespace testing_support {

headless::HeadlessBackend& freshProgram(int rows, bool mono) {
  headless::HeadlessBackend& backend = headless::freshMachine(rows, mono);
  resetProgramState();
  screen.screen_lines = 25;
  return backend;
}

}  // namespace testing_support
