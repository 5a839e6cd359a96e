// Saves under real failing file calls, in a real terminal. A preloaded
// library (tests/preload) fails one call of a save with a chosen errno, or
// slows every call while the program is killed: the file is always its old
// text or its new text whole, the user is told when the save did not happen,
// a second hard link still names the file, and the next save is complete.
// The unprivileged path needs root (it hands the file to user 65534).
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Where the file is, which decides how it is saved.
enum class Where {
  Rename,      // the user's own file in a writable directory: a new file renamed over it
  HardLink,    // a file with a second name: rewritten in place
  ReadOnlyDir  // user 65534's file in root's read-only directory: in place
};
// Which file, and how it is saved.
enum class Which { KeysByF2, ColoursByAltX };

struct Setting {
  Where where;
  Which which;
};

std::string describe(const ::testing::TestParamInfo<Setting>& info) {
  const char* where[] = {"Rename", "HardLink", "ReadOnlyDir"};
  return std::string(where[int(info.param.where)]) +
         (info.param.which == Which::KeysByF2 ? "_MoKeyByF2" : "_MoCfgByAltX");
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct stat statOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

// The old texts: longer than what the program writes back, and shorter.
std::string oldText(Which which, bool longer) {
  if (which == Which::KeysByF2)  // function 0 on F1, under a name the program rewrites
    return longer ? "1210\r\nthe key F1, named at length\r\n" : "1210\r\nF1\r\n";
  std::string text;
  for (int line = 0; line < (longer ? 32 : 1); ++line) text += longer ? "0000000000\r\n" : "0\r\n";
  return text;
}

// The outcome of pressing the save key.
enum class Outcome { Saved, Refused, Critical, Ended, Stuck };

class SaveFaults : public E2eTest, public ::testing::WithParamInterface<Setting> {
 protected:
  void SetUp() override {
    if (GetParam().where == Where::ReadOnlyDir && geteuid() != 0) GTEST_SKIP() << "needs root";
    chmod(dir().path().c_str(), 0755);
  }
  void TearDown() override { chmod(work().c_str(), 0755); }

  bool keys() const { return GetParam().which == Which::KeysByF2; }
  std::string work() const { return dir().file("work"); }
  // The home of the runs: the first save makes the journals' directories
  // in it, every one of them part of that save.
  std::string state() const { return dir().file("state"); }
  std::string journals() const { return state() + "/.local/state/mo-cfg"; }
  std::string logs() const { return dir().file("logs"); }
  std::string target() const { return work() + (keys() ? "/MO.KEY" : "/MO.CFG"); }
  std::string armed() const { return logs() + "/armed"; }
  std::string callLog() const { return logs() + "/calls"; }

  // Fresh directories, the file holding `old`.
  void plant(const std::string& old) {
    chmod(work().c_str(), 0755);
    fs::remove_all(work());
    fs::remove_all(state());
    fs::remove_all(logs());
    fs::create_directory(work());
    fs::create_directory(state());
    fs::create_directory(logs());
    chmod(state().c_str(), 0700);
    chmod(logs().c_str(), 0777);
    writeBytes(target(), old);
    switch (GetParam().where) {
      case Where::Rename:  // an attribute the new file must get: fsetxattr is called
        setxattr(target().c_str(), "user.note", "kept", 4, 0);
        break;
      case Where::HardLink:
        fs::create_hard_link(target(), work() + "/other");
        break;
      case Where::ReadOnlyDir:
        ASSERT_EQ(chown(target().c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chown(state().c_str(), kNobody, kNobody), 0);
        chmod(work().c_str(), 0555);
        break;
    }
  }

  // A run in the work directory with the library preloaded; `fail` as
  // FAIL_CALLS_FAIL ("" for none), calls counted once armed() exists.
  e2e::Options runOptions(const std::string& fail, long slowMicros = 0) const {
    e2e::Options o = options({
        "LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB,
        "ASAN_OPTIONS=verify_asan_link_order=0",
        "FAIL_CALLS_PATH=" + dir().path() + "/",
        "FAIL_CALLS_ARMED=" + armed(),
        "FAIL_CALLS_LOG=" + callLog(),
        "FAIL_CALLS_FAIL=" + fail,
        "FAIL_CALLS_SLOW_US=" + std::to_string(slowMicros),
    });
    o.cwd = work();
    std::erase_if(o.env, [](const std::string& v) { return v.rfind("HOME=", 0) == 0; });
    o.env.push_back("HOME=" + state());
    // User 65534 runs copies of the program and the library it can reach.
    if (GetParam().where == Where::ReadOnlyDir) o = e2e::asOtherUser(o, kNobody);
    return o;
  }

  // Starts and makes an edit on the file's screen, up to the save.
  ::testing::AssertionResult startAndEdit(const e2e::Options& o) {
    if (auto started = startAtMenu(o); !started) return started;
    e2e::Terminal& t = term();
    if (keys()) {  // F1's function moved to CTRL-F1, ten keys down
      t.press("1");
      if (!t.waitForText(25, "          F1 │")) return ::testing::AssertionFailure() << t.dump();
      t.press("Space");
      if (!t.waitFor([&] { return t.cell(4, 3).blink; })) return ::testing::AssertionFailure() << t.dump();
      t.press("PgDn");
      if (!t.waitForText(25, "          F6 │")) return ::testing::AssertionFailure() << t.dump();
      t.press("PgDn");
      if (!t.waitForText(25, "     CTRL-F1 │")) return ::testing::AssertionFailure() << t.dump();
      t.press("Enter");
      if (!t.waitFor([&] { return t.rowText(25).find("Not in use") == std::string::npos; }))
        return ::testing::AssertionFailure() << "not moved:\n" << t.dump();
    } else {  // the status bar's foreground from 0 to 1
      t.press("2");
      if (!t.waitForText(25, "Help - Background")) return ::testing::AssertionFailure() << t.dump();
      t.press("Right");
      if (!t.waitFor([&] { return t.cell(3, 44).fg == 1; })) return ::testing::AssertionFailure() << t.dump();
    }
    return ::testing::AssertionSuccess();
  }

  // Presses the save key (again after a refusal or a retry) and waits for
  // what follows.
  Outcome save() {
    e2e::Terminal& t = term();
    int bells = t.bells();
    t.press(keys() ? "F2" : "Alt-x");
    return waitOutcome(bells);
  }
  Outcome waitOutcome(int bells) {
    e2e::Terminal& t = term();
    Outcome seen = Outcome::Stuck;
    t.waitFor([&] {
      if (t.exited()) return (seen = Outcome::Ended), true;
      for (int row = 1; row <= 25; ++row) {
        std::string text = t.rowText(row);
        if (text.find("Abort or Retry") != std::string::npos) return (seen = Outcome::Critical), true;
        if (text.find(" ERROR: Cannot save ") != std::string::npos) return (seen = Outcome::Refused), true;
      }
      if (keys() && t.bells() > bells) return (seen = Outcome::Saved), true;
      return false;
    });
    return seen;
  }

  // The calls the library counted, by name, and whether one failed.
  std::map<std::string, int> countedCalls(bool* failed = nullptr) const {
    std::map<std::string, int> calls;
    std::istringstream in(e2e::readFile(callLog()));
    for (std::string line; std::getline(in, line);) {
      auto space = line.find(' ');
      ++calls[line.substr(0, space)];
      if (failed && space != std::string::npos) *failed = true;
    }
    return calls;
  }

  // What stays true after every run: the hard link shared, no temporary
  // file beside the file, no journal left.
  void checkAround() {
    if (GetParam().where == Where::HardLink) {
      EXPECT_EQ(statOf(target()).st_ino, statOf(work() + "/other").st_ino);
      EXPECT_EQ(statOf(target()).st_nlink, 2u);
    }
    if (GetParam().where == Where::Rename) {
      char value[8] = {};
      EXPECT_EQ(getxattr(target().c_str(), "user.note", value, sizeof value), 4) << "attribute lost";
    }
    if (GetParam().where == Where::ReadOnlyDir) {
      EXPECT_EQ(statOf(target()).st_uid, kNobody);
    }
    for (const auto& e : fs::directory_iterator(work()))
      EXPECT_EQ(e.path().filename().string().find(".mo-cfg."), std::string::npos) << e.path();
    if (fs::exists(journals()))
      for (const auto& e : fs::directory_iterator(journals())) ADD_FAILURE() << "left: " << e.path();
  }

  // A run without faults: the text the save writes, and the calls it makes.
  std::string reference(const std::string& old, std::map<std::string, int>& calls) {
    plant(old);
    EXPECT_TRUE(startAndEdit(runOptions("")));
    writeBytes(armed(), "");
    Outcome o = save();
    unlink(armed().c_str());
    EXPECT_TRUE(o == Outcome::Saved || o == Outcome::Ended) << term().dump();
    if (o == Outcome::Saved) {
      EXPECT_TRUE(leaveWith("Esc"));
    }
    if (o == Outcome::Ended) {
      EXPECT_EQ(term().exitStatus(), 0);
    }
    calls = countedCalls();
    std::string saved = e2e::readFile(target());
    EXPECT_NE(saved, old);
    return saved;
  }
};

// Every counted call of a save, failed in turn with each errno: a device
// error (EIO) brings the critical-error box, answered Abort or Retry.
TEST_P(SaveFaults, OneFailingCallLeavesTheOldOrTheNewTextWhole) {
  struct Error {
    const char* name;
    char answer;  // at the critical-error box
  };
  const Error errors[] = {{"ENOSPC", 0}, {"EDQUOT", 0}, {"EIO", 'a'}, {"EIO", 'r'}};
  int failed = 0;
  for (bool longer : {true, false}) {
    std::string old = oldText(GetParam().which, longer);
    std::map<std::string, int> calls;
    std::string fresh = reference(old, calls);
    for (const auto& [function, count] : calls)
      for (int n = 1; n <= count; ++n)
        for (const Error& e : errors) {
          std::string what = function + ":" + std::to_string(n) + ":" + e.name;
          SCOPED_TRACE(what + (e.answer ? std::string(" answered ") + e.answer : "") +
                       (longer ? ", old text longer" : ", old text shorter"));
          plant(old);
          ASSERT_TRUE(startAndEdit(runOptions(what)));
          writeBytes(armed(), "");
          Outcome o = save();
          if (o == Outcome::Critical) {
            EXPECT_TRUE(e.answer) << "a box for " << e.name;
            int bells = term().bells();
            term().press(e.answer == 'a' ? "a" : "r");
            o = waitOutcome(bells);
            if (e.answer == 'a') {
              EXPECT_EQ(o, Outcome::Ended) << term().dump();
              unlink(armed().c_str());
              EXPECT_EQ(e2e::readFile(target()), old) << "an abort keeps the old file";
              checkAround();
              continue;
            }
          }
          unlink(armed().c_str());
          bool fired = false;
          countedCalls(&fired);
          failed += fired;
          if (o == Outcome::Refused) {
            EXPECT_EQ(e2e::readFile(target()), old);
            term().press("Esc");
            ASSERT_TRUE(term().waitFor([&] { return term().rowText(11).find(" ERROR: ") == std::string::npos; }));
            o = save();  // the next save is complete
          }
          ASSERT_TRUE(o == Outcome::Saved || o == Outcome::Ended) << term().dump();
          if (o == Outcome::Saved) {
            EXPECT_TRUE(leaveWith("Esc"));
          }
          EXPECT_EQ(term().exitStatus(), 0);
          EXPECT_EQ(e2e::readFile(target()), fresh);
          checkAround();
        }
  }
  EXPECT_GT(failed, 0) << "no call failed";
}

// Killed (SIGKILL) at a random moment of a save whose every file call is
// slowed, then started again: the file is the old text or the new one whole.
// One file is enough for each path here.
class KilledSaves : public SaveFaults {};

TEST_P(KilledSaves, AKilledSaveNeverLeavesATornFile) {
  constexpr int kTries = 200;
  constexpr long kSlowMicros = 1000;
  std::string old = oldText(GetParam().which, true);
  std::map<std::string, int> calls;
  std::string fresh = reference(old, calls);
  // The kills fall before the save, within it (each of its calls slowed) and
  // a little after.
  long callsInSave = 0;
  for (const auto& [function, count] : calls) callsInSave += count;
  const long windowMicros = 3000 + callsInSave * kSlowMicros * 3 / 2;
  std::mt19937 random(GetParam().where == Where::Rename ? 1 : 2);
  int oldSeen = 0, newSeen = 0, restored = 0;
  for (int i = 0; i < kTries; ++i) {
    SCOPED_TRACE("try " + std::to_string(i));
    plant(old);
    ASSERT_TRUE(startAndEdit(runOptions("", kSlowMicros)));
    writeBytes(armed(), "");
    term().press("F2");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % windowMicros));
    kill(term().pid(), SIGKILL);
    ASSERT_TRUE(term().waitExit());
    unlink(armed().c_str());
    e2e::Options next = runOptions("");
    next.args.push_back("--list-keys");
    e2e::PlainResult r = e2e::runPlain(next);
    EXPECT_EQ(r.status, 0) << r.err;
    restored += r.err.find("mo-cfg: restored ") != std::string::npos;
    std::string now = e2e::readFile(target());
    ASSERT_TRUE(now == old || now == fresh) << "torn file:\n" << now;
    (now == old ? oldSeen : newSeen)++;
  }
  std::printf("%d kills left the old text (%d of them put back at the next start), %d the new\n", oldSeen,
              restored, newSeen);
}

// Killed at each call of a save in turn, then started again, once showing
// the screens and once listing: a torn file gets its old text back and the
// user is told once, on the menu's bottom row or on standard error.
TEST_P(SaveFaults, AKillAtEachCallIsSettledAtTheNextStart) {
  std::string old = oldText(GetParam().which, true);
  std::map<std::string, int> calls;
  std::string fresh = reference(old, calls);
  int torn = 0, listed = 0;
  for (const auto& [function, count] : calls)
    for (int n = 1; n <= count; ++n) {
      std::string what = function + ":" + std::to_string(n);
      SCOPED_TRACE("killed at " + what);
      plant(old);
      e2e::Options o = runOptions("");
      o.env.push_back("FAIL_CALLS_KILL=" + what);
      ASSERT_TRUE(startAndEdit(o));
      writeBytes(armed(), "");
      term().press(keys() ? "F2" : "Alt-x");
      ASSERT_TRUE(term().waitExit());
      unlink(armed().c_str());
      std::string left = e2e::readFile(target());
      bool wasTorn = left != old && left != fresh;
      torn += wasTorn;
      const std::string told = "restored " + fs::canonical(target()).string() + " as it was before an interrupted save";
      if (listed++ % 2 == 0) {
        e2e::Options next = runOptions("");
        next.args.push_back(keys() ? "--list-keys" : "--list-colors");
        e2e::PlainResult r = e2e::runPlain(next);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, wasTorn ? "mo-cfg: " + told + "\n" : "");
      } else {
        ASSERT_TRUE(startAtMenu(runOptions("")));
        EXPECT_EQ(term().rowTrimmed(25), wasTorn ? told.substr(0, 79) : "") << term().dump();
        ASSERT_TRUE(leaveWith("Esc"));
        ASSERT_TRUE(startAtMenu(runOptions("")));
        EXPECT_EQ(term().rowTrimmed(25), "") << "told twice";
        ASSERT_TRUE(leaveWith("Esc"));
      }
      std::string now = e2e::readFile(target());
      EXPECT_TRUE(now == old || now == fresh) << "torn file:\n" << now;
      if (wasTorn) {
        EXPECT_EQ(now, old);
      }
      // A kill in a save by rename leaves its temporary file for the next
      // save to remove; the journal of one in place is gone already.
      if (GetParam().where != Where::Rename) checkAround();
    }
  if (GetParam().where != Where::Rename) {
    EXPECT_GT(torn, 0) << "no kill tore the file";
  }
}

INSTANTIATE_TEST_SUITE_P(, SaveFaults,
                         ::testing::Values(Setting{Where::Rename, Which::KeysByF2},
                                           Setting{Where::Rename, Which::ColoursByAltX},
                                           Setting{Where::HardLink, Which::KeysByF2},
                                           Setting{Where::HardLink, Which::ColoursByAltX},
                                           Setting{Where::ReadOnlyDir, Which::KeysByF2},
                                           Setting{Where::ReadOnlyDir, Which::ColoursByAltX}),
                         describe);
INSTANTIATE_TEST_SUITE_P(, KilledSaves,
                         ::testing::Values(Setting{Where::Rename, Which::KeysByF2},
                                           Setting{Where::HardLink, Which::KeysByF2},
                                           Setting{Where::ReadOnlyDir, Which::KeysByF2}),
                         describe);

}  // namespace
