/*
 * Draws text and colours into video memory and keeps the shared screen record in step with it.
 * Text calls start at the logical cursor, wrap and scroll within the current window, then store
 * the new position and move the hardware cursor there. Colour calls store their values, map them
 * for a monochrome display and pass the resulting attribute to the console. Positions count from 1
 * here and are reduced by one for the BIOS calls.
 */
#include "ui/screen.h"

#include <cstdarg>
#include <cstdio>

#include "platform/pc/pc.h"
#include "ui/video.h"

namespace {

// Background goes in the high four bits, foreground in the low ones: fg 14 on bg 4 gives 4 * 16 +
// 14 = 78 (4Eh). With fg 135 the extra 128 sets the top bit, which is blink.
uint8_t current_attr() { return static_cast<uint8_t>((screen.bg * 16 + screen.fg) & 0xFF); }

// The monochrome mapping of the three colour operations.
void map_colours() {
  if (screen.display_kind == 0) detect_display_kind();
  if (screen.display_kind == 2) return;
  // Foregrounds collapse to bright or normal: 14 becomes 15 and 3 becomes 7. Any nonzero
  // background then overrides that with 0 on 7, reverse video. Mapped pairs map to themselves, so
  // running this again changes nothing.
  screen.fg = screen.fg > 7 ? 15 : 7;
  if (screen.bg > 0) {
    screen.bg = 7;
    screen.fg = 0;
  }
}

// A line count of 0 makes the BIOS blank the whole rectangle, which is how clear_window uses this.
void scroll_or_clear(int lines, uint8_t attr) {
  pc::biosScrollUp(lines, attr, screen.win_top - 1, screen.win_left - 1, screen.win_bottom - 1,
                   screen.win_right - 1);
}

void write_bytes(const char* text, bool colored) {
  int r = screen.cursor_row;
  int c = screen.cursor_col;
  uint8_t attr = current_attr();
  auto new_line = [&] {
    ++r;
    c = screen.win_left;
    // Only a step just past the bottom row scrolls; the cursor then stays on that row, which the
    // scroll has blanked.
    if (r == screen.win_bottom + 1) {
      r = screen.win_bottom;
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
    // Each cell is a character byte followed by its attribute byte, hence the offset plus one.
    if (colored) write_cell_byte(offset + 1, attr);
    write_cell_byte(offset, b);
    // The wrap happens as soon as the last column is filled, not when the next character arrives.
    // A line of exactly the window's width followed by a line feed therefore moves down two rows,
    // and filling the bottom right cell scrolls at once.
    if (c == screen.win_right)
      new_line();
    else
      ++c;
  }
  screen.cursor_row = static_cast<int16_t>(r);
  screen.cursor_col = static_cast<int16_t>(c);
  set_cursor(r, c);
}

constexpr int kPrintBuffer = 2100;

}  // namespace

// ---------------------------------------------------------------------------
// Current window
// ---------------------------------------------------------------------------

TextArea current_text_area() { return {screen.win_left, screen.win_top, screen.win_right, screen.win_bottom}; }

void set_text_area(TextArea area) {
  screen.win_left = area.left;
  screen.win_top = area.top;
  screen.win_right = area.right;
  screen.win_bottom = area.bottom;
}

TextState current_text_state() {
  return {screen.cursor_row, screen.cursor_col, current_text_area(), screen.fg, screen.bg};
}

void set_text_state(const TextState& state) {
  screen.cursor_row = state.cursor_row;
  screen.cursor_col = state.cursor_col;
  set_text_area(state.area);
  screen.fg = state.fg;
  screen.bg = state.bg;
}

void use_whole_screen() {
  // screen_lines is 0 until the video mode is set up, and 25 rows are assumed until then.
  set_text_area({1, 1, 80, static_cast<int16_t>(screen.screen_lines > 0 ? screen.screen_lines : 25)});
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

void detect_display_kind() { screen.display_kind = pc::biosVideoMode() == 7 ? 1 : 2; }

void set_border(int colour) {
  if (screen.display_kind == 1) return;
  pc::biosSetBorder(static_cast<uint8_t>(colour));
}

void set_colors(int fg, int bg, int border) {
  screen.fg = static_cast<int16_t>(fg);
  screen.bg = static_cast<int16_t>(bg);
  screen.border = static_cast<int16_t>(border);
  // Mapping comes first: it detects the display kind if that is still unknown, which set_border
  // tests, and it fixes the colours that current_attr packs.
  map_colours();
  pc::consoleSetTextAttr(current_attr());
  set_border(border);
}

void set_fg(int fg) {
  screen.fg = static_cast<int16_t>(fg);
  // On a monochrome display with a nonzero background the mapping forces the foreground back to 0,
  // whatever was asked for.
  if (screen.display_kind != 2) map_colours();
  pc::consoleSetTextAttr(current_attr());
}

void set_bg(int bg) {
  screen.bg = static_cast<int16_t>(bg);
  if (screen.display_kind != 2) map_colours();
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
  // Longer output is cut to 2099 characters plus the NUL.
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
  screen.cursor_row = screen.win_top;
  screen.cursor_col = screen.win_left;
  set_cursor(screen.cursor_row, screen.cursor_col);
}

void clear_to_eol() {
  // The blanks take the attribute of the cell under the cursor, not the current colours, so the
  // rest of the row keeps the look it has there.
  uint8_t attr = read_cell_byte(pc::cellOffset(screen.cursor_row, screen.cursor_col) + 1);
  pc::biosScrollUp(0, attr, screen.cursor_row - 1, screen.cursor_col - 1, screen.cursor_row - 1,
                   screen.win_right - 1);
  set_cursor(screen.cursor_row, screen.cursor_col);
}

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

int hw_cursor_col() {
  int row, col;
  pc::biosGetCursor(row, col);
  return col;
}

void mark_selection(int row, int col) { pc::markSelection(row, col); }

void hide_cursor() {
  screen.cursor_state = 0;
  pc::biosSetCursorShape(0x19, 0);
}

void show_cursor() {
  screen.cursor_state = 1;
  if (screen.normal_cursor_shape == 0)
    screen.normal_cursor_shape = (pc::biosEquipment() & 0x10) ? 0x0C0D : 0x0607;
  pc::biosSetCursorShape(static_cast<uint8_t>(screen.normal_cursor_shape >> 8),
                         static_cast<uint8_t>(screen.normal_cursor_shape & 0xFF));
}

void set_cursor_shape(int start, int end) {
  pc::biosSetCursorShape(static_cast<uint8_t>(start), static_cast<uint8_t>(end));
  bool normal = (start == 6 && end == 7) || (start == 11 && end == 12);
  screen.cursor_state = normal ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

void screen_context(int mode, ScreenContext* ctx) {
  uint8_t* b = ctx->bytes;
  if (mode == 0) {
    b[0] = static_cast<uint8_t>(screen.fg);
    b[1] = static_cast<uint8_t>(screen.bg);
    b[2] = static_cast<uint8_t>(screen.border);
    b[3] = static_cast<uint8_t>(screen.cursor_state);
    b[4] = static_cast<uint8_t>(hw_cursor_row());
    // hw_cursor_col counts from 0 while set_cursor expects 1, so the column is adjusted on saving.
    b[5] = static_cast<uint8_t>(hw_cursor_col() + 1);
    return;
  }
  screen.fg = b[0];
  screen.bg = b[1];
  screen.border = b[2];
  screen.cursor_state = b[3];
  // Only the hardware cursor moves; the logical cursor and the window are not part of the context.
  set_cursor(b[4], b[5]);
  set_colors(screen.fg, screen.bg, screen.border);
  int state = b[3];
  if (state == 0) {
    hide_cursor();
    return;
  }
  show_cursor();
  bool mono = screen.display_kind == 1;
  // The exact shape was not saved, only its state, so state 2 comes back as a fixed tall cursor
  // for the display kind.
  if (state == 1)
    mono ? set_cursor_shape(11, 12) : set_cursor_shape(6, 7);
  else
    mono ? set_cursor_shape(0, 13) : set_cursor_shape(4, 7);
  // The calls above set cursor_state themselves, so the saved value is written last.
  screen.cursor_state = static_cast<int16_t>(state);
}

// ---------------------------------------------------------------------------
// Video-memory bytes
// ---------------------------------------------------------------------------

namespace {
constexpr int kVideoBytes = pc::kColumns * pc::kMaxRows * 2;
}

uint8_t read_cell_byte(int offset) {
  // Offsets outside the text page read as 0, and write_cell_byte ignores them, so drawing that
  // runs off the page leaves memory alone.
  if (offset < 0 || offset >= kVideoBytes) return 0;
  if (screen.access_mode == 1) return read_cell_byte_synced(offset);
  return pc::machine().video[offset];
}

void write_cell_byte(int offset, uint8_t value) {
  if (offset < 0 || offset >= kVideoBytes) return;
  if (screen.access_mode == 1) {
    write_cell_byte_synced(offset, value);
    return;
  }
  pc::machine().video[offset] = value;
}
