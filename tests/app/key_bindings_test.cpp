#include "app/key_bindings.h"

#include <cctype>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "colors/settings_file.h"
#include "platform/dos/dos_state.h"
#include "common/config_file.h"
#include "app/key_catalogue.h"
#include "support/scratch_dir.h"
#include "platform/dos/faults.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "common/common_state.h"

using testing_support::runToExit;

class KeyBindingsTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    // The hot keys as start-up sets them (no handlers: nothing is served).
    ui_state.HotKeyTable.codes[0] = 1182;
    ui_state.HotKeyTable.codes[1] = 1201;
    ui_state.HotKeyTable.codes[2] = 1210;
  }

  // The lines of MO.KEY for the default bindings, as this program writes them.
  static std::vector<std::string> defaultLines() {
    std::vector<std::string> lines;
    KeyCode saved[kEditorFunctions];
    std::copy(appState.FunctionKeyCodes, appState.FunctionKeyCodes + kEditorFunctions, saved);
    setDefaultKeyBindings();
    for (int i = 0; i < kBindableFunctions; ++i) {
      lines.push_back(std::to_string(appState.FunctionKeyCodes[i]));
      lines.push_back(appState.KeyTable[keyRowOfCode(appState.FunctionKeyCodes[i])].name);
    }
    std::copy(saved, saved + kEditorFunctions, appState.FunctionKeyCodes);
    return lines;
  }

  std::vector<KeyCode> codeList() const {
    std::vector<KeyCode> out;
    for (int i = 0; i < kEditorFunctions && appState.FunctionKeyCodes[i] != 0; ++i) out.push_back(appState.FunctionKeyCodes[i]);
    return out;
  }
};

TEST_F(KeyBindingsTest, NoFileGivesDefaultsAndTheFirstSaveCreatesMoKey) {
  loadKeyBindings();
  EXPECT_EQ(appState.FunctionKeyCodes[0], 20);
  EXPECT_EQ(appState.FunctionKeyCodes[71], 28);
  EXPECT_EQ(appState.FunctionKeyCodes[72], 0);
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], 1182);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], 1210);

  EXPECT_TRUE(saveKeyBindings().saved());
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.KEY"});
  std::string text = readFile("MO.KEY");
  EXPECT_EQ(text, dosLines(defaultLines()));
  const std::string head = "20\r\nCTRL-T\r\n27\r\nESC\r\n1184\r\nALT-F\r\n";
  const std::string tail = "28\r\nCTRL-\\\r\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 144);
  ASSERT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(pc().tones[0].hz, 500);
  EXPECT_EQ(pc().tones[0].ms, 100);
  EXPECT_EQ(commonState.ConfigFileSlots[0], nullptr);  // the slot is given back
}

TEST_F(KeyBindingsTest, RoundTripRewritesNamesAndKeepsUnknownCodes) {
  std::vector<std::string> lines = defaultLines();
  lines[2 * 36] = "1245";   // Save current file on CTRL-F1
  lines[2 * 36 + 1] = "F2";  // a stale name: rewritten
  lines[2 * 5] = "1400";     // a code of no key
  lines[2 * 5 + 1] = "whatever";
  lines[1] = "";             // the names are never read
  writeFile("MO.KEY", dosLines(lines));
  loadKeyBindings();
  EXPECT_EQ(appState.FunctionKeyCodes[36], 1245);
  EXPECT_EQ(appState.FunctionKeyCodes[5], 1400);
  EXPECT_EQ(appState.FunctionKeyCodes[72], 0);

  EXPECT_TRUE(saveKeyBindings().saved());
  lines[2 * 36 + 1] = "CTRL-F1";
  lines[2 * 5 + 1] = "N/A";
  lines[1] = "CTRL-T";
  EXPECT_EQ(readFile("MO.KEY"), dosLines(lines));
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.KEY"});
}

TEST_F(KeyBindingsTest, WhereTheListEnds) {
  const struct {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> list;
  } cases[] = {
      {"a zero record", "20\r\nCTRL-T\r\n0\r\nESC\r\n1184\r\nALT-F\r\n", {20}},
      {"a line that is no number", "20\r\nCTRL-T\r\nabc\r\nESC\r\n1184\r\n", {20}},
      {"an empty number line", "20\r\nCTRL-T\r\n\r\nESC\r\n1184\r\n", {20}},
      {"signs and blanks", " +20\r\nx\r\n-5\r\ny\r\n", {20, -5}},
      {"LF alone, no last LF", "20\nCTRL-T\n1184", {20, 1184}},
      {"Ctrl-Z", "20\r\nCTRL-T\r\n\x1A" "1184\r\nALT-F\r\n", {20}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) {
    resetAppState();
    writeFile("MO.KEY", c.bytes);
    loadKeyBindings();
    EXPECT_EQ(codeList(), c.list) << c.what;
    EXPECT_EQ(appState.FunctionKeyCodes[c.list.size()], 0) << c.what;
  }
}

TEST_F(KeyBindingsTest, AShortFileReKeysTheHotKeys) {
  const std::vector<std::string> all = defaultLines();
  const struct {
    int records;
    KeyCode slot0, slot1, slot2;
  } cases[] = {
      {0, 0, 0, 0},          {52, 0, 0, 0},          {53, 1182, 0, 0},    {57, 1182, 0, 0},
      {58, 1182, 1201, 0},   {69, 1182, 1201, 0},    {70, 1182, 1201, 1210}, {72, 1182, 1201, 1210},
  };
  for (const auto& c : cases) {
    resetAppState();
    writeFile("MO.KEY", dosLines({all.begin(), all.begin() + 2 * c.records}));
    loadKeyBindings();
    EXPECT_EQ(codeList().size(), static_cast<std::size_t>(c.records));
    EXPECT_EQ(ui_state.HotKeyTable.codes[0], c.slot0) << c.records;
    EXPECT_EQ(ui_state.HotKeyTable.codes[1], c.slot1) << c.records;
    EXPECT_EQ(ui_state.HotKeyTable.codes[2], c.slot2) << c.records;
  }
  // A file that moves the functions moves the hot keys with them.
  std::vector<std::string> moved = all;
  moved[2 * 52] = "1211";
  moved[2 * 69] = "1245";
  writeFile("MO.KEY", dosLines(moved));
  loadKeyBindings();
  EXPECT_EQ(ui_state.HotKeyTable.codes[0], 1211);
  EXPECT_EQ(ui_state.HotKeyTable.codes[1], 1201);
  EXPECT_EQ(ui_state.HotKeyTable.codes[2], 1245);

  // A short list saves as a short file.
  writeFile("MO.KEY", dosLines({all.begin(), all.begin() + 2 * 3}));
  resetAppState();
  loadKeyBindings();
  EXPECT_TRUE(saveKeyBindings().saved());
  EXPECT_EQ(readFile("MO.KEY"), dosLines({all.begin(), all.begin() + 6}));
}

TEST_F(KeyBindingsTest, RecordsAfterThe72ndAreIgnored) {
  std::vector<std::string> lines;
  for (int i = 0; i < 80; ++i) {
    lines.push_back(std::to_string(1300 + i));
    lines.push_back("N/A");
  }
  writeFile("MO.KEY", dosLines(lines));
  loadKeyBindings();
  EXPECT_EQ(codeList().size(), 72u);
  EXPECT_EQ(appState.FunctionKeyCodes[71], 1371);
  EXPECT_EQ(appState.FunctionKeyCodes[72], 0);
  EXPECT_TRUE(saveKeyBindings().saved());
  EXPECT_EQ(readFile("MO.KEY"), dosLines({lines.begin(), lines.begin() + 144}));
}

TEST_F(KeyBindingsTest, SaveGoesToTheFileThatWasRead) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // under the root
    std::vector<std::string> path;
    const char* written;             // the one file that changes
  } cases[] = {
      {"found along PATH", {"a/MO.KEY"}, {"a"}, "a/MO.KEY"},
      {"lower case on disk", {"work/mo.key"}, {}, "work/mo.key"},
      {"both spellings: the one read", {"work/MO.KEY", "work/mo.key"}, {}, "work/MO.KEY"},
      {"current directory before PATH", {"work/MO.KEY", "a/MO.KEY"}, {"a"}, "work/MO.KEY"},
  };
  const std::string old = dosLines({"1210", "F1"});
  for (const auto& c : cases) {
    fs::remove_all(root() / "a");
    for (const auto& n : names(".")) fs::remove(n);
    dir("a");
    for (const auto& f : c.files) writeFile(root() / f, old);
    setPath(c.path);
    resetAppState();
    loadKeyBindings();
    EXPECT_EQ(appState.FunctionKeyCodes[0], 1210) << c.what;
    appState.FunctionKeyCodes[0] = 1211;
    EXPECT_TRUE(saveKeyBindings().saved()) << c.what;
    for (const auto& f : c.files)
      EXPECT_EQ(readFile(root() / f), f == c.written ? dosLines({"1211", "F2"}) : old) << c.what << ": " << f;
    std::vector<std::string> inWork;  // nothing new in the current directory
    for (const auto& f : c.files)
      if (f.rfind("work/", 0) == 0) inWork.push_back(f.substr(5));
    std::sort(inWork.begin(), inWork.end());
    EXPECT_EQ(names("."), inWork) << c.what;
  }
}

// The save writes the file the load found without looking for it again,
// while that file is there; where it has gone, or none was there to read,
// the save looks again.
TEST_F(KeyBindingsTest, BetweenTheLoadAndTheSave) {
  const struct {
    const char* what;
    std::vector<std::string> files;  // under the root, before the load
    std::vector<std::string> path;
    std::function<void()> between;   // done after the load
    const char* written;             // the one file the save writes
  } cases[] = {
      {"PATH changed: the file read is saved", {"a/MO.KEY"}, {"a"}, [this] { setPath({"b"}); }, "a/MO.KEY"},
      {"an earlier one appeared: the file read is saved", {"b/MO.KEY"}, {"a", "b"},
       [this] { writeFile(root() / "a/MO.KEY", ""); }, "b/MO.KEY"},
      {"the file read has gone: looked for again", {"a/MO.KEY", "b/MO.KEY"}, {"a", "b"},
       [this] { fs::remove(root() / "a/MO.KEY"); }, "b/MO.KEY"},
      // (holding what the load gave: nothing to merge)
      {"none at the load, one since", {}, {"a"},
       [this] { writeFile(root() / "a/mo.key", dosLines(defaultLines())); }, "a/mo.key"},
  };
  for (const auto& c : cases) {
    for (const char* d : {"a", "b"}) fs::remove_all(root() / d);
    for (const auto& n : names(".")) fs::remove(n);
    dir("a");
    dir("b");
    for (const auto& f : c.files) writeFile(root() / f, dosLines({"1210", "F1"}));
    setPath(c.path);
    resetAppState();
    loadKeyBindings();
    c.between();
    appState.FunctionKeyCodes[0] = 1211;
    EXPECT_TRUE(saveKeyBindings().saved()) << c.what;
    EXPECT_EQ(readFile(root() / c.written).substr(0, 10), "1211\r\nF2\r\n") << c.what;
    EXPECT_TRUE(names(".").empty()) << c.what;
  }
}

// A load looks along PATH once: each directory is looked in once, found or
// not (a fault injected after as many looks as there are directories is
// left untaken).
TEST_F(KeyBindingsTest, ALoadLooksInEachDirectoryOnce) {
  dir("a");
  setPath({"a"});  // the current directory, then a/
  for (void (*load)() : {loadKeyBindings, loadColorSettings}) {
    dos::injectFault(dos::Op::Search, ENOENT, 1, 2);
    load();
    EXPECT_EQ(dos::dosState.faults.count(dos::Op::Search), 1u);
    dos::clearFaults();
  }
}

// A load from where a search found the file reads it there; where it has
// gone since, the file is looked for again: the next one along PATH, or
// none (the built-in bindings, and a new MO.KEY here for the save). Where
// the search found none, one made here since is read.
TEST_F(KeyBindingsTest, ALoadFromAFileFoundThatHasGoneLooksAgain) {
  writeFile(dir("a") / "MO.KEY", dosLines({"1211", "F2"}));
  writeFile(dir("b") / "mo.key", dosLines({"1212", "F3"}));
  setPath({"a", "b"});
  const std::string found = (root() / "a/MO.KEY").string();
  loadKeyBindingsFrom(found);
  EXPECT_EQ(appState.keysRead.path, found);
  EXPECT_EQ(appState.FunctionKeyCodes[0], 1211);

  fs::remove(found);
  loadKeyBindingsFrom(found);
  EXPECT_EQ(appState.keysRead.path, (root() / "b/mo.key").string());
  EXPECT_EQ(appState.FunctionKeyCodes[0], 1212);

  fs::remove(root() / "b/mo.key");
  appState.FunctionKeyCodes[0] = 1;
  loadKeyBindingsFrom(found);
  EXPECT_EQ(appState.keysRead.path, "MO.KEY");
  EXPECT_FALSE(appState.keysRead.stamp.exists);
  EXPECT_EQ(appState.FunctionKeyCodes[0], defaultKeyCode(0));

  writeFile("mo.Key", dosLines({"1213", "F4"}));
  loadKeyBindingsFrom("");
  EXPECT_EQ(appState.keysRead.path, "mo.Key");
  EXPECT_TRUE(appState.keysRead.stamp.exists);
  EXPECT_EQ(appState.FunctionKeyCodes[0], 1213);
}

TEST_F(KeyBindingsTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
  const std::string old = dosLines(defaultLines());
  writeFile("MO.KEY", old);
  fs::permissions("MO.KEY", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  loadKeyBindings();
  appState.FunctionKeyCodes[36] = 1245;

  std::vector<std::string> box;
  pc().then([&] { box = headless::screenText(); });
  pc().key(kKeyEsc);  // closes the box
  dos::injectFault(dos::Op::Write, ENOSPC);
  EXPECT_FALSE(saveKeyBindings().saved());

  EXPECT_EQ(readFile("MO.KEY"), old);
  EXPECT_EQ(names("."), std::vector<std::string>{"MO.KEY"});  // nothing left behind
  EXPECT_TRUE(pc().tones.empty());
  ASSERT_EQ(box.size(), 25u);
  EXPECT_NE(box[10].find(" ERROR: Cannot save "), std::string::npos) << box[10];
  EXPECT_NE(box[10].find("MO.KEY: No space left on device"), std::string::npos) << box[10];
  EXPECT_NE(box[9].find("┌"), std::string::npos);
  EXPECT_EQ(ui_state.window_count, 0);

  // The next save tries again, and succeeds.
  EXPECT_TRUE(saveKeyBindings().saved());
  std::vector<std::string> lines = defaultLines();
  lines[2 * 36] = "1245";
  lines[2 * 36 + 1] = "CTRL-F1";
  EXPECT_EQ(readFile("MO.KEY"), dosLines(lines));
  EXPECT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(fs::status("MO.KEY").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(KeyBindingsTest, ASaveThatCannotOpenSaysSoAndAReadThatCannotEndsTheProgram) {
  // Saving where no file exists and none can be created: the box names the
  // file and the reason, no beep, the program goes on and a later save works.
  setDefaultKeyBindings();
  std::vector<std::string> box;
  pc().then([&] { box = headless::screenText(); });
  pc().key(kKeyEsc);
  dos::injectFault(dos::Op::Open, EACCES);
  EXPECT_EQ(runToExit([] { EXPECT_FALSE(saveKeyBindings().saved()); }), -1);
  ASSERT_EQ(box.size(), 25u);
  EXPECT_NE(box[10].find(" ERROR: Cannot save MO.KEY: Permission denied"), std::string::npos) << box[10];
  EXPECT_TRUE(pc().tones.empty());
  EXPECT_TRUE(names(".").empty());
  EXPECT_TRUE(saveKeyBindings().saved());
  EXPECT_EQ(pc().tones.size(), 1u);

  // Reading a file that is found but cannot be opened: the message names the
  // full path, upper-cased.
  machine(25);
  fs::remove("MO.KEY");
  writeFile("mo.key", dosLines({"1210", "F1"}));
  std::string path = findOnSearchPath("MO.KEY");
  std::string upper = path;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  dos::injectFault(dos::Op::Open, EACCES);
  EXPECT_EQ(runToExit(loadKeyBindings), 1);
  EXPECT_EQ(headless::screenText()[0].substr(0, 18 + upper.size()), "cannot open file: " + upper);
}
