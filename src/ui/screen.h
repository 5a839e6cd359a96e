// Screen output: the one text-screen state, colours, text, areas, cursor.
//
// Positions count from 1 (row 1..screen_lines, column 1..80); rectangles are
// left, top, right, bottom, both corners included. Text is NUL-terminated
// code page 437; only the line feed is interpreted.
#pragma once

#include <cstdint>

struct ScreenState {
  int16_t cursor_row = 1;     // logical cursor: where the next output starts
  int16_t cursor_col = 1;
  int16_t win_left = 1;       // current window, inclusive: text wraps at
  int16_t win_top = 1;        //   win_right and scrolls at win_bottom
  int16_t win_right = 80;
  int16_t win_bottom = 25;
  int16_t fg = 7;             // current colours; fg + 128 sets the blink bit
  int16_t bg = 0;
  int16_t border = 0;         // border colour, passed back to set_colors
  int16_t cursor_state = 1;   // 0 hidden, 1 normal shape, 2 other shape
  int16_t display_kind = 0;   // 0 undetected, 1 monochrome, 2 colour
  int16_t access_mode = 0;    // 0 direct video access, 1 retrace-synchronised
  uint16_t text_segment = 0xB800;  // paragraph of text video memory
  int16_t screen_lines = 0;   // text rows, set by init_video
  int16_t popup_row_offset = 0;    // rows pop-ups move down on tall screens
  uint16_t normal_cursor_shape = 0;  // cached by show_cursor: 0C0Dh or 0607h

  bool operator==(const ScreenState&) const = default;
};

// Colours, border, cursor state and hardware cursor position of a pop-up's
// caller: foreground, background, border, cursor state, row, column (1-based).
struct ScreenContext {
  uint8_t bytes[6];
};

// The text-screen state (the ui state record's, ui_state.h), to read.
const ScreenState& screen_state();
// Moves the logical cursor: the next output starts at row, col.
void set_text_cursor(int row, int col);
// Records the cursor state (0 hidden, 1 normal shape, 2 other shape) without
// touching the hardware cursor, for a caller that puts the shape back itself.
void set_cursor_state(int state);

// The current window as a value, to keep and put back.
struct TextArea {
  int16_t left, top, right, bottom;
};
TextArea current_text_area();
void set_text_area(TextArea area);
// Makes the whole screen (80 columns, screen_lines rows) the current window.
void use_whole_screen();

// The text state that windows and pop-ups keep and put back around what
// they draw: the logical cursor, the current window and the colours.
struct TextState {
  int16_t cursor_row, cursor_col;
  TextArea area;
  int16_t fg, bg;
};
TextState current_text_state();
// Puts the fields back as they were; the console attribute, the border, the
// cursor shape and the hardware cursor stay as they are.
void set_text_state(const TextState& state);

// Colours: store, apply the monochrome mapping, pass to the console attribute.
void set_colors(int fg, int bg, int border);
void set_fg(int fg);
void set_bg(int bg);

// Text at the logical cursor. write_text keeps the attributes on screen;
// write_text_colored writes the current attribute with every character.
void write_text(const char* text);
void write_text_colored(const char* text);
// printf-style into a 2100-byte buffer, then write_text / write_text_colored.
void print_text(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_text_colored(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Areas.
void clear_window();
void clear_to_eol();
void paint_rect(int left, int top, int right, int bottom);

// Cursor.
void set_cursor(int row, int col);
void hide_cursor();
void show_cursor();
void set_cursor_shape(int start, int end);
int hw_cursor_row();  // 1-based
int hw_cursor_col();  // 0-based, as the BIOS answers

// The selection of the screen drawn last (1-based), where the terminal's
// cursor stands while the program hides its own; row 0: nowhere.
void mark_selection(int row, int col);

// mode 0 saves into ctx; any other mode restores from it.
void screen_context(int mode, ScreenContext* ctx);

// One byte of video memory, through access_mode.
uint8_t read_cell_byte(int offset);
void write_cell_byte(int offset, uint8_t value);

// Internal operations, visible for the window stack and tests.
void detect_display_kind();
void set_border(int colour);
void scroll_window_up();
