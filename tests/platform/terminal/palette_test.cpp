// The PC palette strings: set with OSC 4, put back with OSC 104; the Linux
// console's own; through GNU screen.
#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

TEST(PaletteTest, SetsThePcColoursAndPutsEveryIndexBack) {
  terminal::PaletteStrings p = terminal::pcPaletteStrings(terminal::PaletteForm::Osc4);
  EXPECT_EQ(p.set.rfind("\033]4;0;rgb:00/00/00\033\\", 0), 0u);
  EXPECT_NE(p.set.find("\033]4;3;rgb:AA/55/00\033\\"), std::string::npos);  // brown, not dark yellow
  EXPECT_NE(p.set.find("\033]4;12;rgb:55/55/FF\033\\"), std::string::npos);
  EXPECT_EQ(p.reset.rfind("\033]104\033\\", 0), 0u);
  for (int i = 0; i < 16; ++i)
    EXPECT_NE(p.reset.find("\033]104;" + std::to_string(i) + "\033\\"), std::string::npos) << i;

  // Forms that change nothing in the terminal have no strings.
  for (terminal::PaletteForm form : {terminal::PaletteForm::Direct, terminal::PaletteForm::None})
    EXPECT_EQ(terminal::pcPaletteStrings(form).set + terminal::pcPaletteStrings(form).reset, "");

  terminal::PaletteStrings linux = terminal::pcPaletteStrings(terminal::PaletteForm::Linux);
  EXPECT_NE(linux.set.find("\033]P3AA5500"), std::string::npos);
  EXPECT_EQ(linux.reset, "\033]R");

  // Through GNU screen: each string in its own device control string, none
  // ended early by an ESC \ of its own.
  terminal::PaletteStrings screen = terminal::pcPaletteStrings(terminal::PaletteForm::Screen);
  for (const std::string& s : {screen.set, screen.reset}) {
    for (std::size_t at = 0; at < s.size();) {
      ASSERT_EQ(s.compare(at, 4, "\033P\033]"), 0) << at << " in " << testing::PrintToString(s);
      std::size_t end = s.find("\033\\", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(s[end - 1], '\a');
      at = end + 2;
    }
  }
  EXPECT_NE(screen.set.find("\033P\033]4;3;rgb:AA/55/00\a\033\\"), std::string::npos);
  EXPECT_NE(screen.reset.find("\033P\033]104;15\a\033\\"), std::string::npos);
}
