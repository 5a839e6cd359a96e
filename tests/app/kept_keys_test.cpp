#include "app/kept_keys.h"

#include <string>

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/key_editor_view.h"
#include "ui/key_codes.h"
#include "app/app_state.h"
#include "platform/terminal/terminals.h"

using headless::rowText;
using headless::rowTrimmed;
using testing_support::runToExit;
using namespace key_editor_view;

namespace {

const pc::TerminalFacts kXfce = {"xfce4-terminal", {{"F1", "opens its help"}, {"CTRL-F1", "opens its menu"}}, {}};
constexpr KeyCode kKeyShiftF1 = 1235;
constexpr KeyCode kKeyCtrlF1 = 1245;

}  // namespace

class KeptKeysTest : public KeyEditorFixture {};

// The marks are glyphs, so that they show on every display: in colour and
// on the monochrome adapter alike.
TEST_F(KeptKeysTest, TheGridMarksKeptKeysAndTheStatusRowSaysWhy) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    machine(25, mono);
    setDefaultKeyBindings();
    pc().terminal = kXfce;
    check([&] {
      EXPECT_EQ(rowText(4, 1, 13), " ¬F1         ");
      EXPECT_EQ(rowText(5, 1, 13), "  F2         ");
      EXPECT_EQ(rowText(14, 1, 13), " ¬CTRL-F1    ");
      // The first frame says how to open the help.
      EXPECT_EQ(rowTrimmed(25), " xfce4-terminal keeps F1 for itself: SHIFT-F1 opens the help");
    });
    press({kKeyDown, kKeyUp});
    check([&] { EXPECT_EQ(rowTrimmed(25), "          F1 │ Online Help │ xfce4-terminal keeps F1 (opens its help)"); });
    press(kKeyDown);
    check([&] { EXPECT_EQ(rowTrimmed(25), "          F2 │ Save current file"); });
    press(kKeyF3);
    check([&] {
      EXPECT_EQ(rowTrimmed(25), " Press the key to find (¬ xfce4-terminal keeps for itself: they never arrive)");
    });
    press(kKeyHome);
    run();
  }
}

// The list window marks them as the grid does.
TEST_F(KeptKeysTest, TheListMarksKeptKeys) {
  pc().terminal = kXfce;
  press(kKeyTab);
  check([&] {
    EXPECT_EQ(rowTrimmed(5, 17, 44), "¬         F1  Online Help");
    EXPECT_EQ(rowTrimmed(6, 17, 47), "          F2  Save current file");
  });
  press(kKeyEsc);
  run();
}

TEST_F(KeptKeysTest, NothingIsMarkedWhereTheTerminalKeepsNothing) {
  check([&] {
    EXPECT_EQ(rowText(4, 1, 13), "  F1         ");
    EXPECT_EQ(rowTrimmed(25), "          F1 │ Online Help");
  });
  press(kKeyF3);
  check([&] { EXPECT_EQ(rowTrimmed(25), " Press the key to find"); });
  press(kKeyHome);
  run();
}

// F2's function (Save current file) tagged and moved onto CTRL-F1, which
// the terminal keeps: N leaves it where it was, Y moves it.
TEST_F(KeptKeysTest, MovingOntoAKeptKeyAsksFirst) {
  pc().terminal = kXfce;
  press({kKeyDown, kKeySpace, kKeyUp, kKeyPgDn, kKeyPgDn, kKeyEnter});
  check([&] {
    EXPECT_EQ(rowTrimmed(25), " xfce4-terminal keeps CTRL-F1 (opens its menu): bind it anyway? (Y/N)");
  });
  press('n');
  check([&] {
    EXPECT_EQ(appState.FunctionKeyCodes[36], 1211);  // still on F2
    EXPECT_EQ(appState.TaggedKey, 1);
  });
  press({kKeyEnter, 'y'});
  check([&] {
    EXPECT_EQ(appState.FunctionKeyCodes[36], kKeyCtrlF1);
    EXPECT_EQ(appState.TaggedKey, -1);
  });
  run();
}

TEST_F(KeptKeysTest, ShiftF1OpensTheHelpWhereTheTerminalKeepsF1) {
  const struct {
    const char* name;
    pc::TerminalFacts facts;
    KeyCode spare;
  } cases[] = {
      {"F1 kept", kXfce, kKeyShiftF1},
      {"nothing kept", {"xterm", {}, {}}, 0},
      {"not known", {}, 0},
      {"F1 and SHIFT-F1 kept", {"some", {{"F1", "a"}, {"SHIFT-F1", "b"}}, {}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc().terminal = c.facts;
    EXPECT_EQ(spareHelpKey(), c.spare);
    EXPECT_EQ(spareHelpNote().empty(), c.spare == 0);
  }
}

namespace {

// The facts the terminal backend gives for the terminal of kept_keys.tsv
// named `name`.
pc::TerminalFacts factsOf(std::string_view name) {
  pc::TerminalFacts facts{std::string(name), {}, {}};
  for (const terminal::KeptKey& k : terminal::keptKeys(name)) facts.kept.push_back({std::string(k.key), std::string(k.why)});
  return facts;
}

int rowNamed(const std::string& name) {
  for (int k = 0; k < kKeyTableRows; ++k)
    if (appState.KeyTable[k].name == name) return k;
  return -1;
}

}  // namespace

// Every reason and question of kept_keys.tsv is whole on the 80x25 screen:
// on the status row, or, where that does not hold it, with its start on the
// row above, which is given back when the cursor leaves the key. The
// reason is shown on the key with the longest function name; the
// question's answer keys end it.
TEST_F(KeptKeysTest, EveryReasonAndQuestionIsWholeOnTheScreen) {
  const std::string longest = "Copy block from clipboard";
  int function = -1;
  for (int f = 0; f < kBindableFunctions; ++f)
    if (EditorFunctionNames[f] == longest) function = f;
  ASSERT_GE(function, 0);
  constexpr KeyCode kNoCell = 2000;  // a key the grid has no cell for
  int checked = 0;
  for (const terminal::TerminalType& type : terminal::knownTerminals()) {
    pc::TerminalFacts facts = factsOf(type.name);
    for (const pc::KeptKey& kept : facts.kept) {
      SCOPED_TRACE(facts.name + " " + kept.key);
      const int k = rowNamed(kept.key);
      ASSERT_GE(k, 0);
      const KeyCode code = appState.KeyTable[k].code;
      const std::string reason = facts.name + " keeps " + kept.key + " (" + kept.why + ")";
      const std::string name = std::string(11 - kept.key.size(), ' ') + kept.key;
      auto statusRows = [] { return rowTrimmed(24) + "\n" + rowTrimmed(25); };

      // The longest function on the kept key (the two swap keys), the
      // cursor put there by a click.
      fresh();
      pc().terminal = facts;
      for (KeyCode& c : appState.FunctionKeyCodes)
        if (c == code) c = appState.FunctionKeyCodes[function];
      appState.FunctionKeyCodes[function] = code;
      pc().click(cellRow(k), cellCol(k) + 2);
      pc().idle(1);
      check([&] {
        std::string rows = statusRows();
        EXPECT_NE(rows.find(reason), std::string::npos) << rows;
        EXPECT_EQ(rowTrimmed(25).rfind(" " + name + " │ " + longest, 0), 0u) << rows;
      });
      // The list leaves the status row as the grid's cursor left it: over
      // the list's frame, which a note of one row gives back.
      press(kKeyTab);
      check([&] { EXPECT_NE(statusRows().find(reason), std::string::npos) << statusRows(); });
      press('u');
      check([&] {
        EXPECT_EQ(rowText(24, 16, 18), "╚══") << statusRows();
        EXPECT_EQ(rowTrimmed(25), " Nothing to undo: the bindings are as loaded");
      });
      press(kKeyEsc);
      check([&] { EXPECT_NE(statusRows().find(reason), std::string::npos) << statusRows(); });
      press({kKeyHome, kKeyDown});  // F2, which no terminal keeps
      check([&] {
        EXPECT_EQ(rowTrimmed(24), "") << statusRows();
        EXPECT_EQ(headless::attrAt(24, 1), headless::attrAt(2, 1)) << "the row's own colours back";
        EXPECT_EQ(rowTrimmed(25).rfind("          F2 │", 0), 0u) << statusRows();
      });
      run();

      // The question, moving F2's function onto the kept key, now free.
      fresh();
      pc().terminal = facts;
      for (KeyCode& c : appState.FunctionKeyCodes)
        if (c == code) c = kNoCell;
      press({kKeyDown, kKeySpace});
      pc().click(cellRow(k), cellCol(k) + 2);
      pc().idle(1);
      press(kKeyEnter);
      check([&] {
        std::string rows = statusRows();
        EXPECT_NE(rows.find(" " + reason + ":"), std::string::npos) << rows;
        EXPECT_NE(rowTrimmed(25).find("bind it anyway? (Y/N)"), std::string::npos) << rows;
        EXPECT_EQ(rowTrimmed(25).substr(rowTrimmed(25).size() - 5), "(Y/N)") << rows;
      });
      press('n');
      run();
      ++checked;
    }
  }
  EXPECT_EQ(checked, 55);
}
