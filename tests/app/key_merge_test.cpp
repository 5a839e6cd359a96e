// Merging this run's changes to the bindings with another program's: each
// function from the side that changed it, conflicts where only one side's
// keys can go together, and the saves that do it.
#include "app/key_merge.h"

#include <map>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/key_bindings.h"
#include "app/key_moves.h"
#include "common/error_box.h"
#include "support/scratch_dir.h"

namespace {

constexpr KeyCode kF2 = 1211, kCtrlF1 = 1245, kCtrlF2 = 1246, kCtrlF3 = 1247;
constexpr int kSave = 36, kHelp = 69, kDeleteWord = 0, kLinesPerPage = 23, kClipboardIn = 25;

KeyList defaults() {
  setDefaultKeyBindings();
  return keyListOf(appState.FunctionKeyCodes);
}

KeyList changed(const std::map<int, KeyCode>& changes) {
  KeyList keys = defaults();
  for (const auto& [f, code] : changes) keys[f] = code;
  return keys;
}

class KeyMergeTest : public ScratchDirTest {};

}  // namespace

TEST_F(KeyMergeTest, EachFunctionFromTheSideThatChangedIt) {
  const struct {
    const char* what;
    std::map<int, KeyCode> mine, theirs, merged;  // changes from the defaults
    std::vector<int> fromTheirs;
    std::vector<KeyConflict> conflicts;
  } cases[] = {
      {"apart", {{kSave, kCtrlF2}}, {{kHelp, kCtrlF1}}, {{kSave, kCtrlF2}, {kHelp, kCtrlF1}}, {kHelp}, {}},
      {"both alike", {{kSave, kCtrlF2}}, {{kSave, kCtrlF2}}, {{kSave, kCtrlF2}}, {}, {}},
      // Their Online Help takes the F2 that both moved Save current file off.
      {"tangled, both hold", {{kSave, kCtrlF2}}, {{kSave, kCtrlF2}, {kHelp, kF2}},
       {{kSave, kCtrlF2}, {kHelp, kF2}}, {kHelp}, {}},
      {"one function two keys", {{kSave, kCtrlF2}}, {{kSave, kCtrlF3}}, {{kSave, kCtrlF2}}, {}, {{{kSave}}}},
      {"two functions one key", {{kSave, kCtrlF2}}, {{kHelp, kCtrlF2}}, {{kSave, kCtrlF2}}, {}, {{{kSave, kHelp}}}},
      // Their Online Help onto F2 needs their move of Save current file.
      {"tangled, clashing", {{kSave, kCtrlF2}}, {{kSave, kCtrlF3}, {kHelp, kF2}}, {{kSave, kCtrlF2}}, {},
       {{{kSave, kHelp}}}},
      {"no key on both sides", {{kSave, kNoKeyCode}}, {{kHelp, kNoKeyCode}},
       {{kSave, kNoKeyCode}, {kHelp, kNoKeyCode}}, {kHelp}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyMerge m = mergeKeyLists(defaults(), changed(c.mine), changed(c.theirs));
    EXPECT_EQ(m.merged, changed(c.merged));
    EXPECT_EQ(m.fromTheirs, c.fromTheirs);
    EXPECT_EQ(m.conflicts, c.conflicts);
  }
}

TEST_F(KeyMergeTest, AnAnswerTakesOneSideForTheWholeConflict) {
  const KeyList mine = changed({{kSave, kCtrlF2}});
  const KeyList theirs = changed({{kSave, kCtrlF3}, {kHelp, kF2}});
  for (bool keepTheirs : {false, true}) {
    KeyMerge m = mergeKeyLists(defaults(), mine, theirs);
    ASSERT_EQ(m.conflicts.size(), 1u);
    answerConflict(m, m.conflicts[0], mine, theirs, keepTheirs);
    EXPECT_EQ(m.merged, keepTheirs ? theirs : mine);
    const std::vector<int> fromTheirs = keepTheirs ? std::vector<int>{kSave, kHelp} : std::vector<int>{};
    EXPECT_EQ(m.fromTheirs, fromTheirs);
  }
}

// The list the file gets ends after its last function with a key, or where
// both sides' lists ended.
TEST_F(KeyMergeTest, TheMergedListEndsWhereBothSidesAllow) {
  KeyCode mine[kEditorFunctions] = {20, 27, 1184, 0};
  KeyCode theirs[kEditorFunctions] = {20, 27, 0};
  KeyList keys = keyListOf(mine);
  KeyCode codes[kEditorFunctions];
  storeKeyList(keys, mine, theirs, codes);
  EXPECT_EQ(std::vector<KeyCode>(codes, codes + 4), (std::vector<KeyCode>{20, 27, 1184, 0}));
  keys[5] = kCtrlF1;  // a function past both ends gets its place
  storeKeyList(keys, mine, theirs, codes);
  EXPECT_EQ(std::vector<KeyCode>(codes, codes + 7),
            (std::vector<KeyCode>{20, 27, 1184, kNoKeyCode, kNoKeyCode, kCtrlF1, 0}));
  keys = keyListOf(theirs);
  storeKeyList(keys, mine, theirs, codes);
  EXPECT_EQ(std::vector<KeyCode>(codes, codes + 3), (std::vector<KeyCode>{20, 27, 0}));
}

// Without a screen (the command line) a save keeps another program's
// changes where they do not clash, and saves nothing where they do.
TEST_F(KeyMergeTest, ASaveWithoutAScreenMergesOrRefuses) {
  auto fileWith = [](std::map<int, KeyCode> changes) {
    std::vector<std::string> lines;
    KeyList keys = changed(changes);
    for (int f = 0; f < kBindableFunctions; ++f) {
      lines.push_back(std::to_string(keys[f]));
      int row = keyRowOfCode(keys[f]);
      lines.push_back(row >= 0 ? appState.KeyTable[row].name : "N/A");
    }
    return lines;
  };
  const struct {
    const char* what;
    std::map<int, KeyCode> other;
    int status;
    std::map<int, KeyCode> saved;  // what the file holds after the save
    std::string said;
  } cases[] = {
      {"apart", {{kHelp, kCtrlF1}}, 0, {{kSave, kCtrlF2}, {kHelp, kCtrlF1}},
       "Another program changed MO.KEY too: kept its changes to Online Help"},
      {"clashing", {{kSave, kCtrlF3}}, -1, {{kSave, kCtrlF3}},
       "MO.KEY not saved: another program changed Save current file too"},
      {"a chained clash, every function named",
       {{kLinesPerPage, kCtrlF2}, {kClipboardIn, kF2}},
       -1,
       {{kLinesPerPage, kCtrlF2}, {kClipboardIn, kF2}},
       "MO.KEY not saved: another program changed Set lines per printed pg., Copy block from clipboard and "
       "Save current file too"},
      {"kept, every function named", {{kLinesPerPage, kCtrlF1}, {kClipboardIn, kCtrlF3}, {kHelp, kF2 + 1}},
       0, {{kSave, kCtrlF2}, {kLinesPerPage, kCtrlF1}, {kClipboardIn, kCtrlF3}, {kHelp, kF2 + 1}},
       "MO.KEY was changed by another program; its changes to Set lines per printed pg., Copy block from "
       "clipboard and Online Help were kept"},
      {"the same change", {{kSave, kCtrlF2}}, 0, {{kSave, kCtrlF2}}, ""},
      {"a change of no binding", {}, 0, {{kSave, kCtrlF2}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // (fileWith sets the default bindings: the files first.)
    std::vector<std::string> other = fileWith(c.other), saved = fileWith(c.saved);
    if (c.other.empty()) other[2 * kDeleteWord + 1] = "ctrl-t";  // the same binding, other bytes
    writeFile("MO.KEY", dosLines(fileWith({})));
    loadKeyBindings();
    appState.FunctionKeyCodes[kSave] = kCtrlF2;
    writeFile("MO.KEY", dosLines(other));
    std::string said;
    setMessageSink(collectMessages(said));
    EXPECT_EQ(saveKeyBindings().saved(), c.status == 0);
    setMessageSink({});
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(readFile("MO.KEY"), dosLines(c.status == 0 ? saved : other));
  }
}

// A chained clash on the screen: the box that asks names every function of
// it, over as many lines as that takes, none wider than the box's room.
TEST_F(KeyMergeTest, TheQuestionOfAChainedClashNamesEveryFunction) {
  loadKeyBindings();
  KeyList other = changed({{kLinesPerPage, kCtrlF2}, {kClipboardIn, kF2}});
  std::vector<std::string> lines;
  for (int f = 0; f < kBindableFunctions; ++f) {
    lines.push_back(std::to_string(other[f]));
    lines.push_back(appState.KeyTable[keyRowOfCode(other[f])].name);
  }
  appState.FunctionKeyCodes[kSave] = kCtrlF2;
  writeFile("MO.KEY", dosLines(lines));
  std::string shown;  // the box's lines, one text
  pc().then([&] {
    const std::string side = "│";
    for (int row = 11; row <= 15; ++row) {
      std::string line = headless::rowTrimmed(row);
      std::size_t from = line.find(side), to = line.rfind(side);
      if (from == std::string::npos || to <= from) continue;
      std::string text = line.substr(from + side.size(), to - from - side.size());
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      shown += (shown.empty() ? "" : " ") + text;
    }
  });
  pc().key(27);  // ESC at the question
  pc().key('x');  // the box that says nothing was saved
  EXPECT_FALSE(saveKeyBindings().saved());
  for (const char* name : {"Save current file", "Set lines per printed pg.", "Copy block from clipboard"})
    EXPECT_NE(shown.find(name), std::string::npos) << name << " not in\n" << shown;
  EXPECT_EQ(shown.find("more"), std::string::npos) << shown;
  EXPECT_NE(shown.find("(Y)ours or (T)heirs?"), std::string::npos) << shown;
}
