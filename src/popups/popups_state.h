// The pop-up utilities' state, all of it, and its reset:
// - `HelpActive`, `SavedHelpHotKey` (help.h), the help index and its paths
//   (help_index.h) and the items of the page shown (help_menu.h);
// - `SystemInfoActive` (system_info.h);
// - `PreviousCriticalErrorVector` (critical_error.h);
// - `SavedWorkingDirectory` (shell.h).
#pragma once

// Puts all of it back to its values at program load; the critical-error
// vector goes back to DOS's own handler.
void resetPopupsState();
