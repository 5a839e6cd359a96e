#include "common/error_box.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dos/files.h"
#include "ui/input_events.h"
#include "ui/screen.h"
#include "ui/window.h"
#include "common/common_state.h"

void setMessageSink(MessageSink sink) { commonState.messageSink = sink; }

KeyCode showErrorBox(const char* message) {
  if (commonState.messageSink) {
    commonState.messageSink.deliver(commonState.messageSink.target, message);
    return 27;
  }
  ScreenContext ctx;
  screen_context(0, &ctx);
  hide_cursor();
  int n = static_cast<int>(std::strlen(message));
  int left = (76 - n) / 2;
  open_window(left, 10, left + n + 4, 12, 0, 7, 1, 1);
  print_text("%s", message);
  KeyCode key = get_key_or_click();  // a click closes the box as a key does
  close_window();
  screen_context(1, &ctx);
  return key;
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
// Longest message the box holds on an 80-column screen.
constexpr std::size_t kMaxMessage = 72;
// Room the file's name keeps however long the reason is: "...MO.KEY".
constexpr std::size_t kNameRoom = 9;
}  // namespace

void reportSaveFailure(const char* path, const dos::SaveResult& result) {
  std::string head = " ERROR: Cannot save ";
  std::string tail = ": " + dos::describe(result);
  std::string name = path;
  if (commonState.messageSink) {  // a line of its own: nothing need be cut
    showErrorBox((head + name + tail).c_str());
    return;
  }
  if (head.size() + std::min(name.size(), kNameRoom) + tail.size() > kMaxMessage)
    tail = ": " + dos::describe(result, true);  // the reason without its place
  std::size_t fixed = head.size() + tail.size();
  std::size_t room = std::max(kMaxMessage > fixed ? kMaxMessage - fixed : 0, std::min(name.size(), kNameRoom));
  if (name.size() > room) {
    // Keep the end of the path, which names the file.
    name = room > 3 ? "..." + name.substr(name.size() - (room - 3)) : "";
  }
  std::string message = head + name + tail;
  if (message.size() > kMaxMessage) message.resize(kMaxMessage);
  showErrorBox(message.c_str());
}
