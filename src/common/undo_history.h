// Undo and redo for the editing screens: each change keeps the state from
// before it, with what the change was (for the screen to tell), and undo and
// redo walk back and forth between the states.
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

// `State` is what a change changes, `Change` what the screen tells of a
// change beside the two states (nothing by default).
template <class State, class Change = std::monostate>
class UndoHistory {
 public:
  // Keeps `before`, the state a change starts from; a new change forgets
  // what was undone.
  void remember(State before, Change change = {}) {
    undo_.push_back({std::move(before), std::move(change)});
    redo_.clear();
  }
  // Takes the last change back: `now` is kept for redo and becomes the state
  // before the change. The change, or nothing when there is none to undo.
  std::optional<Change> undo(State& now) { return step(undo_, redo_, now); }
  // Makes the last change undone again: as undo, the other way.
  std::optional<Change> redo(State& now) { return step(redo_, undo_, now); }
  bool canUndo() const { return !undo_.empty(); }
  void clear() { *this = UndoHistory{}; }

  bool operator==(const UndoHistory&) const = default;

 private:
  struct Entry {
    State state;
    Change change;
    bool operator==(const Entry&) const = default;
  };
  static std::optional<Change> step(std::vector<Entry>& from, std::vector<Entry>& to, State& now) {
    if (from.empty()) return std::nullopt;
    Entry e = std::move(from.back());
    from.pop_back();
    to.push_back({std::move(now), e.change});
    now = std::move(e.state);
    return e.change;
  }

  std::vector<Entry> undo_;  // the states before each change, oldest first
  std::vector<Entry> redo_;  // the states each undo left, latest last
};
