// Saves in a real terminal where the directory, the owner, the links or the
// kind of the file make it hard: each keeps the user's work. A save that
// cannot be done shows its box without a beep, the edit stays on screen and
// ESC still leaves with status 0. Needs root (other owners, a device node,
// runs as user 65534); skipped otherwise.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "e2e/fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

std::string statusFor(const char* key) {
  char text[32];
  std::snprintf(text, sizeof text, " %11s │", key);
  return text;
}

struct stat statOf(const std::string& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st;
}

class Saves : public E2eTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    chmod(dir().path().c_str(), 0755);  // user 65534 works below it
  }
  void TearDown() override {
    for (const auto& e : fs::recursive_directory_iterator(dir().path()))
      if (e.is_directory() && !e.is_symlink()) chmod(e.path().c_str(), 0755);
  }

  // Starts mo-cfg in `cwd` (as user 65534 when `nobody`, with a home of its
  // own for the journals of saves in place) and waits for the menu.
  ::testing::AssertionResult startIn(const std::string& cwd, bool nobody) {
    e2e::Options o = options();
    o.cwd = cwd;
    if (nobody) {
      std::string home = dir().file("nobody-home");
      fs::create_directories(home);
      chown(home.c_str(), kNobody, kNobody);
      std::erase_if(o.env, [](const std::string& v) { return v.rfind("HOME=", 0) == 0; });
      o.env.push_back("HOME=" + home);
      // User 65534 runs a copy of the program it can reach.
      o = e2e::asOtherUser(o, kNobody);
    }
    return startAtMenu(o);
  }

  // In the key editor: moves the function of F1 to CTRL-F1 (free in every
  // file these tests start from).
  ::testing::AssertionResult moveF1ToCtrlF1() {
    e2e::Terminal& t = term();
    t.press("1");
    if (!t.waitForText(25, statusFor("F1"))) return ::testing::AssertionFailure() << "no grid:\n" << t.dump();
    t.press("Space");
    if (!t.waitFor([&] { return t.cell(4, 3).blink; }))
      return ::testing::AssertionFailure() << "F1 not tagged:\n" << t.dump();
    for (const char* key : {"F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "CTRL-F1"}) {
      t.press("Down");
      if (!t.waitForText(25, statusFor(key))) return ::testing::AssertionFailure() << key << "\n" << t.dump();
    }
    t.press("Enter");
    if (!t.waitFor([&] {
          return t.rowText(25).rfind(" moved: ", 0) == 0 && t.rowText(25).find(" F1 -> CTRL-F1") != std::string::npos;
        }))
      return ::testing::AssertionFailure() << "not moved:\n" << t.dump();
    // The message goes with the next key, one that does nothing here.
    t.press("x");
    if (!t.waitForText(25, statusFor("CTRL-F1")))
      return ::testing::AssertionFailure() << "the message stays:\n" << t.dump();
    return ::testing::AssertionSuccess();
  }

  // Presses F2 and waits for the beep of a save that worked.
  ::testing::AssertionResult savesWithBeep() {
    int bells = term().bells();
    term().press("F2");
    if (!term().waitFor([&] { return term().bells() > bells; }))
      return ::testing::AssertionFailure() << "no beep:\n" << term().dump();
    return ::testing::AssertionSuccess();
  }

  // Presses F2, expects the box of a failed save ending in `reason` and no
  // beep, closes it with ESC and checks that the screen is back as it was
  // (the edit still there); then ESC leaves with status 0.
  // The box names `reason`; once it is closed, the screen is as it was but
  // for its status row, `statusRow`, which says "<file> not saved".
  ::testing::AssertionResult saveFailsThenLeaves(const std::string& reason, int statusRow, const std::string& file) {
    e2e::Terminal& t = term();
    e2e::Snapshot before = t.snapshot();
    int bells = t.bells();
    t.press("F2");
    if (!t.waitFor([&] { return t.rowText(11).find(" ERROR: Cannot save ") != std::string::npos; }))
      return ::testing::AssertionFailure() << "no box:\n" << t.dump();
    if (t.rowText(11).find(reason) == std::string::npos)
      return ::testing::AssertionFailure() << "box without \"" << reason << "\":\n" << t.dump();
    t.press("Esc");
    if (!t.waitForText(statusRow, " " + file + " not saved"))
      return ::testing::AssertionFailure() << "the status row does not say so:\n" << t.dump();
    const e2e::Snapshot now = t.snapshot();
    const int from = (statusRow - 1) * before.cols;
    std::copy(now.cells.begin() + from, now.cells.begin() + from + before.cols, before.cells.begin() + from);
    if (auto back = screenBackTo(before); !back) return back;
    if (t.bells() != bells) return ::testing::AssertionFailure() << "the failed save beeped";
    return leaveWith("Esc");
  }
};

const char kOneRecord[] = "1210\r\nxx\r\n";  // function 0 on F1
const char kMoved[] = "1245\r\nCTRL-F1\r\n";  // ... moved to CTRL-F1

TEST_F(Saves, WorkIsKeptWhereverTheFileIs) {
  struct Case {
    const char* what;
    bool nobody;
    std::function<void(const std::string& d)> setUp;
    const char* holder;  // the file that holds the save, under d
    std::function<void(const std::string& d)> check;
  };
  auto own = [](const std::string& p, uid_t uid, mode_t mode) {
    ASSERT_EQ(chown(p.c_str(), uid, uid), 0);
    ASSERT_EQ(chmod(p.c_str(), mode), 0);
  };
  auto write = [](const std::string& p) { std::ofstream(p, std::ios::binary) << kOneRecord; };
  const Case cases[] = {
      {"writable MO.KEY in a read-only directory", true,
       [&](const std::string& d) {
         write(d + "/MO.KEY");
         own(d + "/MO.KEY", kNobody, 0644);
         own(d, 0, 0555);
       },
       "MO.KEY", nullptr},
      {"another user's writable MO.KEY in a sticky directory", true,
       [&](const std::string& d) {
         write(d + "/MO.KEY");
         own(d + "/MO.KEY", 0, 0666);
         own(d, 0, 01777);
       },
       "MO.KEY", [](const std::string& d) { EXPECT_EQ(statOf(d + "/MO.KEY").st_uid, 0u); }},
      {"root saves another user's MO.KEY", false,
       [&](const std::string& d) {
         write(d + "/MO.KEY");
         own(d + "/MO.KEY", kNobody, 0640);
       },
       "MO.KEY",
       [](const std::string& d) {
         EXPECT_EQ(statOf(d + "/MO.KEY").st_uid, kNobody);
         EXPECT_EQ(statOf(d + "/MO.KEY").st_gid, kNobody);
         EXPECT_EQ(statOf(d + "/MO.KEY").st_mode & 07777, 0640u);
       }},
      {"MO.KEY with a second hard link", false,
       [&](const std::string& d) {
         write(d + "/MO.KEY");
         fs::create_hard_link(d + "/MO.KEY", d + "/other");
       },
       "other", nullptr},
      {"mo.key as a link to a file not there yet", false,
       [&](const std::string& d) {
         fs::create_directory(d + "/keys");
         fs::create_symlink("keys/mine.key", d + "/mo.key");
       },
       "keys/mine.key", [](const std::string& d) { EXPECT_TRUE(fs::is_symlink(d + "/mo.key")); }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dir().file("case" + std::to_string(n++));
    fs::create_directory(d);
    c.setUp(d);
    ASSERT_TRUE(startIn(d, c.nobody));
    ASSERT_TRUE(moveF1ToCtrlF1());
    ASSERT_TRUE(savesWithBeep());
    ASSERT_TRUE(leaveWith("Esc"));
    // The default bindings were saved when no file was there before.
    std::string saved = e2e::readFile(d + "/" + c.holder);
    if (fs::path(c.holder).filename() == "mine.key")
      EXPECT_NE(saved.find("1245\r\nCTRL-F1\r\n"), std::string::npos) << saved.substr(0, 200);
    else
      EXPECT_EQ(saved, kMoved);
    if (c.check) c.check(d);
    for (const auto& e : fs::directory_iterator(d))
      EXPECT_EQ(e.path().filename().string().find(".mo-cfg."), std::string::npos) << e.path();
  }
}

TEST_F(Saves, ASaveThatCannotBeDoneSaysWhyAndKeepsTheEdit) {
  struct Case {
    const char* what;
    bool nobody;
    std::function<void(const std::string& d)> setUp;
    const char* reason;
  };
  const Case cases[] = {
      {"no file can be created", true, [](const std::string& d) { chmod(d.c_str(), 0555); },
       "MO.KEY: Permission denied"},
      {"mo.key is a FIFO", false, [](const std::string& d) { ASSERT_EQ(mkfifo((d + "/mo.key").c_str(), 0666), 0); },
       "mo.key: Not a regular file"},
      {"MO.KEY links to a copy of /dev/zero", false,
       [](const std::string& d) {
         ASSERT_EQ(mknod((d + "/zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
         fs::create_symlink("zero", d + "/MO.KEY");
       },
       "MO.KEY: Not a regular file"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string d = dir().file("case" + std::to_string(n++));
    fs::create_directory(d);
    c.setUp(d);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(d)) before.push_back(e.path().filename());
    ASSERT_TRUE(startIn(d, c.nobody));
    ASSERT_TRUE(moveF1ToCtrlF1());
    ASSERT_TRUE(saveFailsThenLeaves(c.reason, 25, "MO.KEY"));
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(d)) after.push_back(e.path().filename());
    EXPECT_EQ(after, before);
    for (const auto& name : after)
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(d + "/" + name))) << name << " became a file";
  }
}

TEST_F(Saves, TheColourScreenSavesInAReadOnlyDirectoryAndSaysWhyWhenItCannot) {
  std::string d = dir().file("ro");
  fs::create_directory(d);
  std::ofstream(d + "/MO.CFG", std::ios::binary) << "0\r\n";
  chown((d + "/MO.CFG").c_str(), kNobody, kNobody);
  chmod(d.c_str(), 0555);
  ASSERT_TRUE(startIn(d, true));
  term().press("2");
  ASSERT_TRUE(term().waitForText(25, "Help - Background")) << term().dump();
  term().press("Right");  // status bar foreground 0 -> 1
  ASSERT_TRUE(term().waitFor([&] { return term().cell(3, 44).fg == 1; })) << term().dump();
  ASSERT_TRUE(savesWithBeep());
  ASSERT_TRUE(leaveWith("Esc"));
  std::vector<std::string> lines = e2e::dosLines(e2e::readFile(d + "/MO.CFG"));
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[8], "1");

  // A FIFO in place of mo.cfg: refused, the colours stay on screen.
  std::string f = dir().file("fifo");
  fs::create_directory(f);
  ASSERT_EQ(mkfifo((f + "/mo.cfg").c_str(), 0666), 0);
  ASSERT_TRUE(startIn(f, false));
  term().press("2");
  ASSERT_TRUE(term().waitForText(25, "Help - Background")) << term().dump();
  term().press("Right");
  ASSERT_TRUE(term().waitFor([&] { return term().cell(3, 44).fg == 1; })) << term().dump();
  ASSERT_TRUE(saveFailsThenLeaves("mo.cfg: Not a regular file", 2, "MO.CFG"));
  EXPECT_TRUE(fs::is_fifo(f + "/mo.cfg"));
}

// Reading: a 4 GiB sparse MO.KEY opens the editor at once (its first line
// holds no number: no bindings), and help files that are a FIFO or a link
// to /dev/zero make F1 beep; the next key is answered.
TEST_F(Saves, HugeOrEndlessFilesDoNotHangTheProgram) {
  std::string d = dir().file("sparse");
  fs::create_directory(d);
  { std::ofstream(d + "/MO.KEY", std::ios::binary); }
  fs::resize_file(d + "/MO.KEY", 4ull << 30);
  ASSERT_TRUE(startIn(d, false));
  term().press("1");
  ASSERT_TRUE(term().waitForText(25, statusFor("F1") + " *Not in use*")) << term().dump();
  ASSERT_TRUE(leaveWith("Esc"));

  std::string bin = fs::path(e2e::programPath()).parent_path();
  for (const char* kind : {"FIFO", "link to /dev/zero"}) {
    SCOPED_TRACE(kind);
    std::string h = dir().file(std::string("help-") + kind[0]);
    fs::create_directory(h);
    fs::copy_file(bin + "/mo-cfg.hlp", h + "/mo-cfg.hlp");
    fs::copy_file(bin + "/mo-cfg.idx", h + "/mo-cfg.idx");
    if (kind[0] == 'F')
      ASSERT_EQ(mkfifo((h + "/mo-cfg.kwd").c_str(), 0666), 0);
    else
      fs::create_symlink("/dev/zero", h + "/mo-cfg.kwd");
    ASSERT_TRUE(startIn(h, false));
    int bells = term().bells();
    term().press("F1");
    // The beep, and settled: help has dropped the keys typed while it
    // worked and the menu waits for the next.
    ASSERT_TRUE(term().waitFor([&] { return term().bells() > bells; })) << term().dump();
    term().press("1");
    ASSERT_TRUE(term().waitForText(25, statusFor("F1"))) << term().dump();
    ASSERT_TRUE(leaveWith("Esc"));
  }
}

}  // namespace
