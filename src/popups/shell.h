// The DOS shell on ALT-S, and saving and restoring the working directory
// around it. The launcher it uses is in launcher.h.
#pragma once

#include <climits>

// The temporary file "$MO$.$$$", deleted from the current directory after
// the shell when it exists.
inline constexpr const char* ShellTempFileName = "$MO$.$$$";

// Longest directory path the program keeps, its NUL included.
inline constexpr int kMaxDirectoryPath = PATH_MAX;

// The ALT-S handler: a blank screen with "Type EXIT to return to MOREL...",
// the command interpreter, and then everything as it was.
void onShellHotKey();

// Keeps the current directory (in the pop-up utilities' state record,
// popups_state.h).
void saveWorkingDirectory();
// Enters the directory kept again, creating it when it has vanished:
// 0, or -1 when it could neither be entered nor created and entered.
int restoreWorkingDirectory();
// Enters `path`, making it first (one level) when it cannot be entered:
// 0, or -1 when the last attempt to enter it failed.
int changeDirectoryCreating(char* path);
