// The key-binding editor: the grid of keys, tagging and moving functions,
// the list window, saving.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/keyboard.h"

// Runs the editor until ESC, or until ALT-X has saved the bindings.
void runKeyBindingEditor();
// Draws the grid on rows 4 to 23 and the status row 25 for grid cursor
// `cursor` (a KeyTable row, 0 to 119). A key whose function is not its
// default one has a "*" after its name; while a find prompt is open, each
// cell whose function holds every word of `matching` has a triangle in its
// first column.
void drawKeyGrid(int cursor, const std::string& matching = "");
// Runs the list window over the grid until ESC; returns `cursor` unchanged.
// While its find prompt is open, it lists only the matches.
int runKeyList(int cursor);

// ---------------------------------------------------------------------------
// The editor's commands: one table, from which the grid, the list and the
// find prompt take what each key does, and which the help pages list
// ---------------------------------------------------------------------------

// Where a command works: a bit for each place a key is read in.
enum KeyEditorPlace : unsigned {
  kInGrid = 1,
  kInList = 2,
  kInGridFind = 4,  // the find prompt over the grid
  kInListFind = 8,  // the find prompt over the list
  kInFind = kInGridFind | kInListFind,
};

// What a command works on; key_editor.cpp has it.
struct KeyEditing;

// One command. The first entry for a key whose places hold the place the key
// is read in is the one that runs; a key no entry has does nothing there (in
// the find prompt, text is typed). `topic` names the help page that tells of
// it: with `help`, in that page's list of keys ('\n' between its lines), else
// in its prose, which names `keyName`.
struct KeyEditorCommand {
  KeyCode key;
  const char* keyName;
  unsigned places;
  const char* topic;
  const char* help;
  void (*run)(KeyEditing& e, int arg);
  int arg = 0;  // what `run` is given beside the editing: a move's step, say
};

// The commands, in the order the help pages list them.
extern const std::vector<KeyEditorCommand> KeyEditorCommands;

// The command `key` runs in `place`, or nullptr.
const KeyEditorCommand* keyEditorCommand(KeyCode key, KeyEditorPlace place);

// The list of keys that help page `topic` shows: each command of the topic
// with a help text, in table order, as "  KEY   text" with the text's further
// lines under its first; one line feed after each line.
std::string keyEditorHelpList(const char* topic);
