// One help page on screen: read from the help text file, shown in its own
// framed window, then the item menu or the wait for ESC.
#pragma once

// Result of showHelpPage for a page the help file does not hold whole.
inline constexpr int kHelpPageDamaged = -32769;

// Shows the page of index entry `entry`, its window `rowOffset` rows lower
// than its header says, and closes the window again. Returns what the user
// chose: 0 leave help, -1 next page, -2 previous page, a topic number, or
// kHelpPageDamaged.
int showHelpPage(int entry, int rowOffset);
