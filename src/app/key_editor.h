// The key-binding editor: the grid of keys, tagging and moving functions,
// the list window, saving.
#pragma once

#include <cstdint>
#include <string>

#include "ui/keyboard.h"

// Runs the editor until ESC, or until ALT-X has saved the bindings.
void runKeyBindingEditor();
// Draws the grid on rows 4 to 23 and the status row 25 for grid cursor
// `cursor` (a KeyTable row, 0 to 119). A key whose function is not its
// default one has a "*" after its name; while a find prompt is open, each
// cell whose function holds every word of `matching` has a triangle in its
// first column.
void drawKeyGrid(int cursor, const std::string& matching = "");
// Runs the list window over the grid until ESC; returns `cursor` unchanged.
// While its find prompt is open, it lists only the matches.
int runKeyList(int cursor);
