// The harness itself, on small shell commands: if these fail, the end-to-end
// tests of mo-cfg cannot be trusted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

e2e::Options shell(const std::string& script, int rows = 25, int cols = 80) {
  e2e::Options o;
  o.program = "/bin/sh";
  o.args = {"-c", script};
  o.rows = rows;
  o.cols = cols;
  return o;
}

TEST(Harness, ReadsTextColoursAndCursorAsPcColours) {
  e2e::Terminal t(shell(
      "printf '\\033[2J\\033[H\\033[34;41mA\\033[0m\\033[1;32mB\\033[0m\\033[94mC"
      "\\033[38;5;208mD\\033[0m\\342\\225\\224\\033[3;5H\\033[?25l\\033[>4;1m'"));
  ASSERT_TRUE(t.start());
  ASSERT_TRUE(t.waitExit());
  ASSERT_TRUE(t.waitForText(1, "ABCD╔")) << t.dump();
  e2e::Cell a = t.cell(1, 1), b = t.cell(1, 2), c = t.cell(1, 3), d = t.cell(1, 4);
  EXPECT_EQ(a.fg, 1);  // ANSI blue is PC 1
  EXPECT_EQ(a.bg, 4);  // ANSI red is PC 4
  EXPECT_EQ(b.fg, 10);  // bold green: bright green
  EXPECT_TRUE(b.bgDefault);
  EXPECT_EQ(b.bg, 0);
  EXPECT_EQ(c.fg, 9);   // ANSI bright blue is PC light blue
  EXPECT_EQ(d.fg, 6);   // 256-colour orange: nearest is brown
  EXPECT_EQ(t.cell(1, 5).text, "╔");
  e2e::Cursor cursor = t.cursor();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.col, 5);
  EXPECT_FALSE(cursor.visible);
  EXPECT_EQ(t.modifyOtherKeys(), 1);
  EXPECT_EQ(t.exitStatus(), 0);
  EXPECT_GT(t.bytesWritten(), 30u);
}

TEST(Harness, SendsKeysAsXtermAndSeesModesLeftChanged) {
  e2e::Terminal t(shell("stty raw -echo; echo READY; head -c 21 | od -An -tx1 | tr -d '\\n'"));
  ASSERT_TRUE(t.start());
  ASSERT_TRUE(t.waitForText(1, "READY")) << t.dump();
  for (const char* key : {"Alt-x", "Ctrl-a", "Shift-Tab", "Ctrl-F1", "Esc", "Enter", "Ctrl-2"})
    t.press(key);
  ASSERT_TRUE(t.waitExit()) << t.dump();
  std::string text;
  for (int row = 1; row <= t.rows(); ++row) text += t.rowTrimmed(row);
  EXPECT_NE(text.find(" 1b 78 01 1b 5b 5a 1b 5b 31 3b 35 50 1b 0d 1b 5b 35 30 3b 35 75"), std::string::npos)
      << t.dump();
  // The shell left the terminal raw: the check must see it.
  EXPECT_NE(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "");
}

// A screen counts as settled only once the program waits: not while it
// pauses between two pieces of output, however long the quiet.
TEST(Harness, WaitsThroughAPauseForTheRest) {
  e2e::Terminal t(shell("printf 'first'; sleep 0.2; printf ' second'; read x"));
  ASSERT_TRUE(t.start());
  ASSERT_TRUE(t.waitForText(1, "first"));
  EXPECT_EQ(t.rowTrimmed(1), "first second");
  EXPECT_TRUE(t.settled()) << t.unsettled();
  t.press("a");
  EXPECT_FALSE(t.settled()) << "a key was just sent";
}

TEST(Harness, ResizeReachesTheProgram) {
  e2e::Terminal t(shell("trap 'stty size' WINCH; echo go; read x; read x", 24, 80));
  ASSERT_TRUE(t.start());
  ASSERT_TRUE(t.waitForText(1, "go")) << t.dump();
  t.resize(30, 100);
  EXPECT_TRUE(t.waitForText(2, "30 100")) << t.dump();
  EXPECT_EQ(t.rows(), 30);
}

TEST(Harness, PlainRunCapturesBothStreamsAndStatus) {
  e2e::PlainResult r = e2e::runPlain(shell("[ -t 0 ] || echo notty; echo err >&2; exit 3"));
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "notty\n");
  EXPECT_EQ(r.err, "err\n");
}

// The sanitizers' settings of the test run reach the program started, ahead
// of a test's own, so that a sanitizer build checks the program itself as
// strictly as its tests.
TEST(Harness, PassesTheSanitizersSettingsOn) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"ASAN_OPTIONS", {}}, {"UBSAN_OPTIONS", {}}};
  for (Saved& s : saved) {
    if (const char* v = std::getenv(s.name)) s.value = v;
    setenv(s.name, s.name[0] == 'A' ? "abort_on_error=1" : "halt_on_error=1", 1);
  }
  const struct {
    std::vector<std::string> env;
    std::string seen;
  } cases[] = {
      {{}, "abort_on_error=1|halt_on_error=1\n"},
      {{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"}, "abort_on_error=1:detect_leaks=0|halt_on_error=1\n"},
      {{"PATH=/usr/bin:/bin", "ASAN_OPTIONS=", "UBSAN_OPTIONS=print_stacktrace=1"},
       "|halt_on_error=1:print_stacktrace=1\n"},
  };
  for (const auto& c : cases) {
    e2e::Options o = shell("echo \"$ASAN_OPTIONS|$UBSAN_OPTIONS\"");
    o.env = c.env;
    e2e::PlainResult r = e2e::runPlain(o);
    EXPECT_EQ(r.out, c.seen);
  }
  for (const Saved& s : saved) {
    if (s.value)
      setenv(s.name, s.value->c_str(), 1);
    else
      unsetenv(s.name);
  }
}

TEST(Harness, DosLinesNeedCrLf) {
  bool ok = false;
  EXPECT_EQ(e2e::dosLines("1\r\n2\r\n", &ok), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(ok);
  e2e::dosLines("1\r\n2\n", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
