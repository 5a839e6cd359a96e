/*
 * Checks how the video setup reads the machine and how the number of screen lines is changed. Each
 * case first sets the machine's fields and then calls init_video, which derives the segment,
 * access mode, line count and popup offset in ui_state.screen from them. Later calls such as
 * write_text and set_screen_lines work from that state, so the order matters.
 */
#include "ui/video.h"

#include "platform/pc/pc.h"
#include "support/fixture.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

class VideoTest : public MachineTest {};

struct AdapterCase {
  uint16_t equipment;
  uint8_t ega;
  uint16_t segment;
  int adapter;
  int access;
};

TEST_F(VideoTest, AdapterDetection) {
  // Equipment 0x0030 selects segment 0xB000 and 0x0020 selects 0xB800. An egaInfo of 0x60 gives
  // adapter 1 with either; with 0 the equipment decides between 4 and 2, and 2 alone gets access
  // mode 1.
  for (AdapterCase c : {AdapterCase{0x0020, 0x60, 0xB800, 1, 0}, {0x0030, 0x00, 0xB000, 4, 0},
                        {0x0030, 0x60, 0xB000, 1, 0}, {0x0020, 0x00, 0xB800, 2, 1}}) {
    machine(25);
    pc::machine().equipment = c.equipment;
    pc::machine().egaInfo = c.ega;
    init_video();
    EXPECT_EQ(detect_adapter(), c.adapter) << std::hex << c.equipment;
    EXPECT_EQ(ui_state.screen.text_segment, c.segment);
    EXPECT_EQ(ui_state.screen.access_mode, c.access);
  }
}

TEST_F(VideoTest, CgaWritesWaitForRetrace) {
  pc::machine().egaInfo = 0;
  init_video();
  // Waiting for the retrace means reading a port, so a higher count shows that the write waited.
  uint32_t before = pc::machine().portReads;
  write_text("hi");
  EXPECT_GT(pc::machine().portReads, before);
  EXPECT_EQ(headless::charAt(1, 1), 'h');
}

struct RowsCase {
  int terminalRows;
  int lines;
  int offset;
};

TEST_F(VideoTest, ScreenLinesAndPopupOffset) {
  // Terminals of 24 and 101 rows fall back to 25 lines. The offset is half the extra lines, with
  // halves going to the even number: 28 gives 1.5 and so 2, 50 gives 12.5 and so 12.
  for (RowsCase c : {RowsCase{24, 25, 0}, {101, 25, 0}, {25, 25, 0}, {28, 28, 2}, {30, 30, 2},
                     {43, 43, 9}, {50, 50, 12}}) {
    machine(c.terminalRows);
    ui_state.screen.screen_lines = 0;
    init_video();
    EXPECT_EQ(ui_state.screen.screen_lines, c.lines) << c.terminalRows;
    EXPECT_EQ(ui_state.screen.popup_row_offset, c.offset) << c.terminalRows;
  }
}

TEST_F(VideoTest, SetScreenLinesOnVga) {
  init_video();
  EXPECT_EQ(set_screen_lines(28), 0);
  EXPECT_EQ(ui_state.max_lines, 50);
  EXPECT_EQ(pc::machine().scanLineCode, 2);
  EXPECT_EQ(pc::machine().fontCode, 1);
  EXPECT_EQ(ui_state.screen.screen_lines, 28);
  EXPECT_EQ(ui_state.screen.popup_row_offset, 2);
  EXPECT_EQ(get_screen_lines(), 28);

  EXPECT_EQ(set_screen_lines(43), 0);
  EXPECT_EQ(pc::machine().scanLineCode, 1);
  EXPECT_EQ(pc::machine().fontCode, 2);
  EXPECT_EQ(get_screen_lines(), 43);
  EXPECT_EQ(ui_state.screen.popup_row_offset, 9);

  // A refused count returns -1 and leaves the 43 lines in force.
  EXPECT_EQ(set_screen_lines(30), -1);
  EXPECT_EQ(ui_state.screen.screen_lines, 43);

  EXPECT_EQ(set_screen_lines(25), 0);
  EXPECT_EQ(get_screen_lines(), 25);
  EXPECT_EQ(ui_state.screen.popup_row_offset, 9);  // left as it was
}

TEST_F(VideoTest, FirstRequestAboveTwentyFiveOnVgaAndEga) {
  init_video();
  EXPECT_EQ(set_screen_lines(43), 0);
  EXPECT_EQ(ui_state.max_lines, 50);
  EXPECT_EQ(ui_state.screen.screen_lines, 43);

  machine(25);
  pc::machine().vga = false;  // EGA: the 43/50-line mode gives 43
  init_video();
  // The request for 50 succeeds although the screen ends up with 43 lines, so callers must read
  // the count back.
  EXPECT_EQ(set_screen_lines(50), 0);
  EXPECT_EQ(ui_state.max_lines, 43);
  EXPECT_EQ(ui_state.screen.screen_lines, 43);
  EXPECT_EQ(get_screen_lines(), 43);
}
