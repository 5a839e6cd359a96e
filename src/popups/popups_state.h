// The pop-up utilities' state, all of it, in one record whose default value
// is the state at program load, so that a reset is an assignment and no
// field can be left out of it. The rest of the program knows the fields it
// uses by their own names too (`HelpActive`, `SavedHelpHotKey`: help.h;
// `HelpTextPath`, `HelpIndexPath`, `HelpIndex`, `HelpIndexCount`,
// `HelpFileDirs`: help_index.h; `HelpItems`: help_menu.h;
// `SystemInfoActive`: system_info.h; `PreviousCriticalErrorVector`:
// critical_error.h; `SavedWorkingDirectory`: shell.h), references declared
// there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos/critical.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "popups/shell.h"
#include "ui/keyboard.h"

struct PopupsState {
  // Help (help.h, help_index.h, help_menu.h).
  int16_t HelpActive = 0;           // 1 while the viewer is open
  KeyCode SavedHelpHotKey = 0;      // the help slot's key while it is
  bool programHelpLoaded = false;   // the program's help files were looked for
  std::string HelpTextPath;         // help text file: none
  std::string HelpIndexPath;        // index file: none
  HelpIndexEntry* HelpIndex = nullptr;  // the index, owned: none loaded
  int16_t HelpIndexCount = 0;       // its entries
  std::vector<std::string> HelpFileDirs;  // where help files are looked for
                                          //   after PATH: not chosen yet
  bool helpFileDirsSet = false;     // HelpFileDirs was chosen
  HelpItem* HelpItems = nullptr;    // items of the page shown, owned: none
  // System information (system_info.h).
  int16_t SystemInfoActive = 0;     // 1 while its window is open
  // The critical-error handler (critical_error.h).
  dos::CriticalHandler PreviousCriticalErrorVector = nullptr;  // DOS's own
  // The shell (shell.h).
  char SavedWorkingDirectory[kMaxDirectoryPath] = "";  // none kept
};

// The one record of the process.
extern PopupsState popupsState;

// Puts the record back to its value at program load, freeing the help index
// and items; the critical-error vector goes back to DOS's own handler.
void resetPopupsState();
