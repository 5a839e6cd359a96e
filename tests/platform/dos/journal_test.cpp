// The journals of in-place saves, settled at the next start: a torn file gets
// its old text back; a file that changed, went or was replaced since is left
// alone and its old text kept; what is told names the file. A journal whose
// save still holds its lock is left to it; journals of the first format are
// never acted on by a write.
#include "platform/dos/journal.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/files.h"
#include "support/save_result.h"
#include "support/scratch_dir.h"

namespace {

const std::string kOld = "1210\r\nthe old name of F1\r\n";  // longer than the new text
const std::string kNew = "1245\r\nCTRL-F1\r\n";
const std::string kTorn = kNew + kOld.substr(kNew.size());

class JournalTest : public ScratchDirTest {
 protected:
  void TearDown() override {
    for (dos::Journal& j : held_) dos::releaseJournal(j);
    ScratchDirTest::TearDown();
  }
  std::string journals() const { return (root() / "state" / "mo-cfg").string(); }
  std::vector<std::string> left() { return fs::exists(journals()) ? names(journals()) : std::vector<std::string>{}; }
  std::string target() const { return fs::canonical("MO.KEY").string(); }

  // The journal of saving MO.KEY (as it is now) from kOld to kNew, and what
  // writing it came to.
  dos::SaveResult journal(dos::Journal& j) {
    int fd = ::open("MO.KEY", O_RDWR | O_CLOEXEC);
    struct stat st {};
    fstat(fd, &st);
    dos::SaveResult r = dos::writeJournal("MO.KEY", fd, st, kOld, kNew, j);
    ::close(fd);
    return r;
  }
  // A save of MO.KEY that was killed right after writing its journal: the
  // journal stays, its lock is gone. Its name.
  std::string killedSave() {
    dos::Journal j;
    EXPECT_EQ(journal(j), dos::SaveResult{});
    std::string name = fs::path(j.path).filename();
    dos::releaseJournal(j);
    return name;
  }
  // Holds the journal of a save that still runs until the test ends.
  dos::Journal& runningSave() {
    held_.emplace_back();
    EXPECT_EQ(journal(held_.back()), dos::SaveResult{});
    return held_.back();
  }

 private:
  std::vector<dos::Journal> held_;
};

// Rewrites MO.KEY where it is, as a save does.
void rewrite(const std::string& bytes) {
  int fd = ::open("MO.KEY", O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

TEST_F(JournalTest, TheNextStartSettlesWhatAKilledSaveLeft) {
  struct Case {
    const char* what;
    std::function<void(const std::string& journal)> after;  // what happened since the journal was written
    std::string file;                                        // the file then
    bool kept;                                               // the journal kept aside, else gone
    std::string told;                                        // the start of what is told, "" for nothing
  };
  auto put = [](const std::string& bytes) { return [bytes](const std::string&) { rewrite(bytes); }; };
  const Case cases[] = {
      {"torn: the new text over the old one's tail", put(kTorn), kOld, false, "restored "},
      {"torn: half the new text", put(kNew.substr(0, 7) + kOld.substr(7)), kOld, false, "restored "},
      {"torn: the new length reserved, nothing written", put(kOld), kOld, false, ""},
      {"the new text complete", put(kNew), kNew, false, ""},
      {"not touched yet", [](const std::string&) {}, kOld, false, ""},
      {"changed by the user since", put("1210\r\nmy own edit\r\n"), "1210\r\nmy own edit\r\n", true, "has changed"},
      {"removed since", [](const std::string&) { fs::remove("MO.KEY"); }, "", true, "is gone"},
      {"replaced by another file with the torn text",
       [](const std::string&) {
         writeFile("other", kTorn);
         fs::rename("other", "MO.KEY");
       },
       kTorn, true, "was replaced"},
      {"removed and made anew with the torn text (its inode may be reused)",
       [](const std::string&) {
         fs::remove("MO.KEY");
         std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later birth time
         writeFile("MO.KEY", kTorn);
       },
       kTorn, true, "was replaced"},
      {"given a mix of both texts well after the save ended",
       [this](const std::string& journal) {
         // The save's last mark an hour before this change.
         struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
         ASSERT_EQ(utimensat(AT_FDCWD, (journals() + "/" + journal).c_str(), times, 0), 0);
         rewrite(kTorn);
       },
       kTorn, true, "has changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals());
    writeFile("MO.KEY", kOld);
    std::string path = target();
    std::string name = killedSave();
    EXPECT_EQ(left(), std::vector<std::string>{name});
    struct stat js;
    ASSERT_EQ(stat((journals() + "/" + name).c_str(), &js), 0);
    EXPECT_EQ(js.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(journals().c_str(), &js), 0);
    EXPECT_EQ(js.st_mode & 0777, 0700u);
    c.after(name);

    std::vector<std::string> told = dos::recoverInterruptedSaves();
    EXPECT_EQ(readFile("MO.KEY"), c.file);
    EXPECT_EQ(left(), c.kept ? std::vector<std::string>{name + ".kept"} : std::vector<std::string>{});
    if (c.told.empty()) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
      EXPECT_NE(told[0].find(path), std::string::npos) << told[0];
    }
    // Told once: the next start finds nothing to do.
    EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
    if (c.kept) {  // the old text is all there
      EXPECT_NE(readFile(fs::path(journals()) / (name + ".kept")).find(kOld), std::string::npos);
    }
  }
}

// A save that still runs holds its journal's lock: a start leaves the journal
// and the file alone, whatever its pid has become, and settles it once the
// lock is free. A journal that was never completed is removed.
TEST_F(JournalTest, OnlyJournalsWhoseLockIsFreeAreSettled) {
  writeFile("MO.KEY", kOld);
  dos::Journal& running = runningSave();
  rewrite(kTorn);
  EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
  EXPECT_EQ(readFile("MO.KEY"), kTorn);
  EXPECT_EQ(left(), std::vector<std::string>{fs::path(running.path).filename()});

  dos::releaseJournal(running);  // the save is killed
  std::vector<std::string> told = dos::recoverInterruptedSaves();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "restored " + target() + " as it was before an interrupted save");
  EXPECT_EQ(readFile("MO.KEY"), kOld);

  // Killed while its journal was still being written, at any length: the
  // file was not touched yet.
  for (std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{30}, std::size_t{120}}) {
    SCOPED_TRACE("journal cut to " + std::to_string(keep) + " bytes");
    std::string name = killedSave();
    fs::resize_file(journals() + "/" + name, keep);
    EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
    EXPECT_TRUE(left().empty());
    EXPECT_EQ(readFile("MO.KEY"), kOld);
  }
}

// Journals of the first format, named by the pid of their save, recorded no
// birth of the file nor its state: whatever its pid now runs, such a journal
// never leads to a write. A file that holds either text whole needs nothing;
// any other is left as it is and its old text kept.
TEST_F(JournalTest, JournalsOfTheFirstFormatNeverLeadToAWrite) {
  auto firstFormat = [&](const std::string& name, bool complete) {
    struct stat st;
    ASSERT_EQ(stat("MO.KEY", &st), 0);
    char line[200];
    std::snprintf(line, sizeof line, "%ju %ju %zu %016x %zu %016x %zu\n", static_cast<std::uintmax_t>(st.st_dev),
                  static_cast<std::uintmax_t>(st.st_ino), kOld.size(), 0, kNew.size(), 0, target().size());
    std::string data = "mo-cfg journal 1\n" + std::string(line) + target() + kOld + kNew;
    // The checksums as the first format wrote them (FNV-1a, 64 bits).
    auto fnv = [](const std::string& t) {
      std::uint64_t h = 14695981039346656037ull;
      for (unsigned char c : t) h = (h ^ c) * 1099511628211ull;
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
      return std::string(hex);
    };
    std::size_t first = data.find("0000000000000000");
    data.replace(first, 16, fnv(kOld));
    data.replace(data.find("0000000000000000", first + 16), 16, fnv(kNew));
    if (!complete) data.resize(data.size() - 1);
    fs::create_directories(journals());
    chmod(journals().c_str(), 0700);
    writeFile(journals() + "/" + name, data);
  };
  struct Case {
    const char* what;
    std::string name;
    bool complete;
    std::string file;  // before the start and after it
    std::vector<std::string> left;
    bool told;
  };
  const std::string unrelated = "1.journal";  // pid 1 runs, and is no mo-cfg
  const Case cases[] = {
      {"torn, its pid now an unrelated live process", unrelated, true, kTorn, {"1.journal.kept"}, true},
      {"torn, its pid gone", "999999999.journal", true, kTorn, {"999999999.journal.kept"}, true},
      {"the new text complete", unrelated, true, kNew, {}, false},
      {"never completed", unrelated, false, kTorn, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(journals());
    writeFile("MO.KEY", c.file);
    firstFormat(c.name, c.complete);
    std::vector<std::string> told = dos::recoverInterruptedSaves();
    EXPECT_EQ(readFile("MO.KEY"), c.file);
    EXPECT_EQ(left(), c.left);
    ASSERT_EQ(told.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(told[0].find(target()), std::string::npos) << told[0];
      EXPECT_NE(told[0].find("left as it is"), std::string::npos) << told[0];
    }
    EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
  }
}

// The state directory is the user's own, every step of its path: where it
// is not, no journal is written (and the save does not start), and none is
// read. What the user is told names the reason and the place.
TEST_F(JournalTest, NoJournalWithoutAPrivateStateDirectory) {
  writeFile("MO.KEY", kOld);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string problem;  // the start of what the box says after "Cannot save MO.KEY: "
  };
  const Case cases[] = {
      {"the journal directory writable by all",
       [&] {
         fs::create_directories(journals());
         chmod(journals().c_str(), 0777);
       },
       "no private place for its rollback journal: "},
      {"a symbolic link on the way",
       [&] {
         fs::create_directories(root() / "elsewhere");
         fs::create_directory_symlink(root() / "elsewhere", root() / "state");
       },
       "no private place for its rollback journal: "},
      {"a file on the way", [&] { writeFile(root() / "state", ""); }, "no private place for its rollback journal: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root() / "state");
    fs::remove_all(root() / "elsewhere");
    c.setUp();
    dos::Journal j;
    dos::SaveResult r = journal(j);
    EXPECT_FALSE(j.active());
    EXPECT_EQ(r.kind, dos::SaveResult::Kind::NoJournal);
    EXPECT_EQ(r.where, journals());
    EXPECT_EQ(dos::describe(r).rfind(c.problem, 0), 0u) << dos::describe(r);
    EXPECT_TRUE(dos::recoverInterruptedSaves().empty());
    EXPECT_FALSE(fs::exists(root() / "elsewhere" / "mo-cfg"));
  }
}

// Directories missing on the way are made, each the user's alone.
TEST_F(JournalTest, MissingDirectoriesAreMadePrivate) {
  writeFile("MO.KEY", kOld);
  setenv("XDG_STATE_HOME", (root() / "new" / "state").c_str(), 1);
  dos::Journal j;
  EXPECT_EQ(journal(j), dos::SaveResult{});
  EXPECT_TRUE(j.active());
  for (const fs::path& d : {root() / "new", root() / "new" / "state", root() / "new" / "state" / "mo-cfg"}) {
    struct stat st;
    ASSERT_EQ(stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << d;
    EXPECT_EQ(st.st_uid, geteuid()) << d;
  }
  dos::dropJournal(j);
}

// A HOME that is another user's (as `sudo -E` leaves it), or none usable,
// gives way to the effective user's own home.
TEST_F(JournalTest, AnotherUsersHomeIsNotUsed) {
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string own = std::string(pw->pw_dir) + (std::string(pw->pw_dir) == "/" ? "" : "/") + ".local/state/mo-cfg";
  std::string home = getenv("HOME") ? getenv("HOME") : "";
  unsetenv("XDG_STATE_HOME");
  fs::create_directory(root() / "mine");
  setenv("HOME", (root() / "mine").c_str(), 1);
  EXPECT_EQ(dos::journalDirectory(), (root() / "mine" / ".local/state/mo-cfg").string());
  setenv("HOME", "relative/home", 1);
  EXPECT_EQ(dos::journalDirectory(), own);
  if (geteuid() == 0) {
    fs::create_directory(root() / "theirs");
    ASSERT_EQ(chown((root() / "theirs").c_str(), 65534, 65534), 0);
    setenv("HOME", (root() / "theirs").c_str(), 1);
    EXPECT_EQ(dos::journalDirectory(), own);
    setenv("XDG_STATE_HOME", (root() / "theirs").c_str(), 1);
    EXPECT_EQ(dos::journalDirectory(), own);
  }
  setenv("HOME", home.c_str(), 1);
}

}  // namespace
