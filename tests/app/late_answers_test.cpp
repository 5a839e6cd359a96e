// The terminal may say what it is at any time after the start: whatever
// screen is open then shows exactly what it would have shown had the
// terminal said so at once (the help key the title rows and the menu name,
// the kept keys' marks and the status rows), and the spare help key works
// from then on.
#include <cstdio>
#include <string>
#include <vector>

#include "app/start.h"
#include "platform/pc/pc.h"
#include "support/scratch_dir.h"
#include "ui/key_codes.h"
#include "ui/ui_state.h"

using testing_support::runToExit;

namespace {

constexpr KeyCode kKeyShiftF1 = 1235;

const pc::TerminalFacts kXfce = {"xfce4-terminal", {{"F1", "opens its help"}, {"CTRL-F1", "opens its menu"}}, {}};
const pc::TerminalFacts kPterm = {"pterm", {{"CTRL-F1", "does not send it as a key of its own"}}, {}};

// What a screen shows: video memory, and where the cursor and the
// selection stand.
struct Shown {
  std::vector<uint8_t> video;
  int cursorRow, cursorCol, selectionRow, selectionCol;
  KeyCode spareHelpKey;
  bool operator==(const Shown&) const = default;
};

// The cells that differ, as "row,col 'a'/07 -> 'b'/1F" lines.
std::string differences(const Shown& a, const Shown& b) {
  std::string out;
  for (std::size_t i = 0; i + 1 < a.video.size() && i + 1 < b.video.size(); i += 2) {
    if (a.video[i] == b.video[i] && a.video[i + 1] == b.video[i + 1]) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%zu,%zu '%c'/%02X -> '%c'/%02X\n", i / 160 + 1, i % 160 / 2 + 1, a.video[i],
                  a.video[i + 1], b.video[i], b.video[i + 1]);
    out += line;
    if (out.size() > 600) break;
  }
  return out;
}

Shown shown() {
  const pc::Machine& m = pc::machine();
  bool hidden = m.cursorStart & 0x20;  // where a hidden cursor stands shows nowhere
  return {headless::videoSnapshot(), hidden ? -1 : m.cursorRow, hidden ? -1 : m.cursorCol, m.selectionRow,
          m.selectionCol, ui_state.HotKeyTable.codes[3]};
}

}  // namespace

class LateAnswersTest : public ScratchDirTest {
 protected:
  // Runs the program through `keys`, with the terminal's facts known from
  // the start (`lateAt` < 0) or told after the first `lateAt` keys, and
  // returns what the screen shows after the last key.
  Shown runWith(const pc::TerminalFacts& facts, const std::vector<KeyCode>& keys, int lateAt) {
    machine(25);
    if (lateAt < 0) pc().terminal = facts;
    Shown result;
    for (int i = 0; i <= static_cast<int>(keys.size()); ++i) {
      if (i == lateAt) pc().terminalSays(facts);
      if (i < static_cast<int>(keys.size())) {
        pc().key(keys[i]);
        pc().idle(1);  // nothing waiting after it, so that a flush drops nothing
      }
    }
    pc().then([&] { result = shown(); });
    EXPECT_EQ(runToExit(runMoCfg), -2);
    return result;
  }
};

TEST_F(LateAnswersTest, EveryScreenShowsTheSameWhenTheTerminalAnswersLate) {
  const struct {
    const char* what;
    std::vector<KeyCode> keys;
  } cases[] = {
      {"the menu", {}},
      {"the key grid", {'1'}},
      {"the key grid after a key", {'1', kKeyDown, kKeyUp}},
      {"the key list", {'1', kKeyTab}},
      {"the find prompt in the key list", {'1', kKeyTab, '/', 'h'}},
      {"the find prompt", {'1', '/', 'h'}},
      {"the prompt of F3", {'1', kKeyF3}},
      {"the key grid after the system information", {'1', kKeyAltM, 'x'}},
      {"the colour screen", {'2'}},
      {"the colour screen after a key", {'2', kKeyDown}},
  };
  for (const pc::TerminalFacts& facts : {kXfce, kPterm}) {
    for (const auto& c : cases) {
      const Shown atOnce = runWith(facts, c.keys, -1);
      for (int at = 0; at <= static_cast<int>(c.keys.size()); ++at) {
        SCOPED_TRACE(std::string(c.what) + " in " + facts.name + ", told after key " + std::to_string(at));
        const Shown late = runWith(facts, c.keys, at);
        EXPECT_EQ(late.spareHelpKey, atOnce.spareHelpKey);
        EXPECT_TRUE(late == atOnce) << differences(atOnce, late) << "cursor " << late.cursorRow << ","
                                    << late.cursorCol << " selection " << late.selectionRow << ","
                                    << late.selectionCol;
      }
    }
  }
}

// The title rows, the colour screen's too, name the key that opens the
// help here; SHIFT-F1 opens it once the terminal says it keeps F1.
TEST_F(LateAnswersTest, TheTitleRowsNameTheHelpKeyThatWorks) {
  const struct {
    std::vector<KeyCode> keys;
    const char* f1;
    const char* shiftF1;
  } cases[] = {
      {{'1'},
       " Key Bindings │ (SPACE) Tag │ (ENTER) Move │ (F1) Help │ (F2) Save │ (TAB) List",
       " Key Bindings│(SPACE) Tag│(ENTER) Move│(SHIFT-F1) Help│(F2) Save│(TAB) List"},
      {{'2'},
       " Set Colors │ (D) Default │ (F1) Help │ (F2) Save │ ▲ ▼ Select │ ◄ ► Change",
       " Set Colors│(D) Default│(SHIFT-F1) Help│(F2) Save│▲ ▼ Select│◄ ► Change"},
  };
  for (const auto& c : cases) {
    std::string before, after;
    machine(25);
    pc().key(c.keys[0]);
    pc().idle(1);
    pc().then([&] { before = headless::rowTrimmed(1); });
    pc().terminalSays(kXfce);
    pc().then([&] { after = headless::rowTrimmed(1); });
    EXPECT_EQ(runToExit(runMoCfg), -2);
    EXPECT_EQ(before, c.f1);
    EXPECT_EQ(after, c.shiftF1);
  }
  // At the menu, SHIFT-F1 is a key like any other until then: it ends the
  // program; told, it opens the help (here, with no help file, nothing) and
  // the menu waits on.
  for (bool told : {false, true}) {
    machine(25);
    if (told) pc().terminalSays(kXfce);
    pc().key(kKeyShiftF1);
    EXPECT_EQ(runToExit(runMoCfg), told ? -2 : 0) << told;
  }
}
