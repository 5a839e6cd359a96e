// A terminal's compiled terminfo description, read from its file: the one
// the program's terminal layer reads its capabilities from.
#pragma once

#include <string>
#include <vector>

namespace terminal::terminfo {

struct Description {
  // The bytes that the strings are found in: the compiled file itself.
  std::string table;
  // Every capability of each kind, in the standard order first (the order
  // that term.h names them in), then the description's extended ones.
  std::vector<signed char> flags;  // 1 set; 0 absent or cancelled
  std::vector<int> numbers;        // -1 absent or cancelled
  std::vector<int> strings;        // where in `table`; -1 absent or cancelled
  // How many of each kind are extended, and their names: the flags', the
  // numbers', then the strings', each where in `table`.
  int extendedFlags = 0, extendedNumbers = 0, extendedStrings = 0;
  std::vector<int> extendedNames;

  bool operator==(const Description&) const = default;

  // String number `i`, or null.
  const char* string(size_t i) const {
    return i < strings.size() && strings[i] >= 0 ? table.data() + strings[i] : nullptr;
  }
};

// Reads a compiled description (either of the two formats, with or without
// its extended part) into `d`. False when the bytes are not one: too short,
// a wrong magic number, a count or an offset that runs outside the file.
bool parse(std::string bytes, Description& d);

// Looks for terminal type `name` where ncurses does: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS (an empty entry standing for the system's
// directory), then the system's directories; each NAME under its first
// letter. The environment is ignored when the program runs with privileges
// other than its user's. False when no file is found there, when a
// directory of the search is a file (a hashed database, perhaps) or the
// first file found cannot be read as a description; a name holding a '/'
// (or "." or "..") is never looked for.
bool find(const char* name, Description& d);

}  // namespace terminal::terminfo
