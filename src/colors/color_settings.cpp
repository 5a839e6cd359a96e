/*
 * Keeps the built-in schemes as a table of member pointers and copies them, or the start-up help
 * colours, into the shared colorsState record. Changes are made in memory only; MO.CFG is not
 * touched here. Each row names its own field, so row order does not affect the result.
 */
#include "colors/color_settings.h"

#include "colors/colors_state.h"
#include "colors/settings_file.h"

namespace {
using R = ColorSettingsRecord;
constexpr int16_t keep = kKeepColor;
}  // namespace

// ---------------------------------------------------------------------------
// The built-in schemes, in the order D applies them
// ---------------------------------------------------------------------------

const ColorSchemeRow ColorSchemes[kSchemeFields] = {
    //  field                    1   2   3   4
    {&R::statusBarFg,        {0, 0, 0, 14}},
    {&R::statusBarBg,        {7, 3, 7, 1}},
    {&R::statusBarHighlight, {15, 11, 11, 11}},
    {&R::highlightBarFg,     {7, 15, 15, 14}},
    {&R::highlightBarBg,     {0, 4, 3, 5}},
    {&R::boxBorderFg,        {0, 8, 8, 7}},
    {&R::activeBorderFg,     {7, 0, 3, 3}},
    {&R::activeBorderBg,     {0, 7, 1, 0}},
    {&R::inactiveBorderFg,   {7, 6, 6, 6}},
    {&R::inactiveBorderBg,   {0, 7, 1, 0}},
    {&R::normalTextFg,       {7, 0, 7, 7}},
    {&R::activeLineFg,       {7, 1, 10, 2}},
    {&R::activeLineBg,       {keep, keep, keep, 0}},
    {&R::blockFg,            {15, 15, 14, 14}},
    {&R::blockBg,            {0, 1, 0, 0}},
    {&R::endOfFileFg,        {15, 11, 13, 15}},
    {&R::popupBorderFg,      {0, 15, 15, 15}},
    {&R::popupBg,            {7, 6, 5, 6}},
    {&R::popupBoxFg,         {15, 14, 14, 14}},
    {&R::popupBoxBg,         {0, 1, 1, 1}},
    {&R::popupHighlightFg,   {15, 11, 11, 11}},
    {&R::helpFg,             {0, 15, 15, 15}},
    {&R::helpBg,             {7, 4, 4, 4}},
};

// A reference to the live record, so later edits show through it.
const ColorSettingsRecord& colorSettings() { return colorsState.ColorSettings; }

// Matches the record's own defaults, so a fresh record stays unchanged.
void useStartupHelpColors() {
  colorsState.ColorSettings.helpFg = kStartupHelpFg;
  colorsState.ColorSettings.helpBg = kStartupHelpBg;
}

void applyColorScheme(int k) {
  // Must come before the lookup, since k - 1 indexes values[0..3].
  if (k < 1 || k > kColorSchemes) return;
  for (const ColorSchemeRow& row : ColorSchemes) {
    int16_t value = row.values[k - 1];
    // Schemes 1 to 3 keep activeLineBg: a loaded 3 survives them, but scheme 4 sets 0, which then
    // stays when D wraps to 1.
    if (value != kKeepColor) colorsState.ColorSettings.*row.field = value;
  }
}
