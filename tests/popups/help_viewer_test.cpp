// The help viewer: a page in its window, topics and paging, the F1 handler
// and what it puts back.
#include <cstring>

#include "app/config_file.h"
#include "app/start.h"
#include "colors/color_settings.h"
#include "platform/dos_files.h"
#include "platform/pc.h"
#include "popups/help_test_support.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"

namespace {

using headless::attrAt;
using headless::rowText;

constexpr int kEsc = 27, kEnter = 13, kF1 = 1210, kDown = 1231;

class HelpViewerTest : public HelpTest {
 protected:
  // Topic 1 "Index" with two items, topic 2 "Using help", topic 5 "Second".
  void writeThreePages() {
    writeHelp({page("Index", {"!Centred", "plain text", "  Alpha  Beta"},
                    {{3, 3, 2, "Alpha"}, {3, 10, 0, "Beta"}}),
               page("Using help", {"how to"}, {{1, 1, 1, "Back"}}),
               page("Second", {"second page"}, {{1, 1, 1, "Back"}})},
              {1, 2, 5}, {{"index", 1}, {"second", 5}, {"lost", 77}});
    ASSERT_EQ(loadTestHelp(), 0);
  }
  // Registers the help hot key as start-up does.
  static void registerHelpKey() {
    HotKeyTable.codes[2] = kF1;
    HotKeyTable.handlers[2] = onHelpHotKey;
  }
  // Records the title on screen each time the program next waits.
  void recordTitle(std::vector<std::string>& titles) {
    pc().then([&titles] { titles.push_back(captionOnScreen()); });
  }
};

TEST_F(HelpViewerTest, PageShowsInItsWindowWithCaptionsCentredLinesAndItems) {
  writeThreePages();
  std::vector<std::string> rows;
  pc().then([&] {
    for (int r = 4; r <= 22; ++r) rows.push_back(rowText(r));
  });
  pc().key(kEsc);
  EXPECT_EQ(showHelp("index"), 0);
  const std::vector<std::string> golden = {
      "                                                                                ",
      "          ╔═╡ Index ╞═══════════════════════════════════════════════╗           ",
      "          ║                                                         ║           ",
      "          ║                        Centred                          ║           ",
      "          ║  plain text                                             ║           ",
      "          ║    Alpha  Beta                                          ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ║                                                         ║           ",
      "          ╚══════════════════════════════════════════╡ (ESC) EXIT ╞═╝           ",
      "                                                                                ",
      "                                                                                ",
  };
  EXPECT_EQ(rows, golden);
}

}  // namespace
