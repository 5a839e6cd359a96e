#include "platform/terminal/terminals.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "support/recorded_answers.h"

using namespace std::literals;
using terminal::KeyDecoder;
using terminal::SelfReport;

namespace {

using testing_support::Recorded;
constexpr auto& kRecorded = testing_support::kRecordedAnswers;

// The returned function refers to env rather than copying it, and the pointers it gives point into
// the map's strings, so the map must outlive both. An unset variable gives null, which stays
// distinct from one set to an empty string.
terminal::EnvironmentLookup lookup(const std::map<std::string, std::string>& env) {
  return [&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
}

// The ancestors of a process in xfce4-terminal, and elsewhere.
terminal::AncestorLookup ancestorsFor(const char* terminal) {
  std::string name = terminal;
  return [name] {
    // Only xfce4-terminal appears among its own ancestors. Its recorded device attributes,
    // 65;7006;1, are the same as gnome-terminal's, so the process name is what tells it apart.
    return name == "xfce4-terminal" ? std::vector<std::string>{"sh", "xfce4-terminal"}
                                    : std::vector<std::string>{"sh", "bash"};
  };
}

// The decoder's reading of recorded answers, fed as one read and byte by byte.
SelfReport reportOf(std::string_view answers, bool byteByByte) {
  KeyDecoder d;
  // This has to come before the first feed: a decoder that was not told to expect answers reads
  // their opening bytes as typed keys.
  d.expectSelfReport();
  std::vector<uint8_t> keys;
  if (byteByByte) {
    for (char c : answers) {
      // One byte per call splits each escape sequence at every possible point, so the decoder has
      // to carry an unfinished sequence over from one feed to the next.
      std::vector<uint8_t> k = d.feed(std::string_view(&c, 1));
      keys.insert(keys.end(), k.begin(), k.end());
    }
  } else {
    keys = d.feed(answers);
  }
  EXPECT_TRUE(keys.empty()) << "answers read as keys";
  // Nothing may be held back as the start of a sequence once the answers end, or the next key
  // typed would be joined to it.
  EXPECT_FALSE(d.pending());
  return d.replies().self;
}

}  // namespace

TEST(TerminalsTest, EachTerminalIsKnownFromWhatItAnswers) {
  for (const Recorded& r : kRecorded) {
    SCOPED_TRACE(r.terminal);
    for (bool byteByByte : {false, true}) {
      SelfReport report = reportOf(r.answers, byteByByte);
      EXPECT_TRUE(report.answered);
      const terminal::TerminalType* t = terminal::recognise(report, lookup(r.environment), ancestorsFor(r.terminal));
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->name, r.terminal);
    }
  }
}

TEST(TerminalsTest, TheDecoderReadsEachPartOfTheAnswers) {
  SelfReport xterm = reportOf(kRecorded[0].answers, false);
  EXPECT_EQ(xterm.version, "XTerm(379)");
  EXPECT_EQ(xterm.attributes, "41;379;0");
  EXPECT_EQ(xterm.answerback, "");
  // An answerback has no framing of its own: the plain text between the reply ending in "0c" and
  // the escape that opens the next one is taken as such.
  SelfReport pterm = reportOf("\033[>0;136;0cPuTTY\033[?6c", false);
  EXPECT_EQ(pterm.answerback, "PuTTY");
  EXPECT_EQ(pterm.version, "");
  // Keys typed after the answers are keys again; Esc P is Alt-P.
  KeyDecoder d;
  d.expectSelfReport();
  // The reply "[?6c" closes the answers, so a and b come out as plain bytes. Alt-P is a pair, a
  // zero and then 25, the PC scan code of P.
  EXPECT_EQ(d.feed("\033[>0;136;0cPuTTY\033[?6cab\033P"), (std::vector<uint8_t>{'a', 'b', 0, 25}));
  // Without the question, Esc P > is Alt-P and ">".
  KeyDecoder unasked;
  // Esc P also opens a device control string, the form in which a version answer arrives, so only
  // the earlier question can settle which of the two is meant.
  EXPECT_EQ(unasked.feed("\033P>"), (std::vector<uint8_t>{0, 25, '>'}));
}

// Variables may be inherited from a terminal further out (an xterm started
// in konsole has KONSOLE_VERSION): the terminal's own answer wins, and
// without answers the variables and then TERM say.
TEST(TerminalsTest, AnswersWinOverVariablesAndVariablesOverTerm) {
  struct Case {
    const char* name;
    // The values are version, attributes, answerback and answered. An empty {} is a terminal that
    // stayed silent, while three empty strings with true is one that answered without telling
    // anything about itself.
    SelfReport report;
    std::map<std::string, std::string> environment;
    const char* expected;  // null: not known
  };
  const Case cases[] = {
      {"xterm started in konsole", {"XTerm(379)", "41;379;0", "", true},
       {{"KONSOLE_VERSION", "221203"}, {"TERM", "xterm"}}, "xterm"},
      {"no answers, kitty's variable", {}, {{"KITTY_WINDOW_ID", "1"}, {"TERM", "xterm-kitty"}}, "kitty"},
      {"no answers, TERM alone picks the longest match", {}, {{"TERM", "xterm-kitty"}}, "kitty"},
      {"the Linux console", {"", "", "", true}, {{"TERM", "linux"}}, "Linux console"},
      {"another rxvt", {}, {{"TERM", "rxvt-256color"}}, "rxvt"},
      {"a VTE terminal that is neither", {"", "65;7006;1", "", true}, {{"TERM", "xterm-256color"}}, "VTE"},
      {"tmux inside kitty", {"tmux 3.3a", "84;0;0", "", true},
       {{"KITTY_WINDOW_ID", "1"}, {"TMUX", "x"}, {"TERM_PROGRAM", "tmux"}}, "tmux"},
      {"nothing at all", {}, {{"TERM", "vt100"}}, nullptr},
      {"an unknown version string, known attributes", {"SomeTerm 1.0", "41;379;0", "", true}, {}, "xterm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty name gives the ancestors sh and bash, so no case here is decided by a process; the
    // one with VTE's attributes therefore ends at the general "VTE".
    const terminal::TerminalType* t = terminal::recognise(c.report, lookup(c.environment), ancestorsFor(""));
    if (!c.expected) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->name, c.expected);
    }
  }
}

// What told the terminal, as the system-information window says it.
TEST(TerminalsTest, WhatToldTheTerminalIsSaid) {
  auto recorded = [](std::string_view name) {
    for (const Recorded& r : kRecorded)
      if (r.terminal == name) return r;
    // ADD_FAILURE records the missing name but does not leave the lambda, so some entry must still
    // be returned.
    ADD_FAILURE() << name;
    return kRecorded[0];
  };
  const std::pair<const char*, const char*> answered[] = {
      {"xterm", "its answer to XTVERSION: XTerm(379)"},
      {"pterm", "its answerback: PuTTY"},
      {"gnome-terminal", "its device attributes (65;7006;1) and the variable GNOME_TERMINAL_SCREEN"},
      {"xfce4-terminal", "its device attributes (65;7006;1) and its process xfce4-terminal"},
      {"qterminal", "its device attributes: 0;115;0"},
  };
  for (const auto& [name, said] : answered) {
    const Recorded r = recorded(name);
    std::string knownBy;
    terminal::recognise(reportOf(r.answers, false), lookup(r.environment), ancestorsFor(r.terminal), &knownBy);
    EXPECT_EQ(knownBy, said);
  }
  // The report is the same blank one for each of these, so the reason has to come from the
  // environment. The last two differ in that TERM is either set but not recognised, or not set at
  // all.
  const std::pair<std::map<std::string, std::string>, const char*> unanswered[] = {
      {{{"TERM", "xterm-256color"}, {"TERM_PROGRAM", "tmux"}}, "the variable TERM_PROGRAM=tmux"},
      {{{"TERM", "xterm-256color"}, {"KITTY_WINDOW_ID", "1"}}, "the variable KITTY_WINDOW_ID"},
      {{{"TERM", "xterm-kitty"}}, "TERM=xterm-kitty"},
      {{{"TERM", "vt100"}}, "nothing it answered, nor TERM=vt100"},
      {{}, "nothing it answered, and no TERM"},
  };
  for (const auto& [environment, said] : unanswered) {
    std::string knownBy;
    terminal::recognise({"", "", "", true}, lookup(environment), ancestorsFor(""), &knownBy);
    EXPECT_EQ(knownBy, said);
  }
}

TEST(TerminalsTest, KeyQuirksAndPaletteFormsFollowTheTerminal) {
  struct Case {
    const char* terminal;
    bool shiftF1IsF11;
    terminal::PaletteForm palette;
    bool direct;
  };
  // The columns vary independently: pterm and the Linux console share a palette form but differ in
  // direct, as do xterm and zutty, so none can be derived from another.
  const Case cases[] = {
      {"xterm", false, terminal::PaletteForm::Osc4, false},
      {"pterm", true, terminal::PaletteForm::Linux, true},
      {"rxvt-unicode", true, terminal::PaletteForm::Osc4, false},
      {"Linux console", true, terminal::PaletteForm::Linux, false},
      {"screen", false, terminal::PaletteForm::Screen, false},
      {"terminology", false, terminal::PaletteForm::None, true},
      {"zutty", false, terminal::PaletteForm::Osc4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    const terminal::TerminalType* t = terminal::terminalNamed(c.terminal);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->keys.shiftF1IsF11, c.shiftF1IsF11);
    EXPECT_EQ(t->palette, c.palette);
    EXPECT_EQ(t->direct, c.direct);
  }
}

// Every row of the kept-keys list names a known terminal and a key the
// emulator tier types (keys.tsv), and reaches that terminal's row.
TEST(TerminalsTest, KeptKeysNameKnownTerminalsAndKeys) {
  // The macro is joined to the path as a string literal, so the file is found in the source tree
  // whatever the working directory is.
  std::ifstream keys(MO_CFG_SOURCE_DIR "/tests/emulators/keys.tsv");
  ASSERT_TRUE(keys) << "keys.tsv";
  std::set<std::string> names;
  // The key is the text before the first tab; a line without a tab counts whole, as find then
  // gives npos.
  for (std::string line; std::getline(keys, line);)
    if (!line.empty() && line[0] != '#') names.insert(line.substr(0, line.find('\t')));
  std::ifstream kept(MO_CFG_SOURCE_DIR "/src/platform/terminal/kept_keys.tsv");
  ASSERT_TRUE(kept) << "kept_keys.tsv";
  int rows = 0;
  for (std::string line; std::getline(kept, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++rows;
    std::istringstream in(line);
    std::string name, key, why;
    // Fields are split at tabs alone because names such as "Linux console" contain blanks. The
    // reason takes the rest of the line.
    std::getline(in, name, '\t');
    std::getline(in, key, '\t');
    std::getline(in, why);
    SCOPED_TRACE(line);
    EXPECT_EQ(names.count(key), 1u);
    EXPECT_FALSE(why.empty());
    const terminal::TerminalType* t = terminal::terminalNamed(name);
    ASSERT_NE(t, nullptr);
    bool found = false;
    // A terminal may keep several keys, so its whole list is searched, and key and reason must
    // match in the same entry.
    for (const terminal::KeptKey& k : terminal::keptKeys(t->name)) found = found || (k.key == key && k.why == why);
    EXPECT_TRUE(found);
  }
  // Without this, a list holding nothing but comments would pass, as the loop would check nothing.
  EXPECT_GT(rows, 0);
  const terminal::TerminalType* xfce = terminal::terminalNamed("xfce4-terminal");
  ASSERT_NE(xfce, nullptr);
  std::vector<terminal::KeptKey> xfceKeeps = terminal::keptKeys(xfce->name);
  ASSERT_FALSE(xfceKeeps.empty());
  // F1 must be the first entry keptKeys returns for this terminal; another key placed ahead of it
  // fails here.
  EXPECT_EQ(xfceKeeps[0].key, "F1");
  EXPECT_EQ(xfceKeeps[0].why, "opens its help");
}
