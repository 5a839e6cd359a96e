#include "colors/color_screen.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "colors/color_settings.h"
#include "colors/colors_state.h"
#include "colors/settings_file.h"
#include "common/help_topic.h"
#include "support/scratch_dir.h"
#include "platform/dos/faults.h"
#include "ui/key_codes.h"
#include "ui/screen.h"
#include "common/common_state.h"

using headless::attrAt;
using headless::rowText;

namespace {

// Rows 1 to 25 as the screen opens, trailing blanks left off.
const std::vector<std::string> kOpenedScreen = {
    " Set Colors │ (D) Default │ (F1) Help │ (F2) Save │ ▲ ▼ Select │ ◄ ► Change",
    " Status Bar Foreground: 0 Black",
    "Status Bar - Foreground                  ≡ │ Edit │ File │ Window │ Locate │",
    "Status Bar - Background                  ╔ ACTIVE ═════╗  ┌──────────────┐",
    "Status Bar - Highlight                   ║             ║  │ Zoom/unzoom  │",
    "Highlight Bar - Foreground               ║             ║  │ Next window  │",
    "Highlight Bar - Background               ║             ║  │ Toggle split │",
    "Box Border - Foreground                  ║             ║  │ Resize       │",
    "Active Border - Foreground               ╚═════════════╝  └──────────────┘",
    "Active Border - Background               ┌ INACTIVE ───┐  ╔ HELP ════════╗",
    "Inactive Border - Foreground             │             │  ║              ║",
    "Inactive Border - Background             │             │  ║  Normal Text ║",
    "Normal Text - Foreground                 │             │  ║              ║",
    "Active Line - Foreground                 │             │  ║  Highlighted ║",
    "Active Line - Background                 └─────────────┘  ╚══════════════╝",
    "Block - Foreground                       ╔ POP-UP ═══════════════════════╗",
    "Block - Background                       ║                               ║",
    "End-of-File - Foreground                 ║ Text: Prompt Field            ║",
    "Pop-up Window Border - Foreground        ║                               ║",
    "Pop-up Window - Background               ╚═══════════════════════════════╝",
    "Pop-up Window Box - Foreground           This is an example of normal text.",
    "Pop-up Window Box - Background           This is an example of current line.",
    "Pop-up Window Highlight - Foreground     This is an example of blocked text.",
    "Help - Foreground                        ═[ End-of-File ]═",
    "Help - Background",
};

std::vector<std::string> screenRows() { return headless::screenTrimmed(); }

// The screen's attributes as a picture, one letter a cell as `legend` names
// the attributes; '?' for one the legend does not know.
std::vector<std::string> attrPicture(const std::vector<std::pair<char, uint8_t>>& legend) {
  std::vector<std::string> rows;
  for (int y = 1; y <= 25; ++y) {
    std::string row;
    for (int x = 1; x <= 80; ++x) {
      char letter = '?';
      for (auto [l, attr] : legend)
        if (attr == attrAt(y, x)) letter = l;
      row += letter;
    }
    rows.push_back(row);
  }
  return rows;
}

// The colours of the screen's own parts, the same whatever the settings: the
// header and the selection bar white on blue, the rest grey on black.
constexpr std::pair<char, uint8_t> kFrame = {'#', 0x1F}, kPlain = {'-', 0x07};

// Without MO.CFG: the mock-up black on black (k), help white on red (H), its
// "Highlighted" line yellow on red (y).
const std::vector<std::pair<char, uint8_t>> kStartLegend = {
    kFrame, kPlain, {'k', 0x00}, {'H', 0x4F}, {'y', 0x4E}};
const std::vector<std::string> kStartPicture = {
    "################################################################################",
    "--------------------------------------------------------------------------------",
    "####################################----kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHyyyyyyyyyyyyyyHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk-----",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "----------------------------------------kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "--------------------------------------------------------------------------------",
};

// Scheme 4: the menu bar and pull-down text yellow on blue (m), their hot
// letters cyan on blue (h), the pull-down's frame grey on blue (f), the
// selected title and entry yellow (B) and cyan (b) on magenta; the active
// window cyan (A) and the inactive one brown (I) on black; the pop-up white
// (P) and yellow (p) on brown, its prompt field yellow on blue with a cyan
// letter; help as at start; then normal text grey (-), the current line
// green (L), the block yellow (K) and the end-of-file line white (E), each on
// black.
const std::vector<std::pair<char, uint8_t>> kSchemeFourLegend = {
    kFrame,      kPlain,      {'m', 0x1E}, {'h', 0x1B}, {'f', 0x17}, {'B', 0x5E},
    {'b', 0x5B}, {'A', 0x03}, {'I', 0x06}, {'P', 0x6F}, {'p', 0x6E}, {'H', 0x4F},
    {'y', 0x4E}, {'L', 0x02}, {'K', 0x0E}, {'E', 0x0F}};
const std::vector<std::string> kSchemeFourPicture = {
    "################################################################################",
    "--------------------------------------------------------------------------------",
    "####################################----mhmmmhmmmmmmhmmmmmBbBBBBBBmmhmmmmmmmmmmm",
    "----------------------------------------AAAAAAAAAAAAAAAAAffffffffffffffffff-----",
    "----------------------------------------AAAAAAAAAAAAAAAAAmfBbBBBBBBBBBBBBfm-----",
    "----------------------------------------AAAAAAAAAAAAAAAAAmfmhmmmmmmmmmmmmfm-----",
    "----------------------------------------AAAAAAAAAAAAAAAAAmfmhmmmmmmmmmmmmfm-----",
    "----------------------------------------AAAAAAAAAAAAAAAAAmfmhmmmmmmmmmmmmfm-----",
    "----------------------------------------AAAAAAAAAAAAAAAAAffffffffffffffffff-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHyyyyyyyyyyyyyyHH-----",
    "----------------------------------------IIIIIIIIIIIIIIIIIHHHHHHHHHHHHHHHHHH-----",
    "----------------------------------------PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP-----",
    "----------------------------------------PPpppppppppppppppppppppppppppppppPP-----",
    "----------------------------------------PPppppppphmmmmmmmmmmmmmmmmmmmmpppPP-----",
    "----------------------------------------PPpppppppppppppppppppppppppppppppPP-----",
    "----------------------------------------PPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPPP-----",
    "--------------------------------------------------------------------------------",
    "----------------------------------------LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL",
    "----------------------------------------KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "----------------------------------------EEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEEE",
    "--------------------------------------------------------------------------------",
};

// The item row (3..25) the selection bar is on: the one whose first 36
// columns are white on blue, and no other; 0 when not one.
int selectionBarRow() {
  int found = 0;
  for (int y = 3; y <= 25; ++y) {
    bool bar = true;
    for (int x = 1; x <= 36; ++x) bar = bar && attrAt(y, x) == 0x1F;
    if (!bar) continue;
    if (found) return 0;
    found = y;
  }
  return found;
}

}  // namespace

class ColorScreenTest : public ScratchDirTest {
 protected:
  // One key, read on its own: the screen's type-ahead flush finds nothing.
  void press(int key) {
    pc().key(key);
    pc().idle(1);
  }
  void press(int key, int times) {
    for (int i = 0; i < times; ++i) press(key);
  }
  // Runs the screen over the keys scripted so far; it must leave by itself.
  void run() {
    EXPECT_EQ(testing_support::runToExit(runColorScreen), -1) << "the screen did not return";
  }
  // MO.CFG in the working directory with the given lines set, others 0.
  void settingsFile(std::vector<std::pair<int, int>> lines) {
    std::vector<std::string> text(32, "0");
    for (auto [line, value] : lines) text[line - 1] = std::to_string(value);
    writeFile("MO.CFG", dosLines(text));
  }
};

TEST_F(ColorScreenTest, OpensWithoutSettingsFileBlackOnBlackExceptHelp) {
  std::vector<std::string> rows;
  std::vector<std::string> picture;
  pc().then([&] {
    rows = screenRows();
    picture = attrPicture(kStartLegend);
  });
  press(kKeyEsc);
  run();

  EXPECT_EQ(rows, kOpenedScreen);
  EXPECT_EQ(picture, kStartPicture);
  // Spelled out: the mock-up black on black, help white on red with its
  // "Highlighted" line yellow on red, the header and bar white on blue.
  EXPECT_EQ(attrAt(3, 42), 0x00);
  EXPECT_EQ(attrAt(22, 60), 0x00);
  EXPECT_EQ(attrAt(12, 61), 0x4F);
  EXPECT_EQ(attrAt(14, 62), 0x4E);
  EXPECT_EQ(attrAt(1, 80), 0x1F);
  EXPECT_EQ(attrAt(3, 36), 0x1F);
  EXPECT_EQ(attrAt(3, 37), 0x07);
  EXPECT_EQ(commonState.CurrentHelpTopic, "set_colors");
  EXPECT_TRUE(names(".").empty());  // ESC writes nothing
}

TEST_F(ColorScreenTest, SchemeFourRecoloursEveryGroup) {
  std::vector<std::string> rows, picture;
  press('D', 3);
  press('d');
  pc().then([&] {
    rows = screenRows();
    picture = attrPicture(kSchemeFourLegend);
  });
  press(kKeyAltX);
  run();

  // Only attributes changed, and the status row names the scheme.
  std::vector<std::string> expected = kOpenedScreen;
  expected[0] = " Set Colors│(D) Default│(F1) Help│(F2) Save 17 changes│▲ ▼ Select│◄ ► Change";
  expected[1] = " Scheme 4 of 4: Grey on Black, Blue Menus";
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(picture, kSchemeFourPicture);
  EXPECT_EQ(readFile("MO.CFG"),
            dosLines({"0", "1", "100", "1", "8", "1", "59", "0", "14", "1", "11", "3", "0", "6",
                      "0", "7", "2", "14", "0", "15", "15", "6", "14", "1", "11", "14", "5", "7",
                      "15", "4", "0", "0"}));
  EXPECT_EQ(pc().tones.size(), 1u);
}

TEST_F(ColorScreenTest, DCyclesTheFourSchemesAndStartsOver) {
  std::vector<int> seen;  // highlightBarBg differs in every scheme: 0 4 3 5
  for (int i = 0; i < 5; ++i) {
    press('D');
    pc().then([&] { seen.push_back(colorsState.ColorSettings.highlightBarBg); });
  }
  press(kKeyEsc);
  run();
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 3, 5, 0}));
}

TEST_F(ColorScreenTest, ActiveLineBackgroundSurvivesSchemesOneToThree) {
  std::vector<int> seen;
  press(kKeyDown, 12);  // "Active Line - Background"
  press(kKeyRight, 5);
  for (int i = 0; i < 4; ++i) {
    press('D');
    pc().then([&] { seen.push_back(colorsState.ColorSettings.activeLineBg); });
  }
  press(kKeyEsc);
  run();
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 5, 0}));
}

struct StepCase {
  const char* name;
  int item;      // Downs from item 0
  int loaded;    // the item's value in MO.CFG
  int key;       // Right or Left
  int want;
};

TEST_F(ColorScreenTest, SteppingWrapsWithinTheItemsRange) {
  // Item 0 is statusBarFg (line 9), item 1 statusBarBg (line 10).
  const StepCase cases[] = {
      {"foreground 15 forwards", 0, 15, kKeyRight, 0},
      {"foreground 0 backwards", 0, 0, kKeyLeft, 15},
      {"foreground 14 forwards", 0, 14, kKeyRight, 15},
      {"background 7 forwards", 1, 7, kKeyRight, 0},
      {"background 6 forwards", 1, 6, kKeyRight, 7},
      {"background 0 backwards", 1, 0, kKeyLeft, 7},
      {"loaded 20 forwards", 0, 20, kKeyRight, 0},
      {"loaded 20 backwards", 0, 20, kKeyLeft, 19},
      {"loaded -3 forwards", 0, -3, kKeyRight, -2},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    machine(25);
    resetColorsState();
    settingsFile({{9 + c.item, c.loaded}});
    press(kKeyDown, c.item);
    int cellAttr = -1;
    press(c.key);
    pc().then([&] { cellAttr = attrAt(3, 45); });  // a blank of the menu bar
    press(kKeyEsc);
    run();
    int16_t value = c.item == 0 ? colorsState.ColorSettings.statusBarFg : colorsState.ColorSettings.statusBarBg;
    EXPECT_EQ(value, c.want);
    EXPECT_EQ(cellAttr, (colorsState.ColorSettings.statusBarBg * 16 + colorsState.ColorSettings.statusBarFg) & 0xFF);
  }
}

TEST_F(ColorScreenTest, SelectionBarStopsAtBothEnds) {
  int top = -1, bottom = -1;
  press(kKeyUp);
  press(kKeyRight);  // item 0: statusBarFg
  pc().then([&] { top = selectionBarRow(); });
  press(kKeyDown, 30);
  press(kKeyRight);  // item 22: helpBg 4 -> 5
  pc().then([&] { bottom = selectionBarRow(); });
  press(kKeyEsc);
  run();
  EXPECT_EQ(colorsState.ColorSettings.statusBarFg, 1);
  EXPECT_EQ(colorsState.ColorSettings.helpBg, 5);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 25);
}

TEST_F(ColorScreenTest, TypeAheadIsDroppedButOtherKeysIgnored) {
  pc().keys({0, 77, 0, 77});  // two Rights at once: the second is type-ahead
  pc().idle(1);
  press('x');
  press(kKeyF2 + 1);  // F3: no meaning here
  press(kKeyEsc);
  run();
  EXPECT_EQ(colorsState.ColorSettings.statusBarFg, 1);
  EXPECT_TRUE(pc().tones.empty());
}

TEST_F(ColorScreenTest, F2SavesAndStaysTwice) {
  std::vector<uint8_t> before, after;
  std::string firstSave, said;
  pc().then([&] { before = headless::videoSnapshot(); });
  press(kKeyF2);
  pc().then([&] {
    after = headless::videoSnapshot();
    firstSave = readFile("MO.CFG");
    said = headless::rowTrimmed(2);
  });
  press(kKeyRight);  // statusBarFg 0 -> 1
  press(kKeyF2);
  press(kKeyEsc);
  run();
  // The screen is left as it was but for the status row, which says so.
  auto notRow2 = [](std::vector<uint8_t> v) {
    v.erase(v.begin() + 160, v.begin() + 320);
    return v;
  };
  EXPECT_EQ(notRow2(before), notRow2(after));
  EXPECT_EQ(said, " saved MO.CFG");
  ASSERT_EQ(pc().tones.size(), 2u);
  EXPECT_EQ(pc().tones[0].hz, 500);
  EXPECT_EQ(pc().tones[0].ms, 100);
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.CFG"});
  EXPECT_EQ(firstSave.substr(0, 30), "0\r\n1\r\n100\r\n1\r\n8\r\n1\r\n59\r\n0\r\n0\r\n");
  resetColorsState();
  loadColorSettings();
  EXPECT_EQ(colorsState.ColorSettings.statusBarFg, 1);
}

TEST_F(ColorScreenTest, FailedSaveKeepsOldFileTellsWhyAndLaterSaveWorks) {
  settingsFile({{9, 3}});
  std::string old = readFile("MO.CFG");
  std::vector<std::string> box;
  std::string afterF2;
  bool stayed = false;

  press(kKeyRight);  // statusBarFg 3 -> 4
  pc().then([] { dos::injectFault(dos::Op::Write, ENOSPC); });
  press(kKeyF2);
  pc().then([&] {
    box = screenRows();
    afterF2 = readFile("MO.CFG");
  });
  press(' ');  // closes the error box
  // ALT-X whose save fails does not leave.
  pc().then([] { dos::injectFault(dos::Op::Write, ENOSPC); });
  press(kKeyAltX);
  press(' ');
  pc().then([&] { stayed = true; });
  press(kKeyAltX);  // this one saves and leaves
  run();

  EXPECT_EQ(afterF2, old);
  ASSERT_GE(box.size(), 12u);
  EXPECT_NE(box[10].find("ERROR: Cannot save"), std::string::npos) << box[10];
  EXPECT_NE(box[10].find("MO.CFG"), std::string::npos) << box[10];
  EXPECT_NE(box[10].find(std::strerror(ENOSPC)), std::string::npos) << box[10];
  EXPECT_TRUE(stayed);
  EXPECT_EQ(pc().tones.size(), 1u);  // only the save that worked beeps
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.CFG"});  // no temporary file left
  resetColorsState();
  loadColorSettings();
  EXPECT_EQ(colorsState.ColorSettings.statusBarFg, 4);
}

// Row 2 names the selected item's value and colour, or what the last key
// did; u and U walk the changes back to the file as loaded and forth again,
// the selection going to the item changed.
TEST_F(ColorScreenTest, StatusRowUndoAndRedo) {
  constexpr int kNormalText = 10;  // "Normal Text - Foreground", line 16 of MO.CFG
  const struct {
    const char* what;
    std::vector<int> keys;
    std::string status;  // row 2, trailing blanks dropped
    int normalText;      // its value then
    int barRow;          // the selected item's row
  } cases[] = {
      {"the value and its colour's name", {}, " Status Bar Foreground: 1 Blue", 2, 3},
      {"follows the selection", std::vector<int>(kNormalText, kKeyDown), " Normal Text Foreground: 2 Green", 2, 13},
      {"and the steps", {kKeyDown, kKeyRight}, " Status Bar Background: 4 Red", 2, 4},
      {"a value from the file that is no colour", {kKeyDown, kKeyDown}, " Status Bar Highlight: 20 (no colour)", 2, 5},
      {"nothing to undo at first", {'u'}, " Nothing to undo: the colours are as loaded", 2, 3},
      {"u takes a run of steps back at once, and selects the item",
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
        kKeyRight, kKeyRight, kKeyRight, kKeyUp, kKeyUp, 'u'},
       " undone: Normal Text Foreground 2 Green -> 5 Magenta", 2, 13},
      {"U makes it again",
       {kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown, kKeyDown,
        kKeyRight, kKeyRight, kKeyRight, 'u', kKeyUp, 'U'},
       " redone: Normal Text Foreground 2 Green -> 5 Magenta", 5, 13},
      {"a step after u forgets what was undone", {kKeyRight, 'u', kKeyLeft, 'U'}, " Nothing to redo", 2, 3},
      {"D names its scheme", {'D', 'D'}, " Scheme 2 of 4: Black on Grey", 0, 3},
      {"u takes a scheme back", {'D', 'D', 'u'}, " undone: scheme 2, Black on Grey", 7, 3},
      {"and the cycle with it", {'D', 'D', 'u', 'D'}, " Scheme 2 of 4: Black on Grey", 0, 3},
      {"U applies the scheme again", {'D', 'D', 'u', 'U'}, " redone: scheme 2, Black on Grey", 0, 3},
      {"back to the file as loaded", {'D', kKeyRight, 'D', 'u', 'u', 'u', 'u'},
       " Nothing to undo: the colours are as loaded", 2, 3},
  };
  for (const auto& c : cases) {
    machine(25);
    resetColorsState();
    settingsFile({{9, 1}, {10, 3}, {11, 20}, {16, 2}});
    for (int k : c.keys) press(k);
    std::string status;
    int normalText = -1, bar = -1;
    pc().then([&] {
      status = headless::rowTrimmed(2);
      normalText = colorsState.ColorSettings.normalTextFg;
      bar = selectionBarRow();
    });
    press(kKeyEsc);
    run();
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(normalText, c.normalText) << c.what;
    EXPECT_EQ(bar, c.barRow) << c.what;
  }
}

TEST_F(ColorScreenTest, TheTitleRowCountsTheLinesNotSaved) {
  std::vector<std::string> titles;
  auto look = [&] { pc().then([&] { titles.push_back(headless::rowTrimmed(1)); }); };
  look();
  press(kKeyRight);
  look();
  press(kKeyDown);
  press(kKeyRight);
  look();
  press(kKeyF2);
  look();
  press('u');  // back past the save
  look();
  press(kKeyEsc);
  run();
  auto counted = [](const char* count) {
    return " Set Colors│(D) Default│(F1) Help│(F2) Save " + std::string(count) + "│▲ ▼ Select│◄ ► Change";
  };
  EXPECT_EQ(titles, (std::vector<std::string>{kOpenedScreen[0], counted("1 change"), counted("2 changes"),
                                              kOpenedScreen[0], counted("1 change")}));
}
