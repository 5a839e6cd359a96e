/*
 * Draws text and colours on the character-cell screen, keeping its state in ui_state.screen and
 * acting through video memory and BIOS calls. Text goes through write_bytes, which starts at the
 * logical cursor, wraps and scrolls inside the current window, then stores the new position and
 * moves the hardware cursor there. The colour setters store their values, adapt them to a
 * monochrome display and pass the packed attribute to the console. The two cursors are separate:
 * set_text_cursor moves just the logical one, set_cursor just the hardware one.
 */
#include "ui/screen.h"

#include <cstdarg>
#include <cstdio>

#include "platform/pc/pc.h"
#include "ui/video.h"
#include "ui/ui_state.h"

namespace {

// The background is worth 16 and the foreground 1: 14 on 1 gives 16 + 14 = 30 (1Eh). With blink,
// 142 on 1 gives 158 (9Eh).
uint8_t current_attr() {
  return static_cast<uint8_t>((ui_state.screen.bg * 16 + ui_state.screen.fg) & 0xFF);
}

// The monochrome mapping of the three colour operations.
void map_colours() {
  // Detection waits until colours are first mapped. set_colors calls set_border after this, so the
  // border test already sees the detected kind.
  if (ui_state.screen.display_kind == 0) detect_display_kind();
  if (ui_state.screen.display_kind == 2) return;
  // Bright foregrounds become 15 and the others 7, but a nonzero background turns the pair into 0
  // on 7: 14 on 0 becomes 15 on 0, while 14 on 4 becomes 0 on 7.
  ui_state.screen.fg = ui_state.screen.fg > 7 ? 15 : 7;
  if (ui_state.screen.bg > 0) {
    ui_state.screen.bg = 7;
    ui_state.screen.fg = 0;
  }
}

// Zero lines makes the BIOS blank the whole window instead of scrolling it, which is what
// clear_window relies on.
void scroll_or_clear(int lines, uint8_t attr) {
  const ScreenState& s = ui_state.screen;
  pc::biosScrollUp(lines, attr, s.win_top - 1, s.win_left - 1, s.win_bottom - 1, s.win_right - 1);
}

void write_bytes(const char* text, bool colored) {
  int r = ui_state.screen.cursor_row;
  int c = ui_state.screen.cursor_col;
  uint8_t attr = current_attr();
  auto new_line = [&] {
    ++r;
    c = ui_state.screen.win_left;
    // Stepping just past the bottom row scrolls the window and stays on that row. A cursor that
    // was already further down is not pulled back.
    if (r == ui_state.screen.win_bottom + 1) {
      r = ui_state.screen.win_bottom;
      scroll_window_up();
    }
  };
  for (const char* p = text; *p; ++p) {
    auto b = static_cast<uint8_t>(*p);
    if (b == '\n') {
      new_line();
      continue;
    }
    int offset = pc::cellOffset(r, c);
    if (colored) write_cell_byte(offset + 1, attr);
    write_cell_byte(offset, b);
    // The wrap comes as soon as the last column is written, not before the next character, so
    // filling the bottom right cell scrolls the window at once.
    if (c == ui_state.screen.win_right)
      new_line();
    else
      ++c;
  }
  ui_state.screen.cursor_row = static_cast<int16_t>(r);
  ui_state.screen.cursor_col = static_cast<int16_t>(c);
  set_cursor(r, c);
}

constexpr int kPrintBuffer = 2100;

}  // namespace

// ---------------------------------------------------------------------------
// Current window
// ---------------------------------------------------------------------------

const ScreenState& screen_state() { return ui_state.screen; }

void set_text_cursor(int row, int col) {
  ui_state.screen.cursor_row = static_cast<int16_t>(row);
  ui_state.screen.cursor_col = static_cast<int16_t>(col);
}

void set_cursor_state(int state) { ui_state.screen.cursor_state = static_cast<int16_t>(state); }

TextArea current_text_area() {
  const ScreenState& s = ui_state.screen;
  return {s.win_left, s.win_top, s.win_right, s.win_bottom};
}

void set_text_area(TextArea area) {
  ui_state.screen.win_left = area.left;
  ui_state.screen.win_top = area.top;
  ui_state.screen.win_right = area.right;
  ui_state.screen.win_bottom = area.bottom;
}

TextState current_text_state() {
  const ScreenState& s = ui_state.screen;
  return {s.cursor_row, s.cursor_col, current_text_area(), s.fg, s.bg};
}

void set_text_state(const TextState& state) {
  ui_state.screen.cursor_row = state.cursor_row;
  ui_state.screen.cursor_col = state.cursor_col;
  set_text_area(state.area);
  ui_state.screen.fg = state.fg;
  ui_state.screen.bg = state.bg;
}

void use_whole_screen() {
  // The row count is 0 until init_video has run; 25 rows are assumed then.
  int16_t lines = ui_state.screen.screen_lines;
  set_text_area({1, 1, 80, static_cast<int16_t>(lines > 0 ? lines : 25)});
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

void detect_display_kind() { ui_state.screen.display_kind = pc::biosVideoMode() == 7 ? 1 : 2; }

void set_border(int colour) {
  if (ui_state.screen.display_kind == 1) return;
  pc::biosSetBorder(static_cast<uint8_t>(colour));
}

void set_colors(int fg, int bg, int border) {
  ui_state.screen.fg = static_cast<int16_t>(fg);
  ui_state.screen.bg = static_cast<int16_t>(bg);
  ui_state.screen.border = static_cast<int16_t>(border);
  // Mapping must precede packing, or a monochrome console would get the unmapped attribute.
  map_colours();
  pc::consoleSetTextAttr(current_attr());
  set_border(border);
}

void set_fg(int fg) {
  ui_state.screen.fg = static_cast<int16_t>(fg);
  if (ui_state.screen.display_kind != 2) map_colours();
  pc::consoleSetTextAttr(current_attr());
}

void set_bg(int bg) {
  ui_state.screen.bg = static_cast<int16_t>(bg);
  if (ui_state.screen.display_kind != 2) map_colours();
  pc::consoleSetTextAttr(current_attr());
}

// ---------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------

void write_text(const char* text) { write_bytes(text, false); }

void write_text_colored(const char* text) { write_bytes(text, true); }

void print_text(const char* format, ...) {
  char buffer[kPrintBuffer];
  va_list args;
  va_start(args, format);
  // Text beyond 2099 characters is cut off; the last byte of the buffer is for the NUL.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  write_text(buffer);
}

void print_text_colored(const char* format, ...) {
  char buffer[kPrintBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  write_text_colored(buffer);
}

// ---------------------------------------------------------------------------
// Areas
// ---------------------------------------------------------------------------

void scroll_window_up() { scroll_or_clear(1, current_attr()); }

void clear_window() {
  scroll_or_clear(0, current_attr());
  ui_state.screen.cursor_row = ui_state.screen.win_top;
  ui_state.screen.cursor_col = ui_state.screen.win_left;
  set_cursor(ui_state.screen.cursor_row, ui_state.screen.cursor_col);
}

void clear_to_eol() {
  const ScreenState& s = ui_state.screen;
  // The blanked cells take the attribute already under the cursor, not the current colours, so the
  // line keeps its look.
  uint8_t attr = read_cell_byte(pc::cellOffset(s.cursor_row, s.cursor_col) + 1);
  pc::biosScrollUp(0, attr, s.cursor_row - 1, s.cursor_col - 1, s.cursor_row - 1, s.win_right - 1);
  set_cursor(s.cursor_row, s.cursor_col);
}

// Writes just the attribute byte, which follows the character byte in a cell, so the text under
// the rectangle stays. open_window's shadow depends on this.
void paint_rect(int left, int top, int right, int bottom) {
  uint8_t attr = current_attr();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) write_cell_byte(pc::cellOffset(r, c) + 1, attr);
}

// ---------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------

void set_cursor(int row, int col) { pc::biosSetCursor(row - 1, col - 1); }

int hw_cursor_row() {
  int row, col;
  pc::biosGetCursor(row, col);
  return row + 1;
}

// Callers that hand the column back to set_cursor add 1 first, as screen_context and open_window
// do.
int hw_cursor_col() {
  int row, col;
  pc::biosGetCursor(row, col);
  return col;
}

void mark_selection(int row, int col) { pc::markSelection(row, col); }

void hide_cursor() {
  ui_state.screen.cursor_state = 0;
  pc::biosSetCursorShape(0x19, 0);
}

void show_cursor() {
  ui_state.screen.cursor_state = 1;
  // Chosen once and then kept. The high byte is the start line and the low byte the end line:
  // 0607h splits into 6 and 7.
  if (ui_state.screen.normal_cursor_shape == 0)
    ui_state.screen.normal_cursor_shape = (pc::biosEquipment() & 0x10) ? 0x0C0D : 0x0607;
  pc::biosSetCursorShape(static_cast<uint8_t>(ui_state.screen.normal_cursor_shape >> 8),
                         static_cast<uint8_t>(ui_state.screen.normal_cursor_shape & 0xFF));
}

void set_cursor_shape(int start, int end) {
  pc::biosSetCursorShape(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
  // Only the pairs 6-7 and 11-12 count as the normal shape; any other pair is recorded as state 2.
  bool normal = (start == 6 && end == 7) || (start == 11 && end == 12);
  ui_state.screen.cursor_state = normal ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

void screen_context(int mode, ScreenContext* ctx) {
  uint8_t* b = ctx->bytes;
  if (mode == 0) {
    // Each value is cut to one byte, which still holds a blinking foreground such as 142.
    b[0] = static_cast<uint8_t>(ui_state.screen.fg);
    b[1] = static_cast<uint8_t>(ui_state.screen.bg);
    b[2] = static_cast<uint8_t>(ui_state.screen.border);
    b[3] = static_cast<uint8_t>(ui_state.screen.cursor_state);
    b[4] = static_cast<uint8_t>(hw_cursor_row());
    b[5] = static_cast<uint8_t>(hw_cursor_col() + 1);
    return;
  }
  ui_state.screen.fg = b[0];
  ui_state.screen.bg = b[1];
  ui_state.screen.border = b[2];
  ui_state.screen.cursor_state = b[3];
  // Only the hardware cursor goes back; the logical cursor is not part of the context, and callers
  // restore it through TextState.
  set_cursor(b[4], b[5]);
  set_colors(ui_state.screen.fg, ui_state.screen.bg, ui_state.screen.border);
  int state = b[3];
  if (state == 0) {
    hide_cursor();
    return;
  }
  // Makes sure the normal shape is cached before the shape for the saved state replaces it on
  // screen.
  show_cursor();
  bool mono = ui_state.screen.display_kind == 1;
  if (state == 1)
    mono ? set_cursor_shape(11, 12) : set_cursor_shape(6, 7);
  else
    mono ? set_cursor_shape(0, 13) : set_cursor_shape(4, 7);
  // set_cursor_shape has derived a state from the line numbers; the saved value takes its place.
  ui_state.screen.cursor_state = static_cast<int16_t>(state);
}

// ---------------------------------------------------------------------------
// Video-memory bytes
// ---------------------------------------------------------------------------

namespace {
constexpr int kVideoBytes = pc::kColumns * pc::kMaxRows * 2;
}

uint8_t read_cell_byte(int offset) {
  // Offsets outside video memory read as 0, and write_cell_byte drops them, so these two never
  // index past the array.
  if (offset < 0 || offset >= kVideoBytes) return 0;
  if (ui_state.screen.access_mode == 1) return read_cell_byte_synced(offset);
  return pc::machine().video[offset];
}

void write_cell_byte(int offset, uint8_t value) {
  if (offset < 0 || offset >= kVideoBytes) return;
  if (ui_state.screen.access_mode == 1) {
    write_cell_byte_synced(offset, value);
    return;
  }
  pc::machine().video[offset] = value;
}
