// The terminal backend's record: its == sees every field, and a reset puts
// it back to its value at load, the backend gone with it.
#include "platform/terminal/terminal_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using terminal::TerminalState;
using terminal::terminalState;

namespace {

// A backend that says when it goes.
class GoneBackend : public pc::Backend {
 public:
  explicit GoneBackend(bool& gone) : gone_(gone) {}
  // The flag belongs to the caller and is held by reference, so it has to outlive the backend that
  // writes to it here.
  ~GoneBackend() override { gone_ = true; }
  void present() override {}
  bool waitInput(int) override { return false; }
  void tone(int, int) override {}
  void sleep(int) override {}
  int fontRows() override { return 25; }
  bool monochrome() override { return false; }
  void beginChild() override {}
  void endChild() override {}
  void shutdown(int) override {}

 private:
  bool& gone_;
};

}  // namespace

TEST(TerminalStateTest, EveryFieldCountsAndTheResetPutsItBack) {
  // The record is shared by the whole process, so its present value is set aside for the test and
  // moved back on the last line.
  TerminalState saved = std::move(terminalState);
  bool gone = false;
  std::string output;
  const std::function<void(TerminalState&)> changes[] = {
      [](TerminalState& s) { s.tty.inFd = 5; },
      [](TerminalState& s) { s.tty.savedModes.c_lflag = ICANON; },
      [](TerminalState& s) { s.tty.rawModes.c_cc[VMIN] = 1; },
      [](TerminalState& s) { cfsetospeed(&s.tty.savedModes, B9600); },
      [](TerminalState& s) { s.tty.resizes = 2; },
      [](TerminalState& s) { s.tty.leaveBytes[4000] = 'x'; },
      [](TerminalState& s) { s.description.table = "x"; },
      [](TerminalState& s) { s.description.numbers.push_back(80); },
      [](TerminalState& s) { s.terminalType = "xterm"; },
      [&](TerminalState& s) { s.tputsOutput = &output; },
      [&](TerminalState& s) { s.backend = std::make_unique<GoneBackend>(gone); },
  };
  // Each change is tried alone on a fresh record: were they put together, a field that ==
  // overlooks would be hidden by the others that differ.
  for (const auto& change : changes) {
    TerminalState changed;
    change(changed);
    EXPECT_FALSE(changed == TerminalState{});
  }
  // Here the changes pile up on the shared record, so a single reset has to undo them together,
  // including the pointer to the local string, which must not outlast this function.
  for (const auto& change : changes) change(terminalState);
  terminal::resetTerminalState();
  EXPECT_TRUE(gone);
  EXPECT_TRUE(terminalState == TerminalState{});
  terminalState = std::move(saved);
}
