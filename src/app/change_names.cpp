#include "app/change_names.h"

#include <cctype>

#include "app/app_state.h"
#include "app/key_catalogue.h"
#include "colors/color_names.h"
#include "colors/color_screen.h"
#include "colors/settings_file.h"
#include "common/word_match.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return lowered(text).find(lowered(part)) != std::string::npos;
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "'" : ", '") + n + "'";
  return out;
}

// "; the nearest: 'A', 'B', 'C'" of `names` for `word`, or "".
std::string nearest(const std::string& word, const std::vector<std::string>& names) {
  const std::vector<std::string> near = nearestNames(word, names);
  return near.empty() ? "" : "; the nearest: " + quotedList(near);
}

bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 5) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The function `word` names, or -1 with `error` set.
int functionNamed(const std::string& word, std::string& error) {
  if (allDigits(word)) {
    int n = std::stoi(word);
    if (n < kBindableFunctions) return n;
    error = "no function number " + word + ": the functions are 0 to 71";
    return -1;
  }
  std::vector<std::string> hits;
  int hit = -1;
  for (int f = 0; f < kBindableFunctions; ++f) {
    if (sameName(EditorFunctionNames[f], word)) return f;
    if (holdsEveryWord(EditorFunctionNames[f], word)) {
      hits.push_back(EditorFunctionNames[f]);
      hit = f;
    }
  }
  if (hits.size() == 1) return hit;
  if (!hits.empty()) {
    error = "'" + word + "' names several functions: " + quotedList(hits);
    return -1;
  }
  std::vector<std::string> names(EditorFunctionNames, EditorFunctionNames + kBindableFunctions);
  error = "no function '" + word + "'" + nearest(word, names) +
          " (mo-cfg --list-keys lists them)";
  return -1;
}

// The KeyTable row of the key `word` names (-1 for N/A), or its code in
// decimal, which names a key the grid has no cell for (`code` gets it, row
// -1); false with `error` set when no usable key of the table has that name.
bool keyNamed(const std::string& word, int& row, KeyCode& code, std::string& error) {
  row = -1;
  code = 0;
  if (lowered(word) == "n/a") return true;
  if (allDigits(word)) {
    const int value = std::stoi(word);
    if (value >= 1 && value <= 32767) {
      row = keyRowOfCode(static_cast<KeyCode>(value));
      if (row < 0) code = static_cast<KeyCode>(value);
      return true;
    }
    error = "no key code " + word + ": a code is 1 to 32767";
    return false;
  }
  std::vector<std::string> near;
  for (int k = 0; k < kKeyTableRows; ++k) {
    const KeyBinding& key = appState.KeyTable[k];
    if (key.name[0] == '.') continue;
    if (lowered(key.name) == lowered(word)) {
      row = k;
      return true;
    }
    if (!word.empty() && contains(key.name, word)) near.push_back(key.name);
  }
  error = "no key '" + word + "' in the key table";
  if (!near.empty()) {
    error += "; keys with that in their names: " + quotedList(near);
    return false;
  }
  std::vector<std::string> names;
  for (int k = 0; k < kKeyTableRows; ++k)
    if (appState.KeyTable[k].name[0] != '.') names.push_back(appState.KeyTable[k].name);
  error += nearest(word, names);
  return false;
}

// The line of MO.CFG that holds colour item i's field.
int lineOfItem(int item) {
  for (int line = 1; line <= kSettingsLines; ++line)
    if (settingsLineField(line) == ColorItems[item].field) return line;
  return 0;
}

// The MO.CFG line (1..32) `word` names: a field name as --list-colors prints
// it (case-blind), or a colour item of the colour screen by its label or its
// words in any order (one item); 0 with `error` set.
int settingNamed(const std::string& word, std::string& error) {
  for (int line = 1; line <= kSettingsLines; ++line)
    if (lowered(settingsLineName(line)) == lowered(word)) return line;
  std::vector<int> items = colorItemsNamed(word);
  if (items.size() == 1 && !word.empty()) return lineOfItem(items.front());
  std::vector<std::string> labels;
  for (int i : items) labels.push_back(ColorItems[i].label);
  if (!items.empty() && !word.empty()) {
    error = "'" + word + "' names several colours: " + quotedList(labels);
    return 0;
  }
  std::vector<std::string> names;
  for (int line = 1; line <= kSettingsLines; ++line) names.push_back(settingsLineName(line));
  for (const ColorItem& item : ColorItems) names.push_back(item.label);
  error = "no colour '" + word + "'" + nearest(word, names) +
          " (mo-cfg --list-colors lists the names; the colour screen's labels do too)";
  return 0;
}

// The value `word` gives line `line`: a decimal number that fits the file's
// 16 bits, or for a colour a colour's name ("green", "light grey") or the
// one name that holds each of its words ("magen"), or "=" and a number (a
// value the colour screen does not give, taken as it stands: `raw`); false
// with `error` set.
bool valueNamed(const std::string& word, int line, int& value, bool& raw, std::string& error) {
  raw = word.size() > 1 && word[0] == '=';
  const std::string number = word.substr(raw ? 1 : 0);
  if (allDigits(number.substr(number.size() > 1 && number[0] == '-' ? 1 : 0))) {
    value = std::stoi(number);
    if (value >= -32768 && value <= 32767) return true;
    error = "'" + word + "' does not fit " + settingsLineName(line) + ": -32768 to 32767";
    return false;
  }
  if (!colorItemOfLine(line) || raw) {
    error = "'" + word + "' is no number, for " + settingsLineName(line);
    return false;
  }
  value = colorNamed(word);
  if (value >= 0) return true;
  std::vector<std::string> names, hits;
  for (int c = 0; c < 16; ++c) {
    names.push_back(colorName(c));
    if (holdsEveryWord(colorName(c), word)) {
      hits.push_back(colorName(c));
      value = c;
    }
  }
  if (hits.size() == 1) return true;
  if (hits.empty())
    error = "'" + word + "' is no number and no colour's name, for " + settingsLineName(line) + nearest(word, names);
  else
    error = "'" + word + "' names several colours, for " + settingsLineName(line) + ": " + quotedList(hits);
  return false;
}

}  // namespace

const ColorItem* colorItemOfLine(int line) {
  ColorField field = settingsLineField(line);
  for (const ColorItem& item : ColorItems)
    if (field && item.field == field) return &item;
  return nullptr;
}

std::string listedValue(int line, int value) {
  const ColorItem* item = colorItemOfLine(line);
  const bool outOfRange = item && (value < 0 || value > item->maximum);
  return (outOfRange ? "=" : "") + std::to_string(value);
}

std::string listedKey(const KeyCode* codes, int f) {
  for (int g = 0; g <= f; ++g)
    if (codes[g] == 0) return "N/A";  // past the end of the list
  const KeyCode code = codes[f];
  if (code == kNoKeyCode) return "N/A";
  const int row = keyRowOfCode(code);
  return row >= 0 ? appState.KeyTable[row].name : std::to_string(code);
}

bool parseChanges(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                  ParsedChanges& parsed, std::string& error) {
  for (const NamedChange& b : binds) {
    int f = functionNamed(b.name, error);
    int row = -1;
    KeyCode code = 0;
    if (f < 0 || !keyNamed(b.value, row, code, error)) return false;
    parsed.moves.push_back({f, row, code});
  }
  for (const NamedChange& c : colors) {
    int line = settingNamed(c.name, error);
    int value = 0;
    bool raw = false;
    if (line == 0 || !valueNamed(c.value, line, value, raw, error)) return false;
    parsed.colors.push_back({line, colorItemOfLine(line), value, raw});
  }
  return true;
}
