// resetProgramState puts the whole program back as it was at load: after a
// run through every subsystem, each subsystem's record equals its default
// value, which is its value at load, and the same run a second time shows
// the same.
#include "program/program_state.h"

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/start.h"
#include "colors/colors_state.h"
#include "common/common_state.h"
#include "platform/dos/critical.h"
#include "platform/dos/dos_state.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "popups/help_index.h"
#include "popups/launcher_fixture.h"
#include "popups/popups_state.h"
#include "ui/ui_state.h"

namespace {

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

TEST_F(ProgramStateTest, ResetPutsEveryRecordBackToItsLoadValue) {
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
  // The run changed every record.
  ASSERT_NE(ui_state, UiState{});
  ASSERT_NE(commonState, CommonState{});
  ASSERT_NE(colorsState, ColorsState{});
  ASSERT_NE(popupsState, PopupsState{});
  ASSERT_NE(appState, AppState{});
  ASSERT_NE(dos::dosState, dos::DosState{});
  EXPECT_TRUE(std::filesystem::exists("MO.KEY"));
  EXPECT_TRUE(std::filesystem::exists("MO.CFG"));

  resetProgramState();
  EXPECT_EQ(ui_state, UiState{});
  EXPECT_EQ(commonState, CommonState{});
  EXPECT_EQ(colorsState, ColorsState{});
  EXPECT_EQ(popupsState, PopupsState{});
  EXPECT_EQ(appState, AppState{});
  EXPECT_EQ(dos::dosState, dos::DosState{});
  EXPECT_EQ(dos::getCriticalVector(), dos::DosState{}.criticalVector) << "DOS's own handler";

  // State no record holds (file-scope flags, caches) shows in behaviour:
  // the same run on a fresh machine, with the files removed, looks the same.
  std::filesystem::remove("MO.KEY");
  std::filesystem::remove("MO.CFG");
  machine(25);
  EXPECT_TRUE(scriptedRun() == first);
}

}  // namespace
