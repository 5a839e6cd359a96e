// The key-binding editor: the grid of keys, tagging and moving functions,
// the list window, saving.
#pragma once

#include <cstdint>

#include "ui/keyboard.h"

// Runs the editor until ESC, or until ALT-X has saved the bindings.
void runKeyBindingEditor();
// Draws the grid on rows 4 to 23 and the status row 25 for grid cursor
// `cursor` (a KeyTable row, 0 to 119).
void drawKeyGrid(int cursor);
// Runs the list window over the grid until ESC; returns `cursor` unchanged.
int runKeyList(int cursor);
