/*
 * Turns colour numbers and colour-screen items into the text shown for them, and typed words back
 * into numbers or item indexes. Colour words are compared in one folded form, item words through
 * word_match.h. The item labels come from ColorItems, and nothing is kept between calls.
 */
#include "colors/color_names.h"

#include <cctype>

#include "colors/color_screen.h"
#include "common/word_match.h"

namespace {

constexpr const char* ColorNames[16] = {
    "Black",     "Blue",       "Green",       "Cyan",       "Red",      "Magenta",
    "Brown",     "Light Grey", "Dark Grey",   "Light Blue", "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow",   "White",
};

// A colour name as compared: lower case, without blanks, hyphens and
// underscores, "gray" spelled "grey".
std::string folded(const std::string& name) {
  std::string out;
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (std::size_t at = out.find("gray"); at != std::string::npos) out.replace(at, 4, "grey");
  return out;
}

}  // namespace

const char* colorName(int value) { return value >= 0 && value < 16 ? ColorNames[value] : nullptr; }

std::string colorValueText(int value) {
  const char* name = colorName(value);
  return std::to_string(value) + (name ? std::string(" ") + name : std::string(" (no colour)"));
}

int colorNamed(const std::string& word) {
  // At most two digits reach stoi, so it cannot overflow: "07" gives 7, "16" gives -1 without
  // trying the names.
  if (!word.empty() && word.size() <= 2 && std::isdigit(static_cast<unsigned char>(word[0])) &&
      std::isdigit(static_cast<unsigned char>(word.back()))) {
    int value = std::stoi(word);
    return value < 16 ? value : -1;
  }
  for (int value = 0; value < 16; ++value)
    if (!word.empty() && folded(word) == folded(ColorNames[value])) return value;
  return -1;
}

std::string colorItemName(int item) {
  std::string name = ColorItems[item].label;
  // Erasing the hyphen and the blank after it leaves a single blank between the two parts.
  if (std::size_t at = name.find(" - "); at != std::string::npos) name.erase(at + 1, 2);
  return name;
}

std::vector<int> colorItemsNamed(const std::string& words) {
  // An exact match ends the search, so a name whose words also occur in longer labels still gives
  // one item.
  for (int i = 0; i < kColorItems; ++i)
    if (sameName(ColorItems[i].label, words) || sameName(colorItemName(i), words)) return {i};
  std::vector<int> items;
  for (int i = 0; i < kColorItems; ++i)
    if (holdsEveryWord(ColorItems[i].label, words)) items.push_back(i);
  return items;
}
