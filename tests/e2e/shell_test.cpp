// The ALT-S shell and the program's signals in a real terminal: the child
// owns the terminal while it runs, the program takes it back however the
// child ends, and what reaches the program reaches the child too.
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/fixture.h"

namespace {

// The state letter of process `pid` in /proc (R, S, T, Z, ...); 0 when it
// is gone.
char processState(pid_t pid) {
  // readFile, not a stream iterator: a read of a process that has just ended
  // fails (ESRCH), which the iterator would throw.
  std::string text = e2e::readFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

// True while some process of group `pgid` has not ended.
bool groupAlive(pid_t pgid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    if (getpgid(pid) == pgid && processState(pid) != 'Z' && processState(pid) != 0) return true;
  }
  return false;
}

class Shell : public E2eTest {
 protected:
  // /bin/sh as the interpreter, with a plain prompt.
  e2e::Options shellOptions(std::vector<std::string> extra = {}) const {
    std::vector<std::string> env = {"SHELL=/bin/sh", "COMSPEC=/bin/sh", "PS1=$ "};
    env.insert(env.end(), extra.begin(), extra.end());
    return options(env);
  }

  // Reads the numbers a shell wrote into `name` in the test's directory,
  // once it has written them and waits at its prompt again.
  std::vector<pid_t> waitForNumbers(const std::string& name, std::size_t count) {
    std::vector<pid_t> numbers;
    term().waitFor([&] {
      std::istringstream in(e2e::readFile(dir().file(name)));
      numbers.clear();
      for (pid_t n; in >> n;) numbers.push_back(n);
      return numbers.size() >= count;
    });
    return numbers;
  }

  // ALT-S at the menu; waits for the prompt and returns the shell's pid.
  pid_t openShell() {
    e2e::Terminal& t = term();
    t.press("Alt-s");
    if (!t.waitForText(4, "$ ")) {
      ADD_FAILURE() << "no shell prompt:\n" << t.dump();
      return 0;
    }
    std::filesystem::remove(dir().file("child.pid"));
    t.type("echo $$ > child.pid\r");
    std::vector<pid_t> pid = waitForNumbers("child.pid", 1);
    if (pid.empty()) ADD_FAILURE() << "no pid from the shell:\n" << t.dump();
    return pid.empty() ? 0 : pid[0];
  }

  // Runs the program from an interactive bash (job control, as from a login
  // shell) and opens the ALT-S shell; returns the pids of the shell and of
  // the program, or fewer on failure.
  std::vector<pid_t> shellUnderLoginShell() {
    e2e::Options o = options({"PS1=outer$ "});
    o.program = "/bin/bash";
    o.args = {"--norc", "--noprofile", "-i"};
    if (!start(o)) return {};
    e2e::Terminal& t = term();
    if (waitForTextAnywhere("outer$ ") == 0) return {};
    t.type("clear; SHELL=/bin/sh COMSPEC=/bin/sh PS1='in$ ' '" + e2e::programPath() +
           "'; echo status=$?\r");
    if (!t.waitForText(9, "Select (1) or (2).")) return {};
    t.press("Alt-s");
    if (!t.waitForText(4, "in$ ")) return {};
    std::filesystem::remove(dir().file("ids"));
    t.type("echo $$ $PPID > ids\r");
    return waitForNumbers("ids", 2);
  }

  // ALT-S at the menu, `exit` at the prompt, and the menu is back as it was.
  ::testing::AssertionResult shellThereAndBack() {
    e2e::Terminal& t = term();
    e2e::Snapshot menu = t.snapshot();
    t.press("Alt-s");
    if (!t.waitForText(4, "$ ")) return ::testing::AssertionFailure() << "no prompt:\n" << t.dump();
    t.type("exit\r");
    return screenBackTo(menu);
  }

  // Waits until the terminal's modes are `want` again.
  ::testing::AssertionResult modesBecome(const termios& want) {
    std::string d;
    if (term().waitFor([&] { return (d = e2e::modesDiffer(want, term().modesNow())).empty(); }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "modes differ: " << d;
  }
};

// However the shell ends, the menu comes back with the program's own modes,
// and the shell is gone.
TEST_F(Shell, TheTerminalComesBackHoweverTheShellEnds) {
  for (const char* end : {"exit\r", "kill -KILL $$\r", "kill -STOP $$\r"}) {
    SCOPED_TRACE(end);
    ASSERT_TRUE(startAtMenu(shellOptions()));
    e2e::Terminal& t = term();
    e2e::Snapshot menu = t.snapshot();
    termios raw = t.modesNow();
    pid_t child = openShell();
    ASSERT_GT(child, 0);
    EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "") << "the shell has normal modes";
    t.type(end);
    ASSERT_TRUE(screenBackTo(menu));
    EXPECT_TRUE(modesBecome(raw));
    EXPECT_TRUE(t.waitFor([&] { return !groupAlive(child); })) << "the shell lives on";
    ASSERT_TRUE(leaveWith("Esc"));
  }
}

// Keys typed in one burst with ALT-S reach neither the shell nor, after it,
// the menu (where a letter would end the program).
TEST_F(Shell, KeysTypedWithAltSAreDropped) {
  ASSERT_TRUE(startAtMenu(shellOptions()));
  e2e::Terminal& t = term();
  e2e::Snapshot menu = t.snapshot();
  t.sendRaw("\033sx");
  ASSERT_TRUE(t.waitForText(4, "$ ")) << t.dump();
  t.type("echo typed\r");
  ASSERT_TRUE(t.waitForText(5, "typed")) << t.dump();
  EXPECT_EQ(t.rowTrimmed(4), "$ echo typed");
  t.type("exit\r");
  // Settled at the menu: an x kept back would have been read by now.
  ASSERT_TRUE(screenBackTo(menu));
  EXPECT_FALSE(t.exited()) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// SIGTERM or SIGHUP while the shell runs, the program started from a login
// shell: the shell's group ends first, then the program, by the same
// signal. Started on its own, the program puts the terminal back then.
TEST_F(Shell, EndingSignalsEndTheShellFirst) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::vector<pid_t> ids = shellUnderLoginShell();
    ASSERT_EQ(ids.size(), 2u);
    e2e::Terminal& t = term();
    kill(ids[1], sig);
    ASSERT_GT(waitForTextAnywhere("status=" + std::to_string(128 + sig)), 0) << t.dump();
    EXPECT_FALSE(groupAlive(ids[0])) << "the shell outlived the program";
    t.type("exit\r");
    EXPECT_TRUE(t.waitExit()) << t.dump();

    ASSERT_TRUE(startAtMenu(shellOptions()));
    ASSERT_GT(openShell(), 0);
    kill(term().pid(), sig);
    ASSERT_TRUE(term().waitExit()) << term().dump();
    EXPECT_EQ(term().exitStatus(), 128 + sig);
    EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
    EXPECT_TRUE(term().cursor().visible);
  }
}

// Under a shell with job control: SIGTSTP while the ALT-S shell runs stops
// both, `fg` resumes both and the inner shell has the terminal again.
TEST_F(Shell, StopAndContinueTakeTheShellAlong) {
  std::vector<pid_t> ids = shellUnderLoginShell();
  ASSERT_EQ(ids.size(), 2u);
  e2e::Terminal& t = term();
  pid_t child = ids[0], program = ids[1];

  kill(program, SIGTSTP);
  EXPECT_GT(waitForTextAnywhere("Stopped"), 0) << t.dump();
  EXPECT_TRUE(t.waitFor([&] { return processState(child) == 'T'; })) << "the shell runs on";
  EXPECT_EQ(processState(program), 'T');

  t.type("fg\r");
  EXPECT_TRUE(t.waitFor([&] { return processState(child) != 'T'; })) << t.dump();
  t.type("echo back\r");
  EXPECT_TRUE(t.waitFor([&] {
    for (int row = 1; row <= t.rows(); ++row)
      if (t.rowTrimmed(row) == "back") return true;
    return false;
  })) << "the shell does not have the terminal:\n" << t.dump();
  t.type("exit\r");
  ASSERT_TRUE(t.waitForText(9, "Select (1) or (2).")) << t.dump();
  t.press("Esc");
  EXPECT_TRUE(t.waitFor([&] { return processState(program) == 0; })) << t.dump();
  EXPECT_GT(waitForTextAnywhere("outer$ "), 0) << t.dump();
  t.type("exit\r");
  EXPECT_TRUE(t.waitExit()) << t.dump();
}

// A stop that cannot happen changes nothing: started as here, without job
// control (an orphaned process group), or with SIGTSTP ignored, the program
// keeps its raw mode and its screen, and a running shell keeps the terminal.
TEST_F(Shell, AStopThatCannotHappenChangesNothing) {
  for (bool ignored : {false, true}) {
    SCOPED_TRACE(ignored ? "SIGTSTP ignored" : "orphaned group");
    e2e::Options o = shellOptions();
    if (ignored) {
      o.program = "/bin/sh";
      o.args = {"-c", "trap '' TSTP; exec \"$0\"", e2e::programPath()};
    }
    ASSERT_TRUE(startAtMenu(o));
    e2e::Terminal& t = term();
    e2e::Snapshot menu = t.snapshot();
    termios raw = t.modesNow();
    std::uint64_t before = t.bytesWritten();
    kill(t.pid(), SIGTSTP);
    // Without job control the program puts the terminal back, is not
    // stopped and takes it again: settled once it waits for keys again.
    // An ignored SIGTSTP does nothing at all.
    if (!ignored) {
      EXPECT_TRUE(t.waitFor([&] { return t.bytesWritten() > before; })) << t.dump();
    }
    EXPECT_EQ(e2e::modesDiffer(raw, t.modesNow()), "");
    EXPECT_TRUE(screenBackTo(menu));

    pid_t child = openShell();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(t.waitForText(5, "$ ")) << t.dump();
    kill(t.pid(), SIGTSTP);
    t.type("echo alive\r");
    ASSERT_TRUE(t.waitForText(6, "alive")) << t.dump();
    t.type("exit\r");
    ASSERT_TRUE(screenBackTo(menu));
    ASSERT_TRUE(leaveWith("Esc"));
  }
}

// COMSPEC=sh with a program "sh" in the current directory: the shell is
// the one along PATH.
TEST_F(Shell, BareInterpreterNameIsNotTakenFromTheCurrentDirectory) {
  std::string trap = dir().file("sh");
  std::ofstream(trap) << "#!/bin/sh\ntouch \"$HOME/ran\"\n";
  std::filesystem::permissions(trap, std::filesystem::perms::owner_all);
  ASSERT_TRUE(startAtMenu(options({"COMSPEC=sh", "SHELL=sh", "PS1=$ "})));
  ASSERT_TRUE(shellThereAndBack());
  EXPECT_FALSE(std::filesystem::exists(dir().file("ran"))) << "./sh ran";
  ASSERT_TRUE(leaveWith("Esc"));
}

// A leftover "$MO$.$$$" on a read-only disk: the shell still returns to
// the menu (where a tmpfs can be mounted: root, not in a locked container).
TEST_F(Shell, UndeletableTemporaryFileIsLeftAlone) {
  std::string disk = dir().file("ro");
  std::filesystem::create_directory(disk);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  std::ofstream(disk + "/$MO$.$$$") << "x";
  ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

  e2e::Options o = shellOptions();
  o.cwd = disk;
  ASSERT_TRUE(startAtMenu(o));
  ASSERT_TRUE(shellThereAndBack());
  EXPECT_TRUE(std::filesystem::exists(disk + "/$MO$.$$$"));
  ASSERT_TRUE(leaveWith("Esc"));
}

// An MO.KEY that gives "Display system info." the key ESC: ESC still
// leaves help, and then the editor.
TEST_F(Shell, EscOnAHotKeyStillLeavesHelp) {
  ASSERT_TRUE(startAtMenu());
  term().press("1");
  ASSERT_TRUE(term().waitForText(25, "          F1 │")) << term().dump();
  term().press("Alt-x");  // saves the default bindings and ends
  ASSERT_TRUE(term().waitExit()) << term().dump();
  std::string file = dir().file("MO.KEY");  // the name a new file gets
  std::vector<std::string> lines = e2e::dosLines(e2e::readFile(file));
  auto altM = std::find(lines.begin(), lines.end(), "1201");
  ASSERT_NE(altM, lines.end());
  *altM = "27";
  *(altM + 1) = "ESC";
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  std::ofstream(file, std::ios::binary) << text;

  ASSERT_TRUE(startAtMenu());
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(25, "          F1 │")) << t.dump();
  e2e::Snapshot editor = t.snapshot();
  t.press("F1");
  ASSERT_GT(waitForTextAnywhere("(ESC) EXIT"), 0) << t.dump();
  t.press("Esc");
  ASSERT_TRUE(screenBackTo(editor));
  ASSERT_TRUE(leaveWith("Esc"));
}

// The too-small notice at 80x24 says how to go on; ESC, q and Ctrl-C end
// the program normally, other keys are dropped.
TEST_F(Shell, TooSmallNoticeCanBeLeft) {
  for (const char* quit : {"\033", "q", "\x03"}) {
    SCOPED_TRACE(static_cast<int>(quit[0]));
    e2e::Options o = options();
    o.rows = 24;
    ASSERT_TRUE(start(o));
    e2e::Terminal& t = term();
    ASSERT_TRUE(t.waitForText(2, "Make it larger, or press ESC to quit.")) << t.dump();
    EXPECT_EQ(t.rowTrimmed(1), "mo-cfg needs a terminal of at least 80x25; this one is 80x24.");
    for (const char* key : {"x", "Enter", "F1", "Alt-s", "1"}) t.press(key);
    // Settled: every key read, the notice still there.
    EXPECT_TRUE(t.waitFor([&] { return t.rowTrimmed(2).find("Make it larger") == 0; })) << t.dump();
    EXPECT_FALSE(t.exited()) << "a dropped key ended it";
    t.sendRaw(quit);
    ASSERT_TRUE(t.waitExit()) << t.dump();
    EXPECT_EQ(t.exitStatus(), 0);
    EXPECT_EQ(e2e::modesDiffer(t.modesBefore(), t.modesNow()), "");
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_EQ(t.cursor().row, 3);  // the prompt starts below the notice
  }
}

}  // namespace
