// The words of mo-cfg --bind FUNCTION KEY and --set-color NAME VALUE, and
// what they name: a function by its number (0 to 71) or its description
// (case-blind; an exact description, else the one description that holds the
// words), a key by the name the grid shows or N/A for none, a colour by the
// name that --list-colors prints and a value as a decimal number.
#pragma once

#include <string>
#include <vector>

#include "app/key_moves.h"
#include "colors/color_screen.h"

// One change the command line asks for: its two words as given.
struct NamedChange {
  std::string name;   // --bind: the function; --set-color: the colour
  std::string value;  // --bind: the key; --set-color: the value
};

// One colour the command line sets: its MO.CFG line, the colour screen's
// item for it, and the number given (not yet checked against its range).
struct ColorChange {
  int line;
  const ColorItem* item;
  int value;
};

// What the words name, in the order given.
struct ParsedChanges {
  std::vector<KeyMove> moves;
  std::vector<ColorChange> colors;
};

// Looks every word up; nothing is read or changed. False when a word names
// nothing, or several things, with `error` saying which (its lines joined by
// '\n').
bool parseChanges(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                  ParsedChanges& parsed, std::string& error);
