// The pop-up utilities' state, all of it, in one record whose default value
// is the state at program load, so that a reset is an assignment and no
// field can be left out of it. Only popups/ reads and writes it; the rest of
// the program goes through popups/'s functions.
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
  int16_t HelpActive = 0;           // 1 while the F1 handler is inside the
                                    //   viewer (guards against re-entry)
  KeyCode SavedHelpHotKey = 0;      // the help slot's key (slot 2 of the
                                    //   HotKeyTable) while help is open; the
                                    //   slot holds -1 meanwhile
  bool programHelpLoaded = false;   // the program's help files were looked for
  std::string HelpTextPath;         // help text file (".hlp"): none found
  std::string HelpIndexPath;        // index file (".idx"): none found
  std::vector<HelpIndexEntry> HelpIndex;  // the index: none loaded; once
                                          //   loaded, kept for the run
  std::vector<std::string> helpFileDirs;  // where help files are looked for
                                          //   after PATH: not chosen yet
  bool helpFileDirsSet = false;     // helpFileDirs was chosen
  std::vector<HelpItem> helpItems;  // items of the page shown: none
  // System information (system_info.h).
  int16_t SystemInfoActive = 0;     // 1 while its window is open: a second
                                    //   ALT-M inside it does nothing
  // The critical-error handler (critical_error.h).
  dos::CriticalHandler PreviousCriticalErrorVector = nullptr;  // the vector
                                    //   before the handler's install: DOS's own
  // The shell (shell.h).
  char SavedWorkingDirectory[kMaxDirectoryPath] = "";  // the directory current
                                    //   at saveWorkingDirectory, absolute: none
                                    //   ("" also when it could not be told)

  bool operator==(const PopupsState&) const = default;
};

// The one record of the process.
extern PopupsState popupsState;

// Puts the record back to its value at program load; the critical-error
// vector goes back to DOS's own handler.
void resetPopupsState();
