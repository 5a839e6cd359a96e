#include "popups/help.h"

#include "common/help_topic.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "popups/help_viewer.h"
#include "popups/popups_state.h"
#include "ui/screen.h"

namespace {
constexpr int kHelpSlot = 2;
}  // namespace

void loadProgramHelp() {
  popupsState.programHelpLoaded = true;
  // The index of this program's help never asks for upper case; the text is
  // a scratch copy of the caller's all the same.
  char foldText[] = "mo-cfg";
  loadHelpIndex("mo-cfg", foldText);
}

void onHelpHotKey() {
  TextArea area = current_text_area();
  if (popupsState.HelpActive == 1) return;
  // The help files are looked for when help is first asked for, not at
  // start-up: the search reads the PATH directories, and most runs never
  // open help.
  if (popupsState.HelpIndex.empty() && !popupsState.programHelpLoaded) loadProgramHelp();
  ScreenContext context;
  screen_context(0, &context);
  popupsState.SavedHelpHotKey = hot_key_code(kHelpSlot);
  set_hot_key_code(kHelpSlot, -1);  // the help key now reaches the viewer

  popupsState.HelpActive = 1;
  showHelp(currentHelpTopic());
  popupsState.HelpActive = 0;

  set_text_area(area);
  set_hot_key_code(kHelpSlot, popupsState.SavedHelpHotKey);
  flush_keys();
  screen_context(1, &context);
}
