#include "app/listings.h"

#include <cctype>
#include <cerrno>
#include <string>
#include <algorithm>
#include <vector>

#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "colors/color_screen.h"
#include "colors/color_settings.h"
#include "common/error_box.h"
#include "colors/settings_file.h"

int listKeyBindings(std::FILE* out) {
  loadKeyBindings();
  bool listed = true;  // still within the list, before its first 0
  for (int f = 0; f < kBindableFunctions; ++f) {
    KeyCode code = FunctionKeyCodes[f];
    if (code == 0) listed = false;
    int row = listed ? keyRowOfCode(code) : -1;
    if (std::fprintf(out, "%d\t%s\t%s\n", f, EditorFunctionNames[f], row >= 0 ? KeyTable[row].name : "N/A") < 0)
      return errno;
  }
  return 0;
}

int listColorSettings(std::FILE* out) {
  // The values in force at start-up, as the colour screen begins with them.
  useStartupHelpColors();
  loadColorSettings();
  for (int line = 1; line <= kSettingsLines; ++line)
    if (std::fprintf(out, "%d\t%s\t%d\n", line, settingsLineName(line), settingsLineValue(line)) < 0)
      return errno;
  return 0;
}

namespace {

// ---------------------------------------------------------------------------
// Changes from the command line
// ---------------------------------------------------------------------------

// The code of a function that has no key: no key sends it, and a hot-key
// slot given it matches nothing; the file names its key N/A.
constexpr KeyCode kNoKeyCode = -1;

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

// The code of the key `word` names (kNoKeyCode for N/A); false with `error`
// set when no usable key of the table has that name.
bool keyNamed(const std::string& word, KeyCode& code, std::string& error) {
  if (lowered(word) == "n/a") {
    code = kNoKeyCode;
    return true;
  }
  std::vector<std::string> near;
  for (const KeyBinding& row : KeyTable) {
    if (row.name[0] == '.') continue;
    if (lowered(row.name) == lowered(word)) {
      code = row.code;
      return true;
    }
    if (!word.empty() && contains(row.name, word)) near.push_back(row.name);
  }
  error = "no key '" + word + "' in the key table";
  if (!near.empty()) error += "; keys with that in their names: " + quotedList(near);
  return false;
}

const char* keyNameOf(KeyCode code) {
  int row = keyRowOfCode(code);
  return row >= 0 ? KeyTable[row].name : "N/A";
}

// The end of the bindings' list: functions from here on have no key.
int listEnd() {
  int end = 0;
  while (end < kBindableFunctions && FunctionKeyCodes[end] != 0) ++end;
  return end;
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

// Where the message boxes of a save go while the command line changes files.
std::string* sinkText = nullptr;
void keepMessage(const char* message) {
  std::string text = message;
  text.erase(0, text.find_first_not_of(' '));
  if (sinkText) *sinkText += (sinkText->empty() ? "" : "\n") + text;
}

}  // namespace

int changeSettings(const std::vector<NamedChange>& binds, const std::vector<NamedChange>& colors,
                   std::FILE* out, std::string& error) {
  // Every word is looked up before anything is read or changed.
  struct Bind { int function; KeyCode code; };
  std::vector<Bind> keys;
  for (const NamedChange& b : binds) {
    int f = functionNamed(b.name, error);
    KeyCode code = 0;
    if (f < 0 || !keyNamed(b.value, code, error)) return 2;
    keys.push_back({f, code});
  }
  struct SetColor { int line; int value; };
  std::vector<SetColor> values;
  for (const NamedChange& c : colors) {
    int line = colorNamed(c.name, error);
    if (line == 0) return 2;
    const std::string& v = c.value;
    if (!allDigits(v.substr(v.size() > 1 && v[0] == '-' ? 1 : 0))) {
      error = "'" + v + "' is no number, for " + settingsLineName(line);
      return 2;
    }
    values.push_back({line, std::stoi(v)});
  }

  // The bindings: all of the changes, then the editor's rule over the result.
  loadKeyBindings();
  KeyCode before[kEditorFunctions];
  std::copy(std::begin(FunctionKeyCodes), std::end(FunctionKeyCodes), before);
  std::vector<int> changed;  // functions in the order first given
  for (const Bind& b : keys) {
    if (std::find(changed.begin(), changed.end(), b.function) == changed.end()) changed.push_back(b.function);
    if (b.function >= listEnd()) {
      if (b.code == kNoKeyCode) continue;  // past the list's end it has no key already
      // The functions between the list's end and this one stay without a key.
      for (int g = listEnd(); g < b.function; ++g) FunctionKeyCodes[g] = kNoKeyCode;
    }
    FunctionKeyCodes[b.function] = b.code;
  }
  const int end = listEnd();
  for (int f : changed) {
    KeyCode code = FunctionKeyCodes[f];
    if (f >= end || keyRowOfCode(code) < 0) continue;
    for (int g = 0; g < end; ++g) {
      if (g == f || FunctionKeyCodes[g] != code) continue;
      error = std::string("ERROR: You can only move an active key to one that is not in use.\n") + keyNameOf(code);
      if (std::find(changed.begin(), changed.end(), g) == changed.end())
        error += std::string(" still carries ") + EditorFunctionNames[g];
      else
        error += std::string(" would carry both ") + EditorFunctionNames[std::min(f, g)] + " and " +
                 EditorFunctionNames[std::max(f, g)];
      return 1;
    }
  }

  // The colours: each within what the colour screen steps it through.
  useStartupHelpColors();  // the values in force at start-up
  loadColorSettings();
  std::vector<int16_t> oldValues;
  for (const SetColor& c : values) {
    const ColorItem* item = colorItemOfLine(c.line);
    if (c.value < 0 || c.value > item->maximum) {
      error = std::string(settingsLineName(c.line)) + " takes 0 to " + std::to_string(item->maximum) +
              ", not " + std::to_string(c.value);
      return 1;
    }
  }
  for (int line = 1; line <= kSettingsLines; ++line) oldValues.push_back(settingsLineValue(line));
  for (const SetColor& c : values) ColorSettings.*(colorItemOfLine(c.line)->field) = static_cast<int16_t>(c.value);

  std::string failure;
  sinkText = &failure;
  messageSink = keepMessage;
  int saved = 0;
  if (!keys.empty()) saved = saveKeyBindings();
  if (saved == 0 && !values.empty()) saved = saveColorSettings();
  messageSink = nullptr;
  sinkText = nullptr;
  if (saved != 0) {
    error = failure;
    return 1;
  }
  for (int f : changed) {
    auto shown = [&](const KeyCode* codes) {
      for (int g = 0; g < f; ++g)
        if (codes[g] == 0) return "N/A";
      return codes[f] == 0 ? "N/A" : keyNameOf(codes[f]);
    };
    std::fprintf(out, "%s: %s -> %s\n", EditorFunctionNames[f], shown(before), shown(FunctionKeyCodes));
  }
  std::vector<int> shownLines;
  for (const SetColor& c : values) {
    if (std::find(shownLines.begin(), shownLines.end(), c.line) != shownLines.end()) continue;
    shownLines.push_back(c.line);
    std::fprintf(out, "%s: %d -> %d\n", settingsLineName(c.line), oldValues[c.line - 1],
                 settingsLineValue(c.line));
  }
  return 0;
}
