// The title rows of the editing screens: their keys between bars, and how
// many changes are not yet saved.
#pragma once

#include <string>
#include <vector>

// The parts between bars in code page 437, one blank before the first: " A │
// B │ C". Where that is wider than 80 columns the bars lose their blanks
// ("A│B"), then the parts give way to `shorter` (the same parts, some in a
// shorter form); at worst the text is cut at 80.
std::string fitTitleRow(const std::vector<std::string>& parts, const std::vector<std::string>& shorter);

// "(F2) Save"; "(ALT-X) Save" where a hot key that MO.KEY gave F2 takes it
// before the screen sees it, so that only ALT-X saves (and leaves).
std::string savePart();

// What "(F2) Save" is followed by while `n` changes are not saved: " 1
// change", " 3 changes"; "" for none. With `brief`, the number alone.
std::string unsavedCount(int n, bool brief = false);
