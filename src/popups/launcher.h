// The program launcher: finds a program file, splits its argument text, runs
// it (with a notice first when swapping is on), and puts the screen back
// after.
#pragma once

#include <cstdint>
#include <string>

// Command prefixes, taken in this order from the front of the command.
inline constexpr char kPausePrefix = '\xFA';  // "·": wait for a key after the child
inline constexpr char kQuietPrefix = '!';     // no screen preparation or clearing

// Entries of an argument vector: the program path, at most 19 arguments and
// the terminating null entry.
inline constexpr int kArgumentVectorEntries = 21;

// What runProgram answers when no program file was found.
inline constexpr int16_t kProgramNotFound = 512;

// Runs `command` (a program name or path, possibly with prefixes; empty: the
// command interpreter) with the blank-separated `arguments`, and deletes the
// file `tempFileName` afterwards when it exists (the program's own file:
// when it cannot be deleted, it is left alone). Returns the child's DOS
// return code (0 exactly when it ended normally with exit code 0), -1 when
// the program was found but could not be run, 512 when none was found.
int16_t runProgram(const char* command, const char* arguments, const char* tempFileName);

// Resolves `path` to a program file in place: empty means the command
// interpreter; a name without an extension is tried as it stands, then with
// ".COM", then with ".EXE"; a bare name (no directory part) is looked for
// along PATH when it is not in the current directory. The interpreter's
// name (COMSPEC, SHELL) is looked for along PATH only, never in the current
// directory, as the system finds commands. 1 when found, else 0.
int findProgram(std::string& path);

// Splits `text` in place into argv[1..]: blank-separated words, the 19th
// running on to the end of the text; the entries after the last argument are
// null. argv[0] is left alone. Returns the number of arguments.
int splitArguments(char* text, char* argv[kArgumentVectorEntries]);
