// Help viewer: the index, keyword and page readers and the pages drawn on
// the headless screen. The input holds up to six parts separated by the
// byte 0x1C (ASCII's file separator):
//
//   index file | help text file | keyword file | topic name | keys | options
//
// A file whose part is missing is not written. A missing topic name is
// "mo_cfg"; the keys are DOS key bytes typed one by one, followed by two
// ESCs; the first byte of the options picks the screen: bits 0-1 the rows
// (25, 28, 43, 50), bit 2 monochrome, bit 3 help colours 0 on 0 (the pages'
// own colours); four more bytes, when there, are the help colours helpFg
// and helpBg as MO.CFG may give them (16 bits each, low byte first).
//
// Help must leave on ESC with the screen, the text state, slot 0 and the
// help slot as they were; the one way out is the program's own fatal exit
// when the keyword file is missing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colors/color_settings.h"
#include "common/config_file.h"
#include "common/help_topic.h"
#include "fuzz_support.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "popups/help.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "popups/popups_state.h"
#include "common/common_state.h"
#include "colors/colors_state.h"

namespace {

constexpr char kSeparator = 0x1C;
constexpr int kRows[] = {25, 28, 43, 50};
constexpr uint8_t kEsc = 27;
// Keys read past this many are not typed: every key redraws a page, and a
// long run of them costs far more than it finds.
constexpr std::size_t kMaxKeys = 64;

enum Part { kIndex, kText, kKeywords, kTopic, kKeys, kOptions };

// The whole of video memory, also the rows below the screen.
std::vector<uint8_t> allVideo() {
  const auto& m = pc::machine();
  return std::vector<uint8_t>(std::begin(m.video), std::end(m.video));
}

// What help must put back.
struct CallerState {
  int16_t win_left, win_top, win_right, win_bottom;
  int16_t cursor_row, cursor_col, fg, bg, border, cursor_state;
  uint8_t shapeStart, shapeEnd;
  bool operator==(const CallerState&) const = default;
};

// The text state now. On a monochrome display the screen layer's context
// restore gives a visible cursor the shape 11-12, not the normal 12-13, so
// the shape is compared on colour displays only.
CallerState callerState() {
  const ScreenState& t = screen_state();
  CallerState s{t.win_left, t.win_top, t.win_right, t.win_bottom, t.cursor_row, t.cursor_col,
                t.fg, t.bg, t.border, t.cursor_state, 0, 0};
  if (t.display_kind != 1) pc::biosGetCursorShape(s.shapeStart, s.shapeEnd);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts = fuzz::splitInput(data, size, kSeparator);
  auto has = [&](Part p) { return parts.size() > static_cast<size_t>(p); };
  uint8_t options = has(kOptions) && !parts[kOptions].empty() ? static_cast<uint8_t>(parts[kOptions][0]) : 0;

  fuzz::enterScratchDir();
  fuzz::clearScratchDir();
  int rows = kRows[options & 3];
  headless::HeadlessBackend& pc = fuzz::freshProgram(rows, (options & 4) != 0);
  init_video();
  if (options & 8) colorsState.ColorSettings.helpFg = colorsState.ColorSettings.helpBg = 0;
  if (has(kOptions) && parts[kOptions].size() >= 5) {
    auto word = [&](size_t at) {
      auto b = [&](size_t i) { return static_cast<uint8_t>(parts[kOptions][i]); };
      return static_cast<int16_t>(b(at) | b(at + 1) << 8);
    };
    colorsState.ColorSettings.helpFg = word(1);
    colorsState.ColorSettings.helpBg = word(3);
  }
  if (has(kIndex)) fuzz::writeFile("t.idx", parts[kIndex]);
  if (has(kText)) fuzz::writeFile("t.hlp", parts[kText]);
  if (has(kKeywords)) fuzz::writeFile("t.kwd", parts[kKeywords]);

  // The topic is also the text the loader upper-cases when the index asks.
  std::string topicText = has(kTopic) ? std::string(parts[kTopic]) : "mo_cfg";
  std::vector<char> topic(topicText.begin(), topicText.end());
  topic.push_back(0);
  int16_t loaded = -1;
  FUZZ_CHECK(fuzz::runGuarded([&] { loaded = loadHelpIndex("t", topic.data()); }) == fuzz::Ending::Returned);
  FUZZ_CHECK(loaded == 0 || loaded == -1);
  FUZZ_CHECK((loaded == 0) == (!popupsState.HelpIndex.empty()));
  if (!popupsState.HelpIndex.empty()) FUZZ_CHECK(std::ssize(popupsState.HelpIndex) > 0);

  // Something on screen and in the text state for help to put back.
  set_colors(3, 1, 2);
  write_text("Screen under help\nsecond line");
  dos::File* mine = dos::open("slot0", "w");
  commonState.ConfigFileSlots[0] = mine;
  ui_state.HotKeyTable.codes[2] = kKeyF1;
  std::vector<uint8_t> video = allVideo();
  CallerState state = callerState();

  if (has(kKeys))
    for (char c : parts[kKeys].substr(0, kMaxKeys)) pc.keys({static_cast<uint8_t>(c)});
  pc.keys({kEsc});
  pc.keys({kEsc});  // in case the keys ended in half an extended key
  commonState.CurrentHelpTopic = topic.data();
  int status = 0;
  fuzz::Ending ending = fuzz::runGuarded(onHelpHotKey, &status);

  if (ending == fuzz::Ending::Exited) {
    // "cannot open file" for the keyword file is the only fatal end.
    FUZZ_CHECK(status == 1);
    FUZZ_CHECK(!popupsState.HelpIndex.empty() && !has(kKeywords) && topic[0] != 0);
  } else {
    FUZZ_CHECK(ending == fuzz::Ending::Returned);  // help ends on ESC
    FUZZ_CHECK(allVideo() == video);
    FUZZ_CHECK(callerState() == state);
    FUZZ_CHECK(ui_state.window_count == 0);
    FUZZ_CHECK(popupsState.helpItems.empty());
    FUZZ_CHECK(popupsState.HelpActive == 0);
    FUZZ_CHECK(ui_state.HotKeyTable.codes[2] == kKeyF1);
    FUZZ_CHECK(commonState.ConfigFileSlots[0] == mine);
    FUZZ_CHECK(!key_waiting());
  }
  commonState.ConfigFileSlots[0] = nullptr;
  dos::close(mine);
  return 0;
}
