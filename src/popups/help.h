// Context help on F1: the hot-key handler (the viewer it runs:
// popups/help_viewer.h).
#pragma once

#include <cstdint>

#include "ui/keyboard.h"

// Loads the index of the program's help files mo-cfg.hlp, mo-cfg.idx and
// mo-cfg.kwd.
void loadProgramHelp();

// The F1 handler: shows the help of CurrentHelpTopic and afterwards puts
// back the screen, text area, cursor and colours, and drops type-ahead. The
// first F1 of a run, with no index loaded yet, loads the program's help
// first (loadProgramHelp).
void onHelpHotKey();
