/*
 * Checks two comparisons of names by their words against fixed cases. The first is a search, where
 * each word of the query must begin a word of the text, whatever the order and case. The second
 * asks whether two names are the same as a whole.
 */
#include "common/word_match.h"

#include <gtest/gtest.h>

TEST(WordMatchTest, EveryWordBeginsAWordOfTheTextInAnyOrder) {
  const struct {
    const char* text;
    const char* query;
    bool matches;
  } cases[] = {
      {"Delete Line", "line delete", true},
      {"Delete Line", "LINE del", true},
      {"Delete Line", "delete", true},
      {"Undelete a line", "delete", false},   // inside a word
      {"Undelete a line", "undel line", true},
      {"Delete Line", "line delete word", false},  // every word must be there
      {"Delete Line", "", true},
      {"Delete Line", "   ", true},
      {"Delete Line", "  line   delete ", true},
      {"Pop-up Window - Background", "popup back", true},  // the hyphen aside
      {"Pop-up Window - Background", "up window", true},   // after a hyphen
      {"Pop-up Window - Background", "pop-up", true},
      {"End-of-File - Foreground", "end-of-file fore", true},
      {"Normal Text - Foreground", "Normal Text - Foreground", true},
      {"Normal Text - Foreground", "ground", false},
  };
  // A query without words matches, since none of its words is missing. "popup" and "up" both meet
  // "Pop-up": a hyphen may be skipped, and it also begins a word.
  for (const auto& c : cases) EXPECT_EQ(holdsEveryWord(c.text, c.query), c.matches) << c.text << " / " << c.query;
}

TEST(WordMatchTest, SameNameIgnoresCaseBlanksAndHyphens) {
  EXPECT_TRUE(sameName("Normal Text - Foreground", "  normal   text - FOREGROUND "));
  EXPECT_TRUE(sameName("Normal Text - Foreground", "normal text foreground"));
  EXPECT_TRUE(sameName("Pop-up Window - Background", "popup window background"));
  // Unlike the search, a name must be complete: "window" is missing here.
  EXPECT_FALSE(sameName("Pop-up Window - Background", "popup background"));
  EXPECT_FALSE(sameName("Delete Line", "Delete"));
  EXPECT_EQ(lowered("ALT-F4 Delete"), "alt-f4 delete");
}
