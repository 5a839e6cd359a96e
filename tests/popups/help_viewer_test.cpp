// The help viewer: a page in its window, topics and paging, the F1 handler
// and what it puts back.
#include <cstring>

#include "app/start.h"
#include "colors/color_settings.h"
#include "common/config_file.h"
#include "common/help_topic.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "popups/help_test_support.h"
#include "popups/popups_state.h"
#include "ui/key_codes.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "common/common_state.h"
#include "colors/colors_state.h"

namespace {

using headless::attrAt;
using headless::rowText;

// Shows help pages on the headless machine, by calling showHelp directly or through an F1 key
// press, and checks what appears and what is left afterwards. Tests write the help files and load
// the index where they need one, then queue keys and callbacks before the call that blocks.
// Callbacks run while the program waits for a key, so they see the page with its window open;
// checks after the call see the state once help has closed. The F1 path also depends on
// ui_state.HotKeyTable and commonState.CurrentHelpTopic.
class HelpViewerTest : public HelpTest {
 protected:
  // Topic 1 "Index" with two items, topic 2 "Using help", topic 5 "Second".
  void writeThreePages() {
    // Item positions count from the first text cell, row 7, column 14 on screen: Alpha at (3, 3)
    // lands on (9, 16), Beta at (3, 10) on (9, 23). Keyword "lost" names topic 77, which no page
    // has. Topics jump from 2 to 5, so paging can't pass by just adding one to the number.
    writeHelp({page("Index", {"!Centred", "plain text", "  Alpha  Beta"},
                    {{3, 3, 2, "Alpha"}, {3, 10, 0, "Beta"}}),
               page("Using help", {"how to"}, {{1, 1, 1, "Back"}}),
               page("Second", {"second page"}, {{1, 1, 1, "Back"}})},
              {1, 2, 5}, {{"index", 1}, {"second", 5}, {"lost", 77}});
    ASSERT_EQ(loadTestHelp(), 0);
  }
  // Registers the help hot key in slot 2, as start-up does; slots 0 and 1
  // match nothing (a zero would end the table).
  static void registerHelpKey() {
    ui_state.HotKeyTable.codes[0] = ui_state.HotKeyTable.codes[1] = -1;
    ui_state.HotKeyTable.codes[2] = kKeyF1;
    ui_state.HotKeyTable.handlers[2] = onHelpHotKey;
  }
  // Records the title on screen each time the program next waits.
  void recordTitle(std::vector<std::string>& titles) {
    // The callback keeps a reference, so titles must outlive the blocking call that runs it.
    pc().then([&titles] { titles.push_back(captionOnScreen()); });
  }
};

TEST_F(HelpViewerTest, PageShowsInItsWindowWithCaptionsCentredLinesAndItems) {
  writeThreePages();
  std::vector<std::string> rows;
  std::vector<uint8_t> attrs;
  pc().then([&] {
    for (int r = 4; r <= 22; ++r) rows.push_back(rowText(r));
    // frame, centred text, selected item, normal item, shadow below and right
    for (auto [r, c] : {std::pair{5, 11}, {7, 36}, {9, 16}, {9, 23}, {21, 12}, {21, 72}, {6, 71}, {20, 72}})
      attrs.push_back(attrAt(r, c));
  });
  pc().key(kKeyEsc);
  EXPECT_EQ(showHelp("index"), 0);
  const std::vector<std::string> golden = {
      "                                                                                ",
      "          ╔═╡ Index ╞═══════════════════════════════════════════════╗           ",
      "          ║                                                         ║           ",
      "          ║                        Centred                          ║           ",
      "          ║  plain text                                             ║           ",
      "          ║    Alpha  Beta                                          ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ╚══════════════════════════════════════════╡ (ESC) EXIT ╞═╝           ",
      "                                                                                ",
      "                                                                                ",
  };
  EXPECT_EQ(rows, golden);
  // 0x4F is 15 on 4, the start-up help colours; the page header's own 15 on 1 would give 0x1F. The
  // last four cells lie outside the window, in row 21 below it or in columns 71 and 72 to its
  // right.
  EXPECT_EQ(attrs, (std::vector<uint8_t>{0x4F, 0x4F, 0x07, 0x4E, 0x08, 0x08, 0x08, 0x08}));
  EXPECT_EQ(headless::screenText(), std::vector<std::string>(25, std::string(80, ' ')));
  EXPECT_EQ(attrAt(21, 12), 0x07);
  EXPECT_EQ(ui_state.window_count, 0);
}

// Two lookups can fail: the name in the keyword file and the topic number in the index. Either way
// topic 1 is shown, and none of the six calls beeps.
TEST_F(HelpViewerTest, TopicNamesAreLookedUpInTheKeywordFile) {
  writeThreePages();
  struct Case {
    const char* name;
    const char* title;
  };
  const Case cases[] = {
      {"second", "Second"}, {"index", "Index"}, {"", "Index"},
      {"Second", "Index"},   // compared with regard to case
      {"missing", "Index"},  // no such keyword: topic 1
      {"lost", "Index"},     // a topic the index does not hold: topic 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> titles;
    recordTitle(titles);
    pc().key(kKeyEsc);
    EXPECT_EQ(showHelp(c.name), 0);
    EXPECT_EQ(titles, std::vector<std::string>{c.title});
  }
  EXPECT_TRUE(pc().tones.empty());
}

// The fallback to topic 1 fails here too, since the index holds only 2 and 3. Each dead end adds
// one tone, so the count goes 1, then 2, and the call still returns 0.
TEST_F(HelpViewerTest, WithoutTopicOneAnUnknownTopicBeepsAndShowsNothing) {
  writeHelp({page("Two", {"x"}), page("Three", {"y"}, {{1, 1, 9, "Nowhere"}})}, {2, 3}, {{"three", 3}});
  ASSERT_EQ(loadTestHelp(), 0);
  auto before = headless::videoSnapshot();
  EXPECT_EQ(showHelp("nothing"), 0);
  EXPECT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(headless::videoSnapshot(), before);

  // An item leading to a topic that is not there ends help the same way.
  pc().key(kKeyEnter);
  EXPECT_EQ(showHelp("three"), 0);
  EXPECT_EQ(pc().tones.size(), 2u);
  EXPECT_EQ(headless::videoSnapshot(), before);
  EXPECT_EQ(ui_state.window_count, 0);
}

// Paging goes by place in the index: '+' leads from topic 2 to topic 5. At either end the same
// page stays up, so Index and Second are recorded twice.
TEST_F(HelpViewerTest, PlusAndMinusWalkTheIndexAndStopAtBothEnds) {
  writeThreePages();
  std::vector<std::string> titles;
  recordTitle(titles);
  for (int key : {'-', '+', '+', '+'}) {
    pc().key(key);
    recordTitle(titles);
  }
  pc().key(kKeyEsc);
  EXPECT_EQ(showHelp(""), 0);
  EXPECT_EQ(titles, (std::vector<std::string>{"Index", "Index", "Using help", "Second", "Second"}));
}

TEST_F(HelpViewerTest, ItemsLeadToTheirTopicsAndTopicZeroLeaves) {
  writeThreePages();
  std::vector<std::string> titles;
  recordTitle(titles);
  pc().key(kKeyEnter);  // Alpha: topic 2
  recordTitle(titles);
  pc().key(kKeyEnter);  // Back: topic 1
  recordTitle(titles);
  // Index opens again with Alpha selected, so one Down reaches Beta. No Escape is queued: the call
  // returns only because topic 0 leaves help.
  pc().key(kKeyDown);
  pc().key(kKeyEnter);  // Beta: topic 0 leaves help
  EXPECT_EQ(showHelp("index"), 0);
  EXPECT_EQ(titles, (std::vector<std::string>{"Index", "Using help", "Index"}));
  EXPECT_EQ(ui_state.window_count, 0);
}

// The first F1 goes to the hot key handler, which opens CurrentHelpTopic. While help is open that
// slot holds -1, so the second F1 arrives as a plain key; the item menu ends with 2 on it, and
// topic 2 is shown.
TEST_F(HelpViewerTest, F1InsideHelpShowsTopicTwo) {
  writeThreePages();
  registerHelpKey();
  commonState.CurrentHelpTopic = "second";
  std::vector<std::string> titles;
  pc().key(kKeyF1);
  recordTitle(titles);
  pc().key(kKeyF1);
  recordTitle(titles);
  pc().key(kKeyEsc);
  // Help throws away waiting keys as it closes. The pause lets it finish first; otherwise 'q'
  // would be lost and get_key would have nothing to return.
  pc().idle(1);
  pc().key('q');
  EXPECT_EQ(get_key(), 'q');
  EXPECT_EQ(titles, (std::vector<std::string>{"Second", "Using help"}));
}

TEST_F(HelpViewerTest, ColoursComeFromTheSettingsUnlessBothAreZero) {
  writeThreePages();
  struct Case {
    int16_t helpFg, helpBg;
    uint8_t window, item;
  };
  // An attribute is background * 16 + foreground: 7 on 2 gives 2 * 16 + 7 = 0x27. Items share the
  // window's background and take foreground 14 when the window's is 15, and 15 when it is 7. The
  // selection is 0x07 in all three cases.
  const Case cases[] = {
      {15, 4, 0x4F, 0x4E},  // start-up colours: items yellow
      {0, 0, 0x1F, 0x1E},   // the page's own white on blue
      {7, 2, 0x27, 0x2F},   // another foreground: items white
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.helpFg);
    colorsState.ColorSettings.helpFg = c.helpFg;
    colorsState.ColorSettings.helpBg = c.helpBg;
    uint8_t window = 0, item = 0, selected = 0;
    pc().then([&] {
      window = attrAt(7, 36);
      item = attrAt(9, 23);
      selected = attrAt(9, 16);
    });
    pc().key(kKeyEsc);
    showHelp("index");
    EXPECT_EQ(window, c.window);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(selected, 0x07);
  }
}

TEST_F(HelpViewerTest, OnTallScreensTheWindowMovesDownByThePopUpOffset) {
  // The page header's top is 5, so the offsets are 0, 2, 9 and 12 rows.
  for (auto [rows, top] : {std::pair{25, 5}, {28, 7}, {43, 14}, {50, 17}}) {
    SCOPED_TRACE(rows);
    machine(rows);
    init_video();
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    writeThreePages();
    int frameRow = 0;
    // C++17 lambdas can't capture a structured binding, hence the copy screenRows. Rows count from
    // 1, so frameRow 0 means not found yet.
    pc().then([&, screenRows = rows] {
      for (int r = 1; r <= screenRows && !frameRow; ++r)
        if (rowText(r, 11, 11) == "╔") frameRow = r;
    });
    pc().key(kKeyEsc);
    showHelp("index");
    EXPECT_EQ(frameRow, top);
  }
}

TEST_F(HelpViewerTest, APageWithoutItemsWaitsForEscapeAlone) {
  writeHelp({page("Plain", {"nothing to choose"})}, {1});
  ASSERT_EQ(loadTestHelp(), 0);
  std::vector<std::string> titles;
  // F1 has no handler registered here, so it arrives as a plain key. A title is recorded after
  // each key: five times "Plain" shows that none of them closed the page.
  for (int key : {int{kKeyEnter}, int{'+'}, int{kKeyF1}, int{'a'}, int{kKeyDown}}) {
    pc().key(key);
    recordTitle(titles);
  }
  pc().key(kKeyEsc);
  EXPECT_EQ(showHelp(""), 0);
  EXPECT_EQ(titles, std::vector<std::string>(5, "Plain"));
  EXPECT_EQ(ui_state.window_count, 0);
}

TEST_F(HelpViewerTest, ALongPageScrollsInsideItsTextArea) {
  std::vector<std::string> text;
  for (int i = 1; i <= 20; ++i) text.push_back("line " + std::to_string(i));
  writeHelp({page("Long", text)}, {1});
  ASSERT_EQ(loadTestHelp(), 0);
  std::vector<std::string> seen;
  pc().then([&] {
    for (int r = 6; r <= 20; ++r) seen.push_back(rowText(r, 14, 20));
  });
  pc().key(kKeyEsc);
  showHelp("");
  // Text rows 7 to 19 show the last twelve lines and the empty row the line
  // break after the last one opened; frame rows stay.
  std::vector<std::string> expected = {"       "};
  for (int i = 9; i <= 20; ++i) expected.push_back((i < 10 ? "line " : "line ") + std::to_string(i) + (i < 10 ? " " : ""));
  expected.push_back("       ");
  expected.push_back("═══════");
  EXPECT_EQ(seen, expected);
}

TEST_F(HelpViewerTest, WithoutAnIndexF1OnlyBeeps) {
  registerHelpKey();
  auto before = headless::videoSnapshot();
  pc().key(kKeyF1);
  pc().idle(1);
  pc().key('x');
  EXPECT_EQ(get_key(), 'x');
  EXPECT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(pc().tones[0].hz, 500);
  EXPECT_EQ(headless::videoSnapshot(), before);
}

TEST_F(HelpViewerTest, AMissingKeywordOrPageFileAtF1EndsTheProgram) {
  for (const char* gone : {"t.kwd", "t.hlp"}) {
    SCOPED_TRACE(gone);
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    writeThreePages();
    // The file is removed after the index has loaded, so the failure comes from showHelp, which
    // opens both files when it shows a page.
    std::filesystem::remove(root() / gone);
    std::string upper = (root() / gone).string();
    // The message gives the path in capitals. The cast is needed because toupper is undefined for
    // a negative char.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    int status = testing_support::runToExit([] { showHelp("index"); });
    EXPECT_EQ(status, 1);
    std::string screenText;
    // Rows are joined because a long path can run on into the next row.
    for (const auto& r : headless::screenText()) screenText += r;
    EXPECT_NE(screenText.find("cannot open file: " + upper), std::string::npos) << screenText;
  }
}

// The program's help files are looked for at the first F1, not at start-up:
// files that appear after start-up are found then. A first F1 that finds
// none leaves help without an index for the run, without searching again.
TEST_F(HelpViewerTest, TheProgramsHelpIsLookedForAtTheFirstF1) {
  // The index text still names t.hlp, but no file of that name is left, so the page has to come
  // from the renamed one.
  auto renameToProgramHelp = [&] {
    for (const char* ext : {".hlp", ".idx", ".kwd"})
      std::filesystem::rename(root() / (std::string("t") + ext), root() / (std::string("mo-cfg") + ext));
  };
  for (bool present : {true, false}) {
    SCOPED_TRACE(present ? "files after start-up" : "no files at the first F1");
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    machine(25);
    std::vector<std::string> titles;
    // Starts true, so the test fails if the callback never runs.
    bool searchedAtMenu = true;
    pc().then([&] {
      searchedAtMenu = !popupsState.HelpIndex.empty() || !popupsState.HelpTextPath.empty() || !popupsState.HelpIndexPath.empty();
      if (present) {
        // Topic 4 is the only page. With no topic 1 to fall back on, it shows only if the keyword
        // mo_cfg is found.
        writeHelp({page("Main menu", {"text"})}, {4}, {{"mo_cfg", 4}});
        renameToProgramHelp();
      }
    });
    pc().key(kKeyF1);
    recordTitle(titles);
    if (present) pc().key(kKeyEsc);  // else F1 only beeps and the menu waits on
    pc().idle(1);                  // help drops type-ahead as it ends
    pc().then([&] {
      if (!present) {  // too late: the one search is over
        writeHelp({page("Main menu", {"text"})}, {4}, {{"mo_cfg", 4}});
        renameToProgramHelp();
      }
    });
    pc().key(kKeyF1);
    recordTitle(titles);
    if (present) pc().key(kKeyEsc);
    pc().idle(1);
    pc().key('x');
    EXPECT_EQ(testing_support::runToExit(runMoCfg), 0);
    EXPECT_FALSE(searchedAtMenu);
    ASSERT_EQ(titles.size(), 2u);
    for (const std::string& title : titles) EXPECT_EQ(title, present ? "Main menu" : "");
    EXPECT_EQ(pc().tones.size(), present ? 0u : 2u);  // without an index each F1 beeps
    // Otherwise the second pass would find these files at its first F1.
    for (const char* ext : {".hlp", ".idx", ".kwd"}) std::filesystem::remove(root() / (std::string("mo-cfg") + ext));
  }
}

// The F1 handler opens help from inside the keyboard reader and puts back
// everything it touched.
TEST_F(HelpViewerTest, F1PutsBackScreenAreaCursorColoursSlotZeroAndDropsTypeAhead) {
  writeThreePages();
  registerHelpKey();
  commonState.CurrentHelpTopic = "index";
  set_colors(3, 5, 2);
  // Each row gets its own letter, B in row 1 to Z in row 25, so a row put back in the wrong place
  // would change the snapshot.
  for (int r = 1; r <= 25; ++r) {
    ui_state.screen.cursor_row = static_cast<int16_t>(r);
    ui_state.screen.cursor_col = 1;
    write_text_colored(std::string(80, static_cast<char>('A' + r % 26)).c_str());
  }
  ui_state.screen.win_left = 5;
  ui_state.screen.win_top = 3;
  ui_state.screen.win_right = 60;
  ui_state.screen.win_bottom = 20;
  ui_state.screen.cursor_row = 7;
  ui_state.screen.cursor_col = 9;
  set_cursor(7, 9);
  show_cursor();
  dos::File* mine = dos::open((root() / "t.idx").c_str(), "r");
  commonState.ConfigFileSlots[0] = mine;
  // Taken once text area, colours and cursor are all set, so that it holds exactly what F1
  // interrupts.
  ScreenState before = ui_state.screen;
  uint8_t shapeStart, shapeEnd;
  pc::biosGetCursorShape(shapeStart, shapeEnd);
  auto video = headless::videoSnapshot();

  int16_t slotDuring = 0, savedDuring = 0, activeDuring = 0;
  pc().key(kKeyF1);
  pc().then([&] {
    // With -1 in the slot, F1 can't match while help is open; its code waits in SavedHelpHotKey
    // until the slot is restored.
    slotDuring = ui_state.HotKeyTable.codes[2];
    savedDuring = popupsState.SavedHelpHotKey;
    activeDuring = popupsState.HelpActive;
  });
  // Escape and xyz go in as one batch, so the letters are already waiting when help closes.
  // get_key must then return 'q', not 'x'.
  std::vector<uint8_t> escapeAndTypeAhead = headless::keyBytes(kKeyEsc);
  for (char c : std::string("xyz")) escapeAndTypeAhead.push_back(static_cast<uint8_t>(c));
  pc().keys(escapeAndTypeAhead);
  pc().idle(1);
  pc().key('q');
  EXPECT_EQ(get_key(), 'q');

  EXPECT_EQ(slotDuring, -1);
  EXPECT_EQ(savedDuring, kKeyF1);
  EXPECT_EQ(activeDuring, 1);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], kKeyF1);
  EXPECT_EQ(popupsState.HelpActive, 0);
  EXPECT_EQ(headless::videoSnapshot(), video);
  EXPECT_EQ(commonState.ConfigFileSlots[0], mine);
  EXPECT_EQ(ui_state.screen.win_left, before.win_left);
  EXPECT_EQ(ui_state.screen.win_top, before.win_top);
  EXPECT_EQ(ui_state.screen.win_right, before.win_right);
  EXPECT_EQ(ui_state.screen.win_bottom, before.win_bottom);
  EXPECT_EQ(ui_state.screen.cursor_row, before.cursor_row);
  EXPECT_EQ(ui_state.screen.cursor_col, before.cursor_col);
  EXPECT_EQ(ui_state.screen.fg, 3);
  EXPECT_EQ(ui_state.screen.bg, 5);
  EXPECT_EQ(ui_state.screen.border, 2);
  EXPECT_EQ(ui_state.screen.cursor_state, before.cursor_state);
  EXPECT_EQ(hw_cursor_row(), 7);
  // hw_cursor_col is one below the column that was set, 8 for column 9, while hw_cursor_row gives
  // the row as it was set.
  EXPECT_EQ(hw_cursor_col() + 1, 9);
  uint8_t start, end;
  pc::biosGetCursorShape(start, end);
  EXPECT_EQ(start, shapeStart);
  EXPECT_EQ(end, shapeEnd);
  // The test owns this file; emptying the slot first leaves no closed file behind in it.
  commonState.ConfigFileSlots[0] = nullptr;
  dos::close(mine);
}

TEST_F(HelpViewerTest, HelpDoesNotOpenInsideItself) {
  writeThreePages();
  registerHelpKey();
  constexpr int kAltH = 1186;
  // F1's own slot is switched off while help is open, so the handler can only be called again
  // through another slot. That call must add no window and leave the page as it was drawn.
  ui_state.HotKeyTable.codes[3] = kAltH;  // a second way into help
  ui_state.HotKeyTable.handlers[3] = onHelpHotKey;
  int windows = 0;
  std::vector<uint8_t> page;
  pc().key(kKeyF1);
  pc().then([&] { page = headless::videoSnapshot(); });
  pc().key(kAltH);
  pc().then([&] {
    windows = ui_state.window_count;
    EXPECT_EQ(headless::videoSnapshot(), page);
  });
  pc().key(kKeyEsc);
  pc().idle(1);
  pc().key('q');
  EXPECT_EQ(get_key(), 'q');
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(ui_state.window_count, 0);
}

}  // namespace
