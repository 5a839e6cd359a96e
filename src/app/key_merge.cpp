/*
 * Does a three-way merge of key lists, indexed by function. keyListOf turns a stored list, which
 * ends at its first 0, into a full-length array; mergeKeyLists groups the changed functions by
 * shared keys and accepts or disputes each group whole. answerConflict then settles a disputed
 * group in the merge, and storeKeyList turns the result back into a list ended by 0.
 */
#include "app/key_merge.h"

#include <algorithm>
#include <numeric>

#include "app/key_moves.h"

namespace {

int listEndOf(const KeyCode* codes) {
  int end = 0;
  while (end < kBindableFunctions && codes[end] != 0) ++end;
  return end;
}

// kNoKeyCode does not count as shared, or all functions that lost their key would fall into one
// group.
bool shareKey(const std::array<KeyCode, 3>& a, const std::array<KeyCode, 3>& b) {
  for (KeyCode x : a)
    if (x != kNoKeyCode && std::find(b.begin(), b.end(), x) != b.end()) return true;
  return false;
}

int findRoot(std::vector<int>& parent, int f) {
  while (parent[f] != f) f = parent[f] = parent[parent[f]];
  return f;
}

}  // namespace

KeyList keyListOf(const KeyCode* codes) {
  KeyList keys;
  keys.fill(kNoKeyCode);
  const int end = listEndOf(codes);
  for (int f = 0; f < end; ++f) keys[f] = codes[f];
  return keys;
}

KeyMerge mergeKeyLists(const KeyList& base, const KeyList& mine, const KeyList& theirs) {
  KeyMerge m;
  m.merged = base;
  std::vector<int> changed;
  for (int f = 0; f < kBindableFunctions; ++f)
    if (mine[f] != base[f] || theirs[f] != base[f]) changed.push_back(f);
  // The changes fall into groups tangled up by the keys they touch.
  std::vector<int> parent(kBindableFunctions);
  std::iota(parent.begin(), parent.end(), 0);
  auto keysOf = [&](int f) { return std::array<KeyCode, 3>{base[f], mine[f], theirs[f]}; };
  for (std::size_t i = 0; i < changed.size(); ++i)
    for (std::size_t j = i + 1; j < changed.size(); ++j)
      if (shareKey(keysOf(changed[i]), keysOf(changed[j])))
        parent[findRoot(parent, changed[i])] = findRoot(parent, changed[j]);
  std::vector<bool> done(kBindableFunctions, false);
  for (int f : changed) {
    if (done[f]) continue;
    std::vector<int> group;
    for (int g : changed)
      if (findRoot(parent, g) == findRoot(parent, f)) {
        group.push_back(g);
        done[g] = true;
      }
    // Each function from the side that changed it; both alike, either.
    bool clash = false;
    // Say f has key 1 and g key 2. Mine moves f to 3: if theirs moves g to 1, both hold; if theirs
    // moves g to 3, key 3 is used twice and the group clashes.
    std::vector<KeyCode> used;
    for (int g : group) {
      KeyCode key = mine[g] != base[g] ? mine[g] : theirs[g];
      if (mine[g] != base[g] && theirs[g] != base[g] && mine[g] != theirs[g]) clash = true;
      if (key != kNoKeyCode && std::find(used.begin(), used.end(), key) != used.end()) clash = true;
      used.push_back(key);
      m.merged[g] = key;
    }
    if (clash) {
      // The loop above has already written a mix of both sides, so the whole group is reset.
      for (int g : group) m.merged[g] = mine[g];
      m.conflicts.push_back({group});
      continue;
    }
    for (int g : group)
      if (theirs[g] != base[g] && mine[g] == base[g]) m.fromTheirs.push_back(g);
  }
  // Groups can interleave, as {1, 9} and {4} do, so appending group by group leaves the functions
  // unordered.
  std::sort(m.fromTheirs.begin(), m.fromTheirs.end());
  return m;
}

void answerConflict(KeyMerge& merge, const KeyConflict& conflict, const KeyList& mine, const KeyList& theirs,
                    bool keepTheirs) {
  for (int f : conflict.functions) {
    merge.merged[f] = keepTheirs ? theirs[f] : mine[f];
    if (keepTheirs && theirs[f] != mine[f]) merge.fromTheirs.push_back(f);
  }
  std::sort(merge.fromTheirs.begin(), merge.fromTheirs.end());
}

void storeKeyList(const KeyList& keys, const KeyCode* mine, const KeyCode* theirs, KeyCode* codes) {
  // With ends 10 and 12 and the last key at function 10, end becomes 11. Keyless functions before
  // it keep kNoKeyCode, since a 0 would cut the list short.
  int end = std::min(listEndOf(mine), listEndOf(theirs));
  for (int f = 0; f < kBindableFunctions; ++f)
    if (keys[f] != kNoKeyCode) end = std::max(end, f + 1);
  for (int f = 0; f < kEditorFunctions; ++f) codes[f] = f < end ? keys[f] : 0;
}

std::vector<std::string> functionNames(const std::vector<int>& functions) {
  std::vector<std::string> names;
  for (int f : functions) names.push_back(EditorFunctionNames[f]);
  return names;
}
