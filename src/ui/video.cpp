/*
 * Finds out what kind of text screen is present and switches its row count. init_video derives the
 * address, access mode and pop-up offset that the screen and window code read from
 * ui_state.screen; set_screen_lines updates the row count after a successful switch.
 */
#include "ui/video.h"

#include "platform/pc/pc.h"
#include "ui/screen.h"
#include "ui/ui_state.h"

namespace {

// {rows, scan-line code, font code} of the text modes that can be selected.
struct LineMode {
  uint8_t rows;
  uint8_t scan_lines;
  uint8_t font;
};

constexpr LineMode LineModeTable[] = {
    {12, 0, 4}, {14, 0, 1}, {21, 1, 4}, {25, 2, 4}, {28, 2, 1}, {43, 1, 2}, {50, 2, 2},
};

// 43 rows give 18 / 2 = 9 and 50 give 12; 28 would give 1, so it has its own value, 2.
int16_t offset_for(int rows) { return static_cast<int16_t>(rows == 28 ? 2 : (rows - 25) / 2); }

// First lets a retrace already under way end, then waits for the next to begin, so the access
// starts at its beginning.
void wait_for_retrace() {
  while (pc::portIn(0x3DA) & 1) {
  }
  while (!(pc::portIn(0x3DA) & 1)) {
  }
}

}  // namespace

int detect_adapter() {
  if (pc::biosEgaInfo() != 0) return 1;
  if (!(pc::biosEquipment() & 0x10)) return 2;
  return 4;
}

int get_screen_lines() { return pc::biosFontRows(); }

void init_video() {
  uint16_t equipment = pc::biosEquipment();
  ui_state.screen.text_segment = (equipment & 0x30) == 0x30 ? 0xB000 : 0xB800;
  ui_state.screen.access_mode = detect_adapter() == 2 ? 1 : 0;
  int lines = get_screen_lines();
  if (lines < 25 || lines > 100) lines = 25;
  ui_state.screen.screen_lines = static_cast<int16_t>(lines);
  if (lines > 25) ui_state.screen.popup_row_offset = offset_for(lines);
}

int set_screen_lines(int rows) {
  if (rows != 25) {
    // The largest row count is measured once by entering the 43/50-line mode. On an adapter that
    // reaches 43, a request for 50 is then lowered to 43.
    if (ui_state.max_lines == 0 && rows > 25) {
      pc::consoleTextMode4350();
      ui_state.max_lines = static_cast<int16_t>(get_screen_lines());
    }
    if (rows > ui_state.max_lines) rows = ui_state.max_lines;
    const LineMode* mode = nullptr;
    for (const auto& m : LineModeTable)
      if (m.rows == rows) {
        mode = &m;
        break;
      }
    if (!mode) return -1;
    if (rows == 50) {
      pc::consoleTextMode4350();
    } else {
      pc::biosSelectScanLines(mode->scan_lines);
      pc::biosSetMode3();
      pc::biosLoadRomFont(mode->font);
    }
  } else {
    pc::consoleTextMode80x25();
  }
  ui_state.screen.screen_lines = static_cast<int16_t>(rows);
  if (rows > 25) ui_state.screen.popup_row_offset = offset_for(rows);
  return 0;
}

uint8_t read_cell_byte_synced(int offset) {
  wait_for_retrace();
  return pc::machine().video[offset];
}

void write_cell_byte_synced(int offset, uint8_t value) {
  wait_for_retrace();
  pc::machine().video[offset] = value;
}
