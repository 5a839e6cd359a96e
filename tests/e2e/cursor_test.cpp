// The terminal's cursor stands on what each screen has selected, hidden, or
// shown there with --cursor: read back from the terminal after each key.
#include <string>
#include <vector>

#include "e2e/fixture.h"

namespace {

class CursorOnSelection : public E2eTest {
 protected:
  // One key (empty: none, at start) and the screen it leads to: `text` from
  // column `textCol` of row `textRow`, the cursor at (row, col).
  struct Step {
    const char* key;
    int textRow;
    const char* text;
    int row, col;
    int textCol = 1;
  };

  // Runs mo-cfg with `args` through the steps; the cursor is visible when
  // `visible`.
  void walk(std::vector<std::string> args, const std::vector<Step>& steps, bool visible) {
    e2e::Options o = options();
    o.args = std::move(args);
    ASSERT_TRUE(start(o));
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string("after '") + s.key + "'");
      if (*s.key) term().press(s.key);
      ASSERT_TRUE(term().waitForText(s.textRow, s.text, s.textCol)) << term().dump();
      e2e::Cursor c = term().cursor();
      EXPECT_EQ(c.row, s.row) << term().dump();
      EXPECT_EQ(c.col, s.col);
      EXPECT_EQ(c.visible, visible);
    }
  }
};

// Where "text" begins on `row`, 1-based; 0 when it is not there.
int columnOf(const e2e::Terminal& t, int row, const std::string& text) {
  std::string line = t.rowText(row);
  std::size_t at = line.find(text);
  if (at == std::string::npos) return 0;
  // Columns are cells: count the UTF-8 characters before it.
  int col = 1;
  for (std::size_t i = 0; i < at; ++i) col += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return col;
}

TEST_F(CursorOnSelection, KeyEditorAndItsPopUps) {
  walk({"--cursor"},
       {
           {"", 9, "Select (1) or (2).", 9, 19},           // after the menu's prompt
           {"1", 25, "          F1 │", 4, 3},                // on the name in the cell
           {"Right", 25, "    SHIFT-F1 │", 4, 16},
           {"Tab", 5, "    SHIFT-F1  Macro key #1", 5, 21, 17},  // the list line's key name
           {"/", 25, " Find:", 25, 8},                      // where the text is typed
           {"d", 25, " Find: d", 25, 9},
           {"e", 25, " Find: de", 25, 10},
           {"l", 25, " Find: del", 25, 11},
           {"Esc", 25, "    SHIFT-F1 │", 5, 24},  // back on the list line found, ALT-Y
           {"Esc", 5, "  F2           SHIFT-F2", 4, 16},
           {"Enter", 11, " ERROR: You can only move", 11, 7, 7},  // the message box's text
           {"x", 11, "  F8           SHIFT-F8", 4, 16},
           {"Alt-m", 11, " ┌", 12, 12, 10},                  // the system information's text
           {"Esc", 11, "  F8           SHIFT-F8", 4, 16},
       },
       true);
  // Help: on its selected item, first the page's first link.
  term().press("F1");
  int row = 0;
  ASSERT_TRUE(term().waitFor([&] {
    for (row = 2; row <= 23; ++row)
      if (columnOf(term(), row, "The list and saving") > 0) return true;
    return false;
  })) << term().dump();
  e2e::Cursor c = term().cursor();
  EXPECT_EQ(c.row, row) << term().dump();
  EXPECT_EQ(c.col, columnOf(term(), row, "The list and saving"));
  term().press("Right");
  EXPECT_TRUE(term().waitFor([&] { return term().cursor().col == columnOf(term(), row, "Find"); }))
      << term().dump();
}

TEST_F(CursorOnSelection, ColourScreen) {
  walk({"--cursor"},
       {
           {"2", 3, "Status Bar - Foreground", 3, 1},  // on the selected item
           {"Down", 4, "Status Bar - Background", 4, 1},
           {"Up", 3, "Status Bar - Foreground", 3, 1},
       },
       true);
}

// Without --cursor it stands in the same places, hidden.
TEST_F(CursorOnSelection, HiddenWithoutTheOption) {
  walk({},
       {
           {"", 9, "Select (1) or (2).", 9, 19},
           {"1", 25, "          F1 │", 4, 3},
           {"End", 25, "          .. │", 23, 68},
       },
       false);
}

}  // namespace
