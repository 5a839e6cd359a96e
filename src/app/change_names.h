// The words of mo-cfg --bind FUNCTION KEY and --set-color NAME VALUE, and
// what they name: a function by its number (0 to 71) or its description
// (case-blind; an exact description, else the one description that holds
// each of the words, in any order), a key by the name the grid shows, its
// code in decimal, or N/A for none; a setting by the name that --list-colors
// prints (any of the 32 lines) or a colour item by its label on the colour
// screen (exact, else by its words, one item), and a value as a decimal
// number, "=" and a number for a colour's value taken as it stands, or for a
// colour one of the 16 colours' names (exact, else by its words). A word
// that names nothing is told with the nearest names it could have meant.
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

// One setting the command line sets: its MO.CFG line, the colour screen's
// item for it (nullptr for a line that is no colour), and the number given
// (not yet checked against a colour's range).
struct ColorChange {
  int line;
  const ColorItem* item;
  int value;
  bool raw;  // given as "=N": taken as it stands, out of a colour's range too
};

// What the words name, in the order given.
struct ParsedChanges {
  std::vector<KeyMove> moves;
  std::vector<ColorChange> colors;
};

// The colour item that line `line` of MO.CFG is, or nullptr.
const ColorItem* colorItemOfLine(int line);

// Line `line`'s value as --list-colors prints it, so that --set-color takes
// it back: the number, with "=" before a colour's value that the colour
// screen does not give (outside 0 to 15, or 0 to 7 for a background).
std::string listedValue(int line, int value);

// The key of function f in the list `codes` as --list-keys prints it and
// --bind takes it back: its name in the grid; its code in decimal where the
// grid has no cell for it; N/A for none and past the end of the list.
std::string listedKey(const KeyCode* codes, int f);

// Looks every word up; nothing is read or changed. False when a word names
// nothing, or several things, with `error` saying which (its lines joined by
// '\n').
bool parseChanges(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                  ParsedChanges& parsed, std::string& error);
