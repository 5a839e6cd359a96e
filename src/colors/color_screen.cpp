// The colour selection screen: item list, header, key loop.
#include "colors/color_screen.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "colors/color_names.h"
#include "colors/colors_state.h"
#include "colors/settings_file.h"
#include "common/help_topic.h"
#include "common/title_row.h"
#include "common/undo_history.h"
#include "platform/pc/cp437.h"
#include "ui/input_events.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {
using R = ColorSettingsRecord;
}  // namespace

const ColorItem ColorItems[kColorItems] = {
    {"Status Bar - Foreground", &R::statusBarFg, 15, drawMenuPreview},
    {"Status Bar - Background", &R::statusBarBg, 7, drawMenuPreview},
    {"Status Bar - Highlight", &R::statusBarHighlight, 15, drawMenuPreview},
    {"Highlight Bar - Foreground", &R::highlightBarFg, 15, drawMenuPreview},
    {"Highlight Bar - Background", &R::highlightBarBg, 7, drawMenuPreview},
    {"Box Border - Foreground", &R::boxBorderFg, 15, drawMenuPreview},
    {"Active Border - Foreground", &R::activeBorderFg, 15, drawWindowPreview},
    {"Active Border - Background", &R::activeBorderBg, 7, drawWindowPreview},
    {"Inactive Border - Foreground", &R::inactiveBorderFg, 15, drawWindowPreview},
    {"Inactive Border - Background", &R::inactiveBorderBg, 7, drawWindowPreview},
    {"Normal Text - Foreground", &R::normalTextFg, 15, drawWindowPreview},
    {"Active Line - Foreground", &R::activeLineFg, 15, drawWindowPreview},
    {"Active Line - Background", &R::activeLineBg, 7, drawWindowPreview},
    {"Block - Foreground", &R::blockFg, 15, drawWindowPreview},
    {"Block - Background", &R::blockBg, 7, drawWindowPreview},
    {"End-of-File - Foreground", &R::endOfFileFg, 15, drawWindowPreview},
    {"Pop-up Window Border - Foreground", &R::popupBorderFg, 15, drawPopupPreview},
    {"Pop-up Window - Background", &R::popupBg, 7, drawPopupPreview},
    {"Pop-up Window Box - Foreground", &R::popupBoxFg, 15, drawPopupPreview},
    {"Pop-up Window Box - Background", &R::popupBoxBg, 7, drawPopupPreview},
    {"Pop-up Window Highlight - Foreground", &R::popupHighlightFg, 15, drawPopupPreview},
    {"Help - Foreground", &R::helpFg, 15, drawHelpPreview},
    {"Help - Background", &R::helpBg, 7, drawHelpPreview},
};

namespace {

constexpr int kFirstItemRow = 3;
constexpr int kLabelWidth = 41;  // the mock-up starts in column 42
constexpr int kBarWidth = 36;    // the longest label

constexpr int kArrows[4] = {30, 31, 17, 16};  // ▲ ▼ ◄ ►

// How many lines of MO.CFG differ from the file as last read or saved.
int unsavedChanges() {
  int n = 0;
  for (int line = 1; line <= kSettingsLines; ++line)
    n += settingsLineValue(line) != colorsState.settingsRead.values[line - 1];
  return n;
}

// Row 1: the screen's keys, help on the key that opens it here, and while
// there are changes not saved, how many ("(F2) Save 3 changes"). Where a
// long key name leaves no room, the bars lose their blanks, then the count
// its word.
std::string headerText() {
  char select[16], change[16];
  std::snprintf(select, sizeof select, "%c %c Select", kArrows[0], kArrows[1]);
  std::snprintf(change, sizeof change, "%c %c Change", kArrows[2], kArrows[3]);
  std::vector<std::string> parts = {"Set Colors", "(D) Default"};
  if (*helpKeyName()) parts.push_back("(" + std::string(helpKeyName()) + ") Help");
  parts.insert(parts.end(), {savePart(), select, change});
  std::vector<std::string> shorter = parts;
  const std::size_t save = parts.size() - 3;
  parts[save] += unsavedCount(unsavedChanges());
  shorter[save] += unsavedCount(unsavedChanges(), true);
  return fitTitleRow(parts, shorter);
}

// The title row in bright white on blue, leaving the colours and the
// cursor as they were.
void drawTitleRow() {
  TextState state = current_text_state();
  set_colors(15, 1, screen_state().border);
  paint_rect(1, 1, 80, 1);
  set_text_cursor(1, 1);
  print_text("%-80s", headerText().c_str());
  set_text_state(state);
}

// The mock-up of the editor's screen, rows 3 to 24 from column 42.
constexpr const char* MockupRows[kColorItems - 1] = {
    "≡ │ Edit │ File │ Window │ Locate │"_cp,
    "╔ ACTIVE ═════╗  ┌──────────────┐"_cp,
    "║             ║  │ Zoom/unzoom  │"_cp,
    "║             ║  │ Next window  │"_cp,
    "║             ║  │ Toggle split │"_cp,
    "║             ║  │ Resize       │"_cp,
    "╚═════════════╝  └──────────────┘"_cp,
    "┌ INACTIVE ───┐  ╔ HELP ════════╗"_cp,
    "│             │  ║              ║"_cp,
    "│             │  ║  Normal Text ║"_cp,
    "│             │  ║              ║"_cp,
    "│             │  ║  Highlighted ║"_cp,
    "└─────────────┘  ╚══════════════╝"_cp,
    "╔ POP-UP ═══════════════════════╗"_cp,
    "║                               ║"_cp,
    "║ Text: Prompt Field            ║"_cp,
    "║                               ║"_cp,
    "╚═══════════════════════════════╝"_cp,
    "This is an example of normal text."_cp,
    "This is an example of current line."_cp,
    "This is an example of blocked text."_cp,
    "═[ End-of-File ]═"_cp,
};

// The whole screen below the title row: an empty row, then each label
// padded to the mock-up's column and that row of the mock-up. The last row
// holds its label alone, with no line feed after it.
std::string screenText() {
  std::string text = "\n\n";
  char label[kLabelWidth + 1];
  for (int i = 0; i < kColorItems - 1; ++i) {
    std::snprintf(label, sizeof label, "%-*s", kLabelWidth, ColorItems[i].label);
    text += label;
    text += MockupRows[i];
    text += '\n';
  }
  text += ColorItems[kColorItems - 1].label;
  return text;
}

// Paints the selection bar columns of item `item`'s row in fg on bg.
void paintItemRow(int item, int fg, int bg) {
  set_colors(fg, bg, 0);
  int row = kFirstItemRow + item;
  paint_rect(1, row, kBarWidth, row);
}

// The selected item: the bar on its row, the cursor on its label.
void selectItem(int item) {
  paintItemRow(item, 15, 1);
  mark_selection(kFirstItemRow + item, 1);
}

// Moves the selection bar from item `from` to item `to`.
void moveBar(int from, int to) {
  paintItemRow(from, 7, 0);
  selectItem(to);
}

// The item a mouse press selects: the one that paints the mock-up's cell
// (its coloured left column, beside the labels, too), else the one listed on
// its row; -1 for none.
int clickedItem(const pc::InputEvent& e) {
  if (e.kind != pc::InputEvent::Kind::Press || e.button != 0) return -1;
  if (int painted = previewItemAt(e.row, e.col); painted >= 0) return painted;
  int item = e.row - kFirstItemRow;
  if (e.col >= 1 && e.col <= kLabelWidth && item >= 0 && item < kColorItems) return item;
  return -1;
}

// One step of a colour: forwards past the maximum gives 0, backwards below 0
// gives the maximum. Values out of range from the file step by the same two
// signed comparisons.
int16_t stepColor(int value, int maximum, int direction) {
  value += direction;
  if (direction > 0 && value > maximum) value = 0;
  if (direction < 0 && value < 0) value = maximum;
  return static_cast<int16_t>(value);
}

// ---------------------------------------------------------------------------
// The status row (row 2): the selected item's value and colour, or what the
// last key did
// ---------------------------------------------------------------------------

constexpr int kStatusRow = 2;

// Names of the four schemes D cycles through, by their look.
constexpr const char* SchemeNames[kColorSchemes] = {
    "Grey on Black", "Black on Grey", "Grey on Blue", "Grey on Black, Blue Menus"};

// "Normal Text Foreground: 2 Green".
std::string itemText(int item) {
  return colorItemName(item) + ": " + colorValueText(colorsState.ColorSettings.*ColorItems[item].field);
}

// Writes `text` on the status row in the screen's own grey on black,
// leaving the colours and the cursor as they were.
void showStatus(const std::string& text) {
  TextState state = current_text_state();
  set_colors(7, 0, 0);
  paint_rect(1, kStatusRow, 80, kStatusRow);
  set_text_cursor(kStatusRow, 1);
  print_text(" %.78s", text.c_str());
  clear_to_eol();
  set_text_state(state);
}

// ---------------------------------------------------------------------------
// Undo and redo: the settings before each change, back to the file as
// loaded
// ---------------------------------------------------------------------------

// What a change changes: every field, and the scheme the next D applies.
struct ColorScreenState {
  ColorSettingsRecord settings;
  int scheme;
  bool operator==(const ColorScreenState&) const = default;
};

// What the screen keeps while it runs.
struct ColorHistory {
  UndoHistory<ColorScreenState, int> changes;  // each with the item stepped, -1 for a scheme
  int steppedItem = -1;                        // the item the last key stepped: further
                                               //   steps of it are the same change
};

// A change as the status row tells it: "Normal Text Foreground 2 Green ->
// 3 Cyan" for a step of `item` from `first` to `last`, "scheme 2, Black on
// Grey" for scheme `applied` (item -1).
std::string describeChange(int item, const ColorSettingsRecord& first, const ColorSettingsRecord& last,
                           int applied) {
  if (item < 0) return "scheme " + std::to_string(applied) + ", " + SchemeNames[applied - 1];
  const ColorField field = ColorItems[item].field;
  return colorItemName(item) + " " + colorValueText(first.*field) + " -> " + colorValueText(last.*field);
}

// Saves MO.CFG; where the save brought in another program's changes, the
// mock-up shows them, the bar still on item `selected`, and `merged` is set.
// True when saved.
bool saveWithOthersChanges(int selected, bool& merged) {
  int16_t before[kSettingsLines];
  for (int line = 1; line <= kSettingsLines; ++line) before[line - 1] = settingsLineValue(line);
  const bool saved = saveColorSettings().saved();
  merged = false;
  for (int line = 1; line <= kSettingsLines; ++line) {
    if (settingsLineValue(line) == before[line - 1]) continue;
    drawColorPreview();
    selectItem(selected);
    merged = true;
    break;
  }
  return saved;
}

// The whole screen, the bar on item `selected`.
void drawScreen(int selected) {
  set_colors(7, 0, screen_state().border);
  clear_window();
  drawTitleRow();
  set_colors(15, 1, screen_state().border);
  write_text(screenText().c_str());
  drawColorPreview();
  selectItem(selected);
}

}  // namespace

void runColorScreen() {
  setCurrentHelpTopic("set_colors");
  clear_window();
  loadColorSettings();
  drawScreen(0);

  int selected = 0;
  int scheme = 1;  // the scheme the next D applies
  ColorHistory history;
  std::string note;  // what the status row says until the next key
  // Selects `item`, the bar and the cursor with it.
  auto select = [&](int item) {
    if (item != selected) moveBar(selected, item);
    selected = item;
  };
  for (;;) {
    drawTitleRow();
    showStatus(note.empty() ? itemText(selected) : note);
    note.clear();
    selectItem(selected);  // the cursor back on the selected label
    pc::InputEvent event;
    KeyCode key = get_key_or_event(event);
    if (key == 0 && event.kind == pc::InputEvent::Kind::Terminal) {
      drawTitleRow();  // the help key it names
      continue;
    }
    flush_keys();
    if (key == 0) {
      int item = clickedItem(event);
      if (item >= 0) {
        select(item);
        history.steppedItem = -1;
      }
      continue;
    }
    const int stepped = history.steppedItem;
    history.steppedItem = -1;
    switch (key) {
      case kKeyEsc:
        return;
      case kKeyDown:
      case kKeyUp: {
        int next = selected + (key == kKeyDown ? 1 : -1);
        if (next < 0 || next >= kColorItems) break;
        select(next);
        break;
      }
      case kKeyRight:
      case kKeyLeft: {
        // A run of steps of one item is one change to undo.
        if (selected != stepped || !history.changes.canUndo())
          history.changes.remember({colorsState.ColorSettings, scheme}, selected);
        history.steppedItem = selected;
        const ColorItem& item = ColorItems[selected];
        int16_t& value = colorsState.ColorSettings.*item.field;
        value = stepColor(value, item.maximum, key == kKeyRight ? 1 : -1);
        item.redraw();
        break;
      }
      case kKeyF2:
      case kKeyAltX: {
        bool merged = false;
        const bool saved = saveWithOthersChanges(selected, merged);
        // A wait for another program's lock told so on the bottom row, over
        // the last label.
        drawScreen(selected);
        // Undo would go back to settings without the other program's
        // changes: after a merge it starts afresh.
        if (merged) history = ColorHistory{};
        note = saved ? "saved MO.CFG" : "MO.CFG not saved";
        // Leaving after a failed save would lose the edits: stay instead.
        if (key == kKeyAltX && saved) return;
        break;
      }
      case 'D':
      case 'd':
        history.changes.remember({colorsState.ColorSettings, scheme}, -1);
        applyColorScheme(scheme);
        drawColorPreview();
        note = "Scheme " + std::to_string(scheme) + " of " + std::to_string(kColorSchemes) + ": " +
               SchemeNames[scheme - 1];
        scheme = scheme % kColorSchemes + 1;
        break;
      case 'u':
      case 'U': {
        // u takes the last change back, U makes the last one taken back again.
        const bool undo = key == 'u';
        const ColorScreenState was{colorsState.ColorSettings, scheme};
        ColorScreenState now = was;
        const std::optional<int> item = undo ? history.changes.undo(now) : history.changes.redo(now);
        if (!item) {
          note = undo ? "Nothing to undo: the colours are as loaded" : "Nothing to redo";
          break;
        }
        colorsState.ColorSettings = now.settings;
        scheme = now.scheme;
        drawColorPreview();
        // Told as the change it was, from the settings before it to those
        // it made; a D applied the scheme its cycle stood at before it.
        const ColorScreenState& before = undo ? now : was;
        const ColorScreenState& after = undo ? was : now;
        note = std::string(undo ? "undone: " : "redone: ") +
               describeChange(*item, before.settings, after.settings, before.scheme);
        if (*item >= 0) select(*item);
        break;
      }
      default:
        break;
    }
  }
}
