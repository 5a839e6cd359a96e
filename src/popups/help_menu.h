// The cross-reference items of the help page on screen and the menu that
// lets the user pick one.
#pragma once

#include <cstdint>

#include "platform/pc/input_event.h"

struct HelpItem {
  int16_t row = 0;     // 1-based row in the page's text area
  int16_t column = 0;  // 1-based column in the text area (0: the blank column left of it)
  int16_t topic = 0;   // topic number to show, or 0 leave help, -1 next page, -2 previous page
  char text[25] = "";  // what the item shows, at most 24 characters

  bool operator==(const HelpItem&) const = default;
};

// The items of the page on screen (the pop-up utilities' state record's
// helpItems, popups_state.h) are made when the page is read and released
// when the item menu ends.

// Makes `count` items (zeroed); false when memory runs out.
bool allocateHelpItems(int count);
// Releases the items.
void releaseHelpItems();

// Runs the item menu over the page's text area (the current window) and
// releases the item table. Returns 0 leave help, -1 next page, -2 previous
// page, or the topic number to show (an item's topic, or 2 for F1).
int16_t runHelpItemMenu(int16_t count, int16_t step, int16_t normalFg, int16_t normalBg,
                        int16_t selectedFg, int16_t selectedBg);

// What a turn of the mouse wheel does in help: -1 next page (towards the
// user), -2 previous page; 0 for any other event.
int16_t helpWheelResult(const pc::InputEvent& event);
