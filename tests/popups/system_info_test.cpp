#include "popups/system_info.h"

#include <string>
#include <vector>

#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

using headless::attrAt;
using headless::rowText;

namespace {

dos::DateTime fixedTime;
int clockReads = 0;
dos::DateTime readFixedTime() {
  ++clockReads;
  return fixedTime;
}

dos::HeapFigures figures;
dos::HeapFigures readFigures() { return figures; }

TEST(FormatDateTime, TwelveHourClockAndTwoDigitYear) {
  struct Case {
    dos::DateTime at;
    const char *date, *time;
  };
  const Case cases[] = {
      {{2024, 3, 9, 0, 30}, "03-09-24", "00:30a"},
      {{2024, 3, 9, 0, 0}, "03-09-24", "00:00a"},
      {{2024, 3, 9, 11, 59}, "03-09-24", "11:59a"},
      {{2024, 3, 9, 12, 5}, "03-09-24", "12:05p"},
      {{2024, 3, 9, 13, 0}, "03-09-24", "01:00p"},
      {{2024, 3, 9, 23, 59}, "03-09-24", "11:59p"},
      {{2000, 1, 1, 8, 7}, "01-01-00", "08:07a"},
      {{1999, 12, 31, 23, 59}, "12-31-99", "11:59p"},
  };
  for (const Case& c : cases) {
    fixedTime = c.at;
    dos::setClock(readFixedTime);
    char date[20], time[20];
    formatDateTime(date, time);
    EXPECT_STREQ(date, c.date);
    EXPECT_STREQ(time, c.time);
  }
  dos::setClock(nullptr);
}

class SystemInfoTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    install();
  }

  // The fixed clock and figures, and ALT-M in slot 0 of the hot keys.
  void install() {
    fixedTime = {2024, 7, 4, 15, 42};
    clockReads = 0;
    dos::setClock(readFixedTime);
    figures = {412344, 7954771968UL, dos::HeapState::Intact, dos::HeapState::Empty};
    dos::setHeapFigures(readFigures);
    ui_state.HotKeyTable.codes[0] = kKeyAltM;
    ui_state.HotKeyTable.handlers[0] = onSystemInfoHotKey;
  }

  // Rows top..top + 10, columns 10 to 72, when the program next waits.
  void captureWhenWaiting(int top) {
    pc().then([this, top] {
      shown_.clear();
      for (int row = top; row <= top + 10; ++row) shown_.push_back(rowText(row, 10, 72));
      frameAttr_ = attrAt(top, 11);
      shadowAttr_ = attrAt(top + 1, 71);
    });
  }

  std::vector<std::string> shown_;
  uint8_t frameAttr_ = 0, shadowAttr_ = 0;
};

// A row of the window, columns 10 to 72: its text between the frame's sides.
std::string inside(const std::string& text) { return " │" + text + std::string(57 - text.size(), ' ') + "│   "; }
std::string frameRow(const char* left, const char* right) {
  std::string row = std::string(" ") + left;
  for (int i = 0; i < 57; ++i) row += "─";
  return row + right + "   ";
}

// Where the terminal is not known (the test machine plays none).
const std::vector<std::string> kWindow = {
    frameRow("┌", "┐"),
    inside("    NEAR FREE: 412344"),
    inside("     FAR FREE: 7954771968"),
    inside("    NEAR HEAP: *OK*"),
    inside("     FAR HEAP: *OK*"),
    inside("  SYSTEM DATE: 07-04-24"),
    inside("  SYSTEM TIME: 03:42p"),
    inside("     TERMINAL: not known"),
    inside(""),
    frameRow("└", "┘"),
    std::string(63, ' '),
};

TEST_F(SystemInfoTest, WindowShowsTheSixLinesAndAKeyClosesIt) {
  for (int rows : {25, 50}) {
    SCOPED_TRACE(rows);
    machine(rows);
    install();
    init_video();
    int top = rows == 50 ? 23 : 11;
    set_colors(7, 0, 0);
    write_text("under the window");
    show_cursor();
    auto video = headless::videoSnapshot();

    pc().key(kKeyAltM);
    pc().idle(2);
    captureWhenWaiting(top);
    pc().key('x');
    pc().key('y');
    EXPECT_EQ(get_key(), 'y');  // the window took 'x'

    ASSERT_EQ(shown_.size(), 11u);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(shown_[i], kWindow[i]) << "row " << top + i;
    EXPECT_EQ(frameAttr_, 0x70);
    EXPECT_EQ(shadowAttr_, 0x08);
    EXPECT_EQ(headless::videoSnapshot(), video);
    EXPECT_EQ(ui_state.screen.cursor_state, 1);
    EXPECT_EQ(popupsState.SystemInfoActive, 0);
    EXPECT_EQ(ui_state.window_count, 0);
  }
}

TEST_F(SystemInfoTest, FiguresAreRedrawnInPlaceWhileNoKeyIsWaiting) {
  pc().key(kKeyAltM);
  pc().idle(1);
  pc().then([] {
    fixedTime.minute = 43;
    figures.nearFree = 7;  // shorter: the old tail stays
    figures.farState = dos::HeapState::Damaged;
  });
  pc().idle(1);
  captureWhenWaiting(11);
  pc().key('x');
  pc().key('y');
  get_key();
  EXPECT_EQ(shown_[1], inside("    NEAR FREE: 712344"));
  EXPECT_EQ(shown_[4], inside("     FAR HEAP: -ERROR-"));
  EXPECT_EQ(shown_[6], inside("  SYSTEM TIME: 03:43p"));
  EXPECT_EQ(clockReads, 3);  // one reading a pass, the first before the window shows
}

TEST_F(SystemInfoTest, AltMInsideReturnsAtOnceAndTheWindowWaitsForAnotherKey) {
  pc().key(kKeyAltM);
  pc().idle(1);
  pc().key(kKeyAltM);  // ends the refresh; the nested call returns at once
  std::string timeRow;
  pc().then([&] {
    EXPECT_EQ(popupsState.SystemInfoActive, 1);
    EXPECT_EQ(ui_state.window_count, 1);
    timeRow = rowText(17, 10, 72);
  });
  pc().idle(3);  // a blocking read does not poll: nothing is redrawn
  pc().key('x');
  pc().key('y');
  EXPECT_EQ(get_key(), 'y');
  EXPECT_EQ(timeRow, kWindow[6]);  // still on screen after the nested ALT-M
  EXPECT_EQ(popupsState.SystemInfoActive, 0);
  EXPECT_EQ(ui_state.window_count, 0);
}

// Records the timeouts the emulated DOS waits for input with.
class PollingBackend : public headless::HeadlessBackend {
 public:
  std::vector<int> timeouts;
  bool waitInput(int timeout_ms) override {
    timeouts.push_back(timeout_ms);
    return HeadlessBackend::waitInput(timeout_ms);
  }
};

TEST_F(SystemInfoTest, RefreshLoopWaitsBetweenPollsAndFlushStaysInstant) {
  PollingBackend backend;
  pc::reset(&backend);
  backend.key(kKeyAltM);
  backend.idle(4);
  backend.key('x');
  backend.text("yz");
  get_key();  // opens the window; 'x' closes it; 'y' is returned
  // The first poll answers at once, the repeated ones wait about 30 ms.
  ASSERT_GE(backend.timeouts.size(), 6u);
  EXPECT_EQ(backend.timeouts[0], -1);  // the read of ALT-M
  EXPECT_EQ(backend.timeouts[1], 0);
  for (std::size_t i = 2; i <= 5; ++i) EXPECT_EQ(backend.timeouts[i], 30) << i;
  backend.timeouts.clear();
  flush_keys();  // after a key read: 'z' dropped, then "none" at once
  EXPECT_EQ(backend.timeouts, (std::vector<int>{0, 0}));
  EXPECT_FALSE(pc::keyBuffered());
  headless::freshMachine();
}

TEST(HeapFigures, AllocatorFiguresAreReported) {
  dos::resetProcessState();
  dos::HeapFigures h = dos::heapFigures();
  EXPECT_GT(h.farFree, 0UL);
  EXPECT_NE(h.nearState, dos::HeapState::Damaged);
  EXPECT_NE(h.farState, dos::HeapState::Damaged);
}

}  // namespace

// The terminal as the program knows it when each pass draws: its name, what
// told it and the keys it keeps, long values wrapped after their labels, and
// what the terminal said shown without its control characters. Answers
// that come while the window is open show at once, the window growing.
TEST_F(SystemInfoTest, TheWindowNamesTheTerminalAsItIsKnownNow) {
  pc().key(kKeyAltM);
  pc().idle(1);
  captureWhenWaiting(11);
  pc().then([this] {
    pc::TerminalFacts pterm{"pterm", {}, "its answerback: Pu\nTTY"};
    for (int i = 1; i <= 10; ++i) pterm.kept.push_back({"CTRL-F" + std::to_string(i), "why"});
    pc().terminal = pterm;
  });
  pc().idle(1);
  std::vector<std::string> before;
  pc().then([&] { before = shown_; });
  captureWhenWaiting(11);
  pc().key('x');
  pc().key('y');
  get_key();
  ASSERT_EQ(before.size(), 11u);
  EXPECT_EQ(before[7], inside("     TERMINAL: not known"));
  ASSERT_EQ(shown_.size(), 11u);
  EXPECT_EQ(shown_[7], inside("     TERMINAL: pterm"));
  EXPECT_EQ(shown_[8], inside("     KNOWN BY: its answerback: Pu?TTY"));
  EXPECT_EQ(shown_[9], inside("    KEPT KEYS: CTRL-F1 CTRL-F2 CTRL-F3 CTRL-F4 CTRL-F5"));
  EXPECT_EQ(shown_[10], inside("               CTRL-F6 CTRL-F7 CTRL-F8 CTRL-F9 CTRL-F10"));
  EXPECT_EQ(ui_state.window_count, 0);
}
