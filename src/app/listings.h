// The bindings and the colours on the command line: mo-cfg --list-keys and
// --list-colors print what the program would read, without a terminal, one
// tab-separated line per entry. The machine runs on the print-only backend
// (platform/printout) meanwhile; main.cpp attaches it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/change_names.h"

// One line per editor function: its number (0 to 71), its description and
// the name of its key, from the MO.KEY the program reads (current directory,
// then PATH) or the built-in bindings, as listedKey gives it: "N/A" for a
// function without a key, the code for a key the grid has no cell for.
// With `changedOnly` (--changed), only the functions whose keys differ from
// the built-in bindings: the file a user shares. 0, or the errno of the
// first line that could not be written; the caller flushes `out`.
int listKeyBindings(std::FILE* out, bool changedOnly = false);

// The 32 settings of MO.CFG in file order: line number, field name, value;
// the start-up values when there is no MO.CFG; a colour's value out of its
// range with "=" (listedValue). Each line given back as --set-color NAME
// VALUE sets what it shows. With `changedOnly`, only the
// lines that differ from the start-up values. 0 or the errno of the first
// line that could not be written, as listKeyBindings.
int listColorSettings(std::FILE* out, bool changedOnly = false);

// mo-cfg --bind FUNCTION KEY and --set-color NAME VALUE, all of them one
// change, the words as change_names.h reads them: parsed; checked as a whole
// against each colour's range on the colour screen (or the value the file
// holds already, or any given as "=N") and the editor's rule (no key carries
// two functions, moveFunctions), and made; each change printed on `out`
// ("Delete Line: CTRL-Y -> ALT-F4"; "Delete word is on CTRL-T already" for
// a function given the key it has) and flushed; then MO.KEY, where a
// function moves (else "MO.KEY not changed" is printed and the file is not
// touched), and MO.CFG saved as the screens save them.
//
// The files are read, changed and saved under their lock (file_lock.h), so
// that two runs never interleave; where another program that takes no lock
// saved a file meanwhile, the change is made on what it holds now, and the
// outcome says whose changes were kept. Where both changed the same thing,
// nothing is saved (no one is there to ask which to keep).
struct ChangeOutcome {
  enum class Kind : unsigned char {
    Saved,        // every file the change touches holds it
    NotDone,      // understood but nothing saved: a rule broken, the lines
                  // not written, a save failed, the lock not had
    NotAsWritten, // the command line cannot be carried out as written: a
                  // word names nothing, or several things, or a value is
                  // out of its range; nothing saved
    PartlySaved,  // MO.KEY saved, MO.CFG not, and MO.KEY not put back
  };
  Kind kind = Kind::Saved;
  std::vector<std::string> saved;  // the files written that hold the change: "MO.KEY", "MO.CFG"
  std::string fromTheirs;          // what other programs' saves gave, kept, as the boxes say it, a line each
  std::string notices;             // else to be told: the places where no lock could be had, a line each
  std::string why;                 // not Saved: the message, its lines joined by '\n'
  // The exit status EXIT STATUS gives it: 0, 1, 2, or 3 for PartlySaved.
  int exitStatus() const { return kind == Kind::PartlySaved ? 3 : static_cast<int>(kind); }
  bool operator==(const ChangeOutcome&) const = default;
};
ChangeOutcome changeSettings(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                             std::FILE* out);
