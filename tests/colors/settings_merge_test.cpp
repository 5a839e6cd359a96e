// Merging this run's changes to MO.CFG with another program's, line by line.
#include "colors/settings_merge.h"

#include <vector>

#include <gtest/gtest.h>

TEST(SettingsMerge, EachLineFromTheSideThatChangedIt) {
  SettingsLines base{}, mine{}, theirs{};
  base[8] = mine[8] = theirs[8] = 7;
  mine[9] = 3;             // line 10: ours alone
  theirs[28] = 4;          // line 29: theirs alone
  mine[17] = theirs[17] = 2;  // line 18: both alike
  mine[18] = 1;            // line 19: both, apart
  theirs[18] = 5;
  SettingsMerge m = mergeSettingsLines(base, mine, theirs);
  SettingsLines expected = base;
  expected[9] = 3;
  expected[28] = 4;
  expected[17] = 2;
  expected[18] = 1;  // ours until answered
  EXPECT_EQ(m.merged, expected);
  EXPECT_EQ(m.fromTheirs, std::vector<int>{29});
  EXPECT_EQ(m.conflicts, std::vector<int>{19});
  EXPECT_EQ(settingsLineLabel(29), "Help - Foreground");
  EXPECT_EQ(settingsLineLabel(1), "swapOnRun");
}
