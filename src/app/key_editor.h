// The key-binding editor: the grid of keys, tagging and moving functions,
// the list window, the error box, saving.
#pragma once

#include <cstdint>

#include "ui/keyboard.h"

// Index of the tagged KeyTable row, -1 when none.
extern int16_t TaggedKey;

// Runs the editor until ESC or ALT-X.
void runKeyBindingEditor();
