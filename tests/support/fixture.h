// A fresh emulated PC on the headless backend for every test.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace testing_support {

// A fresh headless machine of `rows` rows (monochrome when `mono`) with the
// program as at load (resetProgramState), screen_lines 25 as if the video
// set-up had run; returns the machine's backend.
headless::HeadlessBackend& freshProgram(int rows = 25, bool mono = false);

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
  void SetUp() override { pc_ = &testing_support::freshProgram(); }
  // Switches to a machine of other rows or a monochrome display.
  headless::HeadlessBackend& machine(int rows, bool mono = false) {
    return *(pc_ = &testing_support::freshProgram(rows, mono));
  }
  headless::HeadlessBackend& pc() { return *pc_; }

 private:
  headless::HeadlessBackend* pc_ = nullptr;
};
