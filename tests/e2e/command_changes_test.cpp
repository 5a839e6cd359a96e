// mo-cfg --bind and --set-color: refusals that save nothing, several changes
// in one save, and the round trip from --list-keys.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "e2e/fixture.h"

namespace {

class CommandChanges : public E2eTest {
 protected:
  e2e::PlainResult run(std::vector<std::string> args, const std::string& cwd = "") {
    e2e::Options o = options();
    if (!cwd.empty()) o.cwd = cwd;
    o.args = std::move(args);
    return e2e::runPlain(o);
  }
  // --list-keys in `cwd`, which must work.
  std::string listKeys(const std::string& cwd = "") {
    e2e::PlainResult r = run({"--list-keys"}, cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Runs `args` in `work`, a call that must print `out` with status 0 and
  // nothing on standard error. The file `name`, there before or not
  // (`wasThere`), is then there when it was or is `written`: saved through a
  // new file when written, else not even rewritten with the same text.
  void expectRun(const e2e::TempDir& work, const std::vector<std::string>& args, const std::string& out,
                 const char* name, bool wasThere, bool written) {
    struct stat before {};
    stat(work.file(name).c_str(), &before);
    e2e::PlainResult r = run(args, work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, out);
    struct stat after {};
    const bool there = stat(work.file(name).c_str(), &after) == 0;
    EXPECT_EQ(there, wasThere || written);
    if (wasThere && !written) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
      EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    }
    if (written) {
      EXPECT_NE(after.st_ino, before.st_ino);
    }
  }
};

const std::string kTry = "Try 'mo-cfg --help'.\n";

// The lines --list-keys or --list-colors prints, as `option` NAME VALUE
// options: --bind or --set-color.
std::vector<std::string> optionsOf(const char* option, const std::string& listing) {
  std::vector<std::string> args;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::size_t t1 = line.find('\t'), t2 = line.rfind('\t');
    args.insert(args.end(), {option, line.substr(t1 + 1, t2 - t1 - 1), line.substr(t2 + 1)});
  }
  return args;
}
const std::string kRefused = "mo-cfg: ERROR: You can only move an active key to one that is not in use.\n";

// A change that cannot be made: its message, the status, nothing printed and
// no file written or touched.
TEST_F(CommandChanges, RefusalsSaveNothing) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--bind", "Delete Line", "CTRL-T"}, 1, kRefused + "mo-cfg: CTRL-T still carries Delete word\n"},
      {{"--bind", "0", "ALT-F4", "--bind", "1", "ALT-F4"}, 1,
       kRefused + "mo-cfg: ALT-F4 would carry both Delete word and Pull-down menus\n"},
      // Half a swap is refused; the other half may come in the same call.
      {{"--bind", "Delete word", "CTRL-Y"}, 1, kRefused + "mo-cfg: CTRL-Y still carries Delete Line\n"},
      {{"--bind", "delete", "F4"}, 2,
       "mo-cfg: 'delete' names several functions: 'Delete word', 'Delete block', 'Delete Line'\n" + kTry},
      {{"--bind", "line", "F4"}, 2,
       "mo-cfg: 'line' names several functions: 'Set lines per printed pg.', 'Restore line', "
       "'Clear to end of line', 'Undelete a line', 'Insert a line', 'Goto line', 'Delete Line', "
       "'Line drawing mode'\n" + kTry},
      {{"--bind", "Frobnicate", "F4"}, 2,
       "mo-cfg: no function 'Frobnicate'; the nearest: 'Locate menu', 'Write block to a file', 'Find next' "
       "(mo-cfg --list-keys lists them)\n" + kTry},
      {{"--bind", "delte lnie", "F4"}, 2,
       "mo-cfg: no function 'delte lnie'; the nearest: 'Delete Line', 'Delete word', 'Delete block' "
       "(mo-cfg --list-keys lists them)\n" + kTry},
      {{"--bind", "72", "F4"}, 2, "mo-cfg: no function number 72: the functions are 0 to 71\n" + kTry},
      {{"--bind", "0", "CTRL-H"}, 2,
       "mo-cfg: no key 'CTRL-H' in the key table; the nearest: 'CTRL-A', 'CTRL-B', 'CTRL-C'\n" + kTry},
      {{"--bind", "0", "0"}, 2, "mo-cfg: no key code 0: a code is 1 to 32767\n" + kTry},
      {{"--bind", "0", "SHIFT"}, 2, "mo-cfg: no key 'SHIFT' in the key table; keys with that in their names: "
                                    "'SHIFT-F1', 'SHIFT-F2', 'SHIFT-F3', 'SHIFT-F4', 'SHIFT-F5', 'SHIFT-F6', "
                                    "'SHIFT-F7', 'SHIFT-F8', 'SHIFT-F9', 'SHIFT-F10', 'SHIFT-TAB'\n" + kTry},
      {{"--bind", "0", "ALT-1"}, 2,
       "mo-cfg: no key 'ALT-1' in the key table; the nearest: 'ALT-F1', 'ALT-A', 'ALT-B'\n" + kTry},
      {{"--bind", "0", ".."}, 2, "mo-cfg: no key '..' in the key table\n" + kTry},
      {{"--set-color", "statusBarBg", "8"}, 2, "mo-cfg: statusBarBg takes 0 to 7, not 8 (=8 sets it as it stands)\n" + kTry},
      {{"--set-color", "normal", "16"}, 2,
       "mo-cfg: normalTextFg takes 0 to 15, not 16 (=16 sets it as it stands)\n" + kTry},
      {{"--set-color", "blockFg", "-1"}, 2, "mo-cfg: blockFg takes 0 to 15, not -1 (=-1 sets it as it stands)\n" + kTry},
      {{"--set-color", "blockFg", "0x3"}, 2,
       "mo-cfg: '0x3' is no number and no colour's name, for blockFg; the nearest: 'Red', 'Blue', 'Cyan'\n" + kTry},
      {{"--set-color", "normal", "gren"}, 2,
       "mo-cfg: 'gren' is no number and no colour's name, for normalTextFg; the nearest: 'Green', 'Dark Grey', "
       "'Light Grey'\n" + kTry},
      {{"--set-color", "normal", "purple"}, 2,
       "mo-cfg: 'purple' is no number and no colour's name, for normalTextFg; the nearest: 'Blue', 'Green', 'Red'\n" +
           kTry},
      {{"--set-color", "normal", "grey"}, 2,
       "mo-cfg: 'grey' names several colours, for normalTextFg: 'Light Grey', 'Dark Grey'\n" + kTry},
      {{"--set-color", "normal", "=x"}, 2, "mo-cfg: '=x' is no number, for normalTextFg\n" + kTry},
      {{"--set-color", "help background", "white"}, 2,
       "mo-cfg: helpBg takes 0 to 7, not 15 (=15 sets it as it stands)\n" + kTry},
      {{"--set-color", "swapOnRun", "yes"}, 2, "mo-cfg: 'yes' is no number, for swapOnRun\n" + kTry},
      {{"--set-color", "editorWord", "40000"}, 2, "mo-cfg: '40000' does not fit editorWord: -32768 to 32767\n" + kTry},
      {{"--set-color", "help", "1"}, 2,
       "mo-cfg: 'help' names several colours: 'Help - Foreground', 'Help - Background'\n" + kTry},
      {{"--set-color", "popup box", "1"}, 2,
       "mo-cfg: 'popup box' names several colours: 'Pop-up Window Box - Foreground', "
       "'Pop-up Window Box - Background'\n" + kTry},
      {{"--set-color", "frob", "1"}, 2,
       "mo-cfg: no colour 'frob'; the nearest: 'blockBg', 'blockFg', 'finalWord' (mo-cfg --list-colors lists the "
       "names; the colour screen's labels do too)\n" + kTry},
      {{"--set-color", "normla txet", "1"}, 2,
       "mo-cfg: no colour 'normla txet'; the nearest: 'Normal Text - Foreground', 'normalTextFg', "
       "'Status Bar - Foreground' (mo-cfg --list-colors lists the names; the colour screen's labels do "
       "too)\n" + kTry},
      // One refusal and the good change beside it is not saved either.
      {{"--set-color", "blockFg", "3", "--bind", "0", "F1"}, 1, kRefused + "mo-cfg: F1 still carries Online Help\n"},
      {{"--bind", "0", "F4", "--list-keys"}, 2, "mo-cfg: --bind and --list-keys do not go together\n" + kTry},
      // Out of range is told before the rule: the command line as written
      // cannot be carried out.
      {{"--bind", "0", "F1", "--set-color", "helpBg", "8"}, 2,
       "mo-cfg: helpBg takes 0 to 7, not 8 (=8 sets it as it stands)\n" + kTry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    e2e::PlainResult r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(), "  (empty)\n");
  }
}

// Every change of one call in one save of each file: a swap written as two
// binds, a colour beside it; what changed is printed.
TEST_F(CommandChanges, SeveralChangesAreOneSave) {
  const std::string strace = "/usr/bin/strace";
  std::vector<std::string> args = {"--bind", "Delete word", "CTRL-Y", "--bind", "delete line", "CTRL-T",
                                   "--bind", "39", "ALT-F4",     "--bind", "Online Help", "N/A",
                                   "--set-color", "statusBarBg", "7"};
  e2e::PlainResult r;
  const std::string log = dir().file("renames.log");
  if (access(strace.c_str(), X_OK) == 0) {
    std::vector<std::string> traced = {"-f", "-qq", "-e", "trace=rename,renameat,renameat2,link,linkat", "-o", log,
                                       e2e::programPath()};
    traced.insert(traced.end(), args.begin(), args.end());
    // LeakSanitizer (in a sanitizer build) cannot run under ptrace.
    e2e::Options o = options({"ASAN_OPTIONS=detect_leaks=0"});
    o.program = strace;
    o.args = traced;
    r = e2e::runPlain(o);
  } else {
    r = run(args);
  }
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Delete word: CTRL-T -> CTRL-Y\n"
            "Delete Line: CTRL-Y -> ALT-F4\n"
            "Online Help: F1 -> N/A\n"
            "statusBarBg: 0 -> 7\n");
  EXPECT_EQ(r.err, "");
  if (access(strace.c_str(), X_OK) == 0) {
    // Each file is put in place once: the calls that give it its name.
    std::string calls = e2e::readFile(log);
    auto placed = [&](const std::string& name) {
      int n = 0;
      for (std::size_t at = 0; (at = calls.find(name + "\"", at)) != std::string::npos; ++at) ++n;
      return n;
    };
    EXPECT_EQ(placed("MO.KEY"), 1) << calls;
    EXPECT_EQ(placed("MO.CFG"), 1) << calls;
    std::remove(log.c_str());
  }
  std::string keys = listKeys();
  EXPECT_NE(keys.find("0\tDelete word\tCTRL-Y\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("39\tDelete Line\tALT-F4\n"), std::string::npos) << keys;
  EXPECT_NE(keys.find("69\tOnline Help\tN/A\n"), std::string::npos) << keys;
  // A function without a key keeps its place in the file: the list goes on.
  EXPECT_NE(keys.find("71\tReformat Quoted Text\tCTRL-\\\n"), std::string::npos) << keys;
  e2e::PlainResult colors = run({"--list-colors"});
  EXPECT_NE(colors.out.find("10\tstatusBarBg\t7\n"), std::string::npos) << colors.out;
}

// A function given the key it has is no change: it is said plainly, and
// where no function moves MO.KEY is not touched (not created, where there
// is none), with status 0.
TEST_F(CommandChanges, TheKeyAFunctionHasAlreadyIsNoChange) {
  const struct {
    const char* what;
    bool file;  // an MO.KEY with Delete Line on ALT-F4 and Online Help on no key; else the built-in bindings
    std::vector<std::string> args;
    std::string out;
    bool keysWritten, colorsWritten;
  } cases[] = {
      {"its own key", true, {"--bind", "0", "CTRL-T"}, "Delete word is on CTRL-T already\nMO.KEY not changed\n",
       false, false},
      {"its own key, no file", false, {"--bind", "Delete Line", "CTRL-Y"},
       "Delete Line is on CTRL-Y already\nMO.KEY not changed\n", false, false},
      {"no key, where it has none", true, {"--bind", "Online Help", "N/A"},
       "Online Help has no key already\nMO.KEY not changed\n", false, false},
      {"a swap and its undoing in one call", true,
       {"--bind", "0", "ALT-F4", "--bind", "Delete Line", "CTRL-T", "--bind", "0", "CTRL-T", "--bind", "Delete Line",
        "ALT-F4"},
       "Delete word is on CTRL-T already\nDelete Line is on ALT-F4 already\nMO.KEY not changed\n", false, false},
      {"beside a move", true, {"--bind", "0", "CTRL-T", "--bind", "Delete Line", "ALT-F5"},
       "Delete word is on CTRL-T already\nDelete Line: ALT-F4 -> ALT-F5\n", true, false},
      {"beside a colour", false, {"--bind", "0", "CTRL-T", "--set-color", "blockFg", "3"},
       "Delete word is on CTRL-T already\nMO.KEY not changed\nblockFg: 0 -> 3\n", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir work;
    if (c.file) {
      ASSERT_EQ(run({"--bind", "Delete Line", "ALT-F4", "--bind", "Online Help", "N/A"}, work.path()).status, 0);
    }
    expectRun(work, c.args, c.out, "MO.KEY", c.file, c.keysWritten);
    EXPECT_EQ(access(work.file("MO.CFG").c_str(), F_OK) == 0, c.colorsWritten);
  }
}

// A colour set to the value it has is no change either: said plainly, and
// where no line changes MO.CFG is not touched (not created, where there is
// none), with status 0.
TEST_F(CommandChanges, TheValueAColourHasAlreadyIsNoChange) {
  const struct {
    const char* what;
    bool file;  // an MO.CFG with blockFg 3; else the start-up values (blockFg 0)
    std::vector<std::string> args;
    std::string out;
    bool colorsWritten;
  } cases[] = {
      {"its own value", true, {"--set-color", "blockFg", "3"}, "blockFg is 3 already\nMO.CFG not changed\n", false},
      {"the start-up value, no file", false, {"--set-color", "blockFg", "0"},
       "blockFg is 0 already\nMO.CFG not changed\n", false},
      {"a change and its undoing in one call", true, {"--set-color", "blockFg", "5", "--set-color", "blockFg", "3"},
       "blockFg is 3 already\nMO.CFG not changed\n", false},
      {"beside a change", true, {"--set-color", "blockFg", "3", "--set-color", "blockBg", "2"},
       "blockFg is 3 already\nblockBg: 0 -> 2\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::TempDir work;
    if (c.file) {
      ASSERT_EQ(run({"--set-color", "blockFg", "3"}, work.path()).status, 0);
    }
    expectRun(work, c.args, c.out, "MO.CFG", c.file, c.colorsWritten);
    EXPECT_EQ(access(work.file("MO.KEY").c_str(), F_OK), -1);
  }
}

// A temporary file beside MO.KEY is another save's while its lock is held,
// whatever the pid in its name says here (a save in a container or on
// another host sharing the directory): the save leaves it alone. One whose
// lock nobody holds is a killed save's leftover, and goes.
TEST_F(CommandChanges, ASaveRemovesOnlyTheLeftoversNoSaveHolds) {
  pid_t gone = fork();  // a pid that runs nothing
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string prefix = dir().file(".MO.KEY.mo-cfg." + std::to_string(gone) + ".");
  const std::string held = prefix + "Held00", left = prefix + "Left00";
  write(held, "a save under way");
  write(left, "half a save");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open(held.c_str(), O_RDONLY);
    char ok = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  char ok = 0;
  EXPECT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, 'y');
  e2e::PlainResult r = run({"--bind", "0", "ALT-F4"});
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::readFile(held), "a save under way");
  EXPECT_NE(access(left.c_str(), F_OK), 0);
  // Once its holder is gone, it is a leftover too.
  EXPECT_EQ(run({"--bind", "0", "ALT-F5"}).status, 0);
  EXPECT_NE(access(held.c_str(), F_OK), 0);
}

// A --bind that finds its files' lock held waits for it, says once what it
// waits for and who holds it, and saves once it is let go; a lock that is
// never let go ends the wait, and the message names its holder.
TEST_F(CommandChanges, AWaitForTheLockSaysWhatItWaitsForAndEnds) {
  const std::string place = std::filesystem::canonical(dir().path()).string();
  for (bool letGo : {true, false}) {
    SCOPED_TRACE(letGo ? "let go after 1.5 s" : "never let go");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
      int fd = open(place.c_str(), O_RDONLY | O_DIRECTORY);
      char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      if (letGo) usleep(1500000);
      else pause();
      _exit(0);
    }
    close(ready[1]);  // a child that dies unready ends the read too
    char ok = 0;
    EXPECT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    close(ready[0]);
    e2e::PlainResult r = run({"--bind", "0", letGo ? "ALT-F4" : "ALT-F5"});
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    const std::string who = "mo-cfg-e2e (pid " + std::to_string(holder) + ")";
    const std::string waiting = "mo-cfg: " + who + " holds the lock of " + place + ": waiting for it\n";
    if (letGo) {
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, waiting);
      EXPECT_EQ(r.out, "Delete word: CTRL-T -> ALT-F4\n");
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, waiting + "mo-cfg: MO.KEY and MO.CFG not changed: " + who + " holds the lock of " + place + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_EQ(listKeys().substr(0, 21), "0\tDelete word\tALT-F4\n");
}

// A save that fails says why and leaves MO.CFG unwritten. The changes were
// printed before the save was tried (so that a failure to print them stops
// it first); the status tells that none was saved.
TEST_F(CommandChanges, AFailedSaveSaysWhy) {
  ASSERT_EQ(mkdir(dir().file("mo.key").c_str(), 0755), 0);
  e2e::PlainResult r = run({"--bind", "0", "ALT-F4", "--set-color", "blockFg", "3"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mo-cfg: ERROR: Cannot save mo.key: Is a directory\n");
  EXPECT_EQ(r.out, "Delete word: CTRL-T -> ALT-F4\nblockFg: 0 -> 3\n");
  EXPECT_EQ(listing(), "  mo.key 0\n");
}

// MO.CFG cannot be saved after MO.KEY was: MO.KEY is put back as it was (or
// removed, when the change created it), so that status 1 means nothing saved.
TEST_F(CommandChanges, AFailedColourSavePutsTheBindingsBack) {
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "MO.KEY there before" : "no MO.KEY before");
    e2e::TempDir work;
    if (existed) {
      ASSERT_EQ(run({"--bind", "Delete Line", "ALT-F4"}, work.path()).status, 0);
    }
    const std::string old = e2e::readFile(work.file("MO.KEY"));
    ASSERT_EQ(mkdir(work.file("mo.cfg").c_str(), 0755), 0);
    e2e::PlainResult r = run({"--bind", "Delete Line", "ALT-F5", "--set-color", "blockFg", "3"}, work.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mo-cfg: ERROR: Cannot save mo.cfg: Is a directory\nmo-cfg: MO.KEY put back as it was\n");
    EXPECT_EQ(e2e::readFile(work.file("MO.KEY")), old);
    EXPECT_EQ(access(work.file("MO.KEY").c_str(), F_OK) == 0, existed);
  }
}

// Where putting MO.KEY back fails too (its rename fails the second time),
// the status is 3, not 1: MO.KEY holds the new bindings, and says so.
TEST_F(CommandChanges, APutBackThatFailsHasAStatusOfItsOwn) {
  ASSERT_EQ(run({"--bind", "Delete Line", "ALT-F4"}).status, 0);
  ASSERT_EQ(mkdir(dir().file("mo.cfg").c_str(), 0755), 0);
  e2e::Options o = options({"LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0",
                            "FAIL_CALLS_PATH=" + dir().file("MO.KEY"), "FAIL_CALLS_FAIL=rename:2:EIO"});
  o.args = {"--bind", "Delete Line", "ALT-F5", "--set-color", "blockFg", "3"};
  e2e::PlainResult r = e2e::runPlain(o);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, "mo-cfg: ERROR: Cannot save mo.cfg: Is a directory\nmo-cfg: ERROR: Cannot save " +
                       dir().file("MO.KEY") +
                       ": Input/output error\nmo-cfg: MO.KEY could not be put back: it holds the new bindings\n");
  EXPECT_NE(listKeys().find("39\tDelete Line\tALT-F5\n"), std::string::npos);
}

// The changes are printed and flushed before anything is saved: where they
// cannot be written (a full device, standard output closed) the status is 1,
// it says why, and no file is written or touched.
TEST_F(CommandChanges, AnOutputThatFailsSavesNothing) {
  ASSERT_EQ(run({"--bind", "Delete Line", "ALT-F4"}).status, 0);
  const std::string keys = e2e::readFile(dir().file("MO.KEY"));
  const struct {
    const char* output;
    const char* why;  // the one error it gives
  } cases[] = {{"/dev/full", "No space left on device"}, {"-", "Bad file descriptor"}};
  for (const auto& [output, why] : cases) {
    SCOPED_TRACE(output);
    e2e::Options o = options();
    o.args = {"--bind", "Delete Line", "ALT-F5", "--set-color", "blockFg", "3"};
    o.plainStdout = output;
    e2e::PlainResult r = e2e::runPlain(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("mo-cfg: write error: ") + why + "; nothing saved\n");
    EXPECT_EQ(e2e::readFile(dir().file("MO.KEY")), keys);
    EXPECT_EQ(listing(), "  MO.KEY " + std::to_string(keys.size()) + "\n");
  }
}

// The --list-keys of one MO.KEY, given as --bind arguments where another
// MO.KEY is, gives the same list.
TEST_F(CommandChanges, RoundTripFromListKeys) {
  // A short file: three functions, the third on a code no key has.
  const std::string shortFile = "1211\r\nF2\r\n20\r\nCTRL-T\r\n1400\r\nN/A\r\n";
  e2e::TempDir full;  // the built-in bindings, Delete word and Delete Line swapped
  ASSERT_EQ(run({"--bind", "0", "CTRL-Y", "--bind", "39", "CTRL-T"}, full.path()).status, 0);
  const std::string fullFile = e2e::readFile(full.file("MO.KEY"));
  ASSERT_FALSE(fullFile.empty());
  const struct {
    const char* what;
    std::string from, to;  // the MO.KEY listed, the MO.KEY changed
  } trips[] = {{"short onto full", shortFile, fullFile}, {"full onto short", fullFile, shortFile}};
  for (const auto& trip : trips) {
    SCOPED_TRACE(trip.what);
    e2e::TempDir from, to;
    write(from.file("MO.KEY"), trip.from);
    write(to.file("MO.KEY"), trip.to);
    std::string listed = listKeys(from.path());
    const std::vector<std::string> args = optionsOf("--bind", listed);
    ASSERT_EQ(args.size(), 72u * 3);
    e2e::PlainResult r = run(args, to.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listKeys(to.path()), listed);
    EXPECT_NE(listKeys(to.path()), listKeys(""));  // not the built-in bindings
    // The code without a key comes back as its number; a list that ended
    // early goes on with functions that have no key.
    std::string written = trip.from;
    if (trip.from == shortFile)
      for (int f = 3; f < 72; ++f) written += "-1\r\nN/A\r\n";
    EXPECT_EQ(e2e::readFile(to.file("MO.KEY")), written);
  }
  // A hand edit that put two functions on one key: both are listed so, and
  // the lines given back where the file has them so are no change.
  e2e::TempDir twice;
  write(twice.file("MO.KEY"), "27\r\nESC\r\n27\r\nESC\r\n");  // Delete word and Pull-down menus on ESC
  std::string listed = listKeys(twice.path());
  EXPECT_EQ(listed.substr(0, listed.find("\n2\t")), "0\tDelete word\tESC\n1\tPull-down menus\tESC");
  e2e::PlainResult r = run(optionsOf("--bind", listed), twice.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("MO.KEY not changed\n"), std::string::npos) << r.out;
}

// A device error during a save from the command line, where no key can
// answer "Abort, Retry, Fail?": the save fails as an ordinary error, says
// why, and the file is the old text whole, its second link still shared.
TEST_F(CommandChanges, ADeviceErrorPutsTheOldFileBack) {
  for (const char* call : {"pwrite", "ftruncate", "fsync"}) {
    SCOPED_TRACE(call);
    e2e::TempDir work;
    ASSERT_EQ(run({"--bind", "Delete Line", "ALT-F4"}, work.path()).status, 0);
    const std::string old = e2e::readFile(work.file("MO.KEY"));
    ASSERT_EQ(link(work.file("MO.KEY").c_str(), work.file("second").c_str()), 0);  // saved in place
    e2e::Options o = options();
    o.cwd = work.path();
    o.args = {"--bind", "Delete Line", "ALT-F5"};
    o.env.push_back("LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB);
    o.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");  // the library before the sanitizer's
    o.env.push_back("FAIL_CALLS_PATH=" + work.file("MO.KEY"));
    o.env.push_back(std::string("FAIL_CALLS_FAIL=") + call + ":1:EIO");
    e2e::PlainResult r = e2e::runPlain(o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mo-cfg: ERROR: Cannot save " + work.file("MO.KEY") + ": Input/output error\n");
    EXPECT_EQ(e2e::readFile(work.file("MO.KEY")), old);
    EXPECT_EQ(e2e::readFile(work.file("second")), old);
  }
}

}  // namespace

// Names as the screens show them: a function by the words of its
// description in any order, a colour by its label or its words, a value by
// its colour's name.
TEST_F(CommandChanges, NamesByWordsAndColoursByName) {
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--bind", "line delete", "ALT-F4"}, "Delete Line: CTRL-Y -> ALT-F4\n"},
      {{"--bind", "DEL LINE", "ALT-F4"}, "Delete Line: CTRL-Y -> ALT-F4\n"},
      {{"--set-color", "Normal Text", "2"}, "normalTextFg: 0 -> 2\n"},
      {{"--set-color", "normal", "green"}, "normalTextFg: 0 -> 2\n"},
      {{"--set-color", "Normal Text - Foreground", "Light Grey"}, "normalTextFg: 0 -> 7\n"},
      {{"--set-color", "normal text foreground", "lightgray"}, "normalTextFg: 0 -> 7\n"},
      {{"--set-color", "NORMALTEXTFG", "yellow"}, "normalTextFg: 0 -> 14\n"},
      {{"--set-color", "help back", "blue"}, "helpBg: 4 -> 1\n"},
      {{"--set-color", "popup window background", "brown"}, "popupBg: 0 -> 6\n"},
      {{"--set-color", "swapOnRun", "1", "--set-color", "editorLongs[2]", "-7"}, "swapOnRun: 0 -> 1\neditorLongs[2]: 8 -> -7\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    e2e::TempDir d;
    e2e::PlainResult r = run(c.args, d.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// --list-colors given back as --set-color options, every line of it, makes
// the same MO.CFG byte for byte wherever it goes (another MO.CFG, or none);
// a colour out of its range (which only an edited file holds) is listed
// with "=" and set back so. A hand-edited file comes back in the one form
// the program writes: its numbers plain, 32 lines, each ending in CR LF.
TEST_F(CommandChanges, RoundTripFromListColors) {
  std::string from;
  for (int line = 1; line <= 32; ++line)
    from += std::to_string(line == 1 ? 1 : line == 5 ? -300 : line == 16 ? 20 : line == 30 ? 9 : line % 8) + "\r\n";
  e2e::TempDir a, b, c;
  write(a.file("MO.CFG"), from);
  std::string zeros;
  for (int line = 1; line <= 32; ++line) zeros += "0\r\n";
  write(b.file("MO.CFG"), zeros);
  e2e::PlainResult listed = run({"--list-colors"}, a.path());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("16\tnormalTextFg\t=20\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("30\thelpBg\t=9\n"), std::string::npos) << listed.out;
  const std::vector<std::string> args = optionsOf("--set-color", listed.out);
  ASSERT_EQ(args.size(), 32u * 3);
  for (const e2e::TempDir* d : {&b, &c}) {
    e2e::PlainResult r = run(args, d->path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(d->file("MO.CFG")), from);
    EXPECT_EQ(run({"--list-colors"}, d->path()).out, listed.out);
  }
  // A bare 20 is out of normalTextFg's range: a usage error, nothing saved.
  e2e::TempDir fresh;
  e2e::PlainResult refused = run({"--set-color", "normalTextFg", "20"}, fresh.path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "mo-cfg: normalTextFg takes 0 to 15, not 20 (=20 sets it as it stands)\n" + kTry);
  EXPECT_FALSE(std::ifstream(fresh.file("MO.CFG")).good());

  // Hand-edited spellings: what each line holds as the program reads it,
  // written back in its one form.
  const struct {
    const char* line;
    const char* written;
  } spellings[] = {{"03", "3"},      {" +3", "3"},    {"3 blue", "3"},    {"-0", "0"},   {"70000", "4464"},
                   {"\t7\t", "7"}, {"abc", "0"},    {"00015", "15"},    {"-32768", "-32768"}};
  std::string edited, normal;
  for (int line = 1; line <= 29; ++line) {
    const auto& s = spellings[line % std::size(spellings)];
    edited += std::string(s.line) + (line % 2 ? "\n" : "\r\n");
    normal += std::string(s.written) + "\r\n";
  }
  edited += "99";       // line 30, helpBg, out of range; 31 and 32 missing
  normal += "99\r\n0\r\n0\r\n";
  e2e::TempDir hand, replayed;
  write(hand.file("MO.CFG"), edited);
  e2e::PlainResult handList = run({"--list-colors"}, hand.path());
  ASSERT_EQ(handList.status, 0) << handList.err;
  e2e::PlainResult r = run(optionsOf("--set-color", handList.out), replayed.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::readFile(replayed.file("MO.CFG")), normal);
}

// --changed lists only what differs from the built-in bindings or the
// start-up values; alone it is a usage error.
TEST_F(CommandChanges, ListOnlyWhatChanged) {
  e2e::TempDir d;
  EXPECT_EQ(run({"--list-keys", "--changed"}, d.path()).out, "");
  ASSERT_EQ(run({"--bind", "0", "CTRL-Y", "--bind", "39", "CTRL-T", "--bind", "Save current file", "N/A",
                 "--set-color", "normal", "green"},
                d.path())
                .status,
            0);
  e2e::PlainResult keys = run({"--list-keys", "--changed"}, d.path());
  EXPECT_EQ(keys.status, 0);
  EXPECT_EQ(keys.out, "0\tDelete word\tCTRL-Y\n36\tSave current file\tN/A\n39\tDelete Line\tCTRL-T\n");
  e2e::PlainResult colors = run({"--changed", "--list-colors"}, d.path());
  EXPECT_EQ(colors.status, 0);
  EXPECT_EQ(colors.out, "16\tnormalTextFg\t2\n");
  e2e::PlainResult alone = run({"--changed"}, d.path());
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "mo-cfg: --changed goes with --list-keys or --list-colors\n" + kTry);
}
