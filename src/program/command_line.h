// mo-cfg's command line: the one table of its options, from which the
// parser, the --help text and its synopsis are made (the man page and
// README list the same options, and a test holds them to the table).
#pragma once

#include <string>
#include <vector>

#include "app/change_names.h"

// What the command line asks for. Its start value is a run of the screens
// with nothing changed.
struct CommandLine {
  enum class Mode { Screens, Help, Version, ListKeys, ListColors };
  Mode mode = Mode::Screens;        // the first of --help, --version, --list-* given
  bool changedOnly = false;         // --changed
  bool pcPalette = false;           // --pc-palette
  std::vector<NamedChange> binds;   // --bind, in order
  std::vector<NamedChange> colors;  // --set-color, in order
  bool mouse = true;                // off with --no-mouse
  bool cursor = false;              // --cursor
};

// One option. `arguments` names the words that follow it ("" for none, "NAME
// VALUE" for two); `apply` gets them in args[0], args[1], ... The help text
// lists the options in this order, `help` beside the name ('\n' between its
// lines). The synopsis has one line per use of the program: the option
// stands on line `synopsisLine` (0: none) as `synopsis` gives it, "@" for
// "--name ARGS" ("[@]", "| @", "[@]...").
struct OptionEntry {
  const char* name;
  const char* arguments;
  const char* help;
  int synopsisLine;
  const char* synopsis;
  void (*apply)(CommandLine& c, char** args);
};

// The options, in the order --help lists them.
extern const std::vector<OptionEntry> CommandLineOptions;

// "--name ARGS", as the help text and the messages show an option.
std::string optionUsage(const OptionEntry& o);

// The synopsis: "Usage: mo-cfg ..." and a line of its own for each further
// use, each ending in a line feed.
std::string synopsisText();

// The --help text: the synopsis, what the program does, then each option
// with its help.
std::string helpText();

// Writes a usage error on standard error ("mo-cfg: MESSAGE" and a pointer to
// --help); returns its exit status, 2.
int usageError(const std::string& message);

// Fills `c` from the command line. 0, or the exit status of a usage error
// (its message written): an unknown option, an option without its arguments,
// a word that is no option, or options that do not go together. Nothing
// else is touched before this is done.
int parseCommandLine(int argc, char** argv, CommandLine& c);
