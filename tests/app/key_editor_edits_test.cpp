// The key editor's keys beyond tagging and moving: "/" finds a function by
// name, "d" and "D" put keys back to their defaults, "u" and "U" undo and
// redo. Each case is a script of keys and what the screen and the bindings
// show once the program waits for the next key.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/key_editor_view.h"
#include "support/scratch_dir.h"
#include "ui/key_codes.h"
#include "app/app_state.h"

using headless::attrAt;
using headless::rowText;
using headless::rowTrimmed;
using testing_support::runToExit;
using namespace key_editor_view;

namespace {

// Keys as codes and typed text; kClick is a mouse press on the title row.
constexpr int kClick = -1;
using Step = std::variant<int, const char*>;
// Flattens a script into the codes press() takes: a code stands as it is, and text gives one code
// for each character, so script({'/', "del"}) becomes '/', 'd', 'e', 'l'.
std::vector<int> script(std::initializer_list<Step> steps) {
  std::vector<int> out;
  for (const Step& s : steps) {
    if (const int* code = std::get_if<int>(&s)) out.push_back(*code);
    else for (const char* p = std::get<const char*>(s); *p; ++p) out.push_back(*p);
  }
  return out;
}

// The row of the key `name` (".." the last placeholder).
int row(const char* name) {
  // Searching from the last row up decides which row a shared name gives: ".." stands on many rows
  // and yields 119, the last one, while "F2" yields 1.
  for (int k = kKeyTableRows - 1; k >= 0; --k)
    if (std::string(appState.KeyTable[k].name) == name) return k;
  return -1;
}

// Function f is on key `name` as the file would save it and as the grid
// shows it.
std::string bindingOf(int f) {
  // A code of 0 ends the list of bindings, so a function at or past it has no key. With a 0 at
  // index 40, Load file (42) is "N/A" while Save current file (36) is still looked up.
  for (int i = 0; i <= f; ++i)
    if (appState.FunctionKeyCodes[i] == 0) return "N/A";  // past the end of the list
  int k = keyRowOfCode(appState.FunctionKeyCodes[f]);
  // A function can also have a code that belongs to no cell of the grid, as 1400 in one of the
  // BackToTheDefault cases; that counts as no key too.
  if (k < 0) return "N/A";
  // A binding is held twice, in FunctionKeyCodes by function and in KeyTable by key. Where the two
  // disagree the text returned equals no key name, so the case fails and its message shows the row
  // concerned.
  if (appState.KeyTable[k].function != f) return std::string(appState.KeyTable[k].name) + " (row shows another)";
  return appState.KeyTable[k].name;
}

// Function numbers are indexes into FunctionKeyCodes, not rows of KeyTable: function 36 is on F2,
// whose row is 1.
constexpr int kSaveCurrentFile = 36;  // F2 by default
constexpr int kLoadFile = 42;         // F3
constexpr int kDeleteWord = 0;        // CTRL-T

// F2's function onto CTRL-F1, and F3's onto CTRL-F2; the cursor ends on
// CTRL-F2.
const std::vector<int> kMoveF2 = {kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, kKeyEnter};
// HOME comes first so that this can follow kMoveF2, which leaves the cursor on row 10. From 0 two
// steps down reach F3 (row 2), which is tagged; then HOME, 5, 10 and 11 reach CTRL-F2.
const std::vector<int> kMoveF3 = {kKeyHome, kKeyDown, kKeyDown, kKeySpace,
                                  kKeyHome, kKeyPgDn, kKeyPgDn, kKeyDown, kKeyEnter};

// The left side is taken by value, so kMoveF2 and kMoveF3 stay as they are for the next case, and
// a chain such as kMoveF2 + kMoveF3 + script({'u'}) plays from left to right.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The fields with defaults can be left off only from the end: a case that expects one tone has to
// write out the bindings and the tag before it, as in {}, -1, 1.
struct Case {
  const char* what;
  std::vector<int> keys;
  const char* cursor;   // the key under the grid cursor
  std::string status;   // row 25, trailing blanks dropped
  std::vector<std::pair<int, const char*>> bindings = {};  // function, key
  // The tag is a row of KeyTable, not a function number: 1 is F2, and -1 means that nothing is
  // tagged.
  int tagged = -1;
  size_t tones = 0;
  void (*bindings_before)() = nullptr;  // instead of the defaults
};

}  // namespace

// press() and pc().then() only queue steps; runToExit() plays them in order. What a then() step
// captures is therefore compared after runToExit() returns, and the variables it writes to must
// outlive that call.
class KeyEditorEditsTest : public ScratchDirTest {
 protected:
  // The defaults are set here for a test that does not go through runCases(), such as
  // ASaveKeepsTheHistory; runCases() sets them again for each case.
  void SetUp() override {
    ScratchDirTest::SetUp();
    setDefaultKeyBindings();
  }
  // The click lands on the title row, where there is no cell, so it can close a prompt without
  // choosing another key.
  void press(int code) {
    if (code == kClick) pc().click(1, 10);
    else pc().key(code);
    // The idle step leaves the editor with nothing waiting after each key, so a check queued next
    // sees the screen as it stands before the following key.
    pc().idle(1);
  }
  // Runs each case on a fresh machine and compares what it shows.
  void runCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      // A new machine for each case starts the screen and the tone count afresh; otherwise the
      // beep of one case would be counted in the next.
      machine(25);
      defaultsAsRead();
      // Runs after defaultsAsRead(), so it changes single codes on top of the defaults, such as
      // putting a 0 at index 40 to end the list early.
      if (c.bindings_before) c.bindings_before();
      for (int k : c.keys) press(k);
      // -2 is neither a row nor the -1 that stands for none, so a case whose check was never
      // reached fails instead of matching by chance.
      int cursor = -2;
      std::string status;
      std::vector<std::string> bindings;
      int tagged = -2;
      size_t tones = 0;
      // Queued between the case's last key and the ESCs below: it has to read the prompt, message
      // or tag before leaving the editor takes them off the screen.
      pc().then([&] {
        cursor = shownCursor();
        status = rowTrimmed(25);
        for (const auto& [f, key] : c.bindings) bindings.push_back(bindingOf(f));
        tagged = appState.TaggedKey;
        tones = pc().tones.size();
      });
      press(kKeyEsc);
      press(kKeyEsc);  // the first one may only close a prompt
      EXPECT_EQ(runToExit(runKeyBindingEditor), -1) << c.what;
      EXPECT_EQ(cursor, row(c.cursor)) << c.what;
      EXPECT_EQ(status, c.status) << c.what;
      // Only the key names are compared, in the order the case lists its functions, which is the
      // order in which bindings was filled.
      std::vector<std::string> expected;
      for (const auto& b : c.bindings) expected.push_back(b.second);
      EXPECT_EQ(bindings, expected) << c.what;
      EXPECT_EQ(tagged, c.tagged) << c.what;
      EXPECT_EQ(tones, c.tones) << c.what;
    }
  }
};

// A match needs each typed word to begin some word of the function's name. "del" has three, on
// ALT-Y, CTRL-T and CTRL-Y (rows 64, 95 and 100), and "Undelete a line" is not one, as no word in
// it begins with "del". Typing searches again from the first key, while "/" and ENTER go on from
// the current match and wrap after the third.
TEST_F(KeyEditorEditsTest, FindByName) {
  // In the case that empties the text, three BS go from "del" to "de", "d" and nothing. "d" finds
  // "DOS" on F8, and the empty text leaves the cursor there. In the "savq" case the second "/"
  // steps from F2 to ALT-F2 and adds no character; the "q" then matches nothing, beeps once and
  // leaves the cursor on ALT-F2.
  runCases({
      {"the first key whose function has a word that begins so, counted", script({'/', "del"}), "ALT-Y",
       " Find: del  (3 of 72)"},
      {"case-blind", script({'/', "DEL"}), "ALT-Y", " Find: DEL  (3 of 72)"},
      {"ENTER goes to the next", script({'/', "del", kKeyEnter}), "CTRL-T", " Find: del  (3 of 72)"},
      {"and / too", script({'/', "del", '/', '/'}), "CTRL-Y", " Find: del  (3 of 72)"},
      {"Down steps only in the list: here it leaves", script({'/', "del", kKeyDown}), "ALT-Z",
       "       ALT-Z │ *Not in use*"},
      {"past the last it wraps", script({'/', "del", '/', '/', '/'}), "ALT-Y", " Find: del  (3 of 72)"},
      {"every word, in any order", script({'/', "line delete"}), "CTRL-Y", " Find: line delete  (1 of 72)"},
      {"a word matches where a word of the name begins", script({'/', "delete"}), "ALT-Y",
       " Find: delete  (3 of 72)"},  // not "Undelete a line"
      {"each keystroke starts from the first key", script({'/', "del li"}), "CTRL-Y", " Find: del li  (1 of 72)"},
      {"BS takes a character off", script({'/', "del li", 8, 8, 8}), "ALT-Y", " Find: del  (3 of 72)"},
      {"blanks between words do not count", script({'/', "  line   delete "}), "CTRL-Y",
       " Find:   line   delete   (1 of 72)"},
      {"no match says so and beeps once", script({'/', "xyz"}), "F1", " Find: xyz  (no match)", {}, -1, 1},
      {"BS back to a match", script({'/', "delx", 8}), "ALT-Y", " Find: del  (3 of 72)", {}, -1, 1},
      {"BS to no text keeps the cursor", script({'/', "del", 8, 8, 8}), "F8", " Find:"},  // "d": Execute DOS command
      {"no match keeps the cursor", script({'/', "sav", '/', "q"}), "ALT-F2", " Find: savq  (no match)", {}, -1, 1},
      {"ESC leaves the prompt, the cursor stays", script({'/', "del", kKeyEsc}), "ALT-Y", "       ALT-Y │ Delete block"},
      {"ESC does not leave the editor", script({'/', "del", kKeyEsc, kKeyDown}), "ALT-Z", "       ALT-Z │ *Not in use*"},
      {"a click leaves the prompt", script({'/', "del", kClick}), "ALT-Y", "       ALT-Y │ Delete block"},
      {"another key leaves it and does its work", script({'/', "del", kKeyDown}), "ALT-Z", "       ALT-Z │ *Not in use*"},
      {"a new prompt starts empty", script({'/', "del", kKeyEsc, '/'}), "ALT-Y", " Find:"},
  });
}

// On a bound key "d" sends its function home, and on a free key it fetches the function whose
// default that key is; either way the cursor ends on the default key and the tag goes. It refuses
// with a message, and no beep, when the default key is taken, when the key is no function's
// default, or when the function lies past the end of the list. "D" does it for all functions after
// a Y or y; N and ESC change nothing.
TEST_F(KeyEditorEditsTest, BackToTheDefault) {
  // Delete word off CTRL-T onto CTRL-V, then Undelete a line from CTRL-U onto
  // CTRL-T: Delete word's default key is taken.
  const std::vector<int> ctrlTTaken = {kKeyLeft, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeySpace,
                                       kKeyDown, kKeyDown, kKeyEnter, kKeyUp, kKeySpace, kKeyUp,
                                       kKeyEnter, kKeyDown, kKeyDown};
  // ctrlTTaken goes LEFT to row 100 and up five to 95, CTRL-T, tags it and moves it to 97, CTRL-V.
  // Then it tags 96, CTRL-U, moves it to 95 and comes back down to 97, so "d" acts on Delete word
  // while another function holds its default key.
  runCases({
      {"a moved function goes back to its free default key, the cursor with it", kMoveF2 + script({'d'}), "F2",
       " Save current file back on F2", {{kSaveCurrentFile, "F2"}}},
      {"a free key takes its default function back", kMoveF2 + script({kKeyHome, kKeyDown, 'd'}), "F2",
       " Save current file back on F2", {{kSaveCurrentFile, "F2"}}},
      {"the move clears the tag", kMoveF2 + script({kKeyHome, kKeySpace, kKeyDown, 'd'}), "F2",
       " Save current file back on F2", {{kSaveCurrentFile, "F2"}}},
      {"a function on its default key", script({'d'}), "F1", " Online Help is on its default key, F1",
       {{69, "F1"}}},
      {"the default key is in use", ctrlTTaken + script({'d'}), "CTRL-V",
       " Delete word's default key, CTRL-T, is in use", {{kDeleteWord, "CTRL-V"}, {32, "CTRL-T"}}},
      {"a free key that is no default", script({kKeyPgDn, kKeyPgDn, 'd'}), "CTRL-F1",
       " CTRL-F1 is no function's default key"},
      {"a placeholder", script({kKeyUp, 'd'}), "..", " Key not available for use"},
      {"a function whose key has no cell takes its default key back", script({kKeyDown, 'd'}), "F2",
       " Save current file back on F2", {{kSaveCurrentFile, "F2"}}, -1, 0,
       [] { appState.FunctionKeyCodes[kSaveCurrentFile] = 1400; }},
      {"a function past the end of a short file", script({kKeyDown, kKeyDown, 'd'}), "F3",
       " Load file, the default of F3, is past the end of the bindings read", {{kLoadFile, "N/A"}}, -1, 0,
       [] { appState.FunctionKeyCodes[40] = 0; }},
      {"the message goes with the next key", script({'d', kKeyDown}), "F2", "          F2 │ Save current file"},
      {"D asks first", kMoveF2 + script({'D'}), "CTRL-F1", " Put every key back to its default? (Y/N)",
       {{kSaveCurrentFile, "CTRL-F1"}}},
      {"D and Y put every key back, count them and go to the first", kMoveF2 + kMoveF3 + script({'D', 'y'}),
       "F2", " Every function back on its default key (2 moved)", {{kSaveCurrentFile, "F2"}, {kLoadFile, "F3"}}},
      {"one moved is named", kMoveF2 + script({kKeyHome, 'D', 'y'}), "F2",
       " Every function back on its default key: Save current file back on F2", {{kSaveCurrentFile, "F2"}}},
      {"D and N leave them", kMoveF2 + script({'D', 'n'}), "CTRL-F1", "     CTRL-F1 │ Save current file",
       {{kSaveCurrentFile, "CTRL-F1"}}},
      {"D and ESC leave them and the editor stays", kMoveF2 + script({'D', kKeyEsc, kKeyDown}), "CTRL-F2",
       "     CTRL-F2 │ *Not in use*", {{kSaveCurrentFile, "CTRL-F1"}}},
      {"D when all are on their defaults", script({'D', 'Y'}), "F1", " Every key is on its default already"},
  });
}

// A move, a swap, "d" and "D" are each one step of the history, however many functions they touch.
// Both messages tell the change in the direction it was first made: after undoing F2 -> CTRL-F1
// the function is back on F2, yet the text still reads "F2 -> CTRL-F1".
TEST_F(KeyEditorEditsTest, UndoAndRedo) {
  // In the "across d" case the history is F2 to CTRL-F1, then back to F2. Two undos return to the
  // state as loaded, and two redos repeat both steps, so the last message is the one of "d". After
  // an undo, a new move drops what could be redone.
  runCases({
      {"nothing to undo at load", script({'u'}), "F1", " Nothing to undo: the bindings are as loaded"},
      {"u undoes a move, says which, and goes to the key", kMoveF2 + script({'u'}), "F2",
       " undone: Save current file F2 -> CTRL-F1", {{kSaveCurrentFile, "F2"}}},
      {"U redoes it", kMoveF2 + script({'u', 'U'}), "CTRL-F1", " redone: Save current file F2 -> CTRL-F1",
       {{kSaveCurrentFile, "CTRL-F1"}}},
      {"ENTER says what it moved", kMoveF2, "CTRL-F1", " moved: Save current file F2 -> CTRL-F1",
       {{kSaveCurrentFile, "CTRL-F1"}}},
      {"nothing to redo", kMoveF2 + script({'U'}), "CTRL-F1", " Nothing to redo",
       {{kSaveCurrentFile, "CTRL-F1"}}},
      {"undo walks back to the file as loaded", kMoveF2 + kMoveF3 + script({'u', 'u', 'u'}), "F2",
       " Nothing to undo: the bindings are as loaded", {{kSaveCurrentFile, "F2"}, {kLoadFile, "F3"}}},
      {"across D, every function it moved told", kMoveF2 + kMoveF3 + script({'D', 'y', 'u'}), "CTRL-F1",
       " undone: 2 functions, Save current file CTRL-F1 -> F2, Load file CTRL-F2 -> F3",
       {{kSaveCurrentFile, "CTRL-F1"}, {kLoadFile, "CTRL-F2"}}},
      {"across d", kMoveF2 + script({'d', 'u', 'u', 'U', 'U'}), "F2", " redone: Save current file CTRL-F1 -> F2",
       {{kSaveCurrentFile, "F2"}}},
      {"redo up to the last change", kMoveF2 + kMoveF3 + script({'u', 'u', 'U', 'U', 'U'}), "CTRL-F2",
       " Nothing to redo", {{kSaveCurrentFile, "CTRL-F1"}, {kLoadFile, "CTRL-F2"}}},
      {"a new change forgets what was undone", kMoveF2 + script({'u'}) + kMoveF3 + script({'U'}), "CTRL-F2",
       " Nothing to redo", {{kSaveCurrentFile, "F2"}, {kLoadFile, "CTRL-F2"}}},
      {"undo clears the tag", kMoveF2 + script({kKeyHome, kKeySpace, 'u'}), "F2",
       " undone: Save current file F2 -> CTRL-F1", {{kSaveCurrentFile, "F2"}}},
      {"a refused move is no change", script({kKeyEnter, 'x', 'u'}), "F1",
       " Nothing to undo: the bindings are as loaded", {}, -1, 1},
  });
}

// With a tag on one bound key, "s" on another exchanges the two functions and clears the tag.
// ENTER there is refused with a box and a beep, and the key that closes the box is used up, except
// "s", which swaps at once. Refusals keep the tag, so those cases expect row 1, F2, to be still
// tagged.
TEST_F(KeyEditorEditsTest, TagAndSwap) {
  // F2 tagged, the cursor then on F3 (Load file).
  const std::vector<int> tagF2OnF3 = {kKeyDown, kKeySpace, kKeyDown};
  // In the long case the cursor goes to row 46, ALT-G, tags it and swaps with ALT-H below. Row 25
  // then holds just the second half of the message, because the first half stands on row 24, which
  // runCases() does not read.
  runCases({
      {"SPACE says what it tagged", {kKeyDown, kKeySpace}, "F2",
       " tagged F2 Save current file: ENTER on a free key moves it", {}, 1},
      {"and what it took the tag off", {kKeyDown, kKeySpace, kKeyDown, kKeySpace}, "F3", " tag taken off F2"},
      {"a free key takes no tag, and says why", {kKeyPgDn, kKeyPgDn, kKeySpace}, "CTRL-F1",
       " CTRL-F1 is free: SPACE tags a key that runs a function"},
      {"nor a placeholder", {kKeyUp, kKeySpace}, "..", " Key not available for use"},
      {"s swaps the tagged key's function with the cursor's, and says so", tagF2OnF3 + script({'s'}), "F3",
       " swapped: Save current file onto F3, Load file onto F2", {{kSaveCurrentFile, "F3"}, {kLoadFile, "F2"}}},
      {"s that closes ENTER's refusal swaps at once", tagF2OnF3 + script({kKeyEnter, 's'}), "F3",
       " swapped: Save current file onto F3, Load file onto F2", {{kSaveCurrentFile, "F3"}, {kLoadFile, "F2"}}, -1, 1},
      {"another key only closes it", tagF2OnF3 + script({kKeyEnter, 'x'}), "F3", "          F3 │ Load file",
       {{kSaveCurrentFile, "F2"}, {kLoadFile, "F3"}}, 1, 1},
      {"u takes the swap back whole", tagF2OnF3 + script({'s', 'u'}), "F2",
       " undone: 2 functions, Save current file F2 -> F3, Load file F3 -> F2",
       {{kSaveCurrentFile, "F2"}, {kLoadFile, "F3"}}},
      {"and U makes it again", tagF2OnF3 + script({'s', 'u', 'U'}), "F3",
       " redone: 2 functions, Save current file F2 -> F3, Load file F3 -> F2",
       {{kSaveCurrentFile, "F3"}, {kLoadFile, "F2"}}},
      {"s on a free key moves, as ENTER does", {kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, 's'}, "CTRL-F1", " moved: Save current file F2 -> CTRL-F1", {{kSaveCurrentFile, "CTRL-F1"}}},
      {"a swap too long for the status row goes on from the row above",
       {kKeyRight, kKeyRight, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeySpace, kKeyDown, 's'},
       "ALT-H", " Set lines per printed pg. onto ALT-G", {{25, "ALT-H"}, {23, "ALT-G"}}},
      {"s with nothing tagged says how", script({'s'}), "F1",
       " Nothing tagged: SPACE tags a key, then s on another swaps their functions"},
      {"s on the tagged key itself is refused", {kKeyDown, kKeySpace, 's', 'x'}, "F2", "          F2 │ Save current file",
       {{kSaveCurrentFile, "F2"}}, 1, 1},
      {"s onto a placeholder is refused, the tag kept", {kKeyDown, kKeySpace, kKeyUp, kKeyUp, 's', 'x'}, "..",
       "          .. │ Key not available for use", {{kSaveCurrentFile, "F2"}}, 1, 1},
  });
}

// The history must outlast a save: the undo after the first F2 and the redo after the second both
// have to work. The file is written three times, with CTRL-F1, F2 and CTRL-F1 again, and ALT-X
// makes the last save and leaves, so no ESC is needed.
TEST_F(KeyEditorEditsTest, ASaveKeepsTheHistory) {
  for (int k : kMoveF2) press(k);
  press(kKeyF2);
  press('u');
  std::string afterUndo;
  // Read after the undo but before the next F2, so it must still hold the first save: undoing
  // changes the bindings in memory, not the file.
  pc().then([&] { afterUndo = readFile("MO.KEY"); });
  press(kKeyF2);
  press('U');
  press(kKeyAltX);
  EXPECT_EQ(runToExit(runKeyBindingEditor), -1);
  EXPECT_NE(afterUndo.find("\r\n1245\r\nCTRL-F1\r\n"), std::string::npos);  // the first save
  // Each function takes two lines, its code and its key's name. The second save held F2's pair,
  // and the last one must have replaced it.
  EXPECT_EQ(readFile("MO.KEY").find("\r\n1211\r\nF2\r\n"), std::string::npos);
  EXPECT_NE(readFile("MO.KEY").find("\r\n1245\r\nCTRL-F1\r\n"), std::string::npos);  // redone, saved
  EXPECT_EQ(pc().tones.size(), 3u);
}

TEST_F(KeyEditorEditsTest, FindAndDefaultsInTheList) {
  const struct {
    const char* what;
    std::vector<int> keys;  // after TAB
    const char* first;      // the key on the list's first line
    int line;               // the highlighted line
    std::string status;
    int listed = 19;        // lines that show a key
  } cases[] = {
      {"the list shows only the matches", script({'/', "del"}), "ALT-Y", 0, " Find: del  (3 of 72)", 3},
      {"/ steps through them", script({'/', "del", '/', '/'}), "ALT-Y", 2, " Find: del  (3 of 72)", 3},
      {"so does Down", script({'/', "del", kKeyDown}), "ALT-Y", 1, " Find: del  (3 of 72)", 3},
      {"and Up, wrapping", script({'/', "del", kKeyUp}), "ALT-Y", 2, " Find: del  (3 of 72)", 3},
      {"every word, in any order", script({'/', "text quoted"}), "CTRL-\\", 0, " Find: text quoted  (1 of 72)", 1},
      {"no match: an empty list", script({'/', "xyz"}), "", -1, " Find: xyz  (no match)", 0},
      {"BS back to the matches", script({'/', "xyz", 8, 8, 8, "sav"}), "F2", 0, " Find: sav  (2 of 72)", 2},
      {"ESC gives the whole list back, the selection kept", script({'/', "del", '/', kKeyEsc}), "CTRL-T", 0,
       "          F1 │ Online Help"},
      {"and so does a key that leaves the prompt", script({'/', "del", '/', kKeyRight}), "CTRL-T", 0,
       "          F1 │ Online Help"},
      {"s swaps in the list", script({kKeySpace, kKeyDown, 's'}), "F1", 1,
       " swapped: Online Help onto F2, Save current file onto F1"},
      {"d in the list says why on the status row", script({'d'}), "F1", 0, " Online Help is on its default key, F1"},
      {"and the next key puts the status back", script({'d', kKeyDown}), "F1", 1, "          F1 │ Online Help"},
      {"d and u on the highlighted line", script({kKeyDown, kKeySpace, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                                  kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyEnter, 'd', 'u'}),
       "F1", 10, " undone: Save current file CTRL-F1 -> F2"},
  };
  for (const auto& c : cases) {
    machine(25);
    setDefaultKeyBindings();
    press(kKeyTab);
    for (int k : c.keys) press(k);
    std::string first, status;
    int line = -2, listed = -1;
    pc().then([&] {
      first = listName(0);
      line = shownListLine();
      status = rowTrimmed(25);
      // Counting starts from 0 only inside the check. The -1 outside keeps a check that never ran
      // from passing as the empty list expected for "xyz".
      listed = 0;
      for (int i = 0; i < 19; ++i) listed += !listName(i).empty();
    });
    // Up to three ESCs are needed: one for an open prompt, one for the list and one for the
    // editor.
    for (int i = 0; i < 3; ++i) press(kKeyEsc);
    EXPECT_EQ(runToExit(runKeyBindingEditor), -1) << c.what;
    EXPECT_EQ(first, c.first) << c.what;
    EXPECT_EQ(line, c.line) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(listed, c.listed) << c.what;
  }
  // After the last case: Save current file went to CTRL-F1 in the list, d
  // brought it back, u undid that.
  EXPECT_EQ(appState.FunctionKeyCodes[kSaveCurrentFile], 1245);
}
