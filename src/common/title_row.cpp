/*
 * Builds the title row and its save labels as plain strings; savePart asks for the hot keys anew
 * on each call.
 */
#include "common/title_row.h"

#include "platform/pc/cp437.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"

std::string savePart() { return is_hot_key(kKeyF2) && !is_hot_key(kKeyAltX) ? "(ALT-X) Save" : "(F2) Save"; }

std::string fitTitleRow(const std::vector<std::string>& parts, const std::vector<std::string>& shorter) {
  std::string text;
  for (const std::vector<std::string>* form : {&parts, &shorter})
    for (const char* bar : {" │ "_cp, "│"_cp}) {
      // The shorter parts are tried with the narrow bar alone. Three parts that take 83 columns
      // with blanks round both bars take 79 without, so they keep their full form.
      if (form == &shorter && std::string(bar).size() > 1) continue;
      text = " ";
      for (const std::string& part : *form) text += (&part == &form->front() ? "" : bar) + part;
      if (text.size() <= 80) return text;
    }
  return text.substr(0, 80);
}

std::string unsavedCount(int n, bool brief) {
  if (n == 0) return "";
  const std::string count = " " + std::to_string(n);
  return brief ? count : count + (n == 1 ? " change" : " changes");
}
