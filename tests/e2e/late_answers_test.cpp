// The terminal's answers to the start-up queries, whenever they come: each
// of the fifteen recorded terminals is played back through the
// pseudo-terminal relay (tests/relay), its bytes held back by 0, 150 and 600
// ms (the 150 ms cut into one-byte reads), and the menu, the key editor and
// the colour screen (with --pc-palette) must show exactly what they show
// when nothing is held back: every character, colour (24-bit ones too) and
// the terminal's palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/recorded_answers.h"

namespace {

using testing_support::kRecordedAnswers;
using testing_support::Recorded;

// Bytes as the relay's --answer takes them.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\033') out += "\\e";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

struct Hold {
  int delayMs;
  int split;  // 0: each piece whole
};
constexpr Hold kHolds[] = {{0, 0}, {150, 1}, {600, 0}};

// What a screen shows, the 24-bit colours too, and the palette.
struct Seen {
  e2e::Snapshot screen;
  std::vector<long> rgb;  // each cell's foreground and background as sent in 24-bit form
  std::map<int, std::string> palette;
  bool operator==(const Seen& o) const { return screen == o.screen && rgb == o.rgb && palette == o.palette; }
};

Seen seen(const e2e::Terminal& t) {
  Seen s{t.snapshot(), {}, t.palette()};
  for (const e2e::Cell& c : s.screen.cells) s.rgb.insert(s.rgb.end(), {c.fgRgb, c.bgRgb});
  return s;
}

std::string differences(const Seen& a, const Seen& b) {
  std::string out = a.screen.diff(b.screen);
  for (std::size_t i = 0; i < a.rgb.size() && i < b.rgb.size(); ++i)
    if (a.rgb[i] != b.rgb[i]) {
      char line[80];
      std::snprintf(line, sizeof line, "%zu,%zu: 24-bit %lx -> %lx\n", i / 2 / 80 + 1, i / 2 % 80 + 1, a.rgb[i],
                    b.rgb[i]);
      out += line;
      if (out.size() > 800) break;
    }
  if (a.palette != b.palette)
    out += "palette: " + std::to_string(a.palette.size()) + " -> " + std::to_string(b.palette.size()) + " set\n";
  return out;
}

// The menu, then the screen `key` opens, each once everything the terminal
// said was taken in.
struct Screens {
  Seen menu, screen;
  bool ok = false;
};

Screens runThrough(const Recorded& r, const Hold& hold, const char* key, const char* title) {
  e2e::TempDir dir;
  e2e::Options o;
  o.program = MO_CFG_PTY_RELAY;
  // xfce4-terminal is told from the VTE terminals by its process, above
  // the program: the relay plays it.
  o.args = {"--delay", std::to_string(hold.delayMs), "--split", std::to_string(hold.split),
            "--answer", escaped(r.answers), "--name",
            std::string(r.terminal) == "xfce4-terminal" ? "xfce4-terminal" : "relay",
            "--", e2e::programPath(), "--pc-palette"};
  o.followChildren = true;
  o.cwd = dir.path();
  o.env = e2e::defaultEnvironment(dir.path());
  for (const auto& [name, value] : r.environment) {
    if (name == "TERM") o.term = value;
    else o.env.push_back(name + "=" + value);
  }
  e2e::Terminal t(o);
  Screens run;
  std::string error;
  if (!t.start(&error)) {
    ADD_FAILURE() << error;
    return run;
  }
  if (!t.waitForText(9, "Select (1) or (2).")) return run;
  run.menu = seen(t);
  t.press(key);
  if (!t.waitForText(1, title)) return run;
  run.screen = seen(t);
  t.press("Esc");
  run.ok = t.waitExit() && t.exitStatus() == 0;
  EXPECT_TRUE(run.ok) << "exit status " << t.exitStatus() << "\n" << t.dump();
  return run;
}

bool shows(const e2e::Snapshot& s, const std::string& text) {
  std::string all;
  for (int row = 0; row < s.rows; ++row) {
    for (int col = 0; col < s.cols; ++col) all += s.cells[std::size_t(row * s.cols + col)].text;
    all += '\n';
  }
  return all.find(text) != std::string::npos;
}

}  // namespace

class LateAnswers : public ::testing::TestWithParam<int> {};

TEST_P(LateAnswers, EveryScreenShowsWhatTheAnswersSayWhenTheyCome) {
  const Recorded& r = kRecordedAnswers[GetParam()];
  const std::string terminal = r.terminal;
  for (auto [key, title] : {std::pair{"1", " Key Bindings"}, std::pair{"2", " Set Colors"}}) {
    Screens base;
    for (const Hold& hold : kHolds) {
      SCOPED_TRACE(terminal + ", screen " + key + ", held " + std::to_string(hold.delayMs) + " ms" +
                   (hold.split ? " in one-byte reads" : ""));
      Screens run = runThrough(r, hold, key, title);
      ASSERT_TRUE(run.ok);
      if (hold.delayMs == 0) {
        base = run;
        continue;
      }
      EXPECT_TRUE(run.menu == base.menu) << differences(base.menu, run.menu);
      EXPECT_TRUE(run.screen == base.screen) << differences(base.screen, run.screen);
    }
    // What the answers say shows (the environment alone does not say it).
    if (terminal == "xfce4-terminal") {
      EXPECT_TRUE(shows(base.menu.screen, "xfce4-terminal keeps F1 for itself: SHIFT-F1 opens the help"));
      EXPECT_TRUE(shows(base.screen.screen, "(SHIFT-F1) Help"));
    }
    if (terminal == "qterminal" && *key == '1') {
      EXPECT_TRUE(shows(base.screen.screen, "¬CTRL-CR"));
    }
    if (terminal == "pterm") {
      // The PC's grey in 24-bit colour, as pterm ignores a new palette.
      EXPECT_EQ(base.menu.screen.cells[2 * 80 + 2].fgRgb, 0xAAAAAA) << base.menu.screen.cells[2 * 80 + 2].text;
      EXPECT_TRUE(base.menu.palette.empty());
      if (*key == '1') {
        EXPECT_TRUE(shows(base.screen.screen, "¬CTRL-F1"));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RecordedTerminals, LateAnswers,
                         ::testing::Range(0, int(std::size(kRecordedAnswers))),
                         [](const ::testing::TestParamInfo<int>& param) {
                           std::string name = kRecordedAnswers[param.param].terminal;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The system-information window names the terminal its late answer names
// (not the one TERM says), what told it and the keys that one keeps.
TEST(LateAnswersInTheWindow, SystemInformationNamesTheTerminalTheAnswerNames) {
  const Recorded* pterm = nullptr;
  for (const Recorded& r : kRecordedAnswers)
    if (std::string(r.terminal) == "pterm") pterm = &r;
  ASSERT_NE(pterm, nullptr);
  e2e::TempDir dir;
  e2e::Options o;
  o.program = MO_CFG_PTY_RELAY;
  o.args = {"--delay", "600", "--split", "0", "--answer", escaped(pterm->answers), "--name", "relay",
            "--", e2e::programPath()};
  o.followChildren = true;
  o.cwd = dir.path();
  o.env = e2e::defaultEnvironment(dir.path());
  o.term = "xterm";
  e2e::Terminal t(o);
  std::string error;
  ASSERT_TRUE(t.start(&error)) << error;
  ASSERT_TRUE(t.waitForText(9, "Select (1) or (2).")) << t.dump();
  t.press("Alt-m");
  auto row = [&](int r) {
    std::string text = t.rowText(r, 12, 68);
    return text.erase(text.find_last_not_of(' ') + 1);
  };
  // Grown by the kept keys' rows, the window starts a row higher.
  ASSERT_TRUE(t.waitForText(17, "     TERMINAL: pterm", 12)) << t.dump();
  EXPECT_EQ(t.rowText(11, 12, 26), "    NEAR FREE: ");
  EXPECT_EQ(row(18), "     KNOWN BY: its answerback: PuTTY");
  EXPECT_EQ(row(19), "    KEPT KEYS: CTRL-F1 CTRL-F2 CTRL-F3 CTRL-F4 CTRL-F5");
  EXPECT_EQ(row(20), "               CTRL-F6 CTRL-F7 CTRL-F8 CTRL-F9 CTRL-F10");
  EXPECT_EQ(row(21), "               CTRL-CR CTRL-BS CTRL--");
  t.press("x");
  ASSERT_TRUE(t.waitFor([&] { return t.rowTrimmed(17).empty(); })) << "the window closed\n" << t.dump();
  t.press("Esc");
  EXPECT_TRUE(t.waitExit());
}
