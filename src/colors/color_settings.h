// The settings record mirrored from MO.CFG: the editor's 23 screen colours
// and the values this program carries for it, the built-in colour schemes,
// and reading and writing the file.
#pragma once

#include <cstdint>
#include <string>

struct ColorSettingsRecord {
  int16_t swapOnRun = 0;           // nonzero: swap this program out while a child runs
  int16_t editorWord = 1;          // carried for the editor
  int32_t editorLongs[6] = {100, 1, 8, 1, 59, 0};  // carried for the editor
  int16_t statusBarFg = 0;         // menu bar and pull-down text
  int16_t statusBarBg = 0;         // menu bar and pull-down background
  int16_t statusBarHighlight = 0;  // hot letters of menus
  int16_t activeBorderFg = 0;      // frame of the active window
  int16_t activeBorderBg = 0;      // background of the active window
  int16_t inactiveBorderFg = 0;    // frame of an inactive window
  int16_t inactiveBorderBg = 0;    // background of an inactive window
  int16_t normalTextFg = 0;        // ordinary text
  int16_t activeLineFg = 0;        // the current line
  int16_t blockFg = 0;             // marked block text
  int16_t blockBg = 0;             // marked block background
  int16_t endOfFileFg = 0;         // end-of-file marker
  int16_t popupBorderFg = 0;       // frame of pop-up windows
  int16_t popupBg = 0;             // background of pop-up windows
  int16_t popupBoxFg = 0;          // text inside a pop-up
  int16_t popupBoxBg = 0;          // background of a prompt field
  int16_t popupHighlightFg = 0;    // highlighted character of a prompt field
  int16_t highlightBarFg = 0;      // selected menu title and entry
  int16_t highlightBarBg = 0;      // their background
  int16_t boxBorderFg = 0;         // frame of pull-down menus
  int16_t helpFg = 15;             // help window text
  int16_t helpBg = 4;              // help window background
  int16_t activeLineBg = 0;        // background of the current line
  int16_t finalWord = 0;           // carried as read
};

extern ColorSettingsRecord ColorSettings;

// Path under which MO.CFG was found or first saved; empty until then.
extern std::string ColorSettingsPath;

// Reads MO.CFG (found along the search path) into ColorSettings; nothing
// happens when there is none.
void loadColorSettings();
// Writes ColorSettings to MO.CFG and beeps; on a failed write the old file
// stays and an error box says why. 0, or -1 when the save failed.
int saveColorSettings();
// Copies built-in scheme k (1..4) into ColorSettings.
void applyColorScheme(int k);

// Start values of the record (for tests).
void resetColorSettings();
