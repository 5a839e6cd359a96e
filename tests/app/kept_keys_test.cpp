#include "app/kept_keys.h"

#include <string>

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/key_editor_view.h"
#include "ui/key_codes.h"
#include "app/app_state.h"

using headless::rowText;
using headless::rowTrimmed;
using testing_support::runToExit;
using namespace key_editor_view;

namespace {

const pc::TerminalFacts kXfce = {"xfce4-terminal", {{"F1", "opens its help"}, {"CTRL-F1", "opens its menu"}}};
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
      {"nothing kept", {"xterm", {}}, 0},
      {"not known", {}, 0},
      {"F1 and SHIFT-F1 kept", {"some", {{"F1", "a"}, {"SHIFT-F1", "b"}}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc().terminal = c.facts;
    EXPECT_EQ(spareHelpKey(), c.spare);
    EXPECT_EQ(spareHelpNote().empty(), c.spare == 0);
  }
}
