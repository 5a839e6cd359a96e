// The user-interface library's state, all of it, and its reset:
// - `screen` (screen.h): the one text-screen state;
// - `window_stack` and `window_count` (window.h): the open windows, each
//   owning its saved screen area;
// - `HotKeyTable` (keyboard.h): the global hot keys;
// - `max_lines` (video.h): the row count of the 43/50-line mode, once known.
#pragma once

// Puts all of it back to its values at program load, freeing the buffers of
// windows still open without restoring the screen under them.
void reset_ui_state();
