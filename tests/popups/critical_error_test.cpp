/*
 * Drives the critical-error box from start to finish on a simulated machine. Input and callbacks
 * are queued first; then either criticalErrorHandler is called directly, or a dos call meets a
 * failure with the handler installed, and the queue answers the box while that call is still
 * running. A callback queued ahead of the answer copies the box into the fixture, because the
 * screen beneath is put back before control returns. Retry shows as a result of 1 or a file call
 * that succeeds, abort as a result of 2 or a program end with status 1.
 */
#include "popups/critical_error.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

using headless::attrAt;
using headless::rowText;

namespace {

constexpr KeyCode kKeyShiftF1 = pc::kExtendedKeyBase + 84;

// Row 12 of the box (columns 10 to 51) for a message line.
std::string messageRow(const std::string& text) {
  std::string inner = text;
  // Pads by bytes, which equal columns while the text is plain ASCII. With a blank and a frame
  // line on both sides the row has 1 + 1 + 38 + 1 + 1 = 42 columns, as columns 10 to 51 do; longer
  // text would be cut here.
  inner.resize(38, ' ');
  return " │" + inner + "│ ";
}

// Entry i is screen row 10 + i, 42 columns wide. Its first character is column 10, so in the last
// entry the A of Abort falls on column 26 and the R of Retry on 35; the click test relies on these
// places.
const std::vector<std::string> kBoxRows = {
    " ┌─┤ CRITICAL·ERROR ├───────────────────┐ ",
    " │                                      │ ",
    "",  // the message row
    " │                                      │ ",
    " └────────────┤ Abort or Retry (A/R)? ├─┘ ",
};

// Counts of hot-key handler runs.
int shellRuns, infoRuns, helpRuns;

// Provides four hot keys whose handlers just count, and a directory with a small MO.CFG whose
// first byte, '4', tells the old contents from new ones. The capture members are filled by
// captureBoxWhenWaiting and read after the handler returns.
class CriticalErrorTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The handlers are lambdas without captures, so the counters are globals; they outlive a
    // fixture and have to start from zero here.
    shellRuns = infoRuns = helpRuns = 0;
    ui_state.HotKeyTable.codes[0] = kKeyAltS;
    ui_state.HotKeyTable.handlers[0] = [] { ++shellRuns; };
    ui_state.HotKeyTable.codes[1] = kKeyAltM;
    ui_state.HotKeyTable.handlers[1] = [] { ++infoRuns; };
    ui_state.HotKeyTable.codes[2] = kKeyF1;
    ui_state.HotKeyTable.handlers[2] = [] { ++helpRuns; };
    ui_state.HotKeyTable.codes[3] = kKeyShiftF1;  // the spare help key
    ui_state.HotKeyTable.handlers[3] = [] { ++helpRuns; };
    path_ = std::filesystem::temp_directory_path() / ("mo-cfg-crit-" + std::to_string(getpid()));
    std::filesystem::create_directories(path_);
    file_ = (path_ / "MO.CFG").string();
    FILE* f = std::fopen(file_.c_str(), "w");
    std::fputs("42\n", f);
    std::fclose(f);
  }
  void TearDown() override { std::filesystem::remove_all(path_); }

  // Fills the screen with a pattern of every character and attribute.
  void fillScreen() {
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        int offset = pc::cellOffset(row, col);
        // The cast keeps the low byte: row 10, column 10 gives 810, stored as 42. Neighbouring
        // cells differ, so a shifted or partial restore shows up.
        pc::machine().video[offset] = static_cast<uint8_t>(row * 80 + col);
        pc::machine().video[offset + 1] = static_cast<uint8_t>(row * 7 + col * 3);
      }
  }

  // Rows 10 to 14, columns 10 to 51, as shown when the program next waits.
  void captureBoxWhenWaiting() {
    // Queue this before the key that answers: the callback runs at the program's wait with the box
    // still up, and once the answer is taken the box is gone.
    pc().then([this] {
      box_.clear();
      for (int row = 10; row <= 14; ++row) box_.push_back(rowText(row, 10, 51));
      messageAttr_ = attrAt(12, 12);
      frameAttr_ = attrAt(12, 11);
      edgeAttr_ = attrAt(12, 51);
    });
  }

  std::filesystem::path path_;
  std::string file_;
  std::vector<std::string> box_;
  uint8_t messageAttr_ = 0, frameAttr_ = 0, edgeAttr_ = 0;
};

TEST_F(CriticalErrorTest, BoxNamesEveryErrorCode) {
  // Indexed by code. Codes 3 to 7, 11 and 12 share the unspecified text but still show their own
  // number in the row.
  const char* const messages[] = {
      "Write Protected Disk",     "Invalid Drive",          "Drive Not Ready",
      "Unspecified System Error", "Unspecified System Error", "Unspecified System Error",
      "Unspecified System Error", "Unspecified System Error", "Sector Not Found",
      "Printer Out Of Paper",     "Printer Not Responding",   "Unspecified System Error",
      "Unspecified System Error",
  };
  for (int code = 0; code <= 12; ++code) {
    SCOPED_TRACE(code);
    captureBoxWhenWaiting();
    pc().key('r');
    // Only the low byte of the code counts.
    EXPECT_EQ(criticalErrorHandler(0x300 | code), 1);
    ASSERT_EQ(box_.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      std::string want =
          i == 2 ? messageRow(" ERR# " + std::to_string(code) + ": " + messages[code]) : kBoxRows[i];
      EXPECT_EQ(box_[i], want) << "row " << 10 + i;
    }
    EXPECT_EQ(messageAttr_, 0x4E);  // yellow on red inside the frame
    EXPECT_EQ(frameAttr_, 0x70);    // black on grey frame
    EXPECT_EQ(edgeAttr_, 0x70);     // column 51 blank in black on grey
  }
}

TEST_F(CriticalErrorTest, MonochromeMessageIsNotRed) {
  machine(25, true);
  captureBoxWhenWaiting();
  pc().key('R');
  criticalErrorHandler(2);
  EXPECT_EQ(box_[2], messageRow(" ERR# 2: Drive Not Ready"));
  EXPECT_EQ(messageAttr_, 0x0F);
  EXPECT_EQ(frameAttr_, 0x70);
}

TEST_F(CriticalErrorTest, DeviceErrnosReachTheBoxAndRetrySucceeds) {
  struct Case {
    int err;
    const char* row;
  };
  const Case cases[] = {
      {EROFS, " ERR# 0: Write Protected Disk"}, {ENXIO, " ERR# 1: Invalid Drive"},
      {ENODEV, " ERR# 1: Invalid Drive"},       {ENOMEDIUM, " ERR# 2: Drive Not Ready"},
      {ETIMEDOUT, " ERR# 2: Drive Not Ready"},  {EHOSTDOWN, " ERR# 2: Drive Not Ready"},
      {EIO, " ERR# 8: Sector Not Found"},
  };
  installCriticalErrorHandler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Emptied so that a round in which no box appears fails at the size check instead of passing
    // on the rows of the round before.
    box_.clear();
    // One failure and one 'r': the open is tried again inside the same dos::open call, which then
    // returns a usable file.
    dos::injectFault(dos::Op::Open, c.err);
    captureBoxWhenWaiting();
    pc().key('r');
    dos::File* f = dos::open(file_.c_str(), "r");
    ASSERT_NE(f, nullptr);  // the repeated open worked
    EXPECT_EQ(dos::getc(f), '4');
    dos::close(f);
    ASSERT_EQ(box_.size(), 5u);
    EXPECT_EQ(box_[2], messageRow(c.row));
  }
}

TEST_F(CriticalErrorTest, RetryLeavesScreenAndTextStateAsTheyWere) {
  installCriticalErrorHandler();
  fillScreen();
  set_colors(3, 1, 5);
  ui_state.screen.win_left = 5, ui_state.screen.win_top = 6, ui_state.screen.win_right = 70, ui_state.screen.win_bottom = 20;
  ui_state.screen.cursor_row = 7, ui_state.screen.cursor_col = 9;
  set_cursor(8, 11);
  show_cursor();
  ScreenState before = ui_state.screen;
  auto video = headless::videoSnapshot();

  dos::injectFault(dos::Op::Read, EIO, 2);  // fails twice, then reads
  // One answer for each of the two failures, in both cases of the letter. With a single key the
  // second box would go unanswered.
  pc().key('r');
  pc().key('R');
  dos::File* f = dos::open(file_.c_str(), "r");
  EXPECT_EQ(dos::getc(f), '4');
  dos::close(f);

  EXPECT_EQ(headless::videoSnapshot(), video);
  EXPECT_EQ(ui_state.screen.win_left, before.win_left);
  EXPECT_EQ(ui_state.screen.win_top, before.win_top);
  EXPECT_EQ(ui_state.screen.win_right, before.win_right);
  EXPECT_EQ(ui_state.screen.win_bottom, before.win_bottom);
  EXPECT_EQ(ui_state.screen.cursor_row, before.cursor_row);
  EXPECT_EQ(ui_state.screen.cursor_col, before.cursor_col);
  EXPECT_EQ(ui_state.screen.fg, 3);
  EXPECT_EQ(ui_state.screen.bg, 1);
  EXPECT_EQ(ui_state.screen.border, 5);
  EXPECT_EQ(ui_state.screen.cursor_state, 1);
  EXPECT_EQ(hw_cursor_row(), 8);
  EXPECT_EQ(hw_cursor_col(), 10);
  EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
}

TEST_F(CriticalErrorTest, OtherKeysWaitAndHotKeysThatOpenFilesStayOff) {
  // ALT-S, F1 and the spare SHIFT-F1 must not start while the error is
  // pending; ALT-M may.
  pc().text("xq ");
  pc().key(27);
  pc().key(kKeyF1);
  pc().key(kKeyShiftF1);
  pc().key(kKeyAltS);
  pc().key(kKeyAltM);
  pc().key(kKeyUp);  // cursor up
  // Queued after the keys that must not answer and before 'r', so the capture proves that the box
  // outlasted the earlier ones.
  captureBoxWhenWaiting();
  pc().key('r');
  EXPECT_EQ(criticalErrorHandler(2), 1);
  EXPECT_EQ(box_[2], messageRow(" ERR# 2: Drive Not Ready"));  // still waiting then
  EXPECT_EQ(shellRuns, 0);
  EXPECT_EQ(helpRuns, 0);
  EXPECT_EQ(infoRuns, 1);
  // Once the box is answered the barred slots must hold their codes again, or those hot keys would
  // stay dead after one error.
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], kKeyAltS);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], kKeyF1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[3], kKeyShiftF1);
}

TEST_F(CriticalErrorTest, AbortEndsProgramWithStatusOne) {
  for (int key : {'a', 'A'}) {
    SCOPED_TRACE(key);
    machine(25);
    installCriticalErrorHandler();
    fillScreen();
    auto video = headless::videoSnapshot();
    ui_state.screen.win_left = 1, ui_state.screen.win_top = 1, ui_state.screen.win_right = 80, ui_state.screen.win_bottom = 25;
    set_colors(7, 0, 0);
    dos::injectFault(dos::Op::Open, ENOMEDIUM);
    pc().text("x");
    pc().key(key);
    // dos::open does not come back here: abort ends the program inside it, and runToExit turns
    // that end into a status the test can check.
    int status = testing_support::runToExit([&] { dos::open(file_.c_str(), "r"); });
    EXPECT_EQ(status, 1);
    // The area in use was cleared, the rectangle under the box put back.
    EXPECT_EQ(rowText(1), std::string(80, ' '));
    EXPECT_EQ(rowText(25), std::string(80, ' '));
    // The pattern surviving in the rectangle, with blanks around it, shows the order: clear first,
    // then put the saved cells back. The other way round these cells would be blank too.
    for (int row = 10; row <= 14; ++row)
      for (int col = 10; col <= 51; ++col) {
        int offset = pc::cellOffset(row, col);
        ASSERT_EQ(pc::machine().video[offset], video[offset]) << row << "," << col;
        ASSERT_EQ(pc::machine().video[offset + 1], video[offset + 1]) << row << "," << col;
      }
    EXPECT_EQ(attrAt(9, 10), 0x07);
    // The program's handler is out of the way as the program ends.
    EXPECT_NE(dos::getCriticalVector(), &criticalErrorHandler);
  }
}

TEST_F(CriticalErrorTest, AbortDuringSaveLeavesNoNewFileBehind) {
  installCriticalErrorHandler();
  for (dos::Op op : {dos::Op::Write, dos::Op::Close}) {
    dos::File* f = dos::open(file_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(dos::write(f, "7\n", 2), 0);  // kept until the close saves it
    // Set after the write call has succeeded, so the failure happens inside dos::close, in one
    // round for Write and in the other for Close.
    dos::injectFault(op, EIO);
    pc().key('a');
    EXPECT_EQ(testing_support::runToExit([&] { dos::close(f); }), 1);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"MO.CFG"});
  FILE* in = std::fopen(file_.c_str(), "r");
  EXPECT_EQ(std::fgetc(in), '4');  // the old file is untouched
  std::fclose(in);
}

TEST_F(CriticalErrorTest, ScreenRectsCopyRowAfterRowTwoBytesACell) {
  fillScreen();
  auto video = headless::videoSnapshot();
  // 42 columns by 5 rows at 2 bytes a cell is 420 bytes, 84 to a row. So byte 83 is the attribute
  // at column 51 of the first row, and byte 84 the character at column 10 of the next.
  uint8_t buffer[42 * 5 * 2];
  saveScreenRect(10, 10, 51, 14, buffer);
  EXPECT_EQ(buffer[0], video[pc::cellOffset(10, 10)]);
  EXPECT_EQ(buffer[1], video[pc::cellOffset(10, 10) + 1]);
  EXPECT_EQ(buffer[83], video[pc::cellOffset(10, 51) + 1]);
  EXPECT_EQ(buffer[84], video[pc::cellOffset(11, 10)]);
  EXPECT_EQ(buffer[419], video[pc::cellOffset(14, 51) + 1]);
  set_colors(7, 0, 0);
  clear_window();
  restoreScreenRect(10, 10, 51, 14, buffer);
  for (int i = 0; i < 420; i += 2) {
    // For i = 86 this gives row 11 and column 11: one full row of 84 bytes, then one cell.
    int row = 10 + i / 84, col = 10 + (i % 84) / 2;
    ASSERT_EQ(headless::charAt(row, col), buffer[i]);
    ASSERT_EQ(attrAt(row, col), buffer[i + 1]);
  }
  EXPECT_EQ(headless::charAt(10, 9), ' ');
  EXPECT_EQ(headless::charAt(15, 10), ' ');
}

TEST_F(CriticalErrorTest, InstallAndRestoreAlternate) {
  dos::CriticalHandler dosOwn = dos::getCriticalVector();
  installCriticalErrorHandler();
  EXPECT_EQ(popupsState.PreviousCriticalErrorVector, dosOwn);
  EXPECT_EQ(dos::getCriticalVector(), &criticalErrorHandler);
  // Between two installs the old vector must come back; otherwise the second install would save
  // the program's own handler as the previous one.
  restoreCriticalErrorVector();
  EXPECT_EQ(dos::getCriticalVector(), dosOwn);
  installCriticalErrorHandler();
  EXPECT_EQ(popupsState.PreviousCriticalErrorVector, dosOwn);
}

TEST_F(CriticalErrorTest, BoxLooksTheSameOnFiftyRows) {
  machine(50);
  captureBoxWhenWaiting();
  pc().key('r');
  criticalErrorHandler(10);
  EXPECT_EQ(box_[0], kBoxRows[0]);
  EXPECT_EQ(box_[2], messageRow(" ERR# 10: Printer Not Responding"));
  EXPECT_EQ(box_[4], kBoxRows[4]);
}

// A write-protected medium for real: a small memory file system mounted
// read-only. Needs root; skipped otherwise.
TEST_F(CriticalErrorTest, ReadOnlyFileSystemAsksAndRetryAfterUnprotecting) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  std::string mnt = (path_ / "floppy").string();
  std::filesystem::create_directories(mnt);
  if (mount("mo-cfg-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
  // Unmounts also when a failed ASSERT returns early, and before TearDown deletes the directory.
  // MNT_DETACH lets go of the mount even while a file on it is open.
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{mnt};
  ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

  installCriticalErrorHandler();
  std::string target = mnt + "/MO.KEY";
  // The order matters: copy the box, lift the protection, then answer. With 'r' ahead of the
  // remount the open would meet the read-only file system again.
  captureBoxWhenWaiting();
  // The user takes the write protection off, then answers R.
  pc().then([&] { ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT, nullptr), 0); });
  pc().key('r');
  dos::File* f = dos::open(target.c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(box_[2], messageRow(" ERR# 0: Write Protected Disk"));
  EXPECT_EQ(dos::write(f, "1\n", 2), 0);
  EXPECT_TRUE(dos::close(f).saved());
  EXPECT_TRUE(std::filesystem::exists(target));

  // Protected again, abort ends the program.
  ASSERT_EQ(mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  pc().key('a');
  EXPECT_EQ(testing_support::runToExit([&] { dos::open(target.c_str(), "w"); }), 1);
}

}  // namespace

// A click on "Abort" or its A answers as A does, one on "Retry" or its R as
// R; a click anywhere else, or with another button, waits on (for the key
// after it, the other answer).
TEST_F(CriticalErrorTest, ClicksOnAAndRAnswer) {
  // Columns follow from the last entry of kBoxRows: 26 to 30 Abort, 35 to 39 Retry, 42 the A and
  // 44 the R. Column 31 is the gap after Abort and 43 the slash.
  const struct {
    int row, col, button;
    int answer;  // what the click answers: 1 retry, 2 abort, 0 nothing
  } cases[] = {
      {14, 26, 0, 2}, {14, 30, 0, 2}, {14, 42, 0, 2},  // Abort, its A in (A/R)
      {14, 35, 0, 1}, {14, 39, 0, 1}, {14, 44, 0, 1},  // Retry, its R
      {14, 43, 0, 0}, {14, 31, 0, 0}, {12, 26, 0, 0}, {14, 42, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col) + " button " + std::to_string(c.button));
    // A click that answers leaves the key after it unread, so the next case needs a machine of its
    // own.
    machine(25);
    pc().click(c.row, c.col, c.button);
    pc().idle(1);
    // The key gives the opposite answer to the click: at row 14, column 26 the click should return
    // 2, while an ignored click would let 'r' return 1. Where the click should do nothing, 'r'
    // answers and 1 is expected.
    pc().key(c.answer == 1 ? 'a' : 'r');
    EXPECT_EQ(criticalErrorHandler(2), c.answer == 0 ? 1 : c.answer);
  }
}
