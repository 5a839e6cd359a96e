// The window stack: framed, shadowed windows over saved screen areas.
#pragma once

#include <cstdint>

struct WindowRecord {
  int16_t frame;          // 0 none, 1 single line, other double line
  int16_t shadow;         // 1 when the window got a shadow
  uint8_t* saved_buffer;  // the saved screen area, owned; freed on close
  int16_t area_left, area_top, area_right, area_bottom;  // saved area
  int16_t prev_left, prev_top, prev_right, prev_bottom;  // window before
  int16_t hw_row, hw_col;                  // hardware cursor before (1-based)
  int16_t prev_cursor_row, prev_cursor_col;  // logical cursor before
  int16_t prev_fg, prev_bg;                // colours before
  int16_t prev_selection_row, prev_selection_col;  // selection before (1-based)
};

inline constexpr int kMaxWindows = 24;

// The open windows, window_stack[0 .. window_count - 1], each owning its
// saved screen area: the ui state record's fields (ui_state.h).
extern WindowRecord (&window_stack)[kMaxWindows];
extern int16_t& window_count;

void open_window(int left, int top, int right, int bottom, int fg, int bg, int frame, int shadow);
void close_window();

// Closes every open window without restoring anything: their buffers are
// freed (reset_ui_state).
void reset_window_stack();

// Internal operations, visible for tests.
void draw_window();

// The one copy of a screen rectangle to a buffer and back: rows top to
// bottom, each row's cells left to right, two bytes a cell (character, then
// attribute), no gaps; cells off the screen are left out. The window stack
// moves each row with one block copy; the critical-error box goes byte by
// byte through read_cell_byte and write_cell_byte (access_mode).
enum class RectAccess { block, by_cell };
void save_rect(int left, int top, int right, int bottom, uint8_t* buffer,
               RectAccess access = RectAccess::block);
void restore_rect(int left, int top, int right, int bottom, const uint8_t* buffer,
                  RectAccess access = RectAccess::block);
