// The key-binding editor (menu 1) in a real terminal: tag, move, save.
#include <cstdio>

#include "e2e/fixture.h"

namespace {

// The default binding of each editor function, in function order: the lines
// of a saved MO.KEY.
struct Binding {
  const char* code;
  const char* key;
};
const Binding kDefaults[72] = {
    {"20", "CTRL-T"},     {"27", "ESC"},        {"1184", "ALT-F"},    {"1169", "ALT-E"},
    {"1168", "ALT-W"},    {"1189", "ALT-L"},    {"1199", "ALT-B"},    {"1170", "ALT-R"},
    {"3", "CTRL-C"},      {"1176", "ALT-P"},    {"1196", "ALT-X"},    {"1218", "F9"},
    {"1219", "F10"},      {"1264", "ALT-F10"},  {"1172", "ALT-Y"},    {"1253", "CTRL-F9"},
    {"1197", "ALT-C"},    {"1198", "ALT-V"},    {"26", "CTRL-Z"},     {"24", "CTRL-X"},
    {"2", "CTRL-B"},      {"4", "CTRL-D"},      {"1174", "ALT-I"},    {"1186", "ALT-H"},
    {"1183", "ALT-D"},    {"1185", "ALT-G"},    {"1173", "ALT-U"},    {"5", "CTRL-E"},
    {"6", "CTRL-F"},      {"18", "CTRL-R"},     {"15", "CTRL-O"},     {"16", "CTRL-P"},
    {"21", "CTRL-U"},     {"14", "CTRL-N"},     {"1166", "SHIFT-TAB"}, {"1171", "ALT-T"},
    {"1211", "F2"},       {"1256", "ALT-F2"},   {"7", "CTRL-G"},      {"25", "CTRL-Y"},
    {"23", "CTRL-W"},     {"12", "CTRL-L"},     {"1212", "F3"},       {"1257", "ALT-F3"},
    {"1213", "F4"},       {"1214", "F5"},       {"1215", "F6"},       {"1216", "F7"},
    {"1217", "F8"},       {"1249", "CTRL-F5"},  {"19", "CTRL-S"},     {"10", "CTRL-CR"},
    {"1182", "ALT-S"},    {"1181", "ALT-A"},    {"1", "CTRL-A"},      {"1175", "ALT-O"},
    {"1263", "ALT-F9"},   {"1201", "ALT-M"},    {"29", "CTRL-]"},     {"1244", "SHIFT-F10"},
    {"1235", "SHIFT-F1"}, {"1236", "SHIFT-F2"}, {"1237", "SHIFT-F3"}, {"1238", "SHIFT-F4"},
    {"1239", "SHIFT-F5"}, {"1240", "SHIFT-F6"}, {"1241", "SHIFT-F7"}, {"1242", "SHIFT-F8"},
    {"1243", "SHIFT-F9"}, {"1210", "F1"},       {"1281", "ALT--"},    {"28", "CTRL-\\"},
};

// The status row's start for a key: its name right-aligned in 11, a bar.
std::string statusFor(const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, " %11s │", key);
  return text;
}

class KeyEditor : public E2eTest {
 protected:
  // Opens the editor from the menu and waits for its grid.
  ::testing::AssertionResult openEditor() {
    if (auto menu = startAtMenu(); !menu) return menu;
    term().press("1");
    if (!term().waitForText(1, " Key Bindings │") || !term().waitForText(25, statusFor("F1")))
      return ::testing::AssertionFailure() << "no key grid:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }
  // Presses a key and waits for the status row to name `key`. The editor
  // drops type-ahead after each key, so every key waits for its screen.
  ::testing::AssertionResult moveTo(const char* press, const char* key) {
    term().press(press);
    if (!term().waitForText(25, statusFor(key)))
      return ::testing::AssertionFailure() << press << " did not reach " << key << ":\n"
                                           << term().dump();
    return ::testing::AssertionSuccess();
  }
};

TEST_F(KeyEditor, MoveF2ToCtrlF1AndSave) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  // Grid row r of column c shows key r + 20c: F1..F10 on rows 4..13, then
  // CTRL-F1.. on rows 14..23 of the first column (from column 3).
  EXPECT_EQ(t.rowText(4, 1, 13), "  F1         ");
  EXPECT_EQ(t.rowText(14, 1, 13), "  CTRL-F1    ");
  EXPECT_EQ(t.cell(4, 3).bg, 1);  // the grid cursor
  ASSERT_TRUE(moveTo("Down", "F2"));
  EXPECT_EQ(t.rowTrimmed(25), statusFor("F2") + " Save current file");
  t.press("Space");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(5, 3).blink; })) << "F2 not tagged\n" << t.dump();
  for (const char* key : {"F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "CTRL-F1"})
    ASSERT_TRUE(moveTo("Down", key));
  EXPECT_EQ(t.rowTrimmed(25), statusFor("CTRL-F1") + " *Not in use*");
  EXPECT_EQ(t.cell(14, 3).fg, 15);  // a free key is bright white
  t.press("Enter");
  ASSERT_TRUE(t.waitForText(25, " moved: Save current file F2 -> CTRL-F1")) << t.dump();
  EXPECT_EQ(t.cell(14, 3).fg, 7);  // now in use: grey, on the cursor's blue
  EXPECT_EQ(t.cell(14, 3).bg, 1);
  EXPECT_EQ(t.cell(5, 3).fg, 15);  // F2 is free now, no longer tagged
  EXPECT_FALSE(t.cell(5, 3).blink);

  int bells = t.bells();
  ASSERT_TRUE(leaveWith("Alt-x"));
  EXPECT_GT(t.bells(), bells) << "the save did not beep";

  bool crlf = false;
  std::vector<std::string> lines = e2e::dosLines(e2e::readFile(dir().file("MO.KEY")), &crlf);
  EXPECT_TRUE(crlf);
  ASSERT_EQ(lines.size(), 144u) << t.dump();
  for (int f = 0; f < 72; ++f) {
    bool moved = f == 36;
    EXPECT_EQ(lines[2 * f], moved ? "1245" : kDefaults[f].code) << "function " << f;
    EXPECT_EQ(lines[2 * f + 1], moved ? "CTRL-F1" : kDefaults[f].key) << "function " << f;
  }
}

TEST_F(KeyEditor, EnterWithNothingTaggedShowsErrorBox) {
  ASSERT_TRUE(openEditor());
  e2e::Terminal& t = term();
  e2e::Snapshot grid = t.snapshot();
  int bells = t.bells();
  t.press("Enter");
  const std::string message =
      " ERROR: You can only move an active key to one that is not in use.";
  ASSERT_TRUE(t.waitForText(11, message, 7)) << t.dump();
  EXPECT_GT(t.bells(), bells) << "no beep";
  // The box spans rows 10 to 12, columns 5 to 75, black on grey; its single
  // frame lies one column inside.
  EXPECT_EQ(t.rowText(10, 5, 7), " ┌─");
  EXPECT_EQ(t.rowText(10, 73, 75), "─┐ ");
  EXPECT_EQ(t.rowText(12, 5, 6), " └");
  EXPECT_EQ(t.rowText(12, 74, 75), "┘ ");
  EXPECT_EQ(t.rowText(11, 5, 6), " │");
  EXPECT_EQ(t.cell(10, 5).bg, 7);
  EXPECT_EQ(t.cell(11, 10).fg, 0);
  EXPECT_EQ(t.cell(11, 10).bg, 7);
  EXPECT_EQ(t.cell(13, 8).fg, 8);  // the shadow: dark grey, two columns right
  EXPECT_EQ(t.cell(13, 77).fg, 8);
  // Any key closes the box and brings the grid back as it was.
  t.press("x");
  ASSERT_TRUE(screenBackTo(grid));
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(e2e::readFile(dir().file("MO.KEY")), "") << "ESC must not save";
}

}  // namespace

// In gnome-terminal (known here by the variable it sets), the grid marks
// the keys it keeps, the status row and F3 say why, and moving a function
// onto one asks first.
TEST_F(KeyEditor, KeysTheTerminalKeepsAreMarkedAndAskedFor) {
  ASSERT_TRUE(startAtMenu(options({"GNOME_TERMINAL_SCREEN=/org/gnome/Terminal/screen/1"})));
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(1, " Key Bindings │")) << t.dump();
  ASSERT_TRUE(t.waitForText(25, statusFor("F1"))) << t.dump();
  EXPECT_EQ(t.rowText(13, 1, 13), " ¬F10        ");
  EXPECT_EQ(t.rowText(12, 1, 13), "  F9         ");
  EXPECT_EQ(t.rowText(13, 14, 26), " ¬SHIFT-F10  ");
  t.press("F3");
  ASSERT_TRUE(t.waitForText(25, " Press the key to find (¬ gnome-terminal keeps for itself")) << t.dump();
  // F3 finds F2; its function goes onto CTRL--, free and kept
  // (gnome-terminal zooms out).
  ASSERT_TRUE(moveTo("F2", "F2"));
  t.press("Space");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(5, 3).blink; })) << "F2 not tagged\n" << t.dump();
  for (const char* key : {"SHIFT-F2", "ALT-B", "ALT-V", "CTRL-B", "CTRL-Z"}) ASSERT_TRUE(moveTo("Right", key));
  for (const char* key : {"SHIFT-TAB", "CTRL-CR", "CTRL-BS", "CTRL-\\", "CTRL-]", "CTRL-2", "CTRL-6", "CTRL--"})
    ASSERT_TRUE(moveTo("Down", key));
  const std::string kept = " │ gnome-terminal keeps CTRL-- (zooms out)";
  EXPECT_EQ(t.rowTrimmed(25), statusFor("CTRL--") + " *Not in use*" + kept);
  t.press("Enter");
  ASSERT_TRUE(t.waitForText(25, " gnome-terminal keeps CTRL-- (zooms out): bind it anyway? (Y/N)")) << t.dump();
  t.press("n");
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL--") + " *Not in use*" + kept)) << t.dump();
  t.press("Enter");
  ASSERT_TRUE(t.waitForText(25, " gnome-terminal keeps CTRL--")) << t.dump();
  t.press("y");
  ASSERT_TRUE(t.waitForText(25, " moved: Save current file F2 -> CTRL--")) << t.dump();
  EXPECT_EQ(t.rowText(13, 66, 76), " ¬CTRL--*  ");  // kept, and now changed
  t.press("x");  // the message goes with the next key
  ASSERT_TRUE(t.waitForText(25, statusFor("CTRL--") + " Save current file" + kept)) << t.dump();
  t.press("Escape");
  EXPECT_TRUE(t.waitExit());
}

// In tmux (known here by TERM_PROGRAM), a reason too long for the status
// row beside the key's name and function goes on the row above, which is
// given back on the next key; the question before binding a kept key goes
// on two rows the same way, its answer keys last, where the cursor waits.
TEST_F(KeyEditor, ALongReasonTakesTheRowAboveTheStatusRow) {
  ASSERT_TRUE(startAtMenu(options({"TERM_PROGRAM=tmux"})));
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(25, statusFor("F1"))) << t.dump();
  ASSERT_TRUE(moveTo("Down", "F2"));
  t.press("Space");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(5, 3).blink; })) << "F2 not tagged\n" << t.dump();
  for (const char* key : {"SHIFT-F2", "ALT-B", "ALT-V", "CTRL-B", "CTRL-Z"}) ASSERT_TRUE(moveTo("Right", key));
  for (const char* key : {"SHIFT-TAB", "CTRL-CR"}) ASSERT_TRUE(moveTo("Down", key));
  EXPECT_EQ(t.rowTrimmed(24), " tmux keeps CTRL-CR (sends a plain CR unless extended-keys is on)") << t.dump();
  EXPECT_EQ(t.rowTrimmed(25), statusFor("CTRL-CR") + " Reformat paragraph");
  EXPECT_EQ(t.cell(24, 2).bg, t.cell(25, 2).bg) << "the status row's colours";
  ASSERT_TRUE(moveTo("Down", "CTRL-BS"));
  EXPECT_EQ(t.rowTrimmed(24), "") << t.dump();
  EXPECT_EQ(t.cell(24, 2).bg, t.cell(2, 2).bg) << "the row's own colours";
  for (const char* key : {"CTRL-\\", "CTRL-]", "CTRL-2", "CTRL-6", "CTRL--"}) ASSERT_TRUE(moveTo("Down", key));
  t.press("Enter");
  ASSERT_TRUE(t.waitForText(25, " bind it anyway? (Y/N)")) << t.dump();
  EXPECT_EQ(t.rowTrimmed(24), " tmux keeps CTRL-- (sends a plain \"-\" unless extended-keys is on):") << t.dump();
  e2e::Cursor c = t.cursor();
  EXPECT_EQ(c.row, 25);
  EXPECT_EQ(c.col, 23);
  t.press("y");
  ASSERT_TRUE(t.waitForText(25, " moved: Save current file F2 -> CTRL--")) << t.dump();
  EXPECT_EQ(t.rowTrimmed(24), "") << t.dump();
  t.press("Escape");
  EXPECT_TRUE(t.waitExit());
}
