// Help files that are damaged: help shows what makes sense, or ends with a
// beep, and never reads or writes beyond what is there.
#include <cerrno>
#include <string>
#include <vector>

#include "common/config_file.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"
#include "popups/help_menu.h"
#include "popups/help_test_support.h"
#include "popups/popups_state.h"
#include "ui/key_codes.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "common/common_state.h"

namespace {

using headless::rowText;

using HelpDamageTest = HelpTest;

// Pages that cannot be shown whole: help closes (or never opens a window)
// with one beep, and leaves the screen and slot 0 as they were.
TEST_F(HelpDamageTest, PagesThatAreNotWholeEndHelpWithABeep) {
  std::string good = header(10, 5, 70, 20, 15, 1, 2);
  struct Case {
    const char* what;
    std::string hlp;
    std::string offset;
    bool allocFails;
  };
  const Case cases[] = {
      {"offset past the end", dosLines({good, "T", "*"}), "99999", false},
      {"negative offset", dosLines({good, "T", "*"}), "-5", false},
      {"huge offset", dosLines({good, "T", "*"}), "99999999999999999999", false},
      {"header too short", dosLines({"+++", "T", "*"}), "0", false},
      {"nothing after the header", dosLines({good}), "0", false},
      {"no closing line", dosLines({good, "T", "text", "more text"}), "0", false},
      {"items cut short", dosLines({good, "T", "x", "/.,", position(1, 1), "1", "One", position(2, 1)}), "0", false},
      {"no memory for the items", dosLines({good, "T", "x", "/,,", position(1, 1), "1", "One"}), "0", true},
  };
  dos::File* mine = dos::open((root() / "keep").c_str(), "w");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    pc().tones.clear();
    writeFile("t.hlp", c.hlp);
    writeFile("t.idx", dosLines({"1", "", "1", "only", "1", c.offset}));
    writeFile("t.kwd", "");
    ASSERT_EQ(loadTestHelp(), 0);
    dos::clearFaults();
    // The page's window gets its buffer; the items do not.
    if (c.allocFails) dos::injectFault(dos::Op::Memory, ENOMEM, 1000, 1);
    commonState.ConfigFileSlots[0] = mine;
    auto before = headless::videoSnapshot();
    EXPECT_EQ(showHelp(""), 0);
    EXPECT_EQ(pc().tones.size(), 1u);
    EXPECT_EQ(headless::videoSnapshot(), before);
    EXPECT_EQ(ui_state.window_count, 0);
    EXPECT_EQ(commonState.ConfigFileSlots[0], mine);
    EXPECT_TRUE(popupsState.helpItems.empty());
  }
  commonState.ConfigFileSlots[0] = nullptr;
  dos::close(mine);
}

// Windows off the screen are brought onto it, at least 20 by 5.
TEST_F(HelpDamageTest, WindowsOffTheScreenAreClampedToIt) {
  struct Case {
    const char* what;
    std::string head;
    int left, top, right, bottom;  // the frame rectangle shown
  };
  const Case cases[] = {
      {"partly off", header(60, 20, 95, 30, 15, 1, 2), 60, 20, 80, 25},
      {"wholly off", header(90, 40, 100, 50, 15, 1, 2), 61, 21, 80, 25},
      {"corners swapped", header(70, 20, 10, 5, 15, 1, 2), 10, 5, 70, 20},
      {"too small", header(30, 10, 31, 10, 15, 1, 2), 30, 10, 49, 14},
      {"zero", header(0, 0, 0, 0, 15, 1, 2), 1, 1, 20, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    writeHelp({page("T", {"text"}, {}, 1, c.head)}, {1});
    ASSERT_EQ(loadTestHelp(), 0);
    auto before = headless::videoSnapshot();
    std::string topLeft, bottomRight;
    int left = 0, top = 0, right = 0, bottom = 0;
    pc().then([&] {
      const WindowRecord& w = ui_state.window_stack[ui_state.window_count - 1];
      left = w.area_left;
      top = w.area_top;
      right = w.area_right - 2 * w.shadow;
      bottom = w.area_bottom - w.shadow;
      topLeft = rowText(top, left + 1, left + 1);
      bottomRight = rowText(bottom, right - 1, right - 1);
    });
    pc().key(kKeyEsc);
    EXPECT_EQ(showHelp(""), 0);
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{c.left, c.top, c.right, c.bottom}));
    EXPECT_EQ(topLeft, "╔");
    EXPECT_EQ(bottomRight, "╝");
    EXPECT_EQ(headless::videoSnapshot(), before);
    EXPECT_TRUE(pc().tones.empty());
  }
}

TEST_F(HelpDamageTest, AStepAboveTheItemCountIsTheCount) {
  writeHelp({page("T", {"a b c"}, {{1, 1, 11, "a"}, {1, 3, 12, "b"}, {1, 5, 13, "c"}}, 9)}, {1, 11});
  ASSERT_EQ(loadTestHelp(), 0);
  pc().key(kKeyRight);
  pc().key(kKeyEnter);  // item 0 still: topic 11, which is not there
  pc().key(kKeyEsc);    // ... so topic 1's page again
  EXPECT_EQ(showHelp(""), 0);
  EXPECT_TRUE(pc().tones.empty());
}

// Text area of the test page: columns 14 to 67, rows 7 to 19.
TEST_F(HelpDamageTest, LongItemTextsAreCutAndItemsStayInTheTextArea) {
  writeHelp({page("T", {""},
                  {{1, 1, 1, "abcdefghijklmnopqrstuvwxyz0123"},
                   {40, 90, 1, "Far"},       // beyond the area: its last row and column
                   {2, 50, 1, "RightEdge"}})},  // cut at the area's right edge
            {1});
  ASSERT_EQ(loadTestHelp(), 0);
  std::vector<std::string> seen;
  pc().then([&] { seen = {rowText(7, 14, 40), rowText(19, 67, 69), rowText(8, 63, 69)}; });
  pc().key(kKeyEsc);
  showHelp("");
  EXPECT_EQ(seen, (std::vector<std::string>{"abcdefghijklmnopqrstuvwx   ", "F ║", "Right ║"}));
}

TEST_F(HelpDamageTest, ACentredLineWiderThanTheTextAreaStartsAtItsLeftEdge) {
  std::string wide(60, 'w');
  writeHelp({page("T", {"!" + wide, "!" + std::string(54, 'f')})}, {1});
  ASSERT_EQ(loadTestHelp(), 0);
  std::vector<std::string> seen;
  pc().then([&] { seen = {rowText(7, 13, 68), rowText(8, 13, 20), rowText(9, 12, 14)}; });
  pc().key(kKeyEsc);
  showHelp("");
  EXPECT_EQ(seen, (std::vector<std::string>{" " + std::string(54, 'w') + " ", " wwwwww ", " ff"}));
}

}  // namespace
