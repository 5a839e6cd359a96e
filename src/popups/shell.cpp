/*
 * Runs the command interpreter in a full-screen window, then puts back the critical-error handler,
 * the working directory and the screen. The directory waits in popupsState, which holds one path,
 * so a second save replaces the first.
 */
#include "popups/shell.h"

#include <cstring>
#include <string>

#include "platform/dos/process.h"
#include "popups/critical_error.h"
#include "popups/launcher.h"
#include "popups/popups_state.h"
#include "ui/screen.h"
#include "ui/window.h"

// ---------------------------------------------------------------------------
// Working directory
// ---------------------------------------------------------------------------

// POSIX paths carry no drive letter, so there is no drive to note or select.
void saveWorkingDirectory() {
  std::string dir = dos::currentDirectory();
  // A path of exactly kMaxDirectoryPath characters is dropped too, as its NUL would not fit.
  if (dir.size() >= sizeof popupsState.SavedWorkingDirectory) dir.clear();
  std::memcpy(popupsState.SavedWorkingDirectory, dir.c_str(), dir.size() + 1);
}

int restoreWorkingDirectory() { return changeDirectoryCreating(popupsState.SavedWorkingDirectory); }

int changeDirectoryCreating(char* path) {
  if (dos::changeDirectory(path) == 0) return 0;
  // Its result is ignored because the second attempt to enter decides the outcome.
  dos::makeDirectory(path);
  return dos::changeDirectory(path);
}

// ---------------------------------------------------------------------------
// The shell
// ---------------------------------------------------------------------------

void onShellHotKey() {
  ScreenContext ctx;
  screen_context(0, &ctx);
  open_window(1, 1, 80, screen_state().screen_lines, 7, 0, 0, 0);

  set_colors(14, 0, 0);
  clear_window();
  show_cursor();
  set_text_cursor(1, 1);
  set_cursor(1, 1);
  write_text("Type EXIT to return to MOREL...\n");
  set_fg(7);

  saveWorkingDirectory();
  restoreCriticalErrorVector();
  runProgram("", "", ShellTempFileName);
  // Installed before the directory is restored, so that a device error there meets this handler.
  installCriticalErrorHandler();
  restoreWorkingDirectory();

  close_window();
  screen_context(1, &ctx);
}
