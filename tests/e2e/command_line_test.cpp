// The command line: usage errors, and output that cannot be written.
#include <sys/stat.h>

#include "e2e/fixture.h"

namespace {

class CommandLine : public E2eTest {};

// Words the program does not take: two lines on standard error, status 2,
// nothing on standard output.
TEST_F(CommandLine, UsageErrorsEndWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    const char* firstLine;
  };
  const Case cases[] = {
      {{"--lst-keys"}, "mo-cfg: unrecognized option '--lst-keys'"},
      {{"-h"}, "mo-cfg: unrecognized option '-h'"},
      {{"--lst-keys=1"}, "mo-cfg: unrecognized option '--lst-keys'"},
      {{"--list"}, "mo-cfg: option '--list' is ambiguous; possibilities: '--list-keys' '--list-colors'"},
      {{"--li=x"}, "mo-cfg: option '--li' is ambiguous; possibilities: '--list-keys' '--list-colors'"},
      {{"--c"}, "mo-cfg: option '--c' is ambiguous; possibilities: '--changed' '--cursor'"},
      {{"--help=yes"}, "mo-cfg: option '--help' doesn't allow an argument"},
      {{"MO.KEY"}, "mo-cfg: unexpected argument 'MO.KEY'"},
      {{"--list-keys", "x"}, "mo-cfg: unexpected argument 'x'"},
      {{"--", "--help"}, "mo-cfg: unexpected argument '--help'"},
      {{"--version", "--bogus"}, "mo-cfg: unrecognized option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    e2e::Options o = options();
    o.args = c.args;
    e2e::PlainResult r = e2e::runPlain(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.firstLine) + "\nTry 'mo-cfg --help'.\n");
  }
}

// In a terminal, a usage error leaves it as it was: only the two lines.
TEST_F(CommandLine, UsageErrorLeavesTheTerminalAlone) {
  e2e::Options o = options();
  o.args = {"--lst-keys"};
  ASSERT_TRUE(start(o));
  ASSERT_TRUE(term().waitExit());
  EXPECT_EQ(term().exitStatus(), 2);
  EXPECT_EQ(term().rowTrimmed(1), "mo-cfg: unrecognized option '--lst-keys'");
  EXPECT_EQ(term().rowTrimmed(2), "Try 'mo-cfg --help'.");
  EXPECT_EQ(term().rowTrimmed(3), "");
  EXPECT_EQ(e2e::modesDiffer(term().modesBefore(), term().modesNow()), "");
}

// Every mode that prints fails, with the reason, when its output cannot be
// written: standard output closed or a full device.
TEST_F(CommandLine, OutputThatCannotBeWrittenIsAnError) {
  const struct {
    const char* stdoutFile;
    const char* reason;
  } sinks[] = {{"-", "Bad file descriptor"}, {"/dev/full", "No space left on device"}};
  for (const char* mode : {"--help", "--version", "--list-keys", "--list-colors"})
    for (const auto& sink : sinks) {
      SCOPED_TRACE(std::string(mode) + " > " + sink.stdoutFile);
      e2e::Options o = options();
      o.args = {mode};
      o.plainStdout = sink.stdoutFile;
      e2e::PlainResult r = e2e::runPlain(o);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("mo-cfg: write error: ") + sink.reason + "\n");
    }
}

// The help text lists every option the program takes, each on its own line.
TEST_F(CommandLine, HelpListsTheOptions) {
  e2e::Options o = options();
  o.args = {"--help"};
  e2e::PlainResult r = e2e::runPlain(o);
  ASSERT_EQ(r.status, 0);
  for (const char* option : {"--list-keys", "--list-colors", "--bind", "--set-color", "--pc-palette", "--no-mouse",
                             "--cursor", "--help", "--version"})
    EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << r.out;
  // Every line fits an 80-column terminal.
  for (std::size_t at = 0, next; at < r.out.size(); at = next + 1) {
    next = r.out.find('\n', at);
    EXPECT_LE(next - at, 80u) << r.out.substr(at, next - at);
  }
  // A prefix of a single option is that option.
  o.args = {"--vers"};
  EXPECT_EQ(e2e::runPlain(o).out, std::string("mo-cfg ") + kMoCfgVersion + "\n");
}

}  // namespace

// One rule for every way the program ends, each case of it run: 2 when the
// command line cannot be carried out as written, 1 when it was understood but
// could not be done, 0 otherwise. (A lock another run keeps is the wait test
// of command_changes_test.cpp; it takes its ten seconds there.)
TEST_F(CommandLine, EachExitStatusByTheOneRule) {
  enum Setup { Nothing, KeyFileIsADirectory, OutputFull, NoTerm, NoTerminalAtAll };
  const struct {
    std::vector<std::string> args;
    Setup setup;
    int status;
  } cases[] = {
      // 2: cannot be carried out as written.
      {{"--lst-keys"}, Nothing, 2},                               // an unknown option
      {{"--li"}, Nothing, 2},                                     // an ambiguous one
      {{"--bind", "0"}, Nothing, 2},                              // without its arguments
      {{"MO.KEY"}, Nothing, 2},                                   // a word that is no option
      {{"--list-keys", "--list-colors"}, Nothing, 2},             // options that do not go together
      {{"--help", "--version"}, Nothing, 2},
      {{"--changed"}, Nothing, 2},
      {{"--list-keys", "--no-mouse"}, Nothing, 2},
      {{"--bind", "0", "F4", "--list-colors"}, Nothing, 2},
      {{"--bind", "Frobnicate", "F4"}, Nothing, 2},               // a name that names nothing
      {{"--bind", "delete", "F4"}, Nothing, 2},                   // or several things
      {{"--bind", "0", "ALT-F44"}, Nothing, 2},
      {{"--set-color", "purple", "1"}, Nothing, 2},
      {{"--set-color", "normal", "purple"}, Nothing, 2},
      {{"--set-color", "normal", "grey"}, Nothing, 2},
      {{"--bind", "72", "F4"}, Nothing, 2},                       // a value out of range, whatever its kind
      {{"--bind", "0", "40000"}, Nothing, 2},
      {{"--set-color", "normal", "16"}, Nothing, 2},
      {{"--set-color", "helpBg", "8"}, Nothing, 2},
      {{"--set-color", "editorWord", "40000"}, Nothing, 2},
      {{"--set-color", "helpBg", "=40000"}, Nothing, 2},
      // 1: understood, but it could not be done.
      {{"--bind", "Delete Line", "CTRL-T"}, Nothing, 1},          // a key another function holds
      {{"--bind", "0", "ALT-F4"}, KeyFileIsADirectory, 1},        // a save that failed
      {{"--bind", "0", "ALT-F4"}, OutputFull, 1},                 // the lines could not be written
      {{"--list-keys"}, OutputFull, 1},
      {{"--help"}, OutputFull, 1},
      {{}, NoTerm, 1},                                            // no terminal to use
      {{}, NoTerminalAtAll, 1},
      // 0: done.
      {{"--list-keys"}, Nothing, 0},
      {{"--list-colors", "--changed"}, Nothing, 0},
      {{"--help"}, Nothing, 0},
      {{"--version"}, Nothing, 0},
      {{"--bind", "Delete word", "CTRL-T"}, Nothing, 0},          // no change: nothing to save
      {{"--bind", "0", "ALT-F4", "--set-color", "helpBg", "=9"}, Nothing, 0},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    SCOPED_TRACE(what + "(setup " + std::to_string(c.setup) + ")");
    e2e::TempDir work;
    e2e::Options o = options();
    o.cwd = work.path();
    o.args = c.args;
    if (c.setup == KeyFileIsADirectory) {
      ASSERT_EQ(mkdir(work.file("MO.KEY").c_str(), 0755), 0);
    }
    if (c.setup == OutputFull) o.plainStdout = "/dev/full";
    if (c.setup == NoTerm) o.term = "";
    e2e::PlainResult r;
    if (c.setup == NoTerm) {
      ASSERT_TRUE(start(o));
      ASSERT_TRUE(term().waitExit());
      r.status = term().exitStatus();
    } else {
      r = e2e::runPlain(o);
    }
    EXPECT_EQ(r.status, c.status) << r.err;
    // A usage error says how to get help; the others do not.
    EXPECT_EQ(r.err.find("Try 'mo-cfg --help'.") != std::string::npos, c.status == 2) << r.err;
  }
}
