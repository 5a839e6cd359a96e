#include "app/change_names.h"

#include <cctype>

#include "app/app_state.h"
#include "app/key_catalogue.h"
#include "colors/color_screen.h"
#include "colors/settings_file.h"

namespace {

std::string lowered(const std::string& s) {
  std::string out;
  for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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
    if (lowered(EditorFunctionNames[f]) == lowered(word)) return f;
    if (contains(EditorFunctionNames[f], word)) {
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

// The MO.CFG line of the colour `word` names (1..32), or 0 with `error` set.
int colorNamed(const std::string& word, std::string& error) {
  std::vector<std::string> near, colours;
  for (int line = 1; line <= kSettingsLines; ++line) {
    const char* name = settingsLineName(line);
    if (lowered(name) == lowered(word)) {
      if (colorItemOfLine(line)) return line;
      error = std::string("'") + name + "' is no colour of the colour screen";
      return 0;
    }
    if (!colorItemOfLine(line)) continue;
    colours.push_back(name);
    if (contains(name, word)) near.push_back(name);
  }
  error = "no colour '" + word + "'; " + (near.empty() ? "the colours: " + quotedList(colours)
                                                          : "colours with that in their names: " + quotedList(near));
  return 0;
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
    int line = colorNamed(c.name, error);
    if (line == 0) return false;
    const std::string& v = c.value;
    if (!allDigits(v.substr(v.size() > 1 && v[0] == '-' ? 1 : 0))) {
      error = "'" + v + "' is no number, for " + settingsLineName(line);
      return false;
    }
    parsed.colors.push_back({line, colorItemOfLine(line), std::stoi(v)});
  }
  return true;
}
