// The live mock-up of the editor's screen: each preview group is a list of
// colour steps, each painting its rectangles in the colours it sets.
#include <span>

#include "colors/color_screen.h"
#include "colors/colors_state.h"
#include "ui/screen.h"

namespace {

using R = ColorSettingsRecord;

// A screen rectangle, both corners included; a left of 0 ends a list.
struct Rect {
  int left, top, right, bottom;
};

// What a step changes before it paints.
enum class Set {
  Colors,      // foreground and background (border colour 0)
  Foreground,  // foreground only; the background stays
  Background,  // background only; the foreground stays
};

constexpr int kMaxRects = 7;

// One colour step of a preview group.
struct PaintStep {
  Set set;                 // which colours the step sets
  ColorField fg;           // foreground source (Colors, Foreground)
  ColorField bg;           // background source (Colors, Background)
  int (*derive)(int fg);   // when set: the foreground to use, from fg's value
  Rect rects[kMaxRects];   // painted in this order
};

// The "Highlighted" line of the help window: yellow on white help text,
// else white.
int helpHighlight(int helpFg) { return helpFg == 15 ? 14 : 15; }

// Group A: the menu bar and the open "Window" menu.
constexpr PaintStep MenuPreview[] = {
    {Set::Colors, &R::statusBarFg, &R::statusBarBg, nullptr,
     {{41, 3, 80, 3}, {58, 4, 75, 9}}},                       // bar; menu with a blank each side
    {Set::Foreground, &R::boxBorderFg, nullptr, nullptr,
     {{58, 4, 75, 4}, {59, 4, 59, 9}, {74, 4, 74, 9}, {58, 9, 75, 9}}},  // menu frame
    {Set::Foreground, &R::statusBarHighlight, nullptr, nullptr,
     {{42, 3, 42, 3}, {46, 3, 46, 3}, {53, 3, 53, 3}, {69, 3, 69, 3},    // ≡ E F L
      {61, 6, 61, 6}, {61, 7, 61, 7}, {61, 8, 61, 8}}},                  // N T R
    {Set::Colors, &R::highlightBarFg, &R::highlightBarBg, nullptr,
     {{59, 3, 66, 3}, {60, 5, 73, 5}}},                       // " Window ", "Zoom/unzoom"
    {Set::Foreground, &R::statusBarHighlight, nullptr, nullptr,
     {{60, 3, 60, 3}, {61, 5, 61, 5}}},                       // W Z on the highlight bar
};

// Group B: the two editing windows and the sample lines.
constexpr PaintStep WindowPreview[] = {
    {Set::Colors, &R::inactiveBorderFg, &R::inactiveBorderBg, nullptr,
     {{41, 10, 57, 15}}},                                     // INACTIVE window
    {Set::Colors, &R::activeBorderFg, &R::activeBorderBg, nullptr,
     {{41, 4, 57, 9}}},                                       // ACTIVE window
    {Set::Foreground, &R::normalTextFg, nullptr, nullptr,
     {{41, 21, 80, 21}}},                                     // normal text
    {Set::Foreground, &R::endOfFileFg, nullptr, nullptr,
     {{41, 24, 80, 24}}},                                     // end-of-file marker
    {Set::Colors, &R::activeLineFg, &R::activeLineBg, nullptr,
     {{41, 22, 80, 22}}},                                     // current line
    {Set::Colors, &R::blockFg, &R::blockBg, nullptr,
     {{41, 23, 80, 23}}},                                     // blocked text
};

// Group C: the pop-up window and its prompt field.
constexpr PaintStep PopupPreview[] = {
    {Set::Colors, &R::popupBorderFg, &R::popupBg, nullptr,
     {{41, 16, 75, 20}}},                                     // POP-UP window
    {Set::Foreground, &R::popupBoxFg, nullptr, nullptr,
     {{43, 17, 73, 19}}},                                     // its interior
    {Set::Background, nullptr, &R::popupBoxBg, nullptr,
     {{50, 18, 70, 18}}},                                     // the prompt field
    {Set::Foreground, &R::popupHighlightFg, nullptr, nullptr,
     {{50, 18, 50, 18}}},                                     // its first character
};

// Group D: the help window.
constexpr PaintStep HelpPreview[] = {
    {Set::Colors, &R::helpFg, &R::helpBg, nullptr,
     {{58, 10, 75, 15}}},                                     // HELP window
    {Set::Foreground, &R::helpFg, nullptr, helpHighlight,
     {{60, 14, 73, 14}}},                                     // "  Highlighted "
};

// Sets the step's colours, then paints its rectangles.
void paintStep(const PaintStep& step) {
  auto fg = [&] {
    int value = colorsState.ColorSettings.*step.fg;
    return step.derive ? step.derive(value) : value;
  };
  switch (step.set) {
    case Set::Colors: set_colors(fg(), colorsState.ColorSettings.*step.bg, 0); break;
    case Set::Foreground: set_fg(fg()); break;
    case Set::Background: set_bg(colorsState.ColorSettings.*step.bg); break;
  }
  for (const Rect& r : step.rects) {
    if (r.left == 0) break;
    paint_rect(r.left, r.top, r.right, r.bottom);
  }
}

// Runs a group's steps in order.
void paintSteps(std::span<const PaintStep> steps) {
  for (const PaintStep& step : steps) paintStep(step);
}

// The item whose field `field` is, or -1.
int itemOfField(ColorField field) {
  for (int i = 0; i < kColorItems; ++i)
    if (ColorItems[i].field == field) return i;
  return -1;
}

bool inside(const Rect& r, int row, int col) {
  return col >= r.left && col <= r.right && row >= r.top && row <= r.bottom;
}

}  // namespace

int previewItemAt(int row, int col) {
  // The groups in the order drawColorPreview paints them: the last step that
  // paints the cell decides, by the foreground it sets (the background for a
  // step that sets only that).
  const std::span<const PaintStep> groups[] = {MenuPreview, WindowPreview, PopupPreview, HelpPreview};
  int item = -1;
  for (std::span<const PaintStep> steps : groups)
    for (const PaintStep& step : steps)
      for (const Rect& r : step.rects) {
        if (r.left == 0) break;
        if (inside(r, row, col)) item = itemOfField(step.set == Set::Background ? step.bg : step.fg);
      }
  return item;
}

void drawMenuPreview() { paintSteps(MenuPreview); }

void drawWindowPreview() { paintSteps(WindowPreview); }

void drawPopupPreview() { paintSteps(PopupPreview); }

void drawHelpPreview() { paintSteps(HelpPreview); }

void drawColorPreview() {
  drawMenuPreview();
  drawWindowPreview();
  drawPopupPreview();
  drawHelpPreview();
}
