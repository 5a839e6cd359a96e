// The journals of in-place saves, settled at the next start: a torn file gets
// its old text back; a file that changed, went or was replaced since is left
// alone and its old text kept; what is told names the file.
#include "platform/dos/journal.h"

#include "platform/dos/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

const std::string kOld = "1210\r\nthe old name of F1\r\n";  // longer than the new text
const std::string kNew = "1245\r\nCTRL-F1\r\n";

class JournalTest : public ScratchDirTest {
 protected:
  std::string journals() const { return (root() / "state" / "mo-cfg").string(); }
  std::vector<std::string> left() { return fs::exists(journals()) ? names(journals()) : std::vector<std::string>{}; }
  std::string target() const { return fs::canonical("MO.KEY").string(); }
  // The journal of saving MO.KEY (as `st` describes it) from kOld to kNew.
  static dos::Journal journal(const struct stat& st) {
    dos::Journal j;
    dos::writeJournal("MO.KEY", -1, st, kOld, kNew, j);
    return j;
  }
};

TEST_F(JournalTest, TheNextStartSettlesWhatASaveLeft) {
  const std::string pidName = std::to_string(getpid()) + ".journal";
  struct Case {
    const char* what;
    std::function<void()> after;  // what happened to the file after the journal was written
    std::string file;             // the file then
    std::vector<std::string> journals;
    std::string told;  // the start of the line told, "" for none
  };
  auto put = [](const std::string& bytes) { return [bytes] { writeFile("MO.KEY", bytes); }; };
  std::string torn = kNew + kOld.substr(kNew.size());
  const Case cases[] = {
      {"torn: the new text over the old one's tail", put(torn), kOld, {}, "restored "},
      {"torn: half the new text", put(kNew.substr(0, 7) + kOld.substr(7)), kOld, {}, "restored "},
      {"the new text complete", put(kNew), kNew, {}, ""},
      {"not touched yet", [] {}, kOld, {}, ""},
      {"changed by the user since", put("1210\r\nmy own edit\r\n"), "1210\r\nmy own edit\r\n",
       {pidName + ".kept"}, "has changed"},
      {"removed since", [] { fs::remove("MO.KEY"); }, "", {pidName + ".kept"}, "is gone"},
      {"replaced by another file since",
       [&] {
         writeFile("other", torn);
         fs::rename("other", "MO.KEY");
       },
       torn, {pidName + ".kept"}, "was replaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals());
    writeFile("MO.KEY", kOld);
    std::string path = target();
    struct stat st;
    ASSERT_EQ(stat("MO.KEY", &st), 0);
    dos::Journal j = journal(st);
    ASSERT_TRUE(j.active());
    EXPECT_EQ(left(), std::vector<std::string>{pidName});
    struct stat js;
    ASSERT_EQ(stat(j.path.c_str(), &js), 0);
    EXPECT_EQ(js.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(journals().c_str(), &js), 0);
    EXPECT_EQ(js.st_mode & 0777, 0700u);
    c.after();

    std::vector<std::string> told = dos::recoverInterruptedSaves();
    EXPECT_EQ(readFile("MO.KEY"), c.file);
    EXPECT_EQ(left(), c.journals);
    if (c.told.empty()) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
      EXPECT_NE(told[0].find(path), std::string::npos) << told[0];
    }
    // Told once: the next start finds nothing to do.
    EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
    if (!c.journals.empty()) {  // the old text is all there
      EXPECT_NE(readFile(fs::path(journals()) / c.journals[0]).find(kOld), std::string::npos);
    }
  }
}

// A journal cut short was never complete, so its save never touched the
// file: it just goes. One of a process that still runs is that process's.
TEST_F(JournalTest, IncompleteOrLiveJournalsAreNotActedOn) {
  writeFile("MO.KEY", kOld);
  struct stat st;
  ASSERT_EQ(stat("MO.KEY", &st), 0);
  dos::Journal j = journal(st);
  ASSERT_TRUE(j.active());
  fs::resize_file(j.path, fs::file_size(j.path) - 1);
  writeFile("MO.KEY", kNew.substr(0, 4) + kOld.substr(4));
  EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
  EXPECT_TRUE(left().empty());
  EXPECT_EQ(readFile("MO.KEY"), kNew.substr(0, 4) + kOld.substr(4));

  j = journal(st);
  ASSERT_TRUE(j.active());
  fs::rename(j.path, fs::path(journals()) / "1.journal");  // pid 1 always runs
  EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
  EXPECT_EQ(left(), std::vector<std::string>{"1.journal"});
}

// Without a state directory the user owns alone, no journal is written and
// none is read.
TEST_F(JournalTest, NoJournalWithoutAPrivateStateDirectory) {
  writeFile("MO.KEY", kOld);
  struct stat st;
  ASSERT_EQ(stat("MO.KEY", &st), 0);
  fs::create_directories(journals());
  chmod(journals().c_str(), 0777);
  EXPECT_FALSE(journal(st).active());
  EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
  unsetenv("XDG_STATE_HOME");
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(dos::journalDirectory(), "");
  EXPECT_FALSE(journal(st).active());
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
