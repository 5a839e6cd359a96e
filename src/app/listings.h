// The bindings and the colours on the command line: mo-cfg --list-keys and
// --list-colors print what the program would read, without a terminal, one
// tab-separated line per entry. The machine runs on the print-only backend
// (platform/print) meanwhile; main.cpp attaches it.
#pragma once

#include <cstdio>

// One line per editor function: its number (0 to 71), its description and
// the name of its key, from the MO.KEY the program reads (current directory,
// then PATH) or the built-in bindings. A function without a key shows "N/A".
// Returns the exit status.
int listKeyBindings(std::FILE* out);

// The 32 settings of MO.CFG in file order: line number, field name, value;
// the start-up values when there is no MO.CFG. Returns the exit status.
int listColorSettings(std::FILE* out);
