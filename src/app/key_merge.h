// Merging two runs' changes to MO.KEY: this run's changes (what differs from
// what it read) made on what the file holds now, where another program saved
// it meanwhile.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/key_catalogue.h"

// The key of each bindable function, kNoKeyCode (key_moves.h) for none: a
// function past the end of the file's list has none.
using KeyList = std::array<KeyCode, kBindableFunctions>;

// The keys of `codes`, a FunctionKeyCodes list up to its first 0.
KeyList keyListOf(const KeyCode* codes);

// Changes of the two sides that only one side's keys can go with: both gave
// one function different keys, or their moves would put two functions on one
// key. `functions` are all the functions the two sides moved among those keys.
struct KeyConflict {
  std::vector<int> functions;
  bool operator==(const KeyConflict&) const = default;
};

struct KeyMerge {
  KeyList merged{};              // the conflicts with this run's keys until answered
  std::vector<int> fromTheirs;   // functions whose keys the other side changed, kept
  std::vector<KeyConflict> conflicts;
};

// Merges per function: a function only one side changed gets that side's
// key; where both changed keys that are tangled up (sharing a key in any of
// the three lists) and the two sets of changes cannot both hold, a conflict.
// Unless each side alone breaks the rule, merged keeps it once every conflict
// takes one side.
KeyMerge mergeKeyLists(const KeyList& base, const KeyList& mine, const KeyList& theirs);

// Answers `conflict`: its functions get their keys from `theirs` (true) or
// `mine`.
void answerConflict(KeyMerge& merge, const KeyConflict& conflict, const KeyList& mine, const KeyList& theirs,
                    bool keepTheirs);

// Writes `keys` into a FunctionKeyCodes list `codes` (kEditorFunctions
// entries) that ends after its last function with a key, or where both
// `mine` and `theirs` ended, whichever is later.
void storeKeyList(const KeyList& keys, const KeyCode* mine, const KeyCode* theirs, KeyCode* codes);

// The names of `functions`, for a message.
std::vector<std::string> functionNames(const std::vector<int>& functions);
