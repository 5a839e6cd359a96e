// Colours and colour items by name: the 16 colours of the PC text palette
// ("Green", "Light Grey"), the colour screen's items by their labels, as the
// screen's status row shows them and the command line takes them.
#pragma once

#include <string>
#include <vector>

// The name of colour `value` (0 "Black" ... 7 "Light Grey", 8 "Dark Grey" ...
// 15 "White"); nullptr outside 0..15.
const char* colorName(int value);

// A value as the status row shows it: "2 Green"; "20 (no colour)" for a
// value outside 0..15, which only a file can give.
std::string colorValueText(int value);

// The colour `word` names: its number (0..15 in decimal) or its name,
// case-blind, blanks and hyphens aside ("light grey", "LightGrey",
// "light-gray"); -1 when it names none.
int colorNamed(const std::string& word);

// Item i's name (0..22): its label without the " - " ("Normal Text
// Foreground").
std::string colorItemName(int item);

// The items `words` names: the one whose label or name it is exactly
// (case-blind, blanks aside), else every item whose label holds each of its
// words, in any order ("text normal"). Empty when none.
std::vector<int> colorItemsNamed(const std::string& words);
