// Editing that shows what it did, in a real terminal: the status row and the
// cursor after u, U, d, D and ENTER; the find prompt's filtered list and its
// count; the marks of changed keys and of matches; the header's help key;
// undo on the colour screen.
#include <cctype>
#include <cstdio>

#include "e2e/fixture.h"

namespace {

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The status row's start for a key: its name right-aligned in 11, a bar.
std::string statusFor(const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, " %11s │", key);
  return text;
}

class Editing : public E2eTest {
 protected:
  // Writes MO.KEY in the test directory: the default bindings, with
  // `function` on `code` / `key` instead.
  void keyFileWith(int function, const char* code, const char* key) {
    // The defaults of the functions before and after, as a saved file
    // holds them (only the codes matter to the reader).
    static const char* const kCodes[72] = {
        "20",   "27",   "1184", "1169", "1168", "1189", "1199", "1170", "3",    "1176", "1196", "1218",
        "1219", "1264", "1172", "1253", "1197", "1198", "26",   "24",   "2",    "4",    "1174", "1186",
        "1183", "1185", "1173", "5",    "6",    "18",   "15",   "16",   "21",   "14",   "1166", "1171",
        "1211", "1256", "7",    "25",   "23",   "12",   "1212", "1257", "1213", "1214", "1215", "1216",
        "1217", "1249", "19",   "10",   "1182", "1181", "1",    "1175", "1263", "1201", "29",   "1244",
        "1235", "1236", "1237", "1238", "1239", "1240", "1241", "1242", "1243", "1210", "1281", "28"};
    std::string text;
    for (int f = 0; f < 72; ++f)
      text += std::string(f == function ? code : kCodes[f]) + "\r\n" + (f == function ? key : "x") + "\r\n";
    std::FILE* out = std::fopen(dir().file("MO.KEY").c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs(text.c_str(), out);
    std::fclose(out);
  }

  ::testing::AssertionResult openEditor() {
    if (auto menu = startAtMenu(); !menu) return menu;
    term().press("1");
    if (!term().waitForText(25, statusFor("F1")))
      return ::testing::AssertionFailure() << "no key grid:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
  // Presses each key, waiting after each for the status row to begin with
  // `status` when given, else to change.
  ::testing::AssertionResult keys(std::initializer_list<const char*> presses, const std::string& status) {
    for (const char* key : presses) {
      std::string before = term().rowText(25);
      term().press(key);
      if (&key != presses.end() - 1 &&
          !term().waitFor([&] { return term().rowText(25) != before; }))
        return ::testing::AssertionFailure() << key << " changed nothing:\n" << term().dump();
    }
    if (!term().waitForText(25, status))
      return ::testing::AssertionFailure() << "status not \"" << status << "\":\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
  // The list's line on screen row `row`, trailing blanks dropped.
  std::string listLine(int row) {
    std::string text = term().rowText(row, 17, 63);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // The screen cursor's cell in the grid, as the key name it stands on.
  std::string cursorKey() {
    e2e::Cursor c = term().cursor();
    std::string row = term().rowText(c.row, c.col);
    return row.substr(0, row.find_first_of(" *"));
  }
};

// Delete Line from CTRL-Y onto ALT-F4 by tag and move, then u, U, d and D:
// each says what it did and puts the cursor on the key it changed.
TEST_F(Editing, EachChangeSaysWhatItDidAndGoesToTheKey) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  // CTRL-Y is the first key of the sixth column, left of F1; ALT-F4 the
  // 14th of the second.
  ASSERT_TRUE(keys({"Left"}, statusFor("CTRL-Y")));
  t.press("Space");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(4, 68).blink; })) << t.dump();
  ASSERT_TRUE(keys({"Right", "Right", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down",
                    "Down", "Down", "Down", "Down"},
                   statusFor("ALT-F4")));
  ASSERT_TRUE(keys({"Enter"}, " moved: Delete Line CTRL-Y -> ALT-F4"));
  EXPECT_EQ(cursorKey(), "ALT-F4");
  // Both keys are marked as changed, in a character that needs no colour.
  EXPECT_EQ(t.rowText(4, 66, 76), "  CTRL-Y*  ");
  EXPECT_EQ(t.rowText(17, 14, 22), "  ALT-F4*");
  ASSERT_TRUE(keys({"Home", "u"}, " undone: Delete Line CTRL-Y -> ALT-F4"));
  EXPECT_EQ(cursorKey(), "CTRL-Y");
  EXPECT_EQ(t.rowText(4, 66, 76), "  CTRL-Y   ");
  ASSERT_TRUE(keys({"Home", "U"}, " redone: Delete Line CTRL-Y -> ALT-F4"));
  EXPECT_EQ(cursorKey(), "ALT-F4");
  ASSERT_TRUE(keys({"d"}, " Delete Line back on CTRL-Y"));
  EXPECT_EQ(cursorKey(), "CTRL-Y");
  ASSERT_TRUE(keys({"u", "Home", "D"}, " Put every key back to its default? (Y/N)"));
  ASSERT_TRUE(keys({"y"}, " Every function back on its default key: Delete Line back on CTRL-Y"));
  EXPECT_EQ(cursorKey(), "CTRL-Y");  // D goes to the key it changed
  // Undoing D takes back what D did: Delete Line from ALT-F4 onto CTRL-Y.
  ASSERT_TRUE(keys({"u"}, " undone: Delete Line ALT-F4 -> CTRL-Y"));
  EXPECT_EQ(cursorKey(), "ALT-F4");
  ASSERT_TRUE(leaveWith("Alt-x"));
  EXPECT_NE(e2e::readFile(dir().file("MO.KEY")).find("\r\n1258\r\nALT-F4\r\n"), std::string::npos);
}

// The find prompt in the list narrows it to the functions that hold every
// word typed, counts them, and ESC gives every key back with the selection
// kept. In the grid each match is marked while the prompt is open.
TEST_F(Editing, FindFiltersTheListAndMarksTheGrid) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  t.press("/");
  ASSERT_TRUE(t.waitForText(25, " Find:")) << t.dump();
  t.type("save");
  ASSERT_TRUE(t.waitForText(25, " Find: save  (2 of 72)")) << t.dump();
  // Save current file on F2, Save all files on ALT-F2: a triangle in the
  // first column of each, none elsewhere.
  EXPECT_EQ(t.rowText(5, 1, 13), "► F2         ");
  EXPECT_EQ(t.rowText(15, 14, 26), "► ALT-F2     ");
  EXPECT_EQ(t.rowText(6, 1, 13), "  F3         ");
  t.press("Esc");
  ASSERT_TRUE(t.waitForText(25, statusFor("F2"))) << t.dump();
  EXPECT_EQ(t.rowText(5, 1, 13), "  F2         ");

  t.press("Tab");
  ASSERT_TRUE(t.waitForText(5, "          F2  Save current file", 17)) << t.dump();
  t.press("/");
  ASSERT_TRUE(t.waitForText(25, " Find:")) << t.dump();
  t.type("line del");
  ASSERT_TRUE(t.waitForText(25, " Find: line del  (1 of 72)")) << t.dump();
  EXPECT_EQ(listLine(5), "      CTRL-Y  Delete Line");
  EXPECT_EQ(listLine(6), "");
  EXPECT_EQ(t.cell(5, 20).bg, 1);  // selected
  t.press("Backspace");
  t.press("Backspace");
  t.press("Backspace");
  t.press("Backspace");
  ASSERT_TRUE(t.waitForText(25, " Find: line  (8 of 72)")) << t.dump();
  for (int row = 5; row <= 12; ++row) EXPECT_NE(lowered(listLine(row)).find("line"), std::string::npos) << t.dump();
  EXPECT_EQ(listLine(13), "");
  t.press("Down");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(6, 20).bg == 1; })) << t.dump();
  std::string chosen = listLine(6);
  t.press("Esc");
  // The whole list again, the choice highlighted on its line.
  ASSERT_TRUE(t.waitForText(25, statusFor("F2"))) << t.dump();
  int line = 0;
  for (int row = 5; row <= 23; ++row)
    if (t.cell(row, 20).bg == 1) line = row;
  ASSERT_GT(line, 0) << t.dump();
  EXPECT_EQ(listLine(line), chosen);
  EXPECT_FALSE(listLine(23).empty()) << "the list is whole again\n" << t.dump();
  t.press("Esc");  // closes the list
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(5, 17, 17) != "│"; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// MO.KEY puts Online Help on ALT-Z: ALT-Z is the key that opens help, and
// the header says so.
TEST_F(Editing, TheHeaderNamesTheHelpKeyTheFileGave) {
  keyFileWith(69, "1195", "ALT-Z");
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  EXPECT_EQ(t.rowTrimmed(1), " Key Bindings│(SPACE) Tag│(ENTER) Move│(ALT-Z) Help│(F2) Save│(TAB) List");
  t.press("Alt-z");
  ASSERT_GT(waitForTextAnywhere("(ESC) EXIT"), 0) << t.dump();
  t.press("Esc");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(4, 1, 13) == "  F1*        "; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// The colour screen names the selected item's colour on row 2; u takes the
// changes back to the file as loaded, U makes them again, and the saved file
// holds what the screen shows.
TEST_F(Editing, ColourScreenNamesColoursAndUndoes) {
  std::FILE* out = std::fopen(dir().file("MO.CFG").c_str(), "w");
  ASSERT_NE(out, nullptr);
  for (int line = 1; line <= 32; ++line) std::fputs(line == 16 ? "2\r\n" : "0\r\n", out);  // normalTextFg 2
  std::fclose(out);
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  t.press("2");
  ASSERT_TRUE(t.waitForText(2, " Status Bar Foreground: 0 Black")) << t.dump();
  // The screen drops type-ahead: each key waits for its screen.
  for (int item = 1; item <= 10; ++item) {
    t.press("Down");
    ASSERT_TRUE(t.waitFor([&] { return t.cell(3 + item, 1).bg == 1; })) << t.dump();
  }
  ASSERT_TRUE(t.waitForText(2, " Normal Text Foreground: 2 Green")) << t.dump();
  t.press("Right");
  ASSERT_TRUE(t.waitForText(2, " Normal Text Foreground: 3 Cyan")) << t.dump();
  EXPECT_EQ(t.cell(21, 42).fg, 3);  // the normal-text sample
  t.press("D");
  ASSERT_TRUE(t.waitForText(2, " Scheme 1 of 4: Grey on Black")) << t.dump();
  t.press("Up");
  ASSERT_TRUE(t.waitForText(2, " Inactive Border Background")) << t.dump();
  t.press("u");
  ASSERT_TRUE(t.waitForText(2, " undone: scheme 1, Grey on Black")) << t.dump();
  EXPECT_EQ(t.cell(21, 42).fg, 3);
  t.press("u");
  ASSERT_TRUE(t.waitForText(2, " undone: Normal Text Foreground 2 Green -> 3 Cyan")) << t.dump();
  EXPECT_EQ(t.cell(21, 42).fg, 2);
  EXPECT_EQ(t.cell(13, 1).bg, 1) << "the bar back on the item undone\n" << t.dump();
  t.press("u");
  ASSERT_TRUE(t.waitForText(2, " Nothing to undo: the colours are as loaded")) << t.dump();
  t.press("U");
  ASSERT_TRUE(t.waitForText(2, " redone: Normal Text Foreground 2 Green -> 3 Cyan")) << t.dump();
  EXPECT_EQ(t.cell(21, 42).fg, 3);
  ASSERT_TRUE(leaveWith("Alt-x"));
  std::vector<std::string> lines = e2e::dosLines(e2e::readFile(dir().file("MO.CFG")));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[15], "3");
}

}  // namespace

// A key another function runs: ENTER names it and points to s; s swaps the
// two, u takes the swap back; every step and the save say so, the title row
// counts what is not saved, and ESC leaves at once.
TEST_F(Editing, SwapTagAndSaveSayWhatTheyDid) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  ASSERT_TRUE(keys({"Down", "Space"}, " tagged F2 Save current file: ENTER on a free key moves it"));
  ASSERT_TRUE(keys({"Down"}, statusFor("F3")));
  const int bells = t.bells();
  t.press("Enter");
  ASSERT_GT(waitForTextAnywhere(" F3 runs Load file: s swaps it with Save current file "), 0) << t.dump();
  EXPECT_GT(t.bells(), bells);
  t.press("x");
  ASSERT_TRUE(t.waitForText(25, statusFor("F3"))) << t.dump();
  ASSERT_TRUE(keys({"s"}, " swapped: Save current file onto F3, Load file onto F2"));
  EXPECT_NE(t.rowText(1).find("(F2) Save 2 changes"), std::string::npos) << t.dump();
  EXPECT_EQ(cursorKey(), "F3");
  ASSERT_TRUE(keys({"u"}, " undone: 2 functions, Save current file F2 -> F3, Load file F3 -> F2"));
  EXPECT_EQ(t.rowText(1).find("change"), std::string::npos) << t.dump();
  ASSERT_TRUE(keys({"U"}, " redone: 2 functions"));
  ASSERT_TRUE(keys({"F2"}, " saved MO.KEY"));
  EXPECT_EQ(t.rowText(1).find("change"), std::string::npos) << t.dump();
  ASSERT_TRUE(keys({"Home", "Space", "Down", "s"}, " swapped: Online Help onto F2, Load file onto F1"));
  EXPECT_NE(t.rowText(1).find("(F2) Save 2 changes"), std::string::npos) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));  // at once, nothing asked, the last swap not saved
  std::string text = e2e::readFile(dir().file("MO.KEY"));
  EXPECT_NE(text.find("\r\n1212\r\nF3\r\n"), std::string::npos);  // Save current file on F3
}
