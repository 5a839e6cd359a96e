// The help files and the help index: where the three files are found, the
// index that maps topic numbers to pages, loaded once and kept.
//
// The files share one base name: NAME.hlp holds the pages, NAME.idx the
// index, NAME.kwd (beside the index) the topic names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of the index, in the order of the index file.
// (The file also gives each page a name, which the viewer has no use for.)
struct HelpIndexEntry {
  double topicNumber = 0;  // topic number of the page
  double pageOffset = 0;   // byte offset of the page in the help text file

  bool operator==(const HelpIndexEntry&) const = default;
};

// The paths found, the index and the directories searched are the pop-up
// utilities' state record's (popups_state.h).

// The directories searched for a help file after the current directory and
// PATH are the executable's directory and the installed data directory, on
// first use, unless setHelpFileDirs came first.
// Makes `dirs` the directories searched after PATH, in place of the defaults.
void setHelpFileDirs(std::vector<std::string> dirs);
// The executable's directory (when the system tells it) and MO_CFG_DATADIR.
std::vector<std::string> defaultHelpFileDirs();

// Loads the index of the help files `baseName` (without extension). When
// the index says so (case flag 0), converts `foldText` to upper case in
// place. 0 when the index is loaded (now or before); -1 when a file is
// missing, the index holds no entry, or memory runs out (with a beep).
int16_t loadHelpIndex(const char* baseName, char* foldText);

// Full paths of help files `names`: for each, its first match in the
// current directory, PATH, then HelpFileDirs, names matched without regard
// to case; empty when none. Each directory is read at most once for all.
std::vector<std::string> findHelpFiles(const std::vector<std::string>& names);

// Path of the keyword file: beside the index, its extension "kwd".
std::string helpKeywordPath();

// Reads the next line of the file in slot 0 into dest (80 bytes); false
// when there was no line left (the end of the file came first).
bool readHelpLine(char* dest);
