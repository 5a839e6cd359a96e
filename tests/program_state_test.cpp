// resetProgramState puts the whole program back as it was at load: after a
// run through every subsystem, every global the program keeps is at its
// load value again, and the same run a second time shows the same.
#include "program_state.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/key_catalogue.h"
#include "app/key_editor.h"
#include "app/start.h"
#include "colors/color_settings.h"
#include "colors/settings_file.h"
#include "common/config_file.h"
#include "common/common_state.h"
#include "common/help_topic.h"
#include "platform/dos/critical.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/help_index.h"
#include "popups/help_menu.h"
#include "popups/help_viewer.h"
#include "popups/launcher_fixture.h"
#include "popups/popups_state.h"
#include "popups/shell.h"
#include "popups/system_info.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "colors/colors_state.h"

namespace {

// Every global of the program, as values to compare.
struct Snapshot {
  // ui
  std::vector<uint8_t> screenBytes;
  int16_t windowCount;
  std::vector<uint8_t> hotKeyBytes;
  int16_t maxLines;
  // app
  std::vector<std::string> keyRows;
  std::vector<KeyCode> functionKeys;
  int16_t taggedKey;
  std::string helpTopic;
  std::vector<const void*> fileSlots;
  dos::SaveResult configSave;
  // colors
  std::vector<uint8_t> colorBytes;
  std::string colorPath;
  // popups
  int16_t helpActive;
  KeyCode savedHelpKey;
  const void* helpIndex;
  int16_t helpIndexCount;
  std::string helpTextPath, helpIndexPath;
  const void* helpItems;
  int16_t systemInfoActive;
  const void* previousVector;
  std::string savedDirectory;
  bool programHelpLoaded, helpFileDirsSet;
  std::vector<std::string> helpFileDirs;
  // DOS
  const void* criticalVector;
  std::size_t faults;
  bool clockSet, heapSet, afterChildSet;
  dos::SaveInProgress saving;

  bool operator==(const Snapshot&) const = default;
};

template <typename T>
std::vector<uint8_t> bytesOf(const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  return {p, p + sizeof value};
}

Snapshot snapshot() {
  Snapshot s;
  s.screenBytes = bytesOf(ui_state.screen);
  s.windowCount = ui_state.window_count;
  s.hotKeyBytes = bytesOf(ui_state.HotKeyTable);
  s.maxLines = ui_state.max_lines;
  for (const KeyBinding& k : KeyTable)
    s.keyRows.push_back(std::string(k.name) + "|" + std::to_string(k.code) + "|" + std::to_string(k.free) +
                        "|" + (k.description ? k.description : "-") + "|" + std::to_string(k.function));
  s.functionKeys.assign(std::begin(FunctionKeyCodes), std::end(FunctionKeyCodes));
  s.taggedKey = TaggedKey;
  s.helpTopic = commonState.CurrentHelpTopic ? commonState.CurrentHelpTopic : "(null)";
  s.fileSlots.assign(std::begin(commonState.ConfigFileSlots), std::end(commonState.ConfigFileSlots));
  s.configSave = commonState.configSave;
  s.colorBytes = bytesOf(colorsState.ColorSettings);
  s.colorPath = colorsState.ColorSettingsPath;
  s.helpActive = popupsState.HelpActive;
  s.savedHelpKey = popupsState.SavedHelpHotKey;
  s.helpIndex = popupsState.HelpIndex.data();
  s.helpIndexCount = static_cast<int16_t>(popupsState.HelpIndex.size());
  s.helpTextPath = popupsState.HelpTextPath;
  s.helpIndexPath = popupsState.HelpIndexPath;
  s.helpItems = popupsState.helpItems.data();
  s.systemInfoActive = popupsState.SystemInfoActive;
  s.previousVector = reinterpret_cast<const void*>(popupsState.PreviousCriticalErrorVector);
  s.savedDirectory = popupsState.SavedWorkingDirectory;
  s.programHelpLoaded = popupsState.programHelpLoaded;
  s.helpFileDirsSet = popupsState.helpFileDirsSet;
  s.helpFileDirs = popupsState.helpFileDirs;
  s.criticalVector = reinterpret_cast<const void*>(dos::getCriticalVector());
  s.faults = dos::dosState.faults.size();
  s.clockSet = dos::dosState.sources.clock != nullptr;
  s.heapSet = dos::dosState.sources.heap != nullptr;
  s.afterChildSet = static_cast<bool>(dos::dosState.sources.afterChild);
  s.saving = dos::dosState.saving;
  return s;
}

// Taken when the test program starts, before any test runs (and after every
// global of the program is constructed).
Snapshot kAtLoad;
class TakeLoadSnapshot : public testing::Environment {
  void SetUp() override { kAtLoad = snapshot(); }
};
[[maybe_unused]] testing::Environment* const kTakeLoadSnapshot =
    testing::AddGlobalTestEnvironment(new TakeLoadSnapshot);

class ProgramStateTest : public LauncherTest {
 protected:
  // What a run shows: the screen each time the program waits for a key, and
  // the tones.
  struct Seen {
    std::vector<std::vector<std::string>> screens;
    int tones = 0;
    int status = -1;
    bool operator==(const Seen&) const = default;
  };

  // One run of the program through every subsystem: the key-binding editor
  // (tag, list, save), help, system information and the shell over it;
  // then the colour screen (a step, a scheme, a save). The help files are
  // the ones the build made.
  Seen scriptedRun() {
    setHelpFileDirs({MO_CFG_HELP_DIR});
    // Figures that stay put, so that two runs can be compared.
    dos::setClock([] { return dos::DateTime{2024, 5, 6, 7, 8}; });
    dos::setHeapFigures([] {
      return dos::HeapFigures{1000, 2000, dos::HeapState::Intact, dos::HeapState::Intact};
    });
    Seen seen;
    auto look = [&] { seen.screens.push_back(headless::screenText()); };
    auto key = [&](int code) {  // then nothing waiting, so that flushes drop nothing
      pc().then(look);
      pc().key(code);
      pc().idle(1);
    };
    // Tag, help and out, system information and out, the shell, the list and
    // out, down, save.
    for (int code : std::initializer_list<int>{'1', 32, 1210, 27, 1201, 27, 1182, 9, 27, 1231, 1211}) key(code);
    key(27);  // leaves the editor: the exit path
    seen.status = testing_support::runToExit(runMoCfg);
    // Down, a colour step, a scheme, save.
    for (int code : std::initializer_list<int>{'2', 1231, 1228, 'd', 1211}) key(code);
    key(27);
    int second = testing_support::runToExit(runMoCfg);
    seen.status = seen.status * 10 + second;
    seen.tones = static_cast<int>(pc().tones.size());
    return seen;
  }
};

TEST_F(ProgramStateTest, ResetPutsEveryGlobalBackToItsLoadValue) {
  Seen first = scriptedRun();
  ASSERT_EQ(first.status, 0) << "both runs end through the exit path";
  auto shown = [&](const std::string& text) {
    for (const auto& rows : first.screens)
      for (const std::string& row : rows)
        if (row.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shown("(ESC) EXIT")) << "help";
  EXPECT_TRUE(shown("07:08")) << "system information";
  EXPECT_FALSE(record("cwd").empty()) << "the shell";
  ASSERT_FALSE(snapshot() == kAtLoad) << "the run changed nothing";
  EXPECT_TRUE(std::filesystem::exists("MO.KEY"));
  EXPECT_TRUE(std::filesystem::exists("MO.CFG"));

  resetProgramState();
  Snapshot after = snapshot();
  EXPECT_EQ(after.screenBytes, kAtLoad.screenBytes);
  EXPECT_EQ(after.windowCount, kAtLoad.windowCount);
  EXPECT_EQ(after.hotKeyBytes, kAtLoad.hotKeyBytes);
  EXPECT_EQ(after.maxLines, kAtLoad.maxLines);
  EXPECT_EQ(after.keyRows, kAtLoad.keyRows);
  EXPECT_EQ(after.functionKeys, kAtLoad.functionKeys);
  EXPECT_EQ(after.taggedKey, kAtLoad.taggedKey);
  EXPECT_EQ(after.helpTopic, kAtLoad.helpTopic);
  EXPECT_EQ(after.fileSlots, kAtLoad.fileSlots);
  EXPECT_TRUE(after.configSave == kAtLoad.configSave);
  EXPECT_EQ(after.colorBytes, kAtLoad.colorBytes);
  EXPECT_EQ(after.colorPath, kAtLoad.colorPath);
  EXPECT_EQ(after.helpActive, kAtLoad.helpActive);
  EXPECT_EQ(after.savedHelpKey, kAtLoad.savedHelpKey);
  EXPECT_EQ(after.helpIndex, kAtLoad.helpIndex);
  EXPECT_EQ(after.helpIndexCount, kAtLoad.helpIndexCount);
  EXPECT_EQ(after.helpTextPath, kAtLoad.helpTextPath);
  EXPECT_EQ(after.helpIndexPath, kAtLoad.helpIndexPath);
  EXPECT_EQ(after.helpItems, kAtLoad.helpItems);
  EXPECT_EQ(after.systemInfoActive, kAtLoad.systemInfoActive);
  EXPECT_EQ(after.previousVector, kAtLoad.previousVector);
  EXPECT_EQ(after.savedDirectory, kAtLoad.savedDirectory);
  EXPECT_EQ(after.programHelpLoaded, kAtLoad.programHelpLoaded);
  EXPECT_EQ(after.helpFileDirsSet, kAtLoad.helpFileDirsSet);
  EXPECT_EQ(after.helpFileDirs, kAtLoad.helpFileDirs);
  EXPECT_EQ(after.criticalVector, kAtLoad.criticalVector);
  EXPECT_EQ(after.faults, kAtLoad.faults);
  EXPECT_EQ(after.clockSet, kAtLoad.clockSet);
  EXPECT_EQ(after.heapSet, kAtLoad.heapSet);
  EXPECT_EQ(after.afterChildSet, kAtLoad.afterChildSet);
  EXPECT_TRUE(after.saving == kAtLoad.saving);
  EXPECT_TRUE(after == kAtLoad);

  // State no snapshot sees (file-scope flags, caches) shows in behaviour:
  // the same run on a fresh machine, with the files removed, looks the same.
  std::filesystem::remove("MO.KEY");
  std::filesystem::remove("MO.CFG");
  machine(25);
  EXPECT_TRUE(scriptedRun() == first);
}

}  // namespace
