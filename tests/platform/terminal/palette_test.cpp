// The PC palette strings: set with OSC 4, put back with OSC 104.
#include "platform/terminal/palette.h"

#include <gtest/gtest.h>

TEST(PaletteTest, SetsThePcColoursAndPutsEveryIndexBack) {
  terminal::PaletteStrings p = terminal::pcPaletteStrings(false);
  EXPECT_EQ(p.set.rfind("\033]4;0;rgb:00/00/00\033\\", 0), 0u);
  EXPECT_NE(p.set.find("\033]4;3;rgb:AA/55/00\033\\"), std::string::npos);  // brown, not dark yellow
  EXPECT_NE(p.set.find("\033]4;12;rgb:55/55/FF\033\\"), std::string::npos);
  EXPECT_EQ(p.reset.rfind("\033]104\033\\", 0), 0u);
  for (int i = 0; i < 16; ++i)
    EXPECT_NE(p.reset.find("\033]104;" + std::to_string(i) + "\033\\"), std::string::npos) << i;

  terminal::PaletteStrings linux = terminal::pcPaletteStrings(true);
  EXPECT_NE(linux.set.find("\033]P3AA5500"), std::string::npos);
  EXPECT_EQ(linux.reset, "\033]R");
}
