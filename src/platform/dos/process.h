// DOS process services on POSIX: the environment, program execution with
// wait, the current directory, making directories and deleting files, the
// system clock, and the run-time library's heap figures.
//
// Directory and file operations that fail with a device-class errno go
// through the critical-error vector of files.h, as DOS does.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dos {

// ---------------------------------------------------------------------------
// Environment
// ---------------------------------------------------------------------------

// The value of environment variable `name`, or "" when it is unset. COMSPEC
// names the command interpreter: unset or empty, it is answered with SHELL,
// and with /bin/sh when that is unset or empty too.
std::string getEnv(const char* name);

// The directories that PATH lists, in order, separated by ":"; empty
// entries are left out. The one reading of PATH: the search for files and
// the search for programs both walk it.
std::vector<std::string> pathDirectories();

// The program's own environment, passed unchanged to every child.
char* const* environment();

// ---------------------------------------------------------------------------
// Programs
// ---------------------------------------------------------------------------

// True when `path` names a regular file with execute permission.
bool isProgramFile(const char* path);

// Runs the program file `path` with the argument vector `argv` (ending in a
// null entry) and environment `envp`, and waits for it. The terminal is
// handed to the child meanwhile. Returns the DOS return code: the exit code
// in the low byte and the kind of end in the high byte (0 normal, 1 ended by
// a signal); -1 when the program cannot be started.
int execProgram(const char* path, char* const argv[], char* const envp[]);

// Test hook, run right after each child has ended (before the terminal is
// taken back), standing for what a child may do to the machine: change the
// screen rows, remove the current directory. Empty: nothing.
void setAfterChildHook(std::function<void()> hook);

// ---------------------------------------------------------------------------
// Directories and files
// ---------------------------------------------------------------------------

// The current directory as an absolute path; "" when it cannot be told (it
// was removed, for instance).
std::string currentDirectory();

// Enters directory `path`: 0, or -1 with errno set.
int changeDirectory(const char* path);

// Makes directory `path` (one level): 0, or -1 with errno set.
int makeDirectory(const char* path);

// Deletes the program's own temporary file `path` when it exists (not a
// directory). Any failure, a device error too, leaves it where it is: it
// concerns no one else's data, so it never asks the critical-error handler.
void deleteOwnFile(const char* path);

// ---------------------------------------------------------------------------
// DOS's own critical-error prompt
// ---------------------------------------------------------------------------

// The answer of DOS's own handler, in force while the program's is not: the
// error and "Abort, Retry, Fail?" written at the cursor, scrolling as the
// console does, then keys read until A, R or F (either case). Returns 2, 1
// or 3, as a handler answers.
int dosCriticalPrompt(int errorCode);

// ---------------------------------------------------------------------------
// Clock
// ---------------------------------------------------------------------------

struct DateTime {
  int year;    // e.g. 1999, 2024
  int month;   // 1..12
  int day;     // 1..31
  int hour;    // 0..23
  int minute;  // 0..59
};

// The system date and time: the machine's local time.
DateTime getDateTime();

// Test hook: a clock to read instead of the machine's; null puts it back.
void setClock(DateTime (*clock)());

// ---------------------------------------------------------------------------
// Heap figures
// ---------------------------------------------------------------------------

// What a heap consistency check reports.
enum class HeapState { Empty, Intact, Damaged };

struct HeapFigures {
  unsigned long nearFree;  // free bytes in the allocator's main arena
  unsigned long farFree;   // memory the system still has available for us
  HeapState nearState;     // check of the main arena
  HeapState farState;      // check of the rest of the heap
};

// The current figures.
HeapFigures heapFigures();

// Test hook: figures to report instead of the allocator's; null puts them back.
void setHeapFigures(HeapFigures (*figures)());

// What the process services answer with instead of the system's own (the
// hooks above); all empty at load, when the system answers. Kept in the DOS
// state record (dos_state.h).
struct Sources {
  // The hook that runs right after each child has ended. A std::function
  // cannot tell whether two targets are the same, so two hooks compare equal
  // when both are set or both are empty: enough to say whether the record is
  // at its load value.
  struct Hook {
    std::function<void()> run;
    bool operator==(const Hook& other) const { return !run == !other.run; }
  };
  Hook afterChild;
  DateTime (*clock)() = nullptr;     // the date and time to report
  HeapFigures (*heap)() = nullptr;   // the heap figures to report

  bool operator==(const Sources&) const = default;
};

// Puts the hooks above back to their start values (for tests).
void resetProcessState();

}  // namespace dos
