/*
 * Checks that the colour settings record survives a trip through MO.CFG, a text file of 32 lines
 * with one number each. The helpers in the unnamed namespace address the record by line number, so
 * a test can fill it, save it, reset the shared colorsState and load it again, then compare all
 * the fields at once. The tests work on the global colorsState and on files in the working
 * directory or along PATH. A reset between save and load is what shows that the values came from
 * the file.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "colors/color_settings.h"
#include "colors/colors_state.h"
#include "colors/settings_file.h"
#include "support/scratch_dir.h"

namespace {

using R = ColorSettingsRecord;

// The 16-bit field of each line of MO.CFG as the file is documented; lines
// 3 to 8 are the six editorLongs cells.
const ColorField kLineFields[33] = {
    nullptr,           &R::swapOnRun,        &R::editorWord,       nullptr,
    nullptr,           nullptr,              nullptr,              nullptr,
    nullptr,           &R::statusBarFg,      &R::statusBarBg,      &R::statusBarHighlight,
    &R::activeBorderFg, &R::activeBorderBg,  &R::inactiveBorderFg, &R::inactiveBorderBg,
    &R::normalTextFg,  &R::activeLineFg,     &R::blockFg,          &R::blockBg,
    &R::endOfFileFg,   &R::popupBorderFg,    &R::popupBg,          &R::popupBoxFg,
    &R::popupBoxBg,    &R::popupHighlightFg, &R::highlightBarFg,   &R::highlightBarBg,
    &R::boxBorderFg,   &R::helpFg,           &R::helpBg,           &R::activeLineBg,
    &R::finalWord,
};

int32_t fieldOfLine(int line) {
  if (line >= 3 && line <= 8) return colorsState.ColorSettings.editorLongs[line - 3];
  return colorsState.ColorSettings.*kLineFields[line];
}

void setLine(int line, int32_t value) {
  if (line >= 3 && line <= 8)
    colorsState.ColorSettings.editorLongs[line - 3] = value;
  else
    colorsState.ColorSettings.*kLineFields[line] = static_cast<int16_t>(value);
}

// Index n - 1 of the result holds line n, the order that distinct and the expected files use too.
std::vector<int32_t> fields() {
  std::vector<int32_t> v;
  for (int line = 1; line <= 32; ++line) v.push_back(fieldOfLine(line));
  return v;
}

std::vector<std::string> asText(const std::vector<int32_t>& values) {
  std::vector<std::string> lines;
  for (int32_t v : values) lines.push_back(std::to_string(v));
  return lines;
}

// Distinct values, negative ones among them.
std::vector<int32_t> distinct() {
  std::vector<int32_t> v;
  // Every value fits in 16 bits, so a save loses nothing: the largest is 997 * 32 = 31904 and the
  // smallest -1000 * 30 = -30000. Since no two lines share a value, swapped lines would show up as
  // a mismatch.
  for (int line = 1; line <= 32; ++line) v.push_back(line % 3 == 0 ? -1000 * line : 997 * line);
  return v;
}

}  // namespace

class SettingsFileTest : public ScratchDirTest {};

TEST_F(SettingsFileTest, SaveThenLoadReproducesEveryField) {
  std::vector<int32_t> want = distinct();
  for (int line = 1; line <= 32; ++line) setLine(line, want[line - 1]);
  ASSERT_TRUE(saveColorSettings().saved());
  EXPECT_EQ(readFile("MO.CFG"), dosLines(asText(want)));
  EXPECT_EQ(pc().tones.size(), 1u);

  // Without this reset the comparison would pass even if the load did nothing.
  resetColorsState();
  loadColorSettings();
  EXPECT_EQ(fields(), want);
}

// The cells are 32 bits in memory but 16 in the file, and loading sign-extends. 70000 - 65536
// gives 4464, and -70000 + 65536 gives -4464.
TEST_F(SettingsFileTest, LongCellsAreWrittenAsTheirLow16Bits) {
  colorsState.ColorSettings.editorLongs[0] = 70000;
  colorsState.ColorSettings.editorLongs[1] = -70000;
  ASSERT_TRUE(saveColorSettings().saved());
  resetColorsState();
  loadColorSettings();
  EXPECT_EQ(colorsState.ColorSettings.editorLongs[0], 4464);
  EXPECT_EQ(colorsState.ColorSettings.editorLongs[1], -4464);
}

// The loaded values serve twice: as the fields expected after the load and, turned back into text,
// as the file expected after the save.
struct LineCase {
  const char* name;
  std::vector<std::string> lines;  // the file's lines
  const char* lineEnd;             // how each ends
  std::vector<int32_t> loaded;     // the 32 fields after loading
};

TEST_F(SettingsFileTest, LinesLoadAsNumbersAndSaveInPlainForm) {
  std::vector<std::string> odd = asText(distinct());
  odd[2] = "-1";            // an editorLongs cell: sign-extended
  odd[8] = "70000";         // taken modulo 65536
  odd[9] = "   12abc";      // leading blanks, trailing letters
  odd[10] = "";             // no digits
  odd[11] = "+5";           // written back without the sign
  odd[12] = "\t-32768";
  odd[13] = "32768";
  std::vector<int32_t> oddLoaded = distinct();
  oddLoaded[2] = -1;
  oddLoaded[8] = 4464;
  oddLoaded[9] = 12;
  oddLoaded[10] = 0;
  oddLoaded[11] = 5;
  oddLoaded[12] = -32768;
  // 32768 is one past the 16-bit maximum and wraps: 32768 - 65536 = -32768.
  oddLoaded[13] = -32768;

  std::vector<std::string> short31 = asText(distinct());
  short31.pop_back();
  std::vector<int32_t> short31Loaded = distinct();
  short31Loaded[31] = 0;

  std::vector<std::string> long40 = asText(distinct());
  for (int i = 33; i <= 40; ++i) long40.push_back(std::to_string(i));

  std::vector<int32_t> zeros(32, 0);
  const LineCase cases[] = {
      {"odd contents, CR LF", odd, "\r\n", oddLoaded},
      {"odd contents, bare LF", odd, "\n", oddLoaded},
      {"31 lines", short31, "\r\n", short31Loaded},
      {"40 lines", long40, "\r\n", distinct()},
      {"empty file", {}, "\r\n", zeros},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    resetColorsState();
    setLine(32, 77);  // a missing last line must still load as 0
    std::string file;
    for (const auto& l : c.lines) file += l + c.lineEnd;
    writeFile("MO.CFG", file);
    loadColorSettings();
    EXPECT_EQ(fields(), c.loaded);
    ASSERT_TRUE(saveColorSettings().saved());
    // The save writes numbers rather than the text that was read: "   12abc" comes back as "12",
    // an empty line as "0", and bare LF endings as CR LF.
    EXPECT_EQ(readFile("MO.CFG"), dosLines(asText(c.loaded)));
  }
}

// ---------------------------------------------------------------------------
// Where the file is looked for
// ---------------------------------------------------------------------------

TEST_F(SettingsFileTest, NoFileAnywhereLeavesFieldsAndSaveCreatesMoCfgHere) {
  setenv("PATH", dir("empty").c_str(), 1);
  colorsState.ColorSettings.statusBarFg = 3;
  loadColorSettings();
  // A missing file leaves the fields alone, unlike an empty one, which loads as 32 zeros.
  EXPECT_EQ(colorsState.ColorSettings.statusBarFg, 3);
  EXPECT_EQ(colorsState.ColorSettings.helpFg, 15);
  EXPECT_EQ(colorsState.ColorSettingsPath, "");
  ASSERT_TRUE(saveColorSettings().saved());
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.CFG"});
  EXPECT_TRUE(names(dir("empty")).empty());
}

// A file already there keeps the name it has, in whatever case.
TEST_F(SettingsFileTest, AFileInAnyCaseIsSavedUnderItsOwnName) {
  setenv("PATH", dir("empty").c_str(), 1);
  for (const char* name : {"mo.cfg", "Mo.Cfg"}) {
    // The previous name's file has to go first, or the directory would hold two files and the
    // check for a single name would fail.
    for (const auto& n : names(".")) std::filesystem::remove(n);
    resetColorsState();
    writeFile(name, dosLines(asText(distinct())));
    loadColorSettings();
    EXPECT_EQ(fields(), distinct()) << name;
    colorsState.ColorSettings.blockFg = 9;
    ASSERT_TRUE(saveColorSettings().saved()) << name;
    EXPECT_EQ(names("."), std::vector<std::string>{name});
    resetColorsState();
    loadColorSettings();
    EXPECT_EQ(colorsState.ColorSettings.blockFg, 9) << name;
  }
}

TEST_F(SettingsFileTest, FileOnlyOnPathIsReadAndSavedBackThere) {
  std::filesystem::path tools = dir("tools");
  std::string file = dosLines(asText(distinct()));
  writeFile(tools / "MO.CFG", file);
  // The first PATH directory has no MO.CFG, so the search must go on to the second one.
  setenv("PATH", (dir("first").string() + ":" + tools.string()).c_str(), 1);

  loadColorSettings();
  EXPECT_EQ(fields(), distinct());
  EXPECT_EQ(colorsState.ColorSettingsPath, (tools / "MO.CFG").string());

  colorsState.ColorSettings.blockFg = 9;
  ASSERT_TRUE(saveColorSettings().saved());
  // The save must go back to the file found on PATH and not leave a new one in the working
  // directory or the earlier PATH entry.
  EXPECT_TRUE(names(".").empty());
  EXPECT_TRUE(names(dir("first")).empty());
  resetColorsState();
  loadColorSettings();
  EXPECT_EQ(colorsState.ColorSettings.blockFg, 9);
}

TEST_F(SettingsFileTest, CurrentDirectoryComesBeforePath) {
  std::filesystem::path tools = dir("tools");
  // All 2s on PATH against all 1s here, so any field tells which file was read.
  writeFile(tools / "MO.CFG", dosLines(std::vector<std::string>(32, "2")));
  writeFile("MO.CFG", dosLines(std::vector<std::string>(32, "1")));
  setenv("PATH", tools.c_str(), 1);
  loadColorSettings();
  EXPECT_EQ(fields(), std::vector<int32_t>(32, 1));
  resetColorsState();
  ASSERT_TRUE(saveColorSettings().saved());  // the save's own search finds the same file
  EXPECT_EQ(readFile(tools / "MO.CFG"), dosLines(std::vector<std::string>(32, "2")));
  EXPECT_EQ(colorsState.ColorSettingsPath, (std::filesystem::current_path() / "MO.CFG").string());
}

TEST_F(SettingsFileTest, LowerCaseFileIsWrittenBackUnderItsOwnName) {
  writeFile("mo.cfg", dosLines(asText(distinct())));
  // Loaded first, or saved without a load: either way the one file is used.
  for (bool load : {true, false}) {
    SCOPED_TRACE(load ? "after a load" : "without a load");
    resetColorsState();
    // In the second pass no load precedes the save, so the save has to find mo.cfg by itself
    // instead of creating MO.CFG beside it.
    if (load) loadColorSettings();
    colorsState.ColorSettings.popupBg = 6;
    ASSERT_TRUE(saveColorSettings().saved());
    EXPECT_EQ(names("."), std::vector<std::string>{"mo.cfg"});
    resetColorsState();
    loadColorSettings();
    EXPECT_EQ(colorsState.ColorSettings.popupBg, 6);
  }
}

// ---------------------------------------------------------------------------
// Schemes
// ---------------------------------------------------------------------------

TEST_F(SettingsFileTest, SchemeFourFromStartValuesGivesTheDocumentedFile) {
  applyColorScheme(4);
  ASSERT_TRUE(saveColorSettings().saved());
  EXPECT_EQ(readFile("MO.CFG"),
            dosLines({"0", "1", "100", "1", "8", "1", "59", "0", "14", "1", "11", "3", "0", "6",
                      "0", "7", "2", "14", "0", "15", "15", "6", "14", "1", "11", "14", "5", "7",
                      "15", "4", "0", "0"}));
}

TEST_F(SettingsFileTest, SchemesOneToThreeKeepActiveLineBackgroundAndFourSetsIt) {
  for (int k : {1, 2, 3}) {
    resetColorsState();
    // These three fields get values of the test's own, so a scheme that overwrote one of them
    // would be noticed.
    colorsState.ColorSettings.activeLineBg = 5;
    colorsState.ColorSettings.swapOnRun = 1;
    colorsState.ColorSettings.finalWord = -3;
    applyColorScheme(k);
    EXPECT_EQ(colorsState.ColorSettings.activeLineBg, 5) << k;
    EXPECT_EQ(colorsState.ColorSettings.swapOnRun, 1) << k;
    EXPECT_EQ(colorsState.ColorSettings.finalWord, -3) << k;
    EXPECT_EQ(colorsState.ColorSettings.editorLongs[4], 59) << k;
  }
  // Set to 5 again so that the 0 below can only come from scheme 4.
  colorsState.ColorSettings.activeLineBg = 5;
  applyColorScheme(4);
  EXPECT_EQ(colorsState.ColorSettings.activeLineBg, 0);

  // Spot values of the other schemes.
  applyColorScheme(1);
  EXPECT_EQ(colorsState.ColorSettings.helpFg, 0);
  EXPECT_EQ(colorsState.ColorSettings.helpBg, 7);
  applyColorScheme(2);
  EXPECT_EQ(colorsState.ColorSettings.boxBorderFg, 8);
  EXPECT_EQ(colorsState.ColorSettings.popupBg, 6);
  applyColorScheme(3);
  EXPECT_EQ(colorsState.ColorSettings.activeLineFg, 10);
  EXPECT_EQ(colorsState.ColorSettings.endOfFileFg, 13);
}
