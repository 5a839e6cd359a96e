// Start-up, the main menu and the exit path.
#pragma once

// The whole program after the platform is up: banner, menu, one screen, exit.
[[noreturn]] void runMoCfg();

// The banner: cleared window, kMoCfgBanner (" MO-CFG, v" and the version) on row 3, cursor at row 6.
void showBanner();
