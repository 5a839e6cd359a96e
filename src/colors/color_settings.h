// The settings record mirrored from MO.CFG: the editor's 23 screen colours
// and the values this program carries for it, and the built-in colour
// schemes. Reading and writing the file: colors/settings_file.h.
//
// A colour is an index 0..15 of the PC text palette (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 their bright forms);
// foregrounds take 0..15, backgrounds 0..7, and a cell's attribute is
// background * 16 + foreground. Values read from the file are not checked
// against these ranges.
#pragma once

#include <cstdint>

// The help colours in force from start-up until MO.CFG says otherwise:
// bright white on red.
inline constexpr int16_t kStartupHelpFg = 15;
inline constexpr int16_t kStartupHelpBg = 4;

// One record, fields in the order of the lines of MO.CFG (line 1 first).
struct ColorSettingsRecord {
  int16_t swapOnRun = 0;           // 1: nonzero swaps this program out while a child runs
  int16_t editorWord = 1;          // 2: carried for the editor, not interpreted
  int32_t editorLongs[6] = {100, 1, 8, 1, 59, 0};  // 3-8: carried for the editor; only
                                                   //   16-bit values, sign-extended
  int16_t statusBarFg = 0;         // 9: text of the menu bar and pull-down menus
  int16_t statusBarBg = 0;         // 10: background of the menu bar and pull-downs
  int16_t statusBarHighlight = 0;  // 11: hot letters of menu titles and entries
  int16_t activeBorderFg = 0;      // 12: frame of the active editing window
  int16_t activeBorderBg = 0;      // 13: background of the active window
  int16_t inactiveBorderFg = 0;    // 14: frame of an inactive window
  int16_t inactiveBorderBg = 0;    // 15: background of an inactive window
  int16_t normalTextFg = 0;        // 16: ordinary text
  int16_t activeLineFg = 0;        // 17: the current line
  int16_t blockFg = 0;             // 18: marked block text
  int16_t blockBg = 0;             // 19: marked block background
  int16_t endOfFileFg = 0;         // 20: the end-of-file marker line
  int16_t popupBorderFg = 0;       // 21: frame of pop-up windows
  int16_t popupBg = 0;             // 22: background of pop-up windows
  int16_t popupBoxFg = 0;          // 23: text inside a pop-up window
  int16_t popupBoxBg = 0;          // 24: background of a pop-up's prompt field
  int16_t popupHighlightFg = 0;    // 25: highlighted character of a prompt field
  int16_t highlightBarFg = 0;      // 26: the selected menu title and entry
  int16_t highlightBarBg = 0;      // 27: their background
  int16_t boxBorderFg = 0;         // 28: frame of pull-down menus
  int16_t helpFg = kStartupHelpFg;  // 29: help window text (also this program's help)
  int16_t helpBg = kStartupHelpBg;  // 30: help window background, likewise
  int16_t activeLineBg = 0;        // 31: background of the current line
  int16_t finalWord = 0;           // 32: not interpreted; written back as read

  bool operator==(const ColorSettingsRecord&) const = default;
};

// A 16-bit field of the record, for the tables that walk it.
using ColorField = int16_t ColorSettingsRecord::*;

// The one settings record of the run (the colour configuration's state
// record's ColorSettings, colors_state.h), to read; edits stay in it, saved
// or not.
const ColorSettingsRecord& colorSettings();

// ---------------------------------------------------------------------------
// Built-in schemes
// ---------------------------------------------------------------------------

inline constexpr int kColorSchemes = 4;
inline constexpr int kSchemeFields = 23;
// A scheme value that leaves its field as it is.
inline constexpr int16_t kKeepColor = -1;

// One colour field and its value in schemes 1..4 (kKeepColor: untouched).
struct ColorSchemeRow {
  ColorField field;                 // the field the row sets
  int16_t values[kColorSchemes];    // its value in scheme 1, 2, 3, 4
};

// The four schemes that D cycles through, one row per colour field in the
// order of the colour selection screen.
extern const ColorSchemeRow ColorSchemes[kSchemeFields];

// Gives ColorSettings the start-up help colours, as start-up does before
// anything is read.
void useStartupHelpColors();

// Copies the values of scheme k (1..4) into ColorSettings; other fields and
// any k outside 1..4 leave the record alone.
void applyColorScheme(int k);
