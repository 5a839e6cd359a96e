#include "popups/help_viewer.h"

#include <cstring>
#include <string>

#include "common/config_file.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "popups/help_index.h"
#include "popups/help_page.h"
#include "popups/popups_state.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace {

// What keywordTopic answers when the keyword file is there but is no regular
// file (a FIFO, a device): topic numbers are 16 bits wide.
constexpr int kNoKeywordFile = -100000;

// The topic number the keyword file gives `name`; 1 when it names none;
// kNoKeywordFile when the file cannot be read.
int keywordTopic(const char* name) {
  std::string path = helpKeywordPath();
  if (!openConfigFileIfRegular(path.c_str())) return kNoKeywordFile;
  int topic = 1;
  char line[80];
  while (!dos::eof(configFileSlot())) {
    readConfigLine(line);
    bool match = std::strcmp(line, name) == 0;
    readConfigLine(line);
    if (match) {
      topic = parseConfigNumber(line);
      break;
    }
  }
  closeConfigFile();
  return topic;
}

// Index position of topic `topic`, else of topic 1; -1 when neither is there.
int entryOfTopic(int topic) {
  for (int want : {topic, 1}) {
    for (int i = 0; i < static_cast<int>(popupsState.HelpIndex.size()); ++i)
      if (popupsState.HelpIndex[i].topicNumber == static_cast<double>(want)) return i;
  }
  return -1;
}

}  // namespace

int16_t showHelp(const char* topicName) {
  if (popupsState.HelpIndex.empty()) {
    pc::beep();
    return -1;
  }
  const int lastEntry = static_cast<int>(popupsState.HelpIndex.size()) - 1;
  int rowOffset = screen_state().screen_lines > 25 ? screen_state().popup_row_offset : 0;
  dos::File* savedSlot = configFileSlot();
  TextState before = current_text_state();
  uint8_t shapeStart, shapeEnd;
  pc::biosGetCursorShape(shapeStart, shapeEnd);
  int16_t cursorState = screen_state().cursor_state;
  set_colors(15, 1, screen_state().border);
  hide_cursor();

  int topic = topicName && *topicName ? keywordTopic(topicName) : 1;
  int at = topic == kNoKeywordFile ? -1 : entryOfTopic(topic);
  if (at < 0) pc::beep();
  while (at >= 0) {
    int chosen = showHelpPage(at, rowOffset);
    if (chosen == 0) break;
    if (chosen == kHelpPageDamaged) at = -1;
    else if (chosen == -1) at = at < lastEntry ? at + 1 : lastEntry;
    else if (chosen == -2) at = at > 0 ? at - 1 : 0;
    else at = entryOfTopic(chosen);
    if (at < 0) pc::beep();
  }

  // The caller's cursor and colours, on the whole screen.
  set_text_state(before);
  use_whole_screen();
  set_colors(before.fg, before.bg, screen_state().border);
  pc::biosSetCursorShape(shapeStart, shapeEnd);
  set_cursor_state(cursorState);
  setConfigFileSlot(savedSlot);
  return 0;
}
