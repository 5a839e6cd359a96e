// Help files that are no regular files (a FIFO, a link to /dev/zero): F1
// beeps instead of waiting for ever or reading endless lines, and the next
// key is answered.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "common/help_topic.h"
#include "popups/help_test_support.h"
#include "popups/popups_state.h"
#include "ui/key_codes.h"
#include "ui/keyboard.h"
#include "ui/window.h"
#include "ui/ui_state.h"
#include "common/common_state.h"

namespace {

class HelpFileKindsTest : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    alarm(60);  // a help file read that blocks ends the run instead of hanging it
  }
  void TearDown() override {
    alarm(0);
    HelpTest::TearDown();
  }
};

TEST_F(HelpFileKindsTest, F1OverAFifoOrDeviceBeepsAndTheNextKeyIsAnswered) {
  const struct {
    const char* file;
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"t.kwd", "FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"t.kwd", "link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"t.hlp", "FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"t.hlp", "link to /dev/zero", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.what);
    machine(25);
    resetPopupsState();
    setHelpFileDirs({});  // only where the test puts the files
    writeHelp({page("Index", {"text"})}, {1}, {{"index", 1}});
    ASSERT_EQ(loadTestHelp(), 0);  // the index is read while the files are whole
    std::filesystem::remove(root() / c.file);
    c.make(root() / c.file);

    ui_state.HotKeyTable.codes[0] = ui_state.HotKeyTable.codes[1] = -1;
    ui_state.HotKeyTable.codes[2] = kKeyF1;
    ui_state.HotKeyTable.handlers[2] = onHelpHotKey;
    commonState.CurrentHelpTopic = "index";
    auto before = headless::videoSnapshot();
    pc().key(kKeyF1);
    pc().idle(1);
    pc().key('x');
    EXPECT_EQ(get_key(), 'x');
    EXPECT_EQ(pc().tones.size(), 1u);
    EXPECT_EQ(ui_state.window_count, 0);
    EXPECT_EQ(headless::videoSnapshot(), before);
    std::filesystem::remove(root() / c.file);
  }
}

}  // namespace
