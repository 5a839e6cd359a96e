// The help files the build makes from help/*.help, as the program reads them.
#include <set>
#include <string>
#include <vector>

#include "popups/help_test_support.h"
#include "ui/key_codes.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"

namespace {

class ShippedHelpTest : public HelpTest {
 protected:
  // The directory must be set before the help is loaded. A failed ASSERT in SetUp keeps the test
  // body from running on an empty index.
  void SetUp() override {
    HelpTest::SetUp();
    setHelpFileDirs({MO_CFG_HELP_DIR});
    loadProgramHelp();
    ASSERT_FALSE(popupsState.HelpIndex.empty()) << "no help files in " << MO_CFG_HELP_DIR;
  }
  // The title shown after `keys`, then ESC.
  std::string titleAfter(const char* topic, const std::vector<int>& keys = {}) {
    // Queues the keys, the reading of the title and Esc in that order; they take effect once
    // showHelp starts reading.
    for (int k : keys) pc().key(k);
    std::string title;
    pc().then([&] { title = captionOnScreen(); });
    pc().key(kKeyEsc);
    showHelp(topic);
    return title;
  }
};

TEST_F(ShippedHelpTest, EachScreensTopicHasItsOwnPage) {
  EXPECT_EQ(titleAfter("index"), "MO-CFG Help");
  EXPECT_EQ(titleAfter("mo_cfg"), "The Main Menu");
  EXPECT_EQ(titleAfter("keys"), "The Key-Binding Editor");
  EXPECT_EQ(titleAfter("set_colors"), "The Colour Screen");
  EXPECT_EQ(titleAfter("keys", {kKeyF1}), "Using Help");
  EXPECT_TRUE(pc().tones.empty());
}

TEST_F(ShippedHelpTest, PlusWalksEveryPageAndTheIndexLeadsToAllOthers) {
  std::set<std::string> walked;
  for (int i = 0; i < std::ssize(popupsState.HelpIndex); ++i) {
    // Page i is reached from the index by i presses of "+". A page met twice would leave the set
    // smaller than the index.
    std::vector<int> pluses(static_cast<std::size_t>(i), '+');
    walked.insert(titleAfter("index", pluses));
  }
  EXPECT_EQ(walked.size(), popupsState.HelpIndex.size());

  std::set<std::string> reached;
  // The index page has one item for each other page, so with n pages the downs run from 0 to n -
  // 2. Its own title is added by hand afterwards.
  for (int i = 0; i + 1 < std::ssize(popupsState.HelpIndex); ++i) {
    std::vector<int> keys(static_cast<std::size_t>(i), kKeyDown);
    keys.push_back(kKeyEnter);
    reached.insert(titleAfter("index", keys));
  }
  reached.insert("MO-CFG Help");
  EXPECT_EQ(reached, walked);
  EXPECT_TRUE(pc().tones.empty());
  EXPECT_EQ(ui_state.window_count, 0);
}

}  // namespace
