// The command line: usage errors, and output that cannot be written.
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

