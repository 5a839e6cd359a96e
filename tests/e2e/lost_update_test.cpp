// Two writers of one file: a screen open while another program saves MO.KEY
// or MO.CFG, then the screen's save; two --bind at once. No change is lost:
// this run's changes are made on what the file holds now, the user is told
// whose changes were kept, and where both changed the same thing a box asks.
#include <future>
#include <map>
#include <string>
#include <vector>

#include "e2e/fixture.h"

namespace {

class LostUpdate : public E2eTest {
 protected:
  e2e::PlainResult run(std::vector<std::string> args) {
    e2e::Options o = options();
    o.args = std::move(args);
    return e2e::runPlain(o);
  }
  // The key of each function as --list-keys prints it, by number.
  std::map<int, std::string> keys() {
    e2e::PlainResult r = run({"--list-keys"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<int, std::string> out;
    std::size_t at = 0;
    while (at < r.out.size()) {
      std::size_t end = r.out.find('\n', at);
      std::string line = r.out.substr(at, end - at);
      out[std::stoi(line)] = line.substr(line.rfind('\t') + 1);
      at = end + 1;
    }
    return out;
  }
  std::string color(const std::string& name) {
    e2e::PlainResult r = run({"--list-colors"});
    std::size_t at = r.out.find("\t" + name + "\t");
    if (at == std::string::npos) return "?";
    at += name.size() + 2;
    return r.out.substr(at, r.out.find('\n', at) - at);
  }

  // In the key editor of `t`: waits for the status row to name `key`.
  static bool at(e2e::Terminal& t, const std::string& key) {
    char text[32];
    std::snprintf(text, sizeof text, " %11s │", key.c_str());
    return t.waitForText(25, text);
  }
  // Opens the key editor in `t` (started at the menu).
  static bool openEditor(e2e::Terminal& t) {
    t.press("1");
    return t.waitForText(1, " Key Bindings │") && at(t, "F1");
  }
  // Tags the key on grid row `from` (0: F1) of the first column and moves
  // its function onto grid row `to`, from the cursor on F1.
  static bool move(e2e::Terminal& t, int from, int to, const std::vector<std::string>& names) {
    for (int r = 0; r < from; ++r) {
      t.press("Down");
      if (!at(t, names[r + 1])) return false;
    }
    t.press("Space");
    if (!t.waitFor([&] { return t.cell(4 + from, 3).blink; })) return false;
    for (int r = from; r < to; ++r) {
      t.press("Down");
      if (!at(t, names[r + 1])) return false;
    }
    t.press("Enter");
    return t.waitFor([&] { return t.rowTrimmed(25).find("*Not in use*") == std::string::npos; });
  }
  // The keys of the first grid column, top down.
  const std::vector<std::string> column = {"F1",      "F2",      "F3",      "F4",      "F5",      "F6",
                                           "F7",      "F8",      "F9",      "F10",     "CTRL-F1", "CTRL-F2",
                                           "CTRL-F3", "CTRL-F4", "CTRL-F5"};
};

// The editor saves over another program's save of MO.KEY, by --bind or by a
// second editor: both changes are in the file, and a box says what came
// from the other side.
TEST_F(LostUpdate, TheKeyEditorKeepsAnotherProgramsChanges) {
  for (const char* other : {"--bind", "a second editor"}) {
    SCOPED_TRACE(other);
    std::remove(dir().file("MO.KEY").c_str());
    ASSERT_TRUE(startAtMenu());
    e2e::Terminal& t = term();
    ASSERT_TRUE(openEditor(t));
    // This editor: Save current file from F2 to CTRL-F2.
    ASSERT_TRUE(move(t, 1, 11, column)) << t.dump();
    if (std::string(other) == "--bind") {
      ASSERT_EQ(run({"--bind", "Online Help", "CTRL-F1"}).status, 0);
    } else {
      e2e::Terminal second(options());
      ASSERT_TRUE(second.start());
      ASSERT_TRUE(second.waitForText(9, "Select (1) or (2)."));
      ASSERT_TRUE(openEditor(second));
      ASSERT_TRUE(move(second, 0, 10, column)) << second.dump();  // Online Help onto CTRL-F1
      int bells = second.bells();
      second.press("Alt-x");
      ASSERT_TRUE(second.waitExit()) << second.dump();
      EXPECT_GT(second.bells(), bells);
    }
    t.press("F2");
    const std::string told = " Another program changed MO.KEY too: kept its changes to Online Help";
    ASSERT_GT(waitForTextAnywhere(told), 0) << t.dump();
    t.press("x");
    // The grid shows the merged bindings: F1 free, CTRL-F1 Online Help.
    ASSERT_TRUE(t.waitForText(25, " saved MO.KEY")) << t.dump();
    t.press("Down");  // the status row names the cursor's key again
    ASSERT_TRUE(at(t, "CTRL-F3"));
    t.press("Up");
    ASSERT_TRUE(at(t, "CTRL-F2"));
    EXPECT_EQ(t.rowTrimmed(25), "     CTRL-F2 │ Save current file");
    ASSERT_TRUE(leaveWith("Esc"));
    std::map<int, std::string> k = keys();
    EXPECT_EQ(k[36], "CTRL-F2");
    EXPECT_EQ(k[69], "CTRL-F1");
    EXPECT_EQ(k[0], "CTRL-T");
  }
}

// Both changed one function, or want one key: a box asks which to keep, for
// each; Y keeps this editor's, T the other program's, ESC saves nothing.
TEST_F(LostUpdate, WhereBothChangedTheSameTheEditorAsks) {
  const struct {
    const char* what;
    std::vector<std::string> other;  // the other program's --bind
    std::string question;
    const char* answer;
    std::map<int, std::string> expected;  // function -> key after the save
  } cases[] = {
      {"one function, keep ours", {"--bind", "Save current file", "CTRL-F3"},
       " Both changed Save current file: (Y)ours CTRL-F2 or (T)heirs CTRL-F3?", "y",
       {{36, "CTRL-F2"}, {69, "F1"}}},
      {"one function, keep theirs", {"--bind", "Save current file", "CTRL-F3"},
       " Both changed Save current file: (Y)ours CTRL-F2 or (T)heirs CTRL-F3?", "t",
       {{36, "CTRL-F3"}, {69, "F1"}}},
      {"one key, keep ours", {"--bind", "Online Help", "CTRL-F2"},
       " Both moved Save current file and Online Help: (Y)ours or (T)heirs?", "Y",
       {{36, "CTRL-F2"}, {69, "F1"}}},
      {"one key, keep theirs", {"--bind", "Online Help", "CTRL-F2"},
       " Both moved Save current file and Online Help: (Y)ours or (T)heirs?", "T",
       {{36, "F2"}, {69, "CTRL-F2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir().file("MO.KEY").c_str());
    ASSERT_TRUE(startAtMenu());
    e2e::Terminal& t = term();
    ASSERT_TRUE(openEditor(t));
    ASSERT_TRUE(move(t, 1, 11, column)) << t.dump();  // Save current file onto CTRL-F2
    ASSERT_EQ(run(c.other).status, 0);
    t.press("F2");
    ASSERT_GT(waitForTextAnywhere(c.question), 0) << t.dump();
    t.press("x");  // no answer: asked again
    ASSERT_GT(waitForTextAnywhere(c.question), 0) << t.dump();
    int bells = t.bells();
    t.press(c.answer);
    ASSERT_TRUE(t.waitFor([&] { return t.bells() > bells; })) << "no save:\n" << t.dump();
    if (std::string(c.answer) == "t" || std::string(c.answer) == "T") {
      ASSERT_GT(waitForTextAnywhere(" Kept another program's changes to "), 0) << t.dump();
      t.press("x");
    }
    ASSERT_TRUE(t.waitFor([&] { return t.rowTrimmed(11).find("│") == std::string::npos; })) << t.dump();
    ASSERT_TRUE(leaveWith("Esc"));
    std::map<int, std::string> k = keys();
    for (const auto& [f, key] : c.expected) EXPECT_EQ(k[f], key) << "function " << f;
  }

  // ESC at the question: nothing saved, the other program's file stays.
  std::remove(dir().file("MO.KEY").c_str());
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  ASSERT_TRUE(openEditor(t));
  ASSERT_TRUE(move(t, 1, 11, column));
  ASSERT_EQ(run({"--bind", "Save current file", "CTRL-F3"}).status, 0);
  const std::string theirs = e2e::readFile(dir().file("MO.KEY"));
  t.press("F2");
  ASSERT_GT(waitForTextAnywhere(" Both changed Save current file"), 0) << t.dump();
  t.press("Esc");
  ASSERT_GT(waitForTextAnywhere(" MO.KEY not saved: another program changed Save current file too"), 0)
      << t.dump();
  t.press("x");
  ASSERT_TRUE(leaveWith("Esc"));
  EXPECT_EQ(e2e::readFile(dir().file("MO.KEY")), theirs);
}

// The lock is not held while the box asks: another --bind saves meanwhile,
// and the answered save looks at the file again and keeps that one too.
TEST_F(LostUpdate, ASaveMadeWhileTheBoxAsksIsKeptToo) {
  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  ASSERT_TRUE(openEditor(t));
  ASSERT_TRUE(move(t, 1, 11, column));  // Save current file onto CTRL-F2
  ASSERT_EQ(run({"--bind", "Save current file", "CTRL-F3"}).status, 0);
  t.press("F2");
  ASSERT_GT(waitForTextAnywhere(" Both changed Save current file"), 0) << t.dump();
  e2e::PlainResult meanwhile = run({"--bind", "File menu", "CTRL-F4"});
  EXPECT_EQ(meanwhile.status, 0) << meanwhile.err;
  t.press("y");
  ASSERT_GT(waitForTextAnywhere("changes to File menu"), 0) << t.dump();
  t.press("x");
  ASSERT_TRUE(t.waitFor([&] { return t.rowTrimmed(11).find("│") == std::string::npos; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
  std::map<int, std::string> k = keys();
  EXPECT_EQ(k[36], "CTRL-F2");
  EXPECT_EQ(k[2], "CTRL-F4");
}

// ALT-X on the colour screen after a --set-color: the other colour is kept;
// the same colour changed by both is asked about.
TEST_F(LostUpdate, TheColourScreenKeepsAnotherProgramsChanges) {
  const struct {
    const char* what;
    std::vector<std::string> other;
    std::string box;     // the first box after ALT-X
    const char* answer;  // the key that answers it
    const char* statusBarFg;
    const char* helpFg;
  } cases[] = {
      {"another colour", {"--set-color", "helpFg", "3"},
       " Kept another program's changes to Help - Foreground", "x", "1", "3"},
      {"the same colour, keep ours", {"--set-color", "statusBarFg", "5"},
       " Both changed Status Bar - Foreground: (Y)ours 1 or (T)heirs 5?", "y", "1", "15"},
      {"the same colour, keep theirs", {"--set-color", "statusBarFg", "5"},
       " Both changed Status Bar - Foreground: (Y)ours 1 or (T)heirs 5?", "t", "5", "15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir().file("MO.CFG").c_str());
    ASSERT_TRUE(startAtMenu());
    e2e::Terminal& t = term();
    t.press("2");
    ASSERT_TRUE(t.waitForText(25, "Help - Background")) << t.dump();
    t.press("Right");  // Status Bar - Foreground: 0 -> 1
    ASSERT_TRUE(t.waitFor([] { return true; }));  // the key taken
    ASSERT_EQ(run(c.other).status, 0);
    t.press("Alt-x");
    ASSERT_GT(waitForTextAnywhere(c.box), 0) << t.dump();
    t.press(c.answer);
    if (std::string(c.answer) == "t") {
      ASSERT_GT(waitForTextAnywhere(" Kept another program's changes to Status Bar - Foreground"), 0) << t.dump();
      t.press("x");
    }
    ASSERT_TRUE(t.waitExit()) << t.dump();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_EQ(color("statusBarFg"), c.statusBarFg);
    EXPECT_EQ(color("helpFg"), c.helpFg);
  }
}

// Two --bind and two --set-color at once, round after round: each is read,
// changed and written under the lock, so no change is lost and every file
// stays whole.
TEST_F(LostUpdate, CommandLineChangesAtOnceLoseNothing) {
  auto runIn = [this](std::vector<std::string> args) {
    return std::async(std::launch::async, [this, args] { return run(args); });
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool odd = round % 2;
    const std::string a = odd ? "ALT-F4" : "ALT-F5", b = odd ? "ALT-F6" : "ALT-F7";
    const std::string fg = std::to_string(round % 16), bg = std::to_string(round % 8);
    auto first = runIn({"--bind", "Delete word", a});
    auto second = runIn({"--bind", "Pull-down menus", b});
    auto third = runIn({"--set-color", "blockFg", fg});
    auto fourth = runIn({"--set-color", "helpBg", bg});
    for (auto* f : {&first, &second, &third, &fourth}) {
      e2e::PlainResult r = f->get();
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_EQ(r.err, "");
    }
    bool crlf = false;
    std::vector<std::string> k = e2e::dosLines(e2e::readFile(dir().file("MO.KEY")), &crlf);
    ASSERT_TRUE(crlf);
    ASSERT_EQ(k.size(), 144u);
    EXPECT_EQ(k[1], a);
    EXPECT_EQ(k[3], b);
    std::vector<std::string> c = e2e::dosLines(e2e::readFile(dir().file("MO.CFG")), &crlf);
    ASSERT_TRUE(crlf);
    ASSERT_EQ(c.size(), 32u);
    EXPECT_EQ(c[17], fg);  // line 18: blockFg
    EXPECT_EQ(c[29], bg);  // line 30: helpBg
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
