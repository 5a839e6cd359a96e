#include "common/error_box.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "ui/input_events.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "common/common_state.h"
#include "common/text_fit.h"

void setMessageSink(MessageSink sink) { commonState.messageSink = sink; }

namespace {
// Longest message the box holds on an 80-column screen.
constexpr std::size_t kMaxMessage = 72;
}  // namespace

std::vector<std::string> boxRows(const std::string& message, int most) {
  return fitRows(message, kMaxMessage, static_cast<std::size_t>(std::max(most, 1)));
}

KeyCode showErrorBox(const char* message) {
  if (commonState.messageSink) {
    commonState.messageSink.deliver(commonState.messageSink.target, message);
    return 27;
  }
  ScreenContext ctx;
  screen_context(0, &ctx);
  hide_cursor();
  std::vector<std::string> rows = boxRows(message, screen_state().screen_lines - 2);
  std::size_t widest = 0;
  for (const std::string& row : rows) widest = std::max(widest, row.size());
  int n = static_cast<int>(widest);
  int left = (76 - n) / 2;
  int last = static_cast<int>(rows.size()) - 1;
  // Rows 10 to 12 for one row of text; a taller box goes up as far as it
  // must to stay on the screen.
  int top = std::max(1, std::min(10, screen_state().screen_lines - 2 - last - 1));
  open_window(left, top, left + n + 4, top + 2 + last, 0, 7, 1, 1);
  for (int i = 0; i <= last; ++i) print_text("%s%s", rows[i].c_str(), i < last ? "\n" : "");
  KeyCode key = get_key_or_click();  // a click closes the box as a key does
  close_window();
  screen_context(1, &ctx);
  return key;
}

void tellOnBottomRow(const std::string& text) {
  TextState state = current_text_state();
  use_whole_screen();
  set_text_cursor(screen_state().screen_lines, 1);
  // A long directory is shortened in the middle: the holder and the end of
  // the notice stay on the row.
  print_text("%-79.79s", fitRow(" " + text, 79).c_str());
  set_text_state(state);
  pc::delay(0);  // shown now, while the wait goes on
}

char askInBox(const std::string& question, const char* answers) {
  if (commonState.messageSink) return 0;
  for (;;) {
    KeyCode key = showErrorBox(question.c_str());
    if (key == 27) return 0;
    if (key > 0 && key < 128) {
      char c = static_cast<char>(std::toupper(key));
      if (std::strchr(answers, c)) return c;
    }
  }
}

namespace {

// The first `shown` of `names` as a list, the rest counted.
std::string listed(const std::vector<std::string>& names, std::size_t shown) {
  std::string text;
  const bool counted = shown < names.size();
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += !counted && i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  if (counted) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

std::string filledIn(const std::string& form, const std::string& list) {
  std::string text = form;
  if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, list);
  return text;
}

}  // namespace

std::string fitAllInBox(const std::vector<std::string>& forms, const std::vector<std::string>& names) {
  const std::string all = listed(names, names.size());
  for (const std::string& form : forms)
    if (std::string text = filledIn(form, all); text.size() <= kMaxMessage) return text;
  return filledIn(forms.front(), all);  // the box wraps it
}

std::string fitInBox(const std::vector<std::string>& forms, const std::vector<std::string>& names) {
  if (commonState.messageSink) return fitAllInBox(forms, names);  // a line of its own: nothing need be cut
  for (std::size_t shown = names.size();; --shown) {
    for (const std::string& form : forms)
      if (std::string text = filledIn(form, listed(names, shown)); text.size() <= kMaxMessage) return text;
    if (shown <= 1) break;
  }
  return filledIn(forms.back(), listed(names, names.empty() ? 0 : 1));  // the box wraps it
}

MessageSink collectMessages(std::string& text) {
  return {[](void* target, const char* message) {
            std::string& into = *static_cast<std::string*>(target);
            std::string line = message;
            line.erase(0, line.find_first_not_of(' '));
            into += (into.empty() ? "" : "\n") + line;
          },
          &text};
}

namespace {
// Room a path keeps in a box however long the reason is:
// "/home/ann/.../MO.KEY".
constexpr std::size_t kPathRoom = 20;
}  // namespace

std::string saveBoxMessage(const std::string& head, const std::string& path, const std::string& tail) {
  if (commonState.messageSink) return head + path + tail;  // a line of its own: nothing need be cut
  std::size_t fixed = head.size() + tail.size();
  std::size_t room = std::max(kMaxMessage > fixed ? kMaxMessage - fixed : 0, kPathRoom);
  return head + shortenPath(path, room) + tail;
}

std::string saveFailureMessage(const char* path, const dos::SaveResult& result) {
  std::string head = " ERROR: Cannot save ";
  std::string tail = ": " + dos::describe(result);
  // Without the reason's place (a journal's directory) where the reason
  // alone would fill more than a row of the box.
  if (!commonState.messageSink && tail.size() >= kMaxMessage) tail = ": " + dos::describe(result, true);
  return saveBoxMessage(head, path, tail);
}
