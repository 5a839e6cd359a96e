/*
 * Plays scripted keys into the key-binding editor on a headless screen and compares rows, colours,
 * tags, bindings, tones and the saved MO.KEY with what is expected. press() and check() queue
 * their steps, and run() or runToExit() plays them in order, so values captured by a check are
 * compared after that call. Tests with a table of cases call fresh() before each one, so that no
 * tag, binding or tone carries over. Positions are rows k of KeyTable, 0 to 119, laid out down six
 * columns of twenty: k stands on screen row 4 + k % 20, from column 1 + 13 * (k / 20).
 */
#include "app/key_editor.h"

#include <cerrno>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/key_catalogue.h"
#include "app/key_editor_view.h"
#include "support/scratch_dir.h"
#include "platform/dos/faults.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "app/app_state.h"

using headless::attrAt;
using headless::charAt;
using headless::rowText;
using headless::rowTrimmed;
using testing_support::runToExit;
using namespace key_editor_view;

namespace {

// Rows from..to of the screen, trailing blanks dropped.
std::vector<std::string> rows(int from, int to, int col1 = 1, int col2 = 80) {
  // Rows and columns count from 1 and both ends are included, so rows(1, 25) gives 25 strings, and
  // a blank row gives "".
  std::vector<std::string> out;
  for (int r = from; r <= to; ++r) out.push_back(rowTrimmed(r, col1, col2));
  return out;
}

// Entry i is screen row i + 1: the title first, the status row last. The keys run down the
// columns, so row 66 of the table, the first "..", is at screen row 10, column 40.
const std::vector<std::string> kDefaultGrid = {
    " Key Bindings │ (SPACE) Tag │ (ENTER) Move │ (F1) Help │ (F2) Save │ (TAB) List",
    "",
    "",
    "  F1           SHIFT-F1     ALT-A        ALT-U        CTRL-A       CTRL-Y",
    "  F2           SHIFT-F2     ALT-B        ALT-V        CTRL-B       CTRL-Z",
    "  F3           SHIFT-F3     ALT-C        ALT-W        CTRL-C       SHIFT-TAB",
    "  F4           SHIFT-F4     ALT-D        ALT-X        CTRL-D       CTRL-CR",
    "  F5           SHIFT-F5     ALT-E        ALT-Y        CTRL-E       CTRL-BS",
    "  F6           SHIFT-F6     ALT-F        ALT-Z        CTRL-F       CTRL-\\",
    "  F7           SHIFT-F7     ALT-G        ..           CTRL-G       CTRL-]",
    "  F8           SHIFT-F8     ALT-H        ..           ..           CTRL-2",
    "  F9           SHIFT-F9     ALT-I        ..           CTRL-L       CTRL-6",
    "  F10          SHIFT-F10    ALT-J        ..           CTRL-N       CTRL--",
    "  CTRL-F1      ALT-F1       ALT-K        ALT-5        CTRL-O       ESC",
    "  CTRL-F2      ALT-F2       ALT-L        ALT-6        CTRL-P       ..",
    "  CTRL-F3      ALT-F3       ALT-M        ALT-7        ..           ..",
    "  CTRL-F4      ALT-F4       ALT-N        ALT-8        CTRL-R       ..",
    "  CTRL-F5      ALT-F5       ALT-O        ALT-9        CTRL-S       ..",
    "  CTRL-F6      ALT-F6       ALT-P        ALT-0        CTRL-T       ..",
    "  CTRL-F7      ALT-F7       ALT-Q        ALT--        CTRL-U       ..",
    "  CTRL-F8      ALT-F8       ALT-R        ALT-=        CTRL-V       ..",
    "  CTRL-F9      ALT-F9       ALT-S        ..           CTRL-W       ..",
    "  CTRL-F10     ALT-F10      ALT-T        ..           CTRL-X       ..",
    "",
    "          F1 │ Online Help",
};

// The blank in front belongs to the message, as the box draws it; the one after it is added by the
// tests that compare the whole box.
constexpr const char* kRefused = " ERROR: You can only move an active key to one that is not in use.";

}  // namespace

class KeyEditorTest : public KeyEditorFixture {
 protected:
  void pressTimes(int code, int n) {
    for (int i = 0; i < n; ++i) press(code);
  }
};

// Checks the first screen down to its colours, then what set-up left in KeyTable. In an attribute
// the low four bits are the text colour, the next three the background and 0x80 the blink.
TEST_F(KeyEditorTest, GridScreen) {
  // The expectations inside the check count only if it runs; this flag makes the test fail when
  // the editor ends before reaching it.
  bool checked = false;
  check([&] {
    checked = true;
    EXPECT_EQ(rows(1, 25), kDefaultGrid);
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(attrAt(1, c), 0x1F) << c;   // bright white on blue
      EXPECT_EQ(attrAt(25, c), 0x1E) << c;  // yellow on blue
      EXPECT_EQ(attrAt(24, c), 0x07) << c;
    }
    EXPECT_EQ(attrAt(4, 1), 0x17);    // the cursor on F1, which is bound
    // Columns 1 to 13 belong to F1, so the highlight must fill column 13 and stop before 14.
    EXPECT_EQ(attrAt(4, 13), 0x17);   // the cell is 13 columns wide
    EXPECT_EQ(attrAt(4, 14), 0x07);   // SHIFT-F1, bound
    EXPECT_EQ(attrAt(14, 1), 0x0F);   // CTRL-F1, free
    EXPECT_EQ(attrAt(10, 40), 0x07);  // a placeholder
    EXPECT_EQ(attrAt(4, 79), 0x07);   // beyond the grid
    EXPECT_EQ(shownCursor(), 0);
  });
  run();
  EXPECT_TRUE(checked);
  // Set-up bound each row to its function and marked the others.
  EXPECT_EQ(appState.KeyTable[1].function, 36);
  EXPECT_EQ(appState.KeyTable[1].free, 0);
  EXPECT_STREQ(appState.KeyTable[10].description, "Key not available for use");
  EXPECT_EQ(appState.KeyTable[10].free, 1);
  // Row 66 is a placeholder. It runs no function but is not marked free either, and RefusedMoves
  // shows that no move lands on such a row.
  EXPECT_EQ(appState.KeyTable[66].free, 0);
}

// The 120 rows form a ring. UP and DOWN step by 1, PGUP and PGDN by 5, LEFT and RIGHT by 20, and a
// step past either end comes in at the other: LEFT from 0 gives 100, and PGUP from 2 gives 117.
TEST_F(KeyEditorTest, CursorMovesAndWraps) {
  const struct {
    std::vector<int> keys;
    int cursor;
  } cases[] = {
      {{}, 0},
      {{kKeyDown}, 1},
      {{kKeyUp}, 119},
      {{kKeyEnd}, 119},
      {{kKeyEnd, kKeyDown}, 0},
      {{kKeyEnd, kKeyHome}, 0},
      {{kKeyRight, kKeyRight}, 40},
      {{kKeyLeft}, 100},
      {{kKeyLeft, kKeyRight}, 0},       // last column back to the first
      {{kKeyUp, kKeyUp, kKeyUp, kKeyPgDn}, 2},   // 117 + 5
      {{kKeyDown, kKeyDown, kKeyPgUp}, 117},     // 2 - 5
      {{kKeyPgDn, kKeyPgDn, kKeyPgDn}, 15},
      {{'x', kKeyF1}, 0},               // other keys are ignored
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.keys) press(k);
    // -2 is no row and not the -1 for no cursor, so a check that was never reached cannot pass.
    int shown = -2;
    std::string status;
    check([&] {
      shown = shownCursor();
      status = rowTrimmed(25);
    });
    run();
    EXPECT_EQ(shown, c.cursor) << "case ending at " << c.cursor;
    std::string name = appState.KeyTable[c.cursor].name;
    // The name stands right-aligned in twelve columns: F1 has ten blanks before it, CTRL-F10 has
    // four.
    EXPECT_EQ(status.substr(0, 12), std::string(12 - name.size(), ' ') + name) << c.cursor;
  }
}

// The status row follows the cursor with the key's name and what it runs, and it is redrawn over
// its whole width.
TEST_F(KeyEditorTest, StatusRow) {
  const struct {
    std::vector<int> keys;
    std::string text;
  } cases[] = {
      {{}, "          F1 │ Online Help"},
      {{kKeyPgDn, kKeyPgDn}, "     CTRL-F1 │ *Not in use*"},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyRight, kKeyRight, kKeyRight},
       "          .. │ Key not available for use"},
      // A shorter text after a longer one: the rest of the row is blanked.
      {{kKeyRight, kKeyRight, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyUp},
       "       ALT-F │ File menu"},
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.keys) press(k);
    std::string row;
    std::vector<uint8_t> attrs;
    check([&] {
      // The row is kept untrimmed and the colour of each of the 80 columns is taken, since the
      // blanks after a short text must be yellow on blue too.
      row = rowText(25);
      for (int col = 1; col <= 80; ++col) attrs.push_back(attrAt(25, col));
    });
    run();
    EXPECT_EQ(headless::trimmed(row), c.text);
    EXPECT_EQ(attrs, std::vector<uint8_t>(80, 0x1E)) << c.text;
  }
}

// There is one tag at most. SPACE on a bound key sets it, and SPACE on a bound key while a tag
// stands takes it off, even when the cursor is on another key; free keys and placeholders take
// none.
TEST_F(KeyEditorTest, TagToggle) {
  const struct {
    const char* what;
    std::vector<int> keys;
    int tagged;
    int blinkingCell;  // appState.KeyTable row whose cell blinks, or -1
  } cases[] = {
      {"SPACE on a bound key", {kKeySpace}, 0, 0},
      {"the tag stays when the cursor leaves", {kKeySpace, kKeyDown}, 0, 0},
      {"SPACE again clears it", {kKeySpace, kKeySpace}, -1, -1},
      {"SPACE on another bound key clears it", {kKeySpace, kKeyDown, kKeySpace}, -1, -1},
      {"a free key is not tagged", {kKeyPgDn, kKeyPgDn, kKeySpace}, -1, -1},
      {"a placeholder is not tagged", {kKeyUp, kKeySpace}, -1, -1},
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.keys) press(k);
    int tagged = -2;
    std::vector<int> blinking;
    check([&] {
      tagged = appState.TaggedKey;
      // Looks at all 120 cells, so a blink left behind on some other key would be found as well as
      // one missing from the tagged key.
      for (int k = 0; k < kKeyTableRows; ++k)
        if (attrAt(cellRow(k), cellCol(k)) & 0x80) blinking.push_back(k);
    });
    run();
    EXPECT_EQ(tagged, c.tagged) << c.what;
    EXPECT_EQ(blinking, c.blinkingCell < 0 ? std::vector<int>{} : std::vector<int>{c.blinkingCell}) << c.what;
  }
  // The blinking cell keeps its colours: grey on blue under the cursor, grey
  // on black away from it.
  fresh();
  press(kKeySpace);
  uint8_t under = 0, away = 0;
  // Blinking adds 0x80 to the colours the cell has anyway: 0x17 under the cursor becomes 0x97, and
  // 0x07 away from it becomes 0x87.
  check([&] { under = attrAt(4, 1); });
  press(kKeyDown);
  check([&] { away = attrAt(4, 1); });
  run();
  EXPECT_EQ(under, 0x97);
  EXPECT_EQ(away, 0x87);
}

// Follows one move from the tag to the saved file, with hot keys installed, to show that the
// editor leaves the hot-key table unchanged and that F1 still runs its handler.
TEST_F(KeyEditorTest, MoveF2OntoCtrlF1AndSaveWithAltX) {
  int helpShown = 0;
  // The handler is stored as a lambda without captures and so cannot reach a local directly; the
  // static pointer leads it to helpShown, and it is set anew on each run of the test.
  static int* counter;
  counter = &helpShown;
  ui_state.HotKeyTable.codes[0] = kKeyAltS;
  ui_state.HotKeyTable.codes[1] = kKeyAltM;
  ui_state.HotKeyTable.codes[2] = kKeyF1;
  ui_state.HotKeyTable.handlers[2] = [] { ++*counter; };

  // Row 1 is tagged, then 0, 5 and 10 lead to CTRL-F1. The cursor has to end on a free key for
  // ENTER to move the function.
  press({kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, kKeyEnter});
  // Taken right after ENTER: a move that succeeds makes no sound, drops the tag and changes both
  // cells at once.
  check([&] {
    EXPECT_EQ(appState.FunctionKeyCodes[36], 1245);
    EXPECT_EQ(appState.TaggedKey, -1);
    EXPECT_EQ(attrAt(14, 1), 0x17);  // CTRL-F1 under the cursor, now bound
    EXPECT_EQ(attrAt(5, 1), 0x0F);   // F2, now free
    EXPECT_EQ(rowTrimmed(25), " moved: Save current file F2 -> CTRL-F1");
    EXPECT_TRUE(pc().tones.empty());
  });
  press({kKeyHome, kKeyDown});
  check([&] { EXPECT_EQ(rowTrimmed(25), "          F2 │ *Not in use*"); });
  // The hot keys stay as they were: F1 still opens help.
  press({kKeyHome, kKeyF1});
  press(kKeyAltX);
  // ALT-X saves and ends the editor by itself, so the test plays its keys with runToExit()
  // directly.
  EXPECT_EQ(runToExit(runKeyBindingEditor), -1);  // left without ESC

  EXPECT_EQ(helpShown, 1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], kKeyAltS);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], kKeyF1);
  // The table must have followed the move from both sides: row 10 now has function 36, and row 1
  // has neither a function nor a description.
  EXPECT_EQ(appState.KeyTable[10].function, 36);
  EXPECT_EQ(appState.KeyTable[1].function, -1);
  EXPECT_EQ(appState.KeyTable[1].description, nullptr);

  std::string text = readFile("MO.KEY");
  // 72 functions with two lines each, the code and the key's name, make 144 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 144);
  // The lines go by function number, so CTRL-F1 must stand at the place of function 36, between
  // its neighbours on ALT-T and ALT-F2, not where the key stands in the grid.
  EXPECT_NE(text.find("\r\n1171\r\nALT-T\r\n1245\r\nCTRL-F1\r\n1256\r\nALT-F2\r\n"), std::string::npos);
  ASSERT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(pc().tones[0].hz, 500);
}

// Each refusal sounds one tone, shows a box and changes nothing: tag, bindings and screen must be
// as before ENTER. On another bound key the message names both functions and offers "s".
TEST_F(KeyEditorTest, RefusedMoves) {
  const struct {
    const char* what;
    std::vector<int> keys;  // before ENTER
    int tagged;
    std::string message = kRefused;
  } cases[] = {
      {"nothing tagged", {kKeyPgDn, kKeyPgDn}, -1},
      {"onto a bound key: which function holds it, and that s swaps", {kKeyDown, kKeySpace, kKeyDown}, 1,
       " F3 runs Load file: s swaps it with Save current file"},
      {"onto a placeholder", {kKeyDown, kKeySpace, kKeyUp, kKeyUp}, 1},
      {"onto a placeholder with a code", {kKeySpace, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
                                          kKeyDown, kKeyRight, kKeyRight, kKeyRight}, 0},
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.keys) press(k);
    std::vector<uint8_t> before;
    // The whole video memory is kept, so that after closing, text and colours under the box and
    // its shadow must be back exactly.
    check([&] { before = headless::videoSnapshot(); });
    press(kKeyEnter);
    std::vector<std::string> box;
    // 9 is a count no case expects, so a missed check shows as a failure.
    size_t tones = 9;
    uint8_t textAttr = 0, shadowAttr = 0;
    int left = 0;  // the column before the box's corner
    // The box's place depends on the message's length, so its left corner is searched for on row
    // 10. left stays one column before the corner, and the columns taken are that one, two
    // borders, the message and one blank: its length plus 4.
    check([&] {
      while (left < 79 && rowText(10, left + 1, left + 1) != "┌") ++left;
      box = rows(10, 12, left, left + static_cast<int>(c.message.size()) + 3);
      tones = pc().tones.size();
      textAttr = attrAt(11, left + 2);
      // Row 13 is just below the bottom edge, so this cell belongs to the shadow; just its text
      // colour, dark grey, is compared.
      shadowAttr = attrAt(13, left + 5);
    });
    press('x');  // any key closes the box
    std::vector<uint8_t> after;
    check([&] { after = headless::videoSnapshot(); });
    run();
    // The edge spans the message and the blank after it, hence size() + 1 strokes. size() counts
    // bytes, which equals columns here because the messages are plain ASCII.
    std::string rule;
    for (std::size_t i = 0; i < c.message.size() + 1; ++i) rule += "─";
    EXPECT_EQ(box, (std::vector<std::string>{" ┌" + rule + "┐", " │" + c.message + " │", " └" + rule + "┘"}))
        << c.what;
    EXPECT_EQ(tones, 1u) << c.what;  // the tone comes first
    EXPECT_EQ(textAttr, 0x70) << c.what;
    EXPECT_EQ(shadowAttr & 0x0F, 0x08) << c.what;
    EXPECT_EQ(after, before) << c.what;
    EXPECT_EQ(appState.TaggedKey, c.tagged) << c.what;
    EXPECT_EQ(appState.FunctionKeyCodes[36], kKeyF2) << c.what;
    EXPECT_EQ(appState.FunctionKeyCodes[69], kKeyF1) << c.what;
  }
}

TEST_F(KeyEditorTest, PlaceholderWithAFunctionShowsItButNeverMoves) {
  // Set before the editor starts, so that its set-up gives the function to a placeholder row. The
  // keys below go six down and three columns right, 6 + 60 = 66, which is that row.
  appState.FunctionKeyCodes[71] = 1271;  // a hand-edited file put a function on ALT-1
  press({kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyRight, kKeyRight, kKeyRight});
  std::string status;
  check([&] { status = rowTrimmed(25); });
  press(kKeySpace);
  int tagged = -2;
  check([&] { tagged = appState.TaggedKey; });
  run();
  EXPECT_EQ(status, "          .. │ Reformat Quoted Text");
  EXPECT_EQ(tagged, -1);
  // The row keeps its function for display, although SPACE would not tag it.
  EXPECT_EQ(appState.KeyTable[66].function, 71);
}

// ---------------------------------------------------------------------------
// The list window
// ---------------------------------------------------------------------------

// An edit in the list changes the grid's marks beside it at once.
TEST_F(KeyEditorTest, TheGridBesideTheListFollowsItsEdits) {
  // Tags F2 in the list, steps to F3 and swaps the two, then undoes it, without closing the list
  // between the checks.
  press(kKeyTab);
  for (int k : {int(kKeyDown), int(kKeySpace), int(kKeyDown), int('s')}) press(k);
  std::vector<std::string> swapped, undone;
  // The list's frame starts at column 16, so columns 1 to 14 still show the first column of the
  // grid; rows 5 and 6 are F2 and F3.
  check([&] { swapped = rows(5, 6, 1, 14); });
  press('u');
  check([&] { undone = rows(5, 6, 1, 14); });
  press(kKeyEsc);
  press(kKeyEsc);
  run();
  EXPECT_EQ(swapped, (std::vector<std::string>{"  F2*", "  F3*"}));
  EXPECT_EQ(undone, (std::vector<std::string>{"  F2", "  F3"}));
}

// Compares the list window with its frame, then closes it to see that the grid under it is
// unharmed.
TEST_F(KeyEditorTest, ListScreen) {
  press(kKeyTab);
  std::vector<std::string> list;
  uint8_t highlight = 0, freeLine = 0, boundLine = 0, frame = 0;
  check([&] {
    // Column 15 is the blank before the frame, 16 and 64 are the frame, and 17 to 63 hold the 47
    // columns of text.
    list = rows(4, 24, 15, 65);
    // Read at the last text column, far right of "Online Help", to show that the highlight runs
    // across the whole line.
    highlight = attrAt(5, 63);
    freeLine = attrAt(15, 40);
    boundLine = attrAt(6, 17);
    frame = attrAt(5, 16);
  });
  press(kKeyEsc);
  std::vector<std::string> grid;
  check([&] { grid = rows(1, 25); });
  run();

  std::string rule;
  for (int i = 0; i < 47; ++i) rule += "═";
  // Pads the text to the 47 columns between the borders, as trailing blanks inside the frame are
  // part of the row.
  auto line = [](const std::string& text) {
    return " ║" + text + std::string(47 - text.size(), ' ') + "║";
  };
  const std::vector<std::string> expected = {
      " ╔" + rule + "╗",
      line("          F1  Online Help"),
      line("          F2  Save current file"),
      line("          F3  Load file"),
      line("          F4  Change file name"),
      line("          F5  Zoom/unzoom window"),
      line("          F6  Next window"),
      line("          F7  Toggle window split"),
      line("          F8  Execute DOS command"),
      line("          F9  Mark beginning of block"),
      line("         F10  Mark end of block"),
      line("     CTRL-F1  -"),
      line("     CTRL-F2  -"),
      line("     CTRL-F3  -"),
      line("     CTRL-F4  -"),
      line("     CTRL-F5  Resize window"),
      line("     CTRL-F6  -"),
      line("     CTRL-F7  -"),
      line("     CTRL-F8  -"),
      line("     CTRL-F9  Goto beginning of block"),
      " ╚" + rule + "╝",
  };
  EXPECT_EQ(list, expected);
  EXPECT_EQ(highlight, 0x17);  // the whole first line, bound: grey on blue
  EXPECT_EQ(freeLine, 0x0F);   // CTRL-F1: bright white on black
  EXPECT_EQ(boundLine, 0x07);
  EXPECT_EQ(frame, 0x07);
  EXPECT_EQ(grid, kDefaultGrid);  // ESC brings the grid back as it was
  EXPECT_EQ(ui_state.window_count, 0);
}

TEST_F(KeyEditorTest, ListPagingAndClamping) {
  const struct {
    std::vector<int> grid;  // keys before TAB
    std::vector<int> list;  // keys in the list
    const char* top;        // name on the first line
    int line;               // highlighted line
    int cursor;             // grid cursor after ESC
  } cases[] = {
      {{}, {}, "F1", 0, 0},
      {{}, {kKeyEnd}, "CTRL-Z", 0, 0},
      {{}, {kKeyDown, kKeyDown, kKeyDown, kKeyEnd}, "CTRL-Z", 3, 0},
      {{}, {kKeyDown, kKeyEnd, kKeyHome}, "F1", 1, 0},
      {{}, {kKeyPgUp}, "F1", 0, 0},
      {{}, {kKeyUp}, "F1", 0, 0},
      {{}, {kKeyPgDn}, "CTRL-F10", 0, 0},
      {{}, {kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn}, "CTRL-Z", 0, 0},
      {{}, {kKeyEnd, kKeyPgDn}, "CTRL-Z", 0, 0},
      {{kKeyEnd}, {}, "CTRL-Z", 0, 119},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}, {kKeyUp}, "F5", 0, 5},
      {{kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown}, {kKeyPgUp}, "F1", 0, 5},
      {{}, {kKeyF2, kKeyAltX, kKeyTab, 'x'}, "F1", 0, 0},  // redraw only
  };
  for (const auto& c : cases) {
    fresh();
    for (int k : c.grid) press(k);
    press(kKeyTab);
    for (int k : c.list) press(k);
    std::string top;
    int line = -2, cursor = -2;
    check([&] {
      top = listName(0);
      line = shownListLine();
    });
    press(kKeyEsc);
    check([&] { cursor = shownCursor(); });
    run();
    EXPECT_EQ(top, c.top) << c.top << " " << c.line;
    EXPECT_EQ(line, c.line) << c.top << " " << c.line;
    EXPECT_EQ(cursor, c.cursor) << c.top << " " << c.line;
  }
  // Refers to the last case, whose keys include F2 and ALT-X: neither a tone nor a file may have
  // come of them while the list was open.
  EXPECT_TRUE(pc().tones.empty());       // F2 and ALT-X did not save
  EXPECT_TRUE(names(".").empty());

  // The last page, and Down on its last line does nothing.
  fresh();
  press(kKeyTab);
  press(kKeyEnd);
  // Eighteen steps reach the last line, 18; the nineteenth must neither scroll nor wrap.
  pressTimes(kKeyDown, 19);
  std::vector<std::string> last;
  int line = -2;
  check([&] {
    last = rows(5, 23, 17, 63);
    line = shownListLine();
  });
  press(kKeyEsc);
  run();
  EXPECT_EQ(line, 18);
  // Stops the test here if lines are missing, as the next ones index into the vector. Entry i is
  // row 101 + i, so last[18] is row 119.
  ASSERT_EQ(last.size(), 19u);
  EXPECT_EQ(last[0], "      CTRL-Z  Read in a text file");
  EXPECT_EQ(last[3], "     CTRL-BS  -");
  EXPECT_EQ(last[4], "      CTRL-\\  Reformat Quoted Text");
  EXPECT_EQ(last[9], "         ESC  Pull-down menus");
  EXPECT_EQ(last[18], "          ..  Key not available for use");
}

// The tag and the bindings are shared between list and grid: what is done in one must show in the
// other, also after the list is closed and opened again.
TEST_F(KeyEditorTest, TagsAndMovesInTheListShowInTheGrid) {
  press({kKeyTab, kKeyDown, kKeySpace});
  uint8_t tagged = 0;
  check([&] { tagged = attrAt(6, 40); });
  pressTimes(kKeyDown, 9);
  press(kKeyEnter);
  std::vector<std::string> moved;
  check([&] { moved = {rowTrimmed(6, 17, 63), rowTrimmed(15, 17, 63)}; });
  press(kKeyEsc);
  uint8_t f2 = 0, ctrlF1 = 0;
  // The grid cursor has stayed on F1, so both cells have their plain colours: bright white for the
  // freed F2, grey for CTRL-F1.
  check([&] {
    f2 = attrAt(5, 1);
    ctrlF1 = attrAt(14, 1);
  });
  // A tag made in the list survives its closing.
  press({kKeyTab, kKeyDown, kKeyDown, kKeySpace, kKeyEsc});
  int stillTagged = -2;
  uint8_t f3 = 0;
  check([&] {
    stillTagged = appState.TaggedKey;
    f3 = attrAt(6, 1);
  });
  run();
  EXPECT_EQ(tagged, 0x97);  // blinking grey on the highlighted line
  // Both keys differ from their defaults now: a "*" after their names.
  EXPECT_EQ(moved, (std::vector<std::string>{"          F2* -", "     CTRL-F1* Save current file"}));
  EXPECT_EQ(appState.FunctionKeyCodes[36], 1245);
  EXPECT_EQ(f2, 0x0F);
  EXPECT_EQ(ctrlF1, 0x07);
  EXPECT_EQ(stillTagged, 2);
  EXPECT_EQ(f3, 0x87);
}

// Nothing is tagged, so ENTER in the list is refused with the same box as in the grid.
TEST_F(KeyEditorTest, RefusedMoveInTheList) {
  press({kKeyTab, kKeyEnter});
  size_t tones = 0;
  std::string message;
  check([&] {
    tones = pc().tones.size();
    // Columns 7 to 72 are 66 wide, just the length of the message.
    message = rowTrimmed(11, 7, 72);
  });
  press('x');
  int windows = -1;
  std::string first;
  check([&] {
    // One window left means that the key closed the box and not the list under it.
    windows = ui_state.window_count;
    first = rowTrimmed(5, 17, 63);
  });
  press(kKeyEsc);
  run();
  EXPECT_EQ(tones, 1u);
  EXPECT_EQ(message, kRefused);
  EXPECT_EQ(windows, 1);  // back in the list
  EXPECT_EQ(first, "          F1  Online Help");
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

TEST_F(KeyEditorTest, F2SavesAndStaysEscLeavesWithoutSaving) {
  press(kKeyF2);
  bool saved = false;
  // Tells of the save while the editor is still running; afterwards it could not be told from a
  // save on leaving.
  check([&] { saved = fs::exists("MO.KEY") && pc().tones.size() == 1; });
  press({kKeyDown, kKeySpace, kKeyPgDn, kKeyPgDn, kKeyEnter});  // F2 onto CTRL-F2 (row 11)
  run();
  EXPECT_TRUE(saved);
  EXPECT_EQ(appState.FunctionKeyCodes[36], 1246);
  // Leaving by ESC keeps the move in memory, but the file still has the bindings of the F2 save,
  // which came before it.
  EXPECT_EQ(readFile("MO.KEY").find("1246"), std::string::npos);  // not saved
  EXPECT_EQ(pc().tones.size(), 1u);
}

// A failed save must not lose the old file or end the editor, and ALT-X must work when tried
// again.
TEST_F(KeyEditorTest, AltXStaysWhenTheSaveFails) {
  writeFile("MO.KEY", "1210\r\nF1\r\n");
  const std::string old = readFile("MO.KEY");
  // The fault strikes one write: the first ALT-X fails with "No space left on device", and the
  // second gets through.
  dos::injectFault(dos::Op::Write, ENOSPC);
  press(kKeyAltX);
  std::string message;
  check([&] { message = rowText(11); });
  press(kKeyEsc);  // closes the box, not the editor
  std::vector<std::string> grid;
  std::string afterFailure;
  check([&] {
    grid = rows(1, 25);
    afterFailure = readFile("MO.KEY");
  });
  press(kKeyAltX);
  EXPECT_EQ(runToExit(runKeyBindingEditor), -1);  // the second ALT-X left
  EXPECT_NE(message.find(" ERROR: Cannot save "), std::string::npos) << message;
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  // After the box is closed the screen is the default one except for its status row, the last
  // entry.
  std::vector<std::string> failed = kDefaultGrid;
  failed.back() = " MO.KEY not saved";
  EXPECT_EQ(grid, failed);
  // The file still has its two old lines after the failed save, so it was not emptied or half
  // written.
  EXPECT_EQ(afterFailure, old);
  EXPECT_EQ(pc().tones.size(), 1u);  // only the save that worked
  const std::string saved = readFile("MO.KEY");
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 144);
}

TEST_F(KeyEditorTest, ChangedKeysAndFindMatchesAreMarked) {
  // Save current file from F2 onto CTRL-F1: both keys now differ from the
  // defaults, a "*" after each name; Resize window on CTRL-F5 is its default.
  press({kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, kKeyEnter});
  std::vector<std::string> cells;
  // Untrimmed, 13 columns each, so that the place of the "*" right after the name is compared. The
  // third and fourth are keys that still have their defaults.
  check([&] { cells = {rowText(5, 1, 13), rowText(14, 1, 13), rowText(18, 1, 13), rowText(6, 1, 13)}; });
  // While the find prompt is open, each cell whose function matches has a
  // triangle in its first column; the marks go with the prompt.
  press({'/', 's', 'a', 'v', 'e'});
  std::vector<int> marked;
  // Collects the rows whose first column holds character 0x10, the right-pointing triangle of code
  // page 437; it is used with the prompt open and again after ESC.
  auto markedCells = [&] {
    std::vector<int> out;
    for (int k = 0; k < kKeyTableRows; ++k)
      if (charAt(cellRow(k), cellCol(k)) == 0x10) out.push_back(k);
    return out;
  };
  check([&] { marked = markedCells(); });
  press(kKeyEsc);
  // Starts with an entry, since an empty list is the result expected and a check that never ran
  // would look the same.
  std::vector<int> afterPrompt{-1};
  check([&] { afterPrompt = markedCells(); });
  // Put back, the marks go.
  press('d');
  std::string back;
  check([&] { back = rowText(5, 1, 13) + "|" + rowText(14, 1, 13); });
  run();
  EXPECT_EQ(cells, (std::vector<std::string>{"  F2*        ", "  CTRL-F1*   ", "  CTRL-F5    ", "  F3         "}));
  // "Save current file" on CTRL-F1 (row 10), "Save all files" on ALT-F2 (31).
  EXPECT_EQ(marked, (std::vector<int>{10, 31}));
  EXPECT_TRUE(afterPrompt.empty());
  EXPECT_EQ(back, "  F2         |  CTRL-F1    ");
}

// The header names the key that really opens help. With blanks round the bars the F1 header takes
// 79 of the 80 columns; "ALT-H" would make it 82, so the bars lose their ten blanks and it takes
// 72.
TEST_F(KeyEditorTest, TheHeaderNamesTheKeyThatOpensHelp) {
  const struct {
    KeyCode helpKey;
    const char* header;
  } cases[] = {
      {kKeyF1, " Key Bindings │ (SPACE) Tag │ (ENTER) Move │ (F1) Help │ (F2) Save │ (TAB) List"},
      {1186, " Key Bindings│(SPACE) Tag│(ENTER) Move│(ALT-H) Help│(F2) Save│(TAB) List"},  // ALT-H
      {1244, " Key Bindings│(SPACE) Tag│(ENTER) Move│(SHIFT-F10) Help│(F2) Save│(TAB) List"},
      {-1, " Key Bindings │ (SPACE) Tag │ (ENTER) Move │ (F2) Save │ (TAB) List"},  // Online Help has no key
      // F2 opens help before the editor sees it: only ALT-X saves.
      {kKeyF2, " Key Bindings│(SPACE) Tag│(ENTER) Move│(F2) Help│(ALT-X) Save│(TAB) List"},
  };
  for (const auto& c : cases) {
    fresh();
    // The table of hot keys as the program sets it up.
    set_hot_key(0, kKeyAltS, [] {});
    // Two other hot keys come first, so the help key has to be found among them instead of being
    // taken from the first entry.
    set_hot_key(1, kKeyAltM, [] {});
    useHelpKey(c.helpKey);
    std::string header;
    check([&] { header = rowTrimmed(1); });
    run();
    EXPECT_EQ(header, c.header) << c.helpKey;
  }
}

// The count is of functions whose key differs from the saved one, not of edits: a move adds one, a
// swap two.
TEST_F(KeyEditorTest, TheTitleRowCountsWhatIsNotSavedAndTheBarSaysSaved) {
  const std::string plain = kDefaultGrid.front();
  auto counted = [](const char* count) {
    return " Key Bindings│(SPACE) Tag│(ENTER) Move│(F1) Help│(F2) Save " + std::string(count) + "│(TAB) List";
  };
  std::vector<std::string> titles, bars;
  // Queues one look at rows 1 and 25. The texts are added as run() plays the keys, so entry i of
  // titles and bars belongs to the look queued i-th, from 0.
  auto look = [&] {
    check([&] {
      titles.push_back(rowTrimmed(1));
      bars.push_back(rowTrimmed(25));
    });
  };
  look();
  press({kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, kKeyEnter});  // F2's function onto CTRL-F1
  look();
  // F1 and F3 trade functions, which with the move of Save current file makes 1 + 2 = 3 changes.
  press({kKeyHome, kKeySpace, kKeyDown, kKeyDown, 's'});  // F1's and F3's swapped
  look();
  press(kKeyTab);  // the list keeps the title row
  look();
  press(kKeyEsc);
  press(kKeyF2);
  look();
  // Undoes the swap that was already saved. Its two functions now differ from the file again,
  // while the moved one still agrees with it, hence "2 changes".
  press('u');  // back past the save: not saved again
  look();
  run();
  EXPECT_EQ(titles, (std::vector<std::string>{plain, counted("1 change"), counted("3 changes"), counted("3 changes"),
                                              plain, counted("2 changes")}));
  // Entry 4 is the look right after F2, before the undo puts its own message on the row.
  EXPECT_EQ(bars[4], " saved MO.KEY");
}
