// Start-up, the main menu and the exit path.
#pragma once

#include <string>

// Tells the user, once, on the bottom row of the menu, of `notice`: what the
// start found (a file put back after an interrupted save).
void setStartNotice(std::string notice);

// The whole program after the platform is up: banner, menu, one screen, exit.
[[noreturn]] void runMoCfg();

// The banner: cleared window, kMoCfgBanner (" MO-CFG, v" and the version) on row 3, cursor at row 6.
void showBanner();
