// A fresh emulated PC on the headless backend for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace testing_support {

// Resets the machine, the screen state, the hot keys, the window stack, the
// video state, the colour settings and injected faults; screen_lines 25
// unless the test sets up another machine.
void resetProgramState(int rows = 25, bool mono = false);

// Runs `body` and returns the exit status it ended the program with, or -1
// when it returned, or -2 when it ran out of scripted keys.
template <typename Body>
int runToExit(Body body) {
  try {
    body();
  } catch (const headless::ProgramExit& e) {
    return e.status;
  } catch (const headless::OutOfKeys&) {
    return -2;
  }
  return -1;
}

}  // namespace testing_support

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::resetProgramState();
    pc_ = &headless::freshMachine();
  }
  // Switches to a machine of other rows or a monochrome display.
  headless::HeadlessBackend& machine(int rows, bool mono = false) {
    testing_support::resetProgramState(rows, mono);
    return *(pc_ = &headless::freshMachine(rows, mono));
  }
  headless::HeadlessBackend& pc() { return *pc_; }

 private:
  headless::HeadlessBackend* pc_ = nullptr;
};
