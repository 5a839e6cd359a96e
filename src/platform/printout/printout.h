// The backend of the listing options: a PC without a terminal.
//
// The files are read on the emulated PC as always, but nothing is shown and
// there is no keyboard. A fatal message the program writes on the screen
// ("cannot open file: ...") goes to standard error instead.
#pragma once

namespace printout {

// Resets the emulated PC onto the print-only backend.
void attach();

}  // namespace printout
