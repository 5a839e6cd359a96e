// The rollback journal of in-place saves under what a hostile system or an
// unlucky user brings: a journal left by a killed save is acted on only when
// the file is provably the same file in the state that save left; a live
// save's journal is left to it; a save that cannot make its journal durable
// changes nothing and says why; another user's home is never written. Real
// runs of the program, a real file system (a small tmpfs for a full one), a
// preloaded library that kills the program at a chosen call. Needs root
// (tmpfs, other owners); skipped otherwise.
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Function 0 on F1 under a long name, which --bind 0 CTRL-F1 rewrites
// shorter: a save killed before it cuts the file to length leaves it torn.
const std::string kOld = "1210\r\nthe key F1, named at length\r\n";
const std::string kNew = "1245\r\nCTRL-F1\r\n";
const std::string kTorn = kNew + kOld.substr(kNew.size());

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Rewrites `path` where it is (same inode), as another program might.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// A child process that holds an flock on `path` until the object goes.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      pause();
      _exit(0);
    }
    // Its end of the pipe closed here, a child that dies unready ends the
    // read too.
    ::close(ready[1]);
    char ok = 0;
    held_ = ::read(ready[0], &ok, 1) == 1 && ok == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  void release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool held() const { return held_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

class JournalFaults : public E2eTest {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
  }

  std::string work() const { return dir().file("work"); }
  std::string home() const { return dir().file("home"); }
  std::string journals() const { return home() + "/.local/state/mo-cfg"; }
  std::string target() const { return work() + "/MO.KEY"; }

  // A fresh MO.KEY holding kOld with a second hard link, so that it is
  // saved in place, and a fresh home.
  void plant() {
    fs::remove_all(work());
    fs::remove_all(home());
    fs::create_directories(work());
    fs::create_directories(home());
    writeBytes(target(), kOld);
    fs::create_hard_link(target(), work() + "/other");
    writeBytes(colours(), kOldColours);
    fs::create_hard_link(colours(), work() + "/other.cfg");
  }
  std::string colours() const { return work() + "/MO.CFG"; }
  const std::string kOldColours = [] {
    std::string text;
    for (int line = 0; line < 32; ++line) text += "0\r\n";
    return text;
  }();

  // A run in the work directory with the home home(); `env` added.
  e2e::Options runOptions(std::vector<std::string> args, std::vector<std::string> env = {}) const {
    e2e::Options o = options(std::move(env));
    std::erase_if(o.env, [](const std::string& v) { return v.rfind("HOME=", 0) == 0; });
    o.env.push_back("HOME=" + home());
    o.cwd = work();
    o.args = std::move(args);
    return o;
  }
  e2e::PlainResult bind(std::vector<std::string> env = {}) {
    return e2e::runPlain(runOptions({"--bind", "0", "CTRL-F1"}, std::move(env)));
  }
  e2e::PlainResult listKeys(std::vector<std::string> env = {}) {
    return e2e::runPlain(runOptions({"--list-keys"}, std::move(env)), 5000);
  }

  // A --bind killed as it is about to cut MO.KEY to its new length: the
  // file torn, its journal left. The journal's name. The calls on files
  // under `counted` count, and `env` is added.
  std::string killedSave(std::string counted = {}, std::vector<std::string> env = {}) {
    env.insert(env.begin(), {"LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0",
                             "FAIL_CALLS_PATH=" + (counted.empty() ? target() : counted),
                             "FAIL_CALLS_KILL=ftruncate:1"});
    e2e::PlainResult r = bind(env);
    EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
    EXPECT_EQ(e2e::readFile(target()), kTorn);
    std::vector<std::string> left = namesIn(journals());
    EXPECT_EQ(left.size(), 1u);
    return left.empty() ? "" : left[0];
  }
};

// The next start after a killed save: the old text is put back only where
// the file is provably the one the save left; otherwise the file stays as it
// is, the journal is kept aside and the user is told, once.
TEST_F(JournalFaults, AJournalLeftBehindIsActedOnOnlyWhenProvable) {
  pid_t unrelated = fork();  // a live process that is no mo-cfg
  if (unrelated == 0) {
    pause();
    _exit(0);
  }
  ASSERT_GT(unrelated, 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{unrelated};
  const std::string unrelatedName = std::to_string(unrelated) + ".journal";

  struct Case {
    const char* what;
    std::function<void(const std::string& journal)> after;  // what happened since the kill
    std::string file;                                        // MO.KEY after the next start
    std::string kept;                                        // the journal kept aside under this name, "" gone
    std::string told;                                        // what the start tells, in part
  };
  const Case cases[] = {
      {"nothing since: the torn file is put back", [](const std::string&) {}, kOld, "",
       "restored " + target() + " as it was before an interrupted save"},
      {"the journal named by a pid that an unrelated live process now has",
       [&](const std::string& journal) { fs::rename(journals() + "/" + journal, journals() + "/" + unrelatedName); },
       kOld, "", "restored "},
      {"a journal of the first format, its pid an unrelated live process",
       [&](const std::string& journal) {
         // As the previous version wrote it: device and inode only.
         struct stat st;
         ASSERT_EQ(stat(target().c_str(), &st), 0);
         fs::remove(journals() + "/" + journal);
         auto fnv = [](const std::string& t) {
           std::uint64_t h = 14695981039346656037ull;
           for (unsigned char c : t) h = (h ^ c) * 1099511628211ull;
           char hex[17];
           std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
           return std::string(hex);
         };
         std::string path = fs::canonical(target());
         std::string head = std::to_string(st.st_dev) + " " + std::to_string(st.st_ino) + " " +
                            std::to_string(kOld.size()) + " " + fnv(kOld) + " " + std::to_string(kNew.size()) + " " +
                            fnv(kNew) + " " + std::to_string(path.size()) + "\n";
         writeBytes(journals() + "/" + unrelatedName, "mo-cfg journal 1\n" + head + path + kOld + kNew);
       },
       kTorn, unrelatedName + ".kept", "left as it is"},
      {"the file removed and made anew with the torn bytes (its inode may be reused)",
       [&](const std::string&) {
         struct stat before, after;
         stat(target().c_str(), &before);
         fs::remove(target());
         fs::remove(work() + "/other");
         std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later birth
         writeBytes(target(), kTorn);
         fs::create_hard_link(target(), work() + "/other");
         stat(target().c_str(), &after);
         std::printf("the new MO.KEY %s the old one's inode\n", after.st_ino == before.st_ino ? "got" : "did not get");
       },
       kTorn, ".kept", "was replaced"},
      {"the file given a mix of both texts after the save had ended",
       [&](const std::string&) {
         std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         rewriteInPlace(target(), kNew.substr(0, 4) + kOld.substr(4));
       },
       kNew.substr(0, 4) + kOld.substr(4), ".kept", "has changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant();
    std::string journal = killedSave();
    ASSERT_FALSE(journal.empty());
    c.after(journal);

    e2e::PlainResult r = listKeys();
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(e2e::readFile(target()), c.file);
    std::vector<std::string> left = namesIn(journals());
    if (c.kept.empty()) {
      EXPECT_TRUE(left.empty()) << left[0];
    } else {
      ASSERT_EQ(left.size(), 1u);
      std::string expected = c.kept[0] == '.' ? journal + c.kept : c.kept;
      EXPECT_EQ(left[0], expected);
      EXPECT_NE(e2e::readFile(journals() + "/" + left[0]).find(kOld), std::string::npos) << "old text lost";
    }
    // Told once.
    r = listKeys();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(e2e::readFile(target()), c.file);
  }
}

// A save held at the critical-error box holds its journal: a second start
// meanwhile leaves file and journal alone, and the abort puts the old text
// back.
TEST_F(JournalFaults, ALiveSavesJournalIsLeftToIt) {
  plant();
  ASSERT_TRUE(startAtMenu(runOptions({}, {"LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB, "ASAN_OPTIONS=verify_asan_link_order=0",
                                          "FAIL_CALLS_PATH=" + target(), "FAIL_CALLS_FAIL=ftruncate:1:EIO"})));
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(25, "          F1 │")) << t.dump();
  t.press("Space");
  ASSERT_TRUE(t.waitFor([&] { return t.cell(4, 3).blink; })) << t.dump();
  for (const char* status : {"          F6 │", "     CTRL-F1 │"}) {
    t.press("PgDn");
    ASSERT_TRUE(t.waitForText(25, status)) << t.dump();
  }
  t.press("Enter");
  ASSERT_TRUE(t.waitFor([&] { return t.rowText(25).find("Not in use") == std::string::npos; })) << t.dump();
  t.press("F2");
  ASSERT_GT(waitForTextAnywhere("Abort or Retry"), 0) << t.dump();
  std::string during = e2e::readFile(target());
  EXPECT_NE(during, kOld) << "the save had not begun to write";
  ASSERT_EQ(namesIn(journals()).size(), 1u);

  e2e::PlainResult r = listKeys();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::readFile(target()), during);
  EXPECT_EQ(namesIn(journals()).size(), 1u);

  t.press("a");
  ASSERT_TRUE(t.waitExit());
  EXPECT_EQ(e2e::readFile(target()), kOld);
  EXPECT_TRUE(namesIn(journals()).empty());
}

// Where no journal can be made durable the save does not start: the file
// stays as it was, the user is told why (the box on the screen, standard
// error and status 1 for --bind and --set-color), and a save works again
// once there is.
TEST_F(JournalFaults, ASaveThatCannotBeJournalledChangesNothing) {
  struct Case {
    const char* what;
    std::function<bool()> setUp;  // false: cannot be set up here
    std::string reason;           // the end of "Cannot save ...MO.KEY: "
    std::function<void()> undo;   // makes a journal possible again
  };
  auto unmount = [this] { umount2(home().c_str(), MNT_DETACH); };
  struct Unmount {  // however the test ends
    std::function<void()> f;
    ~Unmount() { f(); }
  } atEnd{unmount};
  const Case cases[] = {
      {"a full file system for the journal",
       [&] {
         // The home on a small file system, filled up once the journals'
         // directory is there.
         if (mount("mo-cfg-test", home().c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) return false;
         fs::create_directories(journals());
         for (const std::string& d : {home() + "/.local", home() + "/.local/state", journals()}) chmod(d.c_str(), 0700);
         std::ofstream fill(home() + "/fill", std::ios::binary);
         std::string block(4096, 'x');
         while (fill.write(block.data(), block.size()) && fill.flush()) {
         }
         for (int i = 0; i < 64; ++i) std::ofstream(home() + "/f" + std::to_string(i), std::ios::binary) << 'x';
         return true;
       },
       "no room for its rollback journal in ~/.local/state/mo-cfg", [&] { fs::remove(home() + "/fill"); }},
      {"the journal directory writable by all",
       [&] {
         fs::create_directories(journals());
         chmod(journals().c_str(), 0777);
         return true;
       },
       "no private place for its rollback journal: ~/.local/state/mo-cfg",
       [&] { chmod(journals().c_str(), 0700); }},
      {"a symbolic link on the way to it",
       [&] {
         fs::create_directories(dir().file("elsewhere"));
         fs::create_directory_symlink(dir().file("elsewhere"), home() + "/.local");
         return true;
       },
       "no private place for its rollback journal: ~/.local/state/mo-cfg",
       [&] { fs::remove(home() + "/.local"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant();
    if (!c.setUp()) {
      ADD_FAILURE() << "cannot set up: " << std::strerror(errno);
      continue;
    }
    e2e::PlainResult r = bind();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mo-cfg: ERROR: Cannot save " + fs::canonical(target()).string() + ": " + c.reason),
              std::string::npos)
        << r.err;
    EXPECT_EQ(e2e::readFile(target()), kOld);
    r = e2e::runPlain(runOptions({"--set-color", "statusBarBg", "1"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("mo-cfg: ERROR: Cannot save " + fs::canonical(colours()).string() + ": " + c.reason),
              std::string::npos)
        << r.err;
    EXPECT_EQ(e2e::readFile(colours()), kOldColours);

    ASSERT_TRUE(startAtMenu(runOptions({})));
    e2e::Terminal& t = term();
    t.press("1");
    ASSERT_TRUE(t.waitForText(25, "          F1 │")) << t.dump();
    t.press("F2");
    int row = waitForTextAnywhere(" ERROR: Cannot save ");
    ASSERT_GT(row, 0) << t.dump();
    EXPECT_NE(boxText(row).find("/MO.KEY: " + c.reason), std::string::npos) << t.dump();
    EXPECT_EQ(e2e::readFile(target()), kOld);
    t.press("Esc");
    ASSERT_TRUE(t.waitFor([&] { return t.rowText(row).find(" ERROR: ") == std::string::npos; })) << t.dump();
    EXPECT_TRUE(leaveWith("Esc"));

    c.undo();
    r = bind();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(target()), kNew);
    EXPECT_EQ(e2e::readFile(work() + "/other"), kNew);
    r = e2e::runPlain(runOptions({"--set-color", "statusBarBg", "1"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(e2e::readFile(work() + "/other.cfg"), kOldColours);
    unmount();
  }
}

// Root with another user's HOME (as sudo -E or su -m leave it), whose
// ~/.local is a symbolic link: a save in place makes nothing in that home
// nor where the link points; its journal goes under root's own home (here a
// scratch directory mounted over it, in a mount namespace of the run's own).
TEST_F(JournalFaults, RootWithAnotherUsersHomeLeavesThatHomeAlone) {
  const passwd* pw = getpwuid(0);
  ASSERT_NE(pw, nullptr);
  const std::string rootHome = pw->pw_dir;
  if (system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "no mount namespaces here";
  plant();
  const std::string theirs = home(), pointed = dir().file("pointed"), ours = dir().file("root-home");
  fs::create_directories(pointed);
  fs::create_directories(ours);
  chmod(ours.c_str(), 0700);
  fs::create_directory_symlink(pointed, theirs + "/.local");
  ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(pointed.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(lchown((theirs + "/.local").c_str(), kNobody, kNobody), 0);

  for (bool stateHomeToo : {false, true}) {
    SCOPED_TRACE(stateHomeToo ? "XDG_STATE_HOME kept too" : "HOME kept");
    writeBytes(target(), kOld);
    std::vector<std::string> env;
    if (stateHomeToo) env.push_back("XDG_STATE_HOME=" + theirs + "/.local/state");
    e2e::Options o = runOptions({}, env);
    o.program = "/usr/bin/unshare";
    // The program runs from a copy outside the build tree, which may lie in
    // root's home and is then hidden by the mount.
    o.args = {"-m", "--propagation", "private", "/bin/sh", "-c", "mount --bind \"$0\" \"$1\" && exec \"$2\" --bind 0 CTRL-F1",
              ours, rootHome, e2e::programForOtherUsers()};
    e2e::PlainResult r = e2e::runPlain(o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::readFile(work() + "/other"), kNew);
    EXPECT_EQ(namesIn(theirs), std::vector<std::string>{".local"});
    EXPECT_TRUE(fs::is_symlink(theirs + "/.local"));
    EXPECT_TRUE(namesIn(pointed).empty());
    struct stat st;
    ASSERT_EQ(stat((ours + "/.local/state/mo-cfg").c_str(), &st), 0) << "no journal directory in root's home";
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(namesIn(ours + "/.local/state/mo-cfg").empty());
  }
}

// A state directory that another program holds locked: a start does not
// wait for it (the screen comes up, --list-keys lists), says so once, and
// leaves its journals for the next start, which settles them.
TEST_F(JournalFaults, AStartNeverWaitsForTheStateDirectory) {
  plant();
  const std::string journal = killedSave();
  ASSERT_FALSE(journal.empty());
  LockHolder holder(journals());
  ASSERT_TRUE(holder.held());
  e2e::PlainResult r = listKeys();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "mo-cfg: " + journals() + " is locked by mo-cfg-e2e (pid " + std::to_string(holder.pid()) +
                       "); its journals are left for the next start\n");
  EXPECT_EQ(e2e::readFile(target()), kTorn);
  EXPECT_EQ(namesIn(journals()), std::vector<std::string>{journal});
  ASSERT_TRUE(startAtMenu(runOptions({})));
  // Whole on the menu, from the row above the bottom row.
  EXPECT_EQ(term().rowTrimmed(24) + " " + term().rowTrimmed(25),
            journals() + " is locked by mo-cfg-e2e (pid " + std::to_string(holder.pid()) +
                "); its journals are left for the next start")
      << term().dump();
  ASSERT_TRUE(leaveWith("Esc"));

  holder.release();
  r = listKeys();
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("restored " + target()), std::string::npos) << r.err;
  EXPECT_EQ(e2e::readFile(target()), kOld);
}

// MO.KEY in the state directory itself, saved in place (a second link): the
// save lock holds that directory already, and the journal does not wait for
// it a second time.
TEST_F(JournalFaults, AFileInTheStateDirectoryIsSavedWithoutWaitingForItself) {
  plant();
  fs::create_directories(journals());
  chmod(journals().c_str(), 0700);
  const std::string key = journals() + "/MO.KEY";
  writeBytes(key, kOld);
  fs::create_hard_link(key, home() + "/second");
  e2e::Options o = runOptions({"--bind", "0", "CTRL-F1"});
  o.cwd = journals();
  e2e::PlainResult r = e2e::runPlain(o, 5000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::readFile(key), kNew);
  EXPECT_EQ(e2e::readFile(home() + "/second"), kNew);
  EXPECT_EQ(namesIn(journals()), std::vector<std::string>{"MO.KEY"});
}

// A journal whose text cannot be trusted (not one at all, or its checksum
// broken) is set aside under *.kept, said once; the file it names is not
// touched.
TEST_F(JournalFaults, AJournalThatCannotBeReadIsSetAsideOnce) {
  const struct {
    const char* what;
    std::function<void(const std::string& path)> spoil;
  } cases[] = {
      {"no journal at all", [](const std::string& path) { writeBytes(path, "mo-cfg journal 2\nnot a journal\n"); }},
      {"a byte of its old text changed",
       [](const std::string& path) {
         std::string text = e2e::readFile(path);
         std::size_t at = text.rfind(kOld);
         ASSERT_NE(at, std::string::npos);
         text[at + 1] ^= 1;
         rewriteInPlace(path, text);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plant();
    const std::string journal = killedSave();
    ASSERT_FALSE(journal.empty());
    c.spoil(journals() + "/" + journal);
    e2e::PlainResult r = listKeys();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "mo-cfg: " + journals() + "/" + journal + " is no journal mo-cfg can read; set aside as " +
                         journal + ".kept\n");
    EXPECT_EQ(namesIn(journals()), std::vector<std::string>{journal + ".kept"});
    EXPECT_EQ(e2e::readFile(target()), kTorn);
    r = listKeys();
    EXPECT_EQ(r.err, "");
  }
}

// Where the file system takes no locks: a save in place goes on (said once)
// and its journal carries its pid, so that a start leaves the journal of a
// live mo-cfg alone and settles one whose mo-cfg is gone.
TEST_F(JournalFaults, WithoutLocksAJournalIsJudgedByItsSavesPid) {
  const std::vector<std::string> noLocks = {"LD_PRELOAD=" MO_CFG_FAIL_CALLS_LIB,
                                            "ASAN_OPTIONS=verify_asan_link_order=0", "FAIL_CALLS_PATH=" + dir().path(),
                                            "FAIL_CALLS_FAIL=flock:*:ENOLCK"};
  plant();
  e2e::PlainResult r = bind(noLocks);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "mo-cfg: locks are not available on " + work() +
                       ": another program's save in the same instant could be lost\n");
  EXPECT_EQ(e2e::readFile(work() + "/other"), kNew);
  EXPECT_TRUE(namesIn(journals()).empty());

  plant();
  ASSERT_TRUE(startAtMenu(runOptions({}, noLocks)));
  const std::string journal = killedSave(dir().path(), {"FAIL_CALLS_FAIL=flock:*:ENOLCK"});
  ASSERT_FALSE(journal.empty());
  // The same journal as a live mo-cfg's: left to it, without a word.
  const std::string live = "save-0000000000000001." + std::to_string(term().pid()) + ".journal";
  fs::rename(journals() + "/" + journal, journals() + "/" + live);
  r = listKeys(noLocks);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::readFile(target()), kTorn);
  EXPECT_EQ(namesIn(journals()), std::vector<std::string>{live});
  ASSERT_TRUE(leaveWith("Esc"));
  // Its mo-cfg gone: the torn file is put back.
  r = listKeys(noLocks);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("restored " + target()), std::string::npos) << r.err;
  EXPECT_EQ(e2e::readFile(target()), kOld);
  EXPECT_TRUE(namesIn(journals()).empty());
}

// What stops the journal of an unprivileged user's save is said as it is:
// a state directory of the user's own that cannot be written is no "private
// place" problem, and a password entry's home that does not exist is named.
TEST_F(JournalFaults, AStateDirectoryThatCannotBeMadeIsSaidAsItIs) {
  const struct {
    const char* what;
    bool withHome;       // HOME given (else the password entry's: /nonexistent)
    std::string reason;  // the end of "Cannot save ...MO.KEY: "
  } cases[] = {
      {"the user's own state directory, read-only", true,
       "cannot write its rollback journal in ~/.local/state/mo-cfg (Permission denied)"},
      {"no HOME, and the password entry's home not there", false,
       "no home for its rollback journal: /nonexistent does not exist"},
  };
  chmod(dir().path().c_str(), 0755);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plant();
    fs::create_directories(journals());
    for (const std::string& d : {home(), home() + "/.local", home() + "/.local/state", journals(), work()})
      ASSERT_EQ(chown(d.c_str(), kNobody, kNobody), 0) << d;
    for (const std::string& f : {target(), colours()}) ASSERT_EQ(chown(f.c_str(), kNobody, kNobody), 0);
    chmod(journals().c_str(), 0500);
    e2e::Options o = runOptions({"--bind", "0", "CTRL-F1"});
    if (!c.withHome) std::erase_if(o.env, [](const std::string& v) { return v.rfind("HOME=", 0) == 0; });
    e2e::PlainResult r = e2e::runPlain(e2e::asOtherUser(o, kNobody), 5000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mo-cfg: ERROR: Cannot save " + target() + ": " + c.reason + "\n");
    EXPECT_EQ(e2e::readFile(target()), kOld);
    chmod(journals().c_str(), 0700);
  }
}

// A screen's save that finds its file's lock held says on the bottom row
// what it waits for and who holds it, and saves once the lock is let go.
TEST_F(JournalFaults, AScreensSaveSaysWhatItWaitsFor) {
  plant();
  ASSERT_TRUE(startAtMenu(runOptions({})));
  e2e::Terminal& t = term();
  t.press("1");
  ASSERT_TRUE(t.waitForText(25, "          F1 │")) << t.dump();
  LockHolder holder(work());
  ASSERT_TRUE(holder.held());
  int bells = t.bells();
  t.press("F2");
  const std::string told = " mo-cfg-e2e (pid " + std::to_string(holder.pid()) + ") holds the lock of /tmp/";
  // Told while the save still waits (a screen that is not settled), whole:
  // the directory shortened in the middle where the row is too short.
  ASSERT_TRUE(t.waitUntil([&] {
    const std::string row = t.rowText(25);
    return row.rfind(told, 0) == 0 && row.find("/work: waiting for it") != std::string::npos;
  })) << t.dump();
  EXPECT_EQ(t.bells(), bells);
  holder.release();
  ASSERT_TRUE(t.waitFor([&] { return t.bells() > bells; })) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// On the colour screen the notice covers the last label, which comes back
// once the save is done.
TEST_F(JournalFaults, TheColourScreenDrawsItsLastLabelAgainAfterAWait) {
  plant();
  ASSERT_TRUE(startAtMenu(runOptions({})));
  e2e::Terminal& t = term();
  t.press("2");
  ASSERT_TRUE(t.waitForText(25, "Help - Background")) << t.dump();
  LockHolder holder(work());
  ASSERT_TRUE(holder.held());
  int bells = t.bells();
  t.press("F2");
  ASSERT_TRUE(t.waitUntil([&] { return t.rowText(25).find("holds the lock of") != std::string::npos; })) << t.dump();
  holder.release();
  ASSERT_TRUE(t.waitFor([&] { return t.bells() > bells; })) << t.dump();
  ASSERT_TRUE(t.waitForText(2, "saved MO.CFG", 2)) << t.dump();
  EXPECT_EQ(t.rowText(25).find("holds"), std::string::npos) << t.dump();
  EXPECT_EQ(t.rowText(25).rfind("Help - Background", 0), 0u) << t.dump();
  ASSERT_TRUE(leaveWith("Esc"));
}

// A directory the user may write but not read (a drop box): its lock
// cannot be had, the save goes on, and says so.
TEST_F(JournalFaults, ADirectoryThatCannotBeOpenedToLockIsSaid) {
  plant();
  chmod(dir().path().c_str(), 0755);
  const std::string drop = dir().file("drop");
  fs::create_directories(drop);
  ASSERT_EQ(chown(drop.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(home().c_str(), kNobody, kNobody), 0);
  chmod(drop.c_str(), 0333);
  e2e::Options o = runOptions({"--bind", "0", "CTRL-F1"});
  o.cwd = drop;
  e2e::PlainResult r = e2e::runPlain(e2e::asOtherUser(o, kNobody), 5000);
  chmod(drop.c_str(), 0755);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "mo-cfg: " + drop +
                       " cannot be opened to lock it (Permission denied): another program's save in the same "
                       "instant could be lost\n");
  EXPECT_NE(e2e::readFile(drop + "/MO.KEY").find("CTRL-F1"), std::string::npos);
}

// A save in place whose state directory another program holds locked
// waits for it, tells that, and when the wait runs out changes nothing and
// names the holder.
TEST_F(JournalFaults, ASaveThatCannotHaveTheStateDirectoryNamesItsHolder) {
  plant();
  fs::create_directories(journals());
  chmod(journals().c_str(), 0700);
  LockHolder holder(journals());
  ASSERT_TRUE(holder.held());
  e2e::PlainResult r = bind();
  const std::string who = "mo-cfg-e2e (pid " + std::to_string(holder.pid()) + ")";
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mo-cfg: " + who + " holds the lock of " + journals() + ": waiting for it\nmo-cfg: ERROR: Cannot save " +
                       target() + ": " + who + " holds the lock of ~/.local/state/mo-cfg\n");
  EXPECT_EQ(e2e::readFile(target()), kOld);
  EXPECT_TRUE(namesIn(journals()).empty());
}

}  // namespace
