#include "popups/help.h"

#include "app/start.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "ui/screen.h"

int16_t HelpActive = 0;
KeyCode SavedHelpHotKey = 0;

namespace {
constexpr int kHelpSlot = 2;
}

void loadProgramHelp() {
  // The index of this program's help never asks for upper case; the text is
  // a scratch copy all the same.
  static char foldText[] = "mo-cfg";
  loadHelpIndex("mo-cfg", foldText);
}

void onHelpHotKey() {
  int16_t area[4] = {screen.win_left, screen.win_top, screen.win_right, screen.win_bottom};
  if (HelpActive == 1) return;
  ScreenContext context;
  screen_context(0, &context);
  SavedHelpHotKey = HotKeyTable.codes[kHelpSlot];
  HotKeyTable.codes[kHelpSlot] = -1;  // the help key now reaches the viewer

  HelpActive = 1;
  showHelp(CurrentHelpTopic);
  HelpActive = 0;

  screen.win_left = area[0];
  screen.win_top = area[1];
  screen.win_right = area[2];
  screen.win_bottom = area[3];
  HotKeyTable.codes[kHelpSlot] = SavedHelpHotKey;
  flush_keys();
  screen_context(1, &context);
}

void resetHelpState() {
  HelpActive = 0;
  SavedHelpHotKey = 0;
  releaseHelpItems();
  resetHelpIndex();
}
