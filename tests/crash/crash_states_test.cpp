// What a crash in the middle of a save may leave, and what the next start
// makes of it. Each kind of save runs once for real with its file calls
// recorded (tests/preload/record_calls.c); every tree a POSIX file system
// may hold after a crash at any point of those calls (crash_model.h) is
// rebuilt in a scratch directory and the program started on it (a start
// settles the rollback journals that interrupted saves left). Then each file
// the save wrote holds its old text or its new text whole, a crash after
// the save ended leaves the new text, the start changed nothing else but
// the journals it settled, and the next start finds nothing to say or do.
//
// As root, every run of the program is user 65534's, in a tree of its own
// (a read-only directory holds nothing back from root).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "crash/crash_model.h"
#include "e2e/harness.h"

namespace {

constexpr uid_t kNobody = 65534;

bool isRoot() { return geteuid() == 0; }

// Gives `path` to the user the program runs as.
void own(const std::string& path) {
  if (isRoot() && lchown(path.c_str(), kNobody, kNobody) != 0) ADD_FAILURE() << "chown " << path;
}

std::string readAll(int fd) {
  std::string out;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

// The tree under `top` as the model has it; `inodes` gets each object's inode.
crash::Tree readTree(const std::string& top, std::map<unsigned long long, int>& inodes) {
  crash::Tree tree;
  std::function<int(const std::string&, const struct stat&)> read = [&](const std::string& path,
                                                                         const struct stat& st) {
    auto known = inodes.find(st.st_ino);
    if (known != inodes.end()) return known->second;
    int id = static_cast<int>(tree.size());
    inodes[st.st_ino] = id;
    tree.emplace_back();
    crash::Node n;
    n.directory = S_ISDIR(st.st_mode);
    n.mode = st.st_mode & 07777;
    if (n.directory) {
      if (DIR* d = opendir(path.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = readdir(d))
          if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
        for (const std::string& name : names) {
          struct stat child;
          std::string p = path + "/" + name;
          if (lstat(p.c_str(), &child) == 0) n.entries[name] = read(p, child);
        }
      }
    } else {
      int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0) {
        n.data = readAll(fd);
        ::close(fd);
      }
    }
    tree[static_cast<std::size_t>(id)] = std::move(n);
    return id;
  };
  struct stat st;
  if (lstat(top.c_str(), &st) == 0) read(top, st);
  return tree;
}

crash::Listing listOf(const std::string& top) {
  std::map<unsigned long long, int> inodes;
  return crash::listing(readTree(top, inodes));
}

// Removes everything under `path` (`path` too unless `keepTop`), read-only
// directories included.
void clear(const std::string& path, bool keepTop) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    chmod(path.c_str(), 0700);
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      closedir(d);
    }
    for (const std::string& name : names) clear(path + "/" + name, false);
    if (!keepTop) rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

bool writeFile(const std::string& path, const std::string& data, unsigned mode, bool truncate) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : O_CREAT | O_EXCL), mode);
  if (fd < 0) return false;
  bool ok = ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::close(fd);
  return ok;
}

// How the listing `is` differs from `model`, one line for each path.
std::string differences(const crash::Listing& model, const crash::Listing& is) {
  std::string out;
  std::set<std::string> paths;
  for (const auto& e : model) paths.insert(e.first);
  for (const auto& e : is) paths.insert(e.first);
  for (const std::string& p : paths) {
    auto m = model.find(p), i = is.find(p);
    if (m == model.end() || i == is.end())
      out += "  " + p + (m == model.end() ? ": not in the model\n" : ": in the model only\n");
    else if (!(m->second == i->second))
      out += "  " + p + ": the model has mode " + std::to_string(m->second.mode) + ", " +
             std::to_string(m->second.data.size()) + " bytes; there: mode " + std::to_string(i->second.mode) + ", " +
             std::to_string(i->second.data.size()) + " bytes\n";
  }
  return out;
}

double cpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage u;
    getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
             static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

// MO.KEY's records (a code line, a name line) with each name made `name(old)`.
std::string renamedKeys(const std::string& text, const std::function<std::string(const std::string&)>& name) {
  std::string out;
  std::size_t at = 0;
  for (int line = 0; at < text.size(); ++line) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(at, end - at);
    out += (line % 2 ? name(l) : l) + "\r\n";
    at = end + 2;
  }
  return out;
}

// One kind of save.
struct Scenario {
  const char* name = "";
  std::vector<std::string> prepare = {};  // a run of the program before, not recorded (none if empty)
  std::vector<std::string> save = {};     // the run recorded
  std::vector<std::string> targets = {};  // the files it saves, from the top
  // Changes to the tree before the save (after `prepare`), given the top.
  std::function<void(const std::string&)> arrange = {};
  bool stateDirectory = true;            // the state directory exists before the save
  std::vector<std::string> env = {};      // the recorded run's, added
  // Calls of the recorded run made to fail (FAIL_CALLS_* of
  // tests/preload/fail_calls.c), and the status it then ends with: a save
  // that fails puts the old text back, and that is what it leaves.
  std::vector<std::string> faults = {};
  int status = 0;
};

// What the tier found in one kind of save.
struct Findings {
  std::string error;       // the tier could not run it
  std::size_t ops = 0;     // recorded
  long long considered = 0;
  std::size_t states = 0;  // distinct trees
  std::size_t started = 0;  // of them, started on
  std::vector<std::string> bad;  // what was wrong with each bad one
  double cpu = 0;
};

class CrashStates : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mo-cfg-crash.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    char real[PATH_MAX];
    ASSERT_NE(realpath(pattern, real), nullptr);
    dir_ = real;
    own(dir_);
  }
  void TearDown() override { clear(dir_, false); }

  std::string top() const { return dir_ + "/tree"; }
  std::string work() const { return top() + "/work"; }
  std::string stateHome() const { return top() + "/state"; }
  std::string journals() const { return "state/mo-cfg"; }

  // A run of the program in work(), with `preload` preloaded.
  e2e::PlainResult run(const std::vector<std::string>& args, const std::vector<std::string>& extra = {},
                       const std::vector<std::string>& preload = {}) const {
    e2e::Options o;
    o.cwd = work();
    o.args = args;
    o.env = {"PATH=/usr/bin:/bin", "HOME=" + dir_ + "/home", "XDG_STATE_HOME=" + stateHome(), "LANG=C.UTF-8"};
    o.env.insert(o.env.end(), extra.begin(), extra.end());
    if (isRoot()) o = e2e::asOtherUser(o, kNobody);
    std::string libraries;
    for (const std::string& l : preload) libraries += (libraries.empty() ? "" : ":") + (isRoot() ? e2e::fileForOtherUsers(l) : l);
    if (!libraries.empty()) o.env.push_back("LD_PRELOAD=" + libraries);
    return e2e::runPlain(o);
  }

  // Makes the tree `s` starts from, afresh. Empty, or what went wrong.
  std::string plant(const Scenario& s) {
    clear(dir_, true);
    for (const std::string& d : {top(), work(), dir_ + "/home", dir_ + "/keep"}) {
      mkdir(d.c_str(), 0755);
      own(d);
    }
    if (s.stateDirectory) {
      for (const std::string& d : {stateHome(), stateHome() + "/mo-cfg"}) {
        mkdir(d.c_str(), 0700);
        own(d);
      }
    }
    if (!s.prepare.empty()) {
      e2e::PlainResult r = run(s.prepare);
      if (r.status != 0) return "the preparing run failed: " + r.err;
    }
    if (s.arrange) s.arrange(top());
    return ::testing::Test::HasFatalFailure() ? "arranging failed" : "";
  }

  // Rebuilds the tree `state` under top(): objects the save found there and
  // that are still there (`keepers`: a spare name of each, outside the tree)
  // keep their inode, so that a journal still knows its file; those are
  // written first, so that nothing in the tree is newer than the journals.
  void rebuild(const crash::Tree& state, const std::map<int, std::string>& keepers) {
    clear(top(), true);
    std::map<int, std::string> madeAt;  // object: the first name given to it
    std::vector<std::pair<std::string, unsigned>> directories;
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<std::pair<int, std::string>> todo = {{0, top()}};
      while (!todo.empty()) {
        auto [dir, path] = todo.back();
        todo.pop_back();
        for (const auto& [name, object] : state[static_cast<std::size_t>(dir)].entries) {
          const crash::Node& n = state[static_cast<std::size_t>(object)];
          std::string p = path + "/" + name;
          if (n.directory) {
            if (pass == 0) {
              if (mkdir(p.c_str(), 0700) != 0) ADD_FAILURE() << "mkdir " << p << ": " << std::strerror(errno);
              own(p);
              directories.emplace_back(p, n.mode);
            }
            todo.emplace_back(object, p);
            continue;
          }
          auto keeper = keepers.find(object);
          if ((keeper != keepers.end()) != (pass == 0)) continue;
          if (auto made = madeAt.find(object); made != madeAt.end()) {
            if (link(made->second.c_str(), p.c_str()) != 0) ADD_FAILURE() << "link " << p;
            continue;
          }
          bool ok = keeper != keepers.end()
                        ? link(keeper->second.c_str(), p.c_str()) == 0 && writeFile(p, n.data, 0, true) &&
                              chmod(p.c_str(), n.mode) == 0
                        : writeFile(p, n.data, 0600, false) && chmod(p.c_str(), n.mode) == 0;
          if (!ok) ADD_FAILURE() << "cannot make " << p << ": " << std::strerror(errno);
          own(p);
          madeAt[object] = p;
        }
      }
    }
    // Deepest first: a read-only directory still takes what goes in it.
    for (auto it = directories.rbegin(); it != directories.rend(); ++it) chmod(it->first.c_str(), it->second);
    chmod(top().c_str(), state[0].mode);
  }

  // Runs `s` recorded, then the program on every crash state (up to the
  // first bad one, when `firstBad`).
  Findings explore(const Scenario& s, const std::vector<std::string>& fault = {}, bool firstBad = false) {
    Findings f;
    auto fail = [&](const std::string& why) {
      f.error = why;
      return f;
    };
    double cpuBefore = cpuSeconds();
    // What a save that fails meant to write: what it writes without the faults.
    std::map<std::string, std::string> meant;
    if (!s.faults.empty()) {
      if (std::string e = plant(s); !e.empty()) return fail(e);
      if (e2e::PlainResult r = run(s.save); r.status != 0) return fail("the save without its faults failed: " + r.err);
      crash::Listing saved = listOf(top());
      for (const std::string& t : s.targets) meant[t] = saved.count(t) ? saved[t].data : "";
    }
    if (std::string e = plant(s); !e.empty()) return fail(e);

    std::map<unsigned long long, int> inodes;
    crash::Trace trace;
    trace.start = readTree(top(), inodes);
    const crash::Listing before = crash::listing(trace.start);
    const std::size_t originals = trace.start.size();

    std::string record = dir_ + "/record";
    std::vector<std::string> env = {"ASAN_OPTIONS=verify_asan_link_order=0", "RECORD_CALLS_ROOT=" + top(),
                                    "RECORD_CALLS_LOG=" + record};
    std::vector<std::string> preload = {MO_CFG_RECORD_CALLS_LIB};
    for (const auto& more : {s.env, fault, s.faults}) env.insert(env.end(), more.begin(), more.end());
    if (!s.faults.empty()) preload.push_back(MO_CFG_FAIL_CALLS_LIB);
    e2e::PlainResult saved = run(s.save, env, preload);
    if (saved.status != s.status)
      return fail("the recorded save ended with status " + std::to_string(saved.status) + ": " + saved.err);
    int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text = fd >= 0 ? readAll(fd) : "";
    if (fd >= 0) ::close(fd);
    if (std::string e = crash::addRecord(text, inodes, trace); !e.empty()) return fail(e);
    f.ops = trace.ops.size();

    // The record is complete: what the model makes of it is what is there.
    const crash::Tree final = crash::finalTree(trace);
    const crash::Listing after = crash::listing(final);
    if (std::string d = differences(after, listOf(top())); !d.empty())
      return fail("the record does not account for every change the save made:\n" + d + "the record:\n" + text);

    struct Target {
      std::string path;
      std::optional<std::string> old;
      std::string now;   // what the save meant to write
      std::string left;  // what it left: `now`, or the old text after a failure
    };
    std::vector<Target> targets;
    for (const std::string& t : s.targets) {
      auto was = before.find(t);
      auto is = after.find(t);
      if (is == after.end()) return fail(t + " is not there after the save");
      std::optional<std::string> old = was == before.end() ? std::nullopt : std::optional(was->second.data);
      std::string now = s.faults.empty() ? is->second.data : meant[t];
      if (old == now) return fail(t + ": the save changes nothing");
      if (!s.faults.empty() && is->second.data != old) return fail(t + ": the failed save did not put it back");
      targets.push_back({t, old, now, is->second.data});
    }

    // A spare name for each object of the start still in the tree.
    std::map<int, std::string> keepers;
    for (const auto& [path, e] : after)
      if (!e.directory && e.object < static_cast<int>(originals) && !keepers.count(e.object)) {
        std::string spare = dir_ + "/keep/" + std::to_string(e.object);
        if (link((top() + "/" + path).c_str(), spare.c_str()) != 0) return fail("cannot link " + path);
        keepers[e.object] = spare;
      }

    crash::Enumeration crashes = crash::crashStates(trace);
    f.considered = crashes.considered;
    f.states = crashes.states.size();
    const std::string listArg = s.targets[0].find("MO.CFG") != std::string::npos ? "--list-colors" : "--list-keys";
    for (const crash::CrashState& c : crashes.states) {
      if (firstBad && !f.bad.empty()) break;
      ++f.started;
      rebuild(c.tree, keepers);
      const crash::Listing rebuilt = listOf(top());
      e2e::PlainResult start = run({listArg});
      const crash::Listing started = listOf(top());
      std::string wrong = judge(rebuilt, started, targets, c.ended);
      if (start.status != 0) wrong += "  the start ended with status " + std::to_string(start.status) + "\n";
      // What a start settles stays settled, and is said once. (A start that
      // found nothing to say or do leaves the next nothing either.)
      if (wrong.empty() && (!start.err.empty() || rebuilt != started)) {
        e2e::PlainResult again = run({listArg});
        if (!again.err.empty()) wrong += "  the next start said it again: " + again.err;
        if (listOf(top()) != started) wrong += "  the next start changed the tree again\n";
      }
      if (!wrong.empty()) f.bad.push_back(c.how + "\n" + wrong + (start.err.empty() ? "" : "  it said: " + start.err));
    }
    f.cpu = cpuSeconds() - cpuBefore;
    return f;
  }

  template <typename Target>
  std::string judge(const crash::Listing& rebuilt, const crash::Listing& started, const std::vector<Target>& targets,
                    bool ended) const {
    std::string wrong;
    std::set<std::string> checked;
    for (const Target& t : targets) {
      // The file and every other name of it.
      std::vector<std::string> names = {t.path};
      if (auto it = rebuilt.find(t.path); it != rebuilt.end())
        for (const auto& [path, e] : rebuilt)
          if (path != t.path && e.object == it->second.object) names.push_back(path);
      for (const std::string& name : names) {
        checked.insert(name);
        auto it = started.find(name);
        bool isNew = it != started.end() && it->second.data == t.now;
        bool isOld = it == started.end() ? !t.old : t.old && it->second.data == *t.old;
        if (!isNew && !isOld)
          wrong += "  " + name +
                   (it == started.end() ? " is gone"
                                        : " holds neither its old nor its new text (" +
                                              std::to_string(it->second.data.size()) + " bytes)") +
                   "\n";
        else if (ended && (it == started.end() || it->second.data != t.left))
          wrong += "  " + name + (isNew ? " holds the text of a save that failed" : " lost the save, which had ended") +
                   "\n";
      }
    }
    auto isJournal = [&](const std::string& path, const char* tail) {
      std::size_t n = std::strlen(tail);
      return path.rfind(journals() + "/", 0) == 0 && path.size() > n && path.compare(path.size() - n, n, tail) == 0;
    };
    std::set<std::string> paths;
    for (const auto& e : rebuilt) paths.insert(e.first);
    for (const auto& e : started) paths.insert(e.first);
    for (const std::string& p : paths) {
      if (checked.count(p)) continue;
      auto was = rebuilt.find(p), is = started.find(p);
      bool same = (was == rebuilt.end()) == (is == started.end()) && (was == rebuilt.end() || was->second == is->second);
      if (same) continue;
      if (isJournal(p, ".journal") && is == started.end()) continue;  // settled
      if (isJournal(p, ".journal.kept") && was == rebuilt.end()) {
        std::string from = p.substr(0, p.size() - 5);
        auto journal = rebuilt.find(from);
        if (journal != rebuilt.end() && !started.count(from) && journal->second.data == is->second.data)
          continue;  // set aside
      }
      wrong += "  " + p + (was == rebuilt.end() ? " was made" : is == started.end() ? " was removed" : " was changed") +
               " by the start\n";
    }
    return wrong;
  }

  // Fails with the first few bad states; prints what was explored.
  void expectNoBadState(const Scenario& s) {
    Findings f = explore(s);
    ASSERT_TRUE(f.error.empty()) << f.error;
    std::printf("%s: %zu ops recorded, %lld crash states, %zu distinct, each started; %zu bad; %.2f s of CPU\n",
                s.name, f.ops, f.considered, f.states, f.bad.size(), f.cpu);
    EXPECT_GT(f.states, 1u);
    for (std::size_t i = 0; i < f.bad.size() && i < 3; ++i) ADD_FAILURE() << "a crash state " << f.bad[i];
    EXPECT_TRUE(f.bad.empty()) << f.bad.size() << " of " << f.states << " crash states are bad";
  }

  std::string dir_;
};

const std::vector<std::string> kBindFirst = {"--bind", "0", "CTRL-F1"};
const std::vector<std::string> kBindAgain = {"--bind", "0", "CTRL-F2"};
const std::vector<std::string> kColourFirst = {"--set-color", "normal", "blue"};
const std::vector<std::string> kColourAgain = {"--set-color", "normal", "green"};

// A second name for `file` (under `top`): the save must keep both, in place.
void secondName(const std::string& top, const std::string& file, const std::string& other) {
  ASSERT_EQ(link((top + "/" + file).c_str(), (top + "/" + other).c_str()), 0) << std::strerror(errno);
}

// The save of a file that has one name, in a directory the user may write:
// through a new file, renamed over the old one.
const Scenario kKeysByRename = {
    .name = "MO.KEY by rename", .prepare = kBindFirst, .save = kBindAgain, .targets = {"work/MO.KEY"}};

// In place, from a file without the keys' names: the save writes them, past
// the first sector.
const Scenario kKeysInPlaceGrowing = {
    .name = "MO.KEY in place, growing",
    .prepare = kBindFirst,
    .save = kBindAgain,
    .targets = {"work/MO.KEY"},
    .arrange = [](const std::string& top) {
      std::string key = top + "/work/MO.KEY";
      ASSERT_TRUE(writeFile(key, renamedKeys(e2e::readFile(key), [](const std::string&) { return ""; }), 0, true));
      secondName(top, "work/MO.KEY", "work/other");
    }};

// In place, from a file whose names are long: the new text ends sectors
// before the old one.
const Scenario kKeysInPlaceShrinking = {
    .name = "MO.KEY in place, shrinking",
    .prepare = kBindFirst,
    .save = kBindAgain,
    .targets = {"work/MO.KEY"},
    .arrange = [](const std::string& top) {
      std::string key = top + "/work/MO.KEY";
      auto longer = [](const std::string& name) { return name + ", named at some length"; };
      ASSERT_TRUE(writeFile(key, renamedKeys(e2e::readFile(key), longer), 0, true));
      secondName(top, "work/MO.KEY", "work/other");
    }};

TEST_F(CrashStates, MoKeyByRename) { expectNoBadState(kKeysByRename); }

TEST_F(CrashStates, MoKeyByRenameWithoutUnnamedFiles) {
  Scenario s = kKeysByRename;
  s.name = "MO.KEY by rename, through a named temporary file";
  s.env = {"RECORD_CALLS_NO_TMPFILE=1"};
  expectNoBadState(s);
}

TEST_F(CrashStates, NewMoKey) {
  expectNoBadState({.name = "a new MO.KEY", .save = kBindAgain, .targets = {"work/MO.KEY"}});
}

TEST_F(CrashStates, MoKeyInPlaceGrowing) { expectNoBadState(kKeysInPlaceGrowing); }

TEST_F(CrashStates, MoKeyInPlaceShrinking) { expectNoBadState(kKeysInPlaceShrinking); }

TEST_F(CrashStates, MoKeyInPlaceInAReadOnlyDirectory) {
  expectNoBadState({.name = "MO.KEY in place, in a read-only directory",
                    .prepare = kBindFirst,
                    .save = kBindAgain,
                    .targets = {"work/MO.KEY"},
                    .arrange = [](const std::string& top) { ASSERT_EQ(chmod((top + "/work").c_str(), 0555), 0); }});
}

// A save in place whose flush fails: the old text goes back, journalled.
TEST_F(CrashStates, MoKeyInPlacePutBack) {
  Scenario s = kKeysInPlaceShrinking;
  s.name = "MO.KEY in place, its flush failing and the old text put back";
  s.faults = {"FAIL_CALLS_PATH=/work/MO.KEY", "FAIL_CALLS_FAIL=fsync:1:EIO"};
  s.status = 1;
  expectNoBadState(s);
}

TEST_F(CrashStates, FirstSaveEverInPlace) {
  Scenario s = kKeysInPlaceGrowing;
  s.name = "MO.KEY in place, the first save ever (no state directory)";
  s.stateDirectory = false;
  expectNoBadState(s);
}

TEST_F(CrashStates, MoCfgByRename) {
  expectNoBadState(
      {.name = "MO.CFG by rename", .prepare = kColourFirst, .save = kColourAgain, .targets = {"work/MO.CFG"}});
}

TEST_F(CrashStates, MoCfgInPlaceShrinking) {
  expectNoBadState({.name = "MO.CFG in place, shrinking",
                    .prepare = kColourFirst,
                    .save = kColourAgain,
                    .targets = {"work/MO.CFG"},
                    .arrange = [](const std::string& top) {
                      std::string cfg = top + "/work/MO.CFG";
                      std::string text = e2e::readFile(cfg), padded;
                      // Each number after blanks, which a read passes over: three sectors.
                      for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
                        padded += std::string(30, ' ') + text.substr(at, end - at) + "\r\n";
                      ASSERT_TRUE(writeFile(cfg, padded, 0, true));
                      secondName(top, "work/MO.CFG", "work/other.cfg");
                    }});
}

// One call that saves both files by rename, MO.CFG's failing: MO.KEY is put
// back by a save of its old text.
TEST_F(CrashStates, BothFilesTheSecondFailing) {
  std::vector<std::string> first = kBindFirst, again = kBindAgain;
  first.insert(first.end(), kColourFirst.begin(), kColourFirst.end());
  again.insert(again.end(), kColourAgain.begin(), kColourAgain.end());
  expectNoBadState({.name = "MO.KEY and MO.CFG by rename, MO.CFG failing and MO.KEY put back",
                    .prepare = first,
                    .save = again,
                    .targets = {"work/MO.KEY", "work/MO.CFG"},
                    .faults = {"FAIL_CALLS_PATH=/work/", "FAIL_CALLS_FAIL=fsync:2:EIO"},
                    .status = 1});
}

// One call that saves both files, each in place: two journals in turn.
TEST_F(CrashStates, BothFilesInPlace) {
  std::vector<std::string> first = kBindFirst, again = kBindAgain;
  first.insert(first.end(), kColourFirst.begin(), kColourFirst.end());
  again.insert(again.end(), kColourAgain.begin(), kColourAgain.end());
  expectNoBadState({.name = "MO.KEY and MO.CFG in place, in one call",
                    .prepare = first,
                    .save = again,
                    .targets = {"work/MO.KEY", "work/MO.CFG"},
                    .arrange = [](const std::string& top) {
                      secondName(top, "work/MO.KEY", "work/other");
                      secondName(top, "work/MO.CFG", "work/other.cfg");
                    }});
}

// The tier finds what a missing flush leaves: a save run once more with one
// fsync taken out (the Nth of those on a path that holds the text), its
// states started on up to the first bad one.
TEST_F(CrashStates, FindsAFlushTakenOut) {
  struct Planted {
    const Scenario& scenario;
    std::string skip;
    const char* what;
  };
  for (const Planted& p : {Planted{kKeysInPlaceShrinking, "fsync:.journal:1", "the journal's fsync"},
                           Planted{kKeysInPlaceShrinking, "fsync:state/mo-cfg:2", "the state directory's fsync"},
                           Planted{kKeysByRename, "fsync:/work/:1", "the new file's fsync"},
                           Planted{kKeysByRename, "fsync:tree/work:2", "the directory's fsync after the rename"}}) {
    Findings f = explore(p.scenario, {"RECORD_CALLS_SKIP=" + p.skip}, true);
    ASSERT_TRUE(f.error.empty()) << f.error;
    EXPECT_FALSE(f.bad.empty()) << p.scenario.name << " without " << p.what;
    std::printf("%s without %s (%s): %s after %zu of %zu crash states; %.2f s of CPU\n", p.scenario.name,
                p.what, p.skip.c_str(), f.bad.empty() ? "no bad state" : "a bad state", f.started, f.states, f.cpu);
    if (!f.bad.empty()) std::printf("  %s\n", f.bad[0].c_str());
  }
}

}  // namespace
