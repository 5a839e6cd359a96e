// The bindings and the colours on the command line: mo-cfg --list-keys and
// --list-colors print what the program would read, without a terminal, one
// tab-separated line per entry. The machine runs on the print-only backend
// (platform/printout) meanwhile; main.cpp attaches it.
#pragma once

#include <cstdio>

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
