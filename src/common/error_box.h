// The message box of the program's screens.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "ui/keyboard.h"

// Shows `message` in a framed black-on-grey box centred on rows 10 to 12 and
// waits for one key, which it returns. A message longer than a row (72
// characters) goes on in more rows (boxRows), the box growing down, and up
// where it must.
KeyCode showErrorBox(const char* message);

// The rows of text the box shows `message` in, at most `most`: wrapped at
// blanks, a word too long for a row (a path) shortened in the middle
// (text_fit.h), the last row ending in "..." where even `most` rows do not
// hold it all.
std::vector<std::string> boxRows(const std::string& message, int most);

// Where the boxes' messages go instead of the screen, for a run without one
// (none: the screen): a function and the target it hands each message to.
// The box then waits for no key and returns ESC.
struct MessageSink {
  void (*deliver)(void* target, const char* message) = nullptr;
  void* target = nullptr;
  explicit operator bool() const { return deliver != nullptr; }
  bool operator==(const MessageSink&) const = default;
};
// Makes `sink` where the boxes' messages go (the shared services' state
// record's messageSink, common_state.h); an empty one, the screen again.
void setMessageSink(MessageSink sink);

// Shows `text` on the screen's bottom row at once, without waiting for a
// key: what a wait that lasts waits for (the row is drawn again later).
void tellOnBottomRow(const std::string& text);

// Asks `question` in the box of showErrorBox until a key of `answers` (upper
// case letters; either case counts) or ESC is pressed: the letter, or 0 for
// ESC. Without a screen (a message sink) nobody can answer: 0 at once.
char askInBox(const std::string& question, const char* answers);

// The first of `forms` that the box holds with "{}" replaced by the most of
// `names` that fit ("A", "A and B", "A, B and C", "A, B and 3 more"): all
// the names in any form before fewer; the last form with one name, whole,
// when none fits (the box then takes more rows).
std::string fitInBox(const std::vector<std::string>& forms, const std::vector<std::string>& names);

// As fitInBox, for a question or a refusal that must name every one of
// `names`: the first form that holds them all in one row; else the first,
// which the box wraps.
std::string fitAllInBox(const std::vector<std::string>& forms, const std::vector<std::string>& names);

// A sink that adds each message to `text`, without its leading blanks, the
// messages one a line.
MessageSink collectMessages(std::string& text);

// `head`, `path` and `tail` for the box, the path shortened in the middle
// (text_fit.h) where a row of the box leaves it too little room (whole for
// a message sink); what does not fit a row goes on in the next.
std::string saveBoxMessage(const std::string& head, const std::string& path, const std::string& tail);

// What the box says when saving `path` failed, and why (`result`).
std::string saveFailureMessage(const char* path, const dos::SaveResult& result);
