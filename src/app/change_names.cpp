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
  if (hits.empty()) error = "no function '" + word + "' (mo-cfg --list-keys lists them)";
  else error = "'" + word + "' names several functions: " + quotedList(hits);
  return -1;
}

// The KeyTable row of the key `word` names (-1 for N/A); false with `error`
// set when no usable key of the table has that name.
bool keyNamed(const std::string& word, int& row, std::string& error) {
  if (lowered(word) == "n/a") {
    row = -1;
    return true;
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
  if (!near.empty()) error += "; keys with that in their names: " + quotedList(near);
  return false;
}

// The colour item that line `line` of MO.CFG is, or nullptr.
const ColorItem* colorItemOfLine(int line) {
  ColorField field = settingsLineField(line);
  for (const ColorItem& item : ColorItems)
    if (field && item.field == field) return &item;
  return nullptr;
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
  if (items.empty() || word.empty())
    error = "no colour '" + word + "' (mo-cfg --list-colors lists the names; the colour screen's labels do too)";
  else
    error = "'" + word + "' names several colours: " + quotedList(labels);
  return 0;
}

// The value `word` gives line `line`: a decimal number that fits the file's
// 16 bits, or for a colour a colour's name ("green", "light grey"); false
// with `error` set.
bool valueNamed(const std::string& word, int line, int& value, std::string& error) {
  if (allDigits(word.substr(word.size() > 1 && word[0] == '-' ? 1 : 0))) {
    value = std::stoi(word);
    if (value >= -32768 && value <= 32767) return true;
    error = "'" + word + "' does not fit " + settingsLineName(line) + ": -32768 to 32767";
    return false;
  }
  if (colorItemOfLine(line)) {
    value = colorNamed(word);
    if (value >= 0) return true;
    error = "'" + word + "' is no number and no colour's name, for " + settingsLineName(line);
    return false;
  }
  error = "'" + word + "' is no number, for " + settingsLineName(line);
  return false;
}

}  // namespace

bool parseChanges(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                  ParsedChanges& parsed, std::string& error) {
  for (const NamedChange& b : binds) {
    int f = functionNamed(b.name, error);
    int row = -1;
    if (f < 0 || !keyNamed(b.value, row, error)) return false;
    parsed.moves.push_back({f, row});
  }
  for (const NamedChange& c : colors) {
    int line = settingNamed(c.name, error);
    int value = 0;
    if (line == 0 || !valueNamed(c.value, line, value, error)) return false;
    parsed.colors.push_back({line, colorItemOfLine(line), value});
  }
  return true;
}
