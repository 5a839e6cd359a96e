// Configuration text files: the file slot, the open that ends the
// program when a file cannot be opened, line reading and writing in DOS text
// format, and the search of the current directory and the PATH.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/files.h"

// The table of open streams has the one slot 0, the program's current file
// being read, which the readers below work on; the help files and the
// key-binding file save the stream it holds and put it back after their own
// use. A save does not use the slot: its text is its own (ConfigFileSave).
inline constexpr int kConfigFileSlots = 1;

// The stream in slot 0 (the shared services' state record's ConfigFileSlots,
// common_state.h), null when none is open; and putting back one that
// configFileSlot gave, after a use of the slot in between.
dos::File* configFileSlot();
void setConfigFileSlot(dos::File* f);

// Opens `name` for reading into slot 0 and returns the stream. When it
// cannot be opened, writes "cannot open file: " and the upper-cased name at
// the cursor and ends the program with exit status 1.
dos::File* openConfigFile(const char* name);

// Opens `name` for reading as openConfigFile does, except that a name that
// holds no regular file (a FIFO, a device, a socket, a directory, a looping
// link) gives null and the program goes on.
dos::File* openConfigFileIfRegular(const char* name);

// Reads the next line without its line ending into dest (room for 80 bytes).
// Lines longer than 79 characters are cut to 79; the rest is consumed, up to
// 64 KiB: a line longer than that ends the file.
void readConfigLine(char* dest);

// Closes the stream in slot 0 and empties the slot.
void closeConfigFile();

// One save of a configuration file: the lines it is given, in DOS text
// format, which finish() puts in the file at once. The text is the save's
// own until then, so a save leaves the file slot and any file being read
// alone, and a save that is never finished changes nothing on disk.
class ConfigFileSave {
 public:
  explicit ConfigFileSave(std::string path) : path_(std::move(path)) {}

  // Adds text and a line break.
  void line(const char* text);
  // Adds value in decimal as one line.
  void number(int16_t value);

  // Opens the file for writing and saves the lines to it. Unless Saved (the
  // file could not be opened, or the save itself failed), the file on disk is
  // as it was before.
  dos::SaveResult finish();

 private:
  std::string path_;  // the file the save writes
  std::string text_;  // its lines so far, each ended by a line feed
};

// The full path of the first file named `name` (without regard to case) in
// the current directory, then in each PATH directory; empty when there is
// none, or when name is empty or holds wildcards.
std::string findOnSearchPath(const char* name);

// The path a save of `name` writes: the file findOnSearchPath finds; else
// saveTargetHere's.
std::string saveTargetPath(const char* name);

// The path a save of `name` writes where no search finds the file: whatever
// the current directory holds under that name in any case, so that a save
// refuses a FIFO or a device there, or creates a dangling link's target,
// rather than put a second file beside it; else `name` itself, so that a new
// file is named as given (MO.KEY, MO.CFG: in capitals, as DOS stored every
// name) and an existing one keeps the name it has. Searches nothing.
std::string saveTargetHere(const char* name);

// The path a save of `name` writes when this run last read or saved the file
// at `known`: `known` itself while it names a regular file, without a
// search; else saveTargetPath's, so that a file that has gone, or one that
// was not there to read and has appeared since, is looked for again.
std::string saveTargetKnown(const char* name, const std::string& known);

// The directories findOnSearchPath looks in, in order: "." (the current
// directory), then each PATH entry.
std::vector<std::string> searchPathDirs();

// For each of `names` (file names without a directory), the full path of
// its first match along `dirs`, as findOnSearchPath gives it, or empty. One
// walk for all the names: each directory is read at most once.
std::vector<std::string> findInDirectories(const std::vector<std::string>& dirs,
                                           const std::vector<std::string>& names);

// Parses a decimal number as the file readers do: leading white space, an
// optional sign, digits up to the first non-digit; no digits give 0. The low
// 16 bits of the result, as a signed value.
int16_t parseConfigNumber(const char* text);
