/*
 * Checks the lookups from typed words to a colour number or to item indices, and the texts that
 * turn both back into names.
 */
#include "colors/color_names.h"

#include <gtest/gtest.h>

TEST(ColorNamesTest, ColoursByNumberOrName) {
  const struct {
    const char* word;
    // -1 where the word is no colour: a number outside 0 to 15, or part of a name, as "grey" is of
    // "dark grey".
    int value;
  } cases[] = {
      {"2", 2},          {"15", 15},         {"07", 7},         {"16", -1},      {"-1", -1},
      {"green", 2},      {"Light Grey", 7},  {"light gray", 7}, {"LightGrey", 7}, {"light-grey", 7},
      {"dark grey", 8},  {"yellow", 14},     {"WHITE", 15},     {"brown", 6},    {"grey", -1},
      {"", -1},          {"light", -1},      {"2 green", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(colorNamed(c.word), c.value) << c.word;
  EXPECT_EQ(colorValueText(2), "2 Green");
  EXPECT_EQ(colorValueText(7), "7 Light Grey");
  // A number that is no colour stays readable, since MO.CFG can hold one.
  EXPECT_EQ(colorValueText(20), "20 (no colour)");
  EXPECT_EQ(colorValueText(-3), "-3 (no colour)");
}

TEST(ColorNamesTest, ItemsByTheirLabelsWords) {
  const struct {
    const char* words;
    // In ascending order, empty for no match; a word may be cut short, so "help back" narrows {21,
    // 22} to 22.
    std::vector<int> items;
  } cases[] = {
      {"Normal Text - Foreground", {10}},
      {"normal text foreground", {10}},  // the name the status row shows
      {"normal", {10}},
      {"text normal", {10}},
      {"help back", {22}},
      {"help", {21, 22}},
      {"popup window background", {17}},  // exact beats "Pop-up Window Box - Background"
      {"pop-up window box", {18, 19}},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(colorItemsNamed(c.words), c.items) << c.words;
  EXPECT_EQ(colorItemName(10), "Normal Text Foreground");
  EXPECT_EQ(colorItemName(17), "Pop-up Window Background");
}
