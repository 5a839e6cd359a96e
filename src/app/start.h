// Start-up, the main menu and the exit path.
#pragma once

#include <string>

// What the start found that the user is to hear of (a file put back after an
// interrupted save), shown once on the bottom row of the menu; empty at load.
extern std::string& StartNotice;

// The whole program after the platform is up: banner, menu, one screen, exit.
[[noreturn]] void runMoCfg();

// The banner: cleared window, kMoCfgBanner (" MO-CFG, v" and the version) on row 3, cursor at row 6.
void showBanner();
