// The help compiler: turns help sources into the three help files that the
// program reads (pages NAME.hlp, index NAME.idx, keywords NAME.kwd).
//
// A source holds one page. Before a line "text" come its settings, one a
// line ("#" starts a comment line):
//
//   topic 4 keys           topic number (1 to 32767) and name (at most 15
//                          characters: letters, digits, "_", "-"); the name is
//                          a keyword of the page and what items point to
//   keyword F1             a further keyword of the page (any number)
//   window 3 2 78 23       frame: left, top, right, bottom on the 80 x 25 screen
//   colors 15 1            foreground and background (used when the help
//                          colours of MO.CFG are both 0); default 15 1
//   frame double           none, single or double; default double
//   title Key Bindings     shown in the top frame line
//   step 6                 how many items Left and Right move; default 1
//   order columns          item order: rows (reading order, the default)
//                          or columns (down each column, then the next)
//
// After "text" every line to the end of the source is page text, in UTF-8
// with characters of code page 437. A line that begins with "!" is centred.
// "{Key bindings|keys}" is an item: the text shows where it stands and
// Enter on it shows the page named after "|" (a topic name, or "exit",
// "next", "previous"). "{{" stands for "{". Blank lines at the end are
// dropped. The text must fit the window: each line at most as wide as the
// text area (columns left + 4 to right - 3), and all lines in its rows
// (top + 2 to bottom - 1) less the last, which the line break after the
// final line needs.
//
// The order of the sources is the order of the pages for "+" and "-".
#pragma once

#include <string>
#include <vector>

namespace helpc {

struct Source {
  std::string name;  // file name, for messages
  std::string text;  // the whole source
};

// The three files, byte for byte (lines end in CR LF).
struct Output {
  std::string pages;
  std::string index;
  std::string keywords;
};

// Compiles `sources` in page order. `pagesName` is written into the index's
// second line. On failure returns false and fills `errors` with messages of
// the form "file:line: message".
bool compile(const std::vector<Source>& sources, const std::string& pagesName, Output& out,
             std::vector<std::string>& errors);

}  // namespace helpc
