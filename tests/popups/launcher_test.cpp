/*
 * Checks the launcher from the splitting of its argument text to the state it leaves behind after
 * a real child process. Splitting and program lookup are tested directly through splitArguments
 * and findProgram, and the other tests go through runProgram. A recorder program notes its
 * arguments, argv[0], directory and environment, which record() reads back. CHILD_ACTION and
 * EXIT_CODE decide what that child does and how it ends, so they are set before the run. What
 * holds only between the child's end and the launcher's return is caught with setAfterChildHook.
 */
#include "popups/launcher.h"

#include <cstring>

#include "colors/color_settings.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "popups/launcher_fixture.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/ui_state.h"
#include "colors/colors_state.h"

using headless::attrAt;
using headless::rowText;

namespace {

// Splits a writable copy of the text, since splitArguments takes a non-const buffer, and turns the
// results into strings before that buffer goes away. Arguments count from 1 because slot 0 belongs
// to the program name. Each slot after the last argument must be null, so a stale pointer can
// never pass for a further argument.
std::vector<std::string> split(const char* arguments) {
  std::vector<char> text(arguments, arguments + std::strlen(arguments) + 1);
  char* argv[kArgumentVectorEntries];
  argv[0] = nullptr;
  int count = splitArguments(text.data(), argv);
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(argv[i]);
  for (int i = count + 1; i < kArgumentVectorEntries; ++i) EXPECT_EQ(argv[i], nullptr) << i;
  return out;
}

// Builds numbered words joined by single blanks: words(19, 21) gives "w19 w20 w21", and equal
// bounds give one word without a blank.
std::string words(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) {
    s += i > from ? " w" : "w";
    s += std::to_string(i);
  }
  return s;
}

TEST(SplitArguments, BlanksSeparateAndTheNineteenthTakesTheRest) {
  using V = std::vector<std::string>;
  EXPECT_EQ(split("a  b c"), (V{"a", "b", "c"}));
  EXPECT_EQ(split(""), V{});
  EXPECT_EQ(split("   "), V{});            // no empty argument from blanks alone
  EXPECT_EQ(split("  x  y  "), (V{"x", "y"}));
  V nineteen;
  for (int i = 1; i <= 18; ++i) nineteen.push_back(words(i, i));
  // Of 25 words the first 18 become arguments of their own, and the 19th is the whole remainder
  // "w19 w20 ... w25", blanks included.
  nineteen.push_back(words(19, 25));
  EXPECT_EQ(split(words(1, 25).c_str()), nineteen);
  // With exactly 19 words there is no remainder, so the last argument is a plain word.
  nineteen.back() = "w19";
  EXPECT_EQ(split(words(1, 19).c_str()), nineteen);
}

TEST_F(LauncherTest, ArgumentsReachTheChildAsTheyAreWithoutAShell) {
  setenv("MO_TEST_MARK", "passed on", 1);
  // A shell would expand $HOME and act on the semicolon, star and bar. Here only blanks matter,
  // and the double blank separates just once, which leaves three arguments.
  EXPECT_EQ(runProgram(recorder_.c_str(), "a  $HOME;*|x c", ""), 0);
  EXPECT_EQ(record("args"), (std::vector<std::string>{"[a]", "[$HOME;*|x]", "[c]"}));
  EXPECT_EQ(record("argv0"), std::vector<std::string>{recorder_});
  EXPECT_EQ(record("cwd"), std::vector<std::string>{work_.string()});
  EXPECT_EQ(record("env"), std::vector<std::string>{"passed on"});
  EXPECT_TRUE(pc().tones.empty());
  EXPECT_EQ(pc().children, 1);
}

TEST_F(LauncherTest, TwentyFiveWordsGiveNineteenArguments) {
  EXPECT_EQ(runProgram(recorder_.c_str(), words(1, 25).c_str(), ""), 0);
  auto args = record("args");
  ASSERT_EQ(args.size(), 19u);
  // The record starts at index 0 with the first argument, so index 17 is the 18th and index 18
  // holds the joined rest.
  EXPECT_EQ(args[17], "[w18]");
  EXPECT_EQ(args[18], "[" + words(19, 25) + "]");
}

TEST_F(LauncherTest, ResultAndBeepFollowTheChildsEnd) {
  struct Case {
    const char* action;
    const char* exitCode;
    int result;
  };
  // An exit code comes back unchanged, from 0 to 255. A child ended by a signal gives 0x100, just
  // above that range, so it can't be taken for an exit code.
  const Case cases[] = {
      {"", "0", 0}, {"", "3", 3}, {"", "255", 255}, {"kill -TERM $$", "0", 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    // Tones pile up on the same machine from case to case, so without this the single beep
    // expected below would be counted together with earlier ones.
    pc().tones.clear();
    setenv("CHILD_ACTION", c.action, 1);
    setenv("EXIT_CODE", c.exitCode, 1);
    EXPECT_EQ(runProgram(recorder_.c_str(), "", ""), c.result);
    if (c.result == 0) {
      EXPECT_TRUE(pc().tones.empty());
    } else {
      ASSERT_EQ(pc().tones.size(), 1u);
      EXPECT_EQ(pc().tones[0].hz, 500);
      EXPECT_EQ(pc().tones[0].ms, 100);
    }
  }
}

TEST_F(LauncherTest, MissingProgramTouchesNothing) {
  writeProgram(work_ / "$MO$.$$$", "keep");
  writeProgram(work_ / "noexec", "#!/bin/sh\n", 0644);  // not executable: no program
  write_text("before");
  auto video = headless::videoSnapshot();
  hide_cursor();
  // An absolute path, a file present but without execute permission, and a bare name found nowhere
  // all end the same way. The result 512 differs from each exit code and from the 0x100 of a
  // killed child.
  for (const char* command : {"/no/such/prog", "noexec", "nothing-of-that-name"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(runProgram(command, "x", "$MO$.$$$"), 512);
  }
  EXPECT_EQ(headless::videoSnapshot(), video);
  EXPECT_EQ(ui_state.screen.cursor_state, 0);
  EXPECT_EQ(pc().children, 0);
  EXPECT_TRUE(pc().tones.empty());
  EXPECT_TRUE(std::filesystem::exists(work_ / "$MO$.$$$"));
}

TEST_F(LauncherTest, ProgramThatCannotRunGivesMinusOneAndBeeps) {
  // The literal is split because the hex escape would otherwise swallow the E as another digit.
  // The length 12 is one byte plus the 11 of "ELF garbage". The lookup finds this file, but the
  // system can't execute it.
  writeProgram(work_ / "broken", std::string("\x7f" "ELF garbage", 12));
  writeProgram(work_ / "$MO$.$$$", "x");
  write_text("before");
  EXPECT_EQ(runProgram("broken", "", "$MO$.$$$"), -1);
  EXPECT_EQ(pc().tones.size(), 1u);
  EXPECT_EQ(rowText(1, 1, 6), "      ");  // cleared as after a run
  EXPECT_FALSE(std::filesystem::exists(work_ / "$MO$.$$$"));
}

TEST_F(LauncherTest, TemporaryFileIsDeletedFromTheDirectoryCurrentAfterTheChild) {
  // The single quotes keep the child's shell from expanding $MO and $$ inside the file name.
  setenv("CHILD_ACTION", "printf x > '$MO$.$$$'", 1);
  EXPECT_EQ(runProgram(recorder_.c_str(), "", "$MO$.$$$"), 0);
  EXPECT_FALSE(std::filesystem::exists(work_ / "$MO$.$$$"));
  // Without a file to delete nothing happens.
  unsetenv("CHILD_ACTION");
  EXPECT_EQ(runProgram(recorder_.c_str(), "", "$MO$.$$$"), 0);
}

TEST_F(LauncherTest, ComBeforeExeAndTheNameAsItStandsFirst) {
  // With PATH empty, only the current directory can supply a match. The files are then added from
  // lowest to highest precedence, so each new one must win over those already there. As
  // findProgram rewrites its argument on success, path is set afresh before each call.
  setenv("PATH", "", 1);
  std::string path = "prog";
  EXPECT_EQ(findProgram(path), 0);
  EXPECT_EQ(path, "prog");  // put back without an extension
  writeProgram(work_ / "prog.EXE", kRecorder);
  path = "prog";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, "prog.EXE");
  writeProgram(work_ / "prog.COM", kRecorder);
  path = "prog";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, "prog.COM");
  writeProgram(work_ / "prog", kRecorder);
  path = "prog";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, "prog");
  // A name with an extension is taken only with it.
  path = "prog.BAT";
  EXPECT_EQ(findProgram(path), 0);
  path = "prog.EXE";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, "prog.EXE");
  // A directory of that name is no program.
  std::filesystem::create_directories(work_ / "dir.COM");
  path = "dir";
  EXPECT_EQ(findProgram(path), 0);
}

TEST_F(LauncherTest, PathIsSearchedOnlyForBareNames) {
  auto bin1 = root_ / "bin1", bin2 = root_ / "bin2";
  std::filesystem::create_directories(bin1);
  std::filesystem::create_directories(bin2);
  writeProgram(bin2 / "tool.COM", kRecorder);
  writeProgram(bin2 / "tool", kRecorder);
  // The empty entries at both ends and the directory without the tool must not stop the search.
  // The trailing slash on the second directory must not be doubled in the path found.
  setenv("PATH", ("::" + bin1.string() + ":" + bin2.string() + "/:").c_str(), 1);

  std::string path = "tool";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, bin2.string() + "/tool");
  // Both names contain a slash, so they fail although PATH leads to a matching tool.
  for (const char* command : {"./tool", "sub/tool"}) {
    path = command;
    EXPECT_EQ(findProgram(path), 0) << command;
  }
  // The current directory comes before PATH.
  writeProgram(work_ / "tool.EXE", kRecorder);
  path = "tool";
  EXPECT_EQ(findProgram(path), 1);
  EXPECT_EQ(path, "tool.EXE");

  // Through the launcher, the path found is the program's argv[0].
  std::filesystem::remove(work_ / "tool.EXE");
  EXPECT_EQ(runProgram("tool", "", ""), 0);
  EXPECT_EQ(record("argv0"), std::vector<std::string>{bin2.string() + "/tool"});
}

// A bare interpreter name is looked for along PATH only: a program of that
// name (or with .COM) in the current directory never runs.
TEST_F(LauncherTest, BareInterpreterNameIsNotTakenFromTheCurrentDirectory) {
  auto bin = root_ / "bin";
  std::filesystem::create_directories(bin);
  writeProgram(bin / "mysh", kRecorder);
  const std::string trap = "#!/bin/sh\ntouch \"$RECORD_DIR/trap\"\n";
  writeProgram(work_ / "mysh", trap);
  writeProgram(work_ / "mysh.COM", trap);
  writeProgram(work_ / "other.COM", trap);
  setenv("PATH", bin.c_str(), 1);
  for (const char* variable : {"COMSPEC", "SHELL"}) {
    SCOPED_TRACE(variable);
    // COMSPEC is consulted before SHELL, so the value left by the first round would hide the one
    // under test in the second.
    unsetenv("COMSPEC");
    setenv(variable, "mysh", 1);
    EXPECT_EQ(runProgram("", "", ""), 0);
    EXPECT_EQ(record("argv0"), std::vector<std::string>{(bin / "mysh").string()});
    // This name exists only as other.COM in the current directory, where an ordinary command would
    // find it.
    setenv(variable, "other", 1);
    EXPECT_EQ(runProgram("", "", ""), kProgramNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(root_ / "trap"));
}

TEST_F(LauncherTest, EmptyCommandRunsTheInterpreter) {
  EXPECT_EQ(runProgram("", "", ""), 0);
  EXPECT_EQ(record("argv0"), std::vector<std::string>{recorder_});
  unsetenv("COMSPEC");
  setenv("SHELL", recorder_.c_str(), 1);
  // Removing the first run's record makes sure that the next check reads what the second run
  // wrote.
  std::filesystem::remove(root_ / "argv0");
  EXPECT_EQ(runProgram("", "", ""), 0);
  EXPECT_EQ(record("argv0"), std::vector<std::string>{recorder_});
  // SHELL still names a working program here, but a COMSPEC that is set and wrong is not replaced
  // by it.
  setenv("COMSPEC", (root_ / "missing").c_str(), 1);
  EXPECT_EQ(runProgram("", "", ""), 512);
}

// What the screen and cursor looked like while the child ran.
struct DuringChild {
  // The state starts at -1, which is neither hidden (0) nor shown (1), so a hook that never ran
  // fails the checks.
  int cursorState = -1, hwRow = 0, hwCol = 0;
};

TEST_F(LauncherTest, PrefixesPauseAndQuiet) {
  // A program whose name begins with the pause character.
  writeProgram(work_ / "\xFAprog", kRecorder);
  struct Case {
    std::string command;
    bool pause, quiet;
  };
  // The pause character counts as a prefix only in front of the exclamation mark. After it, the
  // character is part of the program name.
  const Case cases[] = {
      {recorder_, false, false},
      {"\xFA" + recorder_, true, false},
      {"!" + recorder_, false, true},
      {"\xFA!" + recorder_, true, true},
      {"!\xFAprog", false, true},  // quiet only: the name keeps its "·"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    machine(25);
    ui_state.screen.screen_lines = 25;
    set_colors(7, 0, 0);
    write_text("MARK");
    hide_cursor();
    set_cursor(10, 10);
    DuringChild during;
    // The hook runs once the child has ended but before the cursor is hidden again. The hardware
    // column counts from 0, hence the added 1.
    dos::setAfterChildHook([&] {
      during = {ui_state.screen.cursor_state, hw_cursor_row(), hw_cursor_col() + 1};
    });
    std::string prompt;
    uint8_t promptAttr = 0;
    // The script is queued beforehand because runProgram itself waits for the key. The prompt is
    // read before the key is delivered, as a run that isn't quiet wipes it afterwards.
    if (c.pause) {
      pc().then([&] {
        prompt = rowText(25, 1, 31);
        promptAttr = attrAt(25, 1);
      });
      pc().key('x');
    }
    EXPECT_EQ(runProgram(c.command.c_str(), "", ""), 0);
    EXPECT_EQ(pc().children, 1);
    if (c.quiet) {
      EXPECT_EQ(during.cursorState, 0);
      EXPECT_EQ(during.hwRow, 10);
      EXPECT_EQ(rowText(1, 1, 4), "MARK");  // not cleared
    } else {
      EXPECT_EQ(during.cursorState, 1);
      // The cursor was put on row 10 above, so row 4 shows that the launcher moved it for the
      // child.
      EXPECT_EQ(during.hwRow, 4);
      EXPECT_EQ(during.hwCol, 1);
      EXPECT_EQ(rowText(1, 1, 4), "    ");
      EXPECT_EQ(rowText(25, 1, 31), std::string(31, ' '));
    }
    if (c.pause) {
      EXPECT_EQ(prompt, " Press (ENTER) to continue...  ");
      // 0x1F is bright white on blue. The colours set before the run must be current again
      // afterwards.
      EXPECT_EQ(promptAttr, 0x1F);
      EXPECT_EQ(ui_state.screen.fg, 7);
      EXPECT_EQ(ui_state.screen.bg, 0);
    }
    if (c.pause && c.quiet) {
      EXPECT_EQ(rowText(25, 1, 30), " Press (ENTER) to continue... ");
    }
    EXPECT_EQ(ui_state.screen.cursor_state, 0);  // hidden again
  }
}

TEST_F(LauncherTest, RowsChangedByTheChildArePutBack) {
  struct Case {
    int rows;            // rows before the child
    void (*child)();     // what the child does to the screen
    int after;           // rows afterwards
  };
  const Case cases[] = {
      {25, pc::consoleTextMode4350, 25},
      {50, pc::consoleTextMode80x25, 50},
      {30, pc::consoleTextMode80x25, 25},  // 30 rows cannot be set again
      {25, [] {}, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    machine(c.rows);
    init_video();
    dos::setAfterChildHook(c.child);
    EXPECT_EQ(runProgram(recorder_.c_str(), "", ""), 0);
    // The program's own row count and the machine's must agree, or later drawing would use the
    // wrong screen height.
    EXPECT_EQ(get_screen_lines(), c.after);
    EXPECT_EQ(pc::machine().rows, c.after);
  }
}

TEST_F(LauncherTest, WithSwappingOnTheChildRunsAsInPlace) {
  // Swapping must not alter what a caller can observe: the arguments, the exit code and the single
  // beep for a nonzero result are as without it.
  colorsState.ColorSettings.swapOnRun = 1;
  setenv("EXIT_CODE", "4", 1);
  EXPECT_EQ(runProgram(recorder_.c_str(), "one two", ""), 4);
  EXPECT_EQ(record("args"), (std::vector<std::string>{"[one]", "[two]"}));
  EXPECT_EQ(pc().tones.size(), 1u);
}

}  // namespace
