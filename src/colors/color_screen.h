// The colour selection screen: the 23 colour items beside a live mock-up of
// the editor's screen, drawn in the current ColorSettings.
#pragma once

#include "colors/color_settings.h"

// Runs the screen until ESC, or until ALT-X has saved MO.CFG.
void runColorScreen();

// ---------------------------------------------------------------------------
// Colour items
// ---------------------------------------------------------------------------

inline constexpr int kColorItems = 23;

// One line of the item list; item i is listed on row i + 3.
struct ColorItem {
  const char* label;    // shown from column 1
  ColorField field;     // the ColorSettings value it edits
  int16_t maximum;      // 15 for a foreground, 7 for a background
  void (*redraw)();     // the preview group it recolours
};

// The items in screen order.
extern const ColorItem ColorItems[kColorItems];

// ---------------------------------------------------------------------------
// Preview of the editor's screen
// ---------------------------------------------------------------------------
// Each group reads ColorSettings and sets only the attributes of its cells,
// never their characters; it leaves the current colours as its last step set
// them.

// The menu bar and its open pull-down menu (items 0-5).
void drawMenuPreview();
// The active and inactive windows and the sample text lines (items 6-15).
void drawWindowPreview();
// The pop-up window with its prompt field (items 16-20).
void drawPopupPreview();
// The help window (items 21-22).
void drawHelpPreview();
// All four groups: menu, windows, pop-up, help.
void drawColorPreview();
// The item that paints the mock-up's cell at screen (row, col), the last to
// paint it deciding; -1 for a cell of no item.
int previewItemAt(int row, int col);
