// The bindings and the colours on the command line: mo-cfg --list-keys and
// --list-colors print what the program would read, without a terminal, one
// tab-separated line per entry. The machine runs on the print-only backend
// (platform/printout) meanwhile; main.cpp attaches it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One line per editor function: its number (0 to 71), its description and
// the name of its key, from the MO.KEY the program reads (current directory,
// then PATH) or the built-in bindings. A function without a key shows "N/A".
// 0, or the errno of the first line that could not be written; the caller
// flushes `out`.
int listKeyBindings(std::FILE* out);

// The 32 settings of MO.CFG in file order: line number, field name, value;
// the start-up values when there is no MO.CFG. 0 or the errno of the first
// line that could not be written, as listKeyBindings.
int listColorSettings(std::FILE* out);

// One change the command line asks for: its two words as given.
struct NamedChange {
  std::string name;   // --bind: the function; --set-color: the colour
  std::string value;  // --bind: the key; --set-color: the value
};

// mo-cfg --bind FUNCTION KEY and --set-color NAME VALUE, all of them one
// change: a function by its number (0 to 71) or its description (case-blind;
// an exact description, else the one description that holds the words), a
// key by the name the grid shows or N/A for none; a colour by the name that
// --list-colors prints and a value in its range on the colour screen. The
// result is checked as a whole against the editor's rule (no key carries two
// functions); then MO.KEY and MO.CFG are saved as the screens save them, and
// each change is printed on `out` ("Delete Line: CTRL-Y -> ALT-F4").
// Returns the exit status: 0; 1 when the change breaks a rule or a save
// fails (nothing is saved for a broken rule); 2 when a word names nothing,
// or several things. `error` gets the message, its lines joined by '\n'.
int changeSettings(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                   std::FILE* out, std::string& error);
