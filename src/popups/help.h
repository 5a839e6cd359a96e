// Context help on F1.
#pragma once

// Loads the help index of the program's help files, once, at start-up.
void loadProgramHelp();
// The F1 handler.
void onHelpHotKey();
