// Where a save lands: directories that take no new file, sticky directories,
// hard and symbolic links, files of other owners, a full disk, a directory
// where nothing can be created. Needs root (it hands files to another user
// and saves as that user in a forked child); skipped otherwise.
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "platform/dos/files.h"
#include "support/scratch_dir.h"

namespace {

constexpr uid_t kNobody = 65534;

// A save's result as a number a child can hand back: 0 saved, the errno of
// a failed call, -3 anything else.
int code(const dos::SaveResult& r) {
  return r.saved() ? 0 : r.kind == dos::SaveResult::Kind::Failed ? r.error : -3;
}

// Saves `text` to `path`: 0, or the errno of the failure.
int save(const std::string& path, const std::string& text) {
  dos::SaveResult opened;
  dos::File* f = dos::open(path.c_str(), "w", &opened);
  if (!f) return code(opened);
  dos::write(f, text.data(), text.size());
  return code(dos::close(f));
}

// Runs save(path, text) in a forked child as user and group 65534, its
// journals in `state`; its result.
int saveAsNobody(const std::string& path, const std::string& text, const std::string& state) {
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(pipeFd[0]);
    int result = -2;
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) result = save(path, text);
    (void)!write(pipeFd[1], &result, sizeof result);
    _exit(0);
  }
  close(pipeFd[1]);
  int result = -1;
  if (read(pipeFd[0], &result, sizeof result) != sizeof result) result = -1;
  close(pipeFd[0]);
  waitpid(child, nullptr, 0);
  return result;
}

struct stat statOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st;
}

class SaveSituationsTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // The unprivileged child must reach the scratch directories.
    fs::permissions(root(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // And a state directory of its own for the journals of saves in place.
    ASSERT_EQ(chown(dir("nobody-state").c_str(), kNobody, kNobody), 0);
  }
  std::string nobodyState() const { return (root() / "nobody-state").string(); }
  void TearDown() override {
    // Directories made read-only for the child must not stop the clean-up.
    for (const auto& e : fs::recursive_directory_iterator(root()))
      if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    ScratchDirTest::TearDown();
  }
};

struct Situation {
  const char* what;
  bool asNobody;                                         // saved by user 65534, else by root
  std::function<void(const fs::path& d)> setUp;          // in directory d, which holds the old file
  const char* saved;                                     // the name saved, under d
  int result;                                            // 0 or the errno of the failure
  const char* holder;                                    // the file that must hold the new text, under d
  std::function<void(const fs::path& d, const struct stat& before)> check;  // more, given lstat of holder before
  std::vector<std::string> listing;                      // d afterwards (no temporary files)
};

TEST_F(SaveSituationsTest, EachSituationKeepsFileOwnerLinksAndLeavesNoTemporaryFile) {
  auto own = [](const fs::path& p, uid_t uid, mode_t mode) {
    ASSERT_EQ(lchown(p.c_str(), uid, uid), 0);
    if (!fs::is_symlink(p)) {
      ASSERT_EQ(chmod(p.c_str(), mode), 0);
    }
  };
  const std::string oldText = "old\r\nold\r\n";
  const Situation cases[] = {
      {"read-only directory, writable file", true,
       [&](const fs::path& d) {
         writeFile(d / "MO.KEY", oldText);
         own(d / "MO.KEY", kNobody, 0644);
         own(d, 0, 0555);
       },
       "MO.KEY", 0, "MO.KEY",
       [](const fs::path& d, const struct stat& before) {
         EXPECT_EQ(statOf(d / "MO.KEY").st_ino, before.st_ino);  // rewritten in place
       },
       {"MO.KEY"}},
      {"sticky directory, another user's writable file", true,
       [&](const fs::path& d) {
         writeFile(d / "MO.KEY", oldText);
         own(d / "MO.KEY", 0, 0666);
         own(d, 0, 01777);
       },
       "MO.KEY", 0, "MO.KEY",
       [](const fs::path& d, const struct stat&) {
         EXPECT_EQ(statOf(d / "MO.KEY").st_uid, 0u);
         EXPECT_EQ(statOf(d / "MO.KEY").st_mode & 07777, 0666u);
       },
       {"MO.KEY"}},
      {"a second hard link", false,
       [&](const fs::path& d) {
         writeFile(d / "MO.KEY", oldText);
         fs::create_hard_link(d / "MO.KEY", d / "other");
       },
       "MO.KEY", 0, "other",
       [](const fs::path& d, const struct stat& before) {
         EXPECT_EQ(statOf(d / "MO.KEY").st_ino, before.st_ino);
         EXPECT_EQ(statOf(d / "MO.KEY").st_nlink, 2u);
       },
       {"MO.KEY", "other"}},
      {"another user's file saved by root", false,
       [&](const fs::path& d) {
         writeFile(d / "MO.KEY", oldText);
         own(d / "MO.KEY", kNobody, 0640);
       },
       "MO.KEY", 0, "MO.KEY",
       [](const fs::path& d, const struct stat&) {
         struct stat st = statOf(d / "MO.KEY");
         EXPECT_EQ(st.st_uid, kNobody);
         EXPECT_EQ(st.st_gid, kNobody);
         EXPECT_EQ(st.st_mode & 07777, 0640u);
       },
       {"MO.KEY"}},
      {"symbolic link to an existing file", false,
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         writeFile(d / "real" / "mo.key", oldText);
         fs::create_symlink("real/mo.key", d / "MO.KEY");
       },
       "MO.KEY", 0, "real/mo.key",
       [](const fs::path& d, const struct stat&) {
         EXPECT_EQ(fs::read_symlink(d / "MO.KEY"), "real/mo.key");
         EXPECT_EQ(names(d / "real"), std::vector<std::string>{"mo.key"});
       },
       {"MO.KEY", "real"}},
      {"symbolic link to a missing file", false,
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         fs::create_symlink(d / "real" / "new.key", d / "MO.KEY");
       },
       "MO.KEY", 0, "real/new.key",
       [](const fs::path& d, const struct stat&) {
         EXPECT_EQ(fs::read_symlink(d / "MO.KEY"), d / "real" / "new.key");
         EXPECT_EQ(names(d / "real"), std::vector<std::string>{"new.key"});
       },
       {"MO.KEY", "real"}},
      {"no file can be created", true, [&](const fs::path& d) { own(d, 0, 0555); }, "MO.KEY", EACCES,
       nullptr, nullptr, {}},
      {"a read-only file in a writable directory", true,
       [&](const fs::path& d) {
         writeFile(d / "MO.KEY", oldText);
         own(d / "MO.KEY", kNobody, 0444);
         own(d, kNobody, 0755);
       },
       "MO.KEY", EACCES, nullptr, nullptr, {"MO.KEY"}},
  };
  int n = 0;
  for (const Situation& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path d = dir("case" + std::to_string(n++));
    c.setUp(d);
    struct stat before = c.holder ? statOf(d / c.holder) : statOf(d / c.saved);
    int result = c.asNobody ? saveAsNobody(d / c.saved, "new\nnew\n", nobodyState()) : save(d / c.saved, "new\nnew\n");
    EXPECT_EQ(result, c.result) << std::strerror(result);
    if (c.holder) {
      EXPECT_EQ(readFile(d / c.holder), "new\r\nnew\r\n");
      if (c.check) c.check(d, before);
    } else if (fs::exists(d / c.saved)) {
      EXPECT_EQ(readFile(d / c.saved), oldText);
    }
    EXPECT_EQ(names(d), c.listing);
  }
}

// A disk filled up while the file is rewritten in place: the save fails
// before the old content is touched, and says so; a save that needs no more
// room still works.
TEST_F(SaveSituationsTest, AFullDiskDuringAnInPlaceRewriteKeepsTheOldFileWhole) {
  fs::path mnt = dir("small");
  if (mount("mo-cfg-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount tmpfs: " << std::strerror(errno);
  struct Unmount {
    fs::path dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{mnt};
  // A second link makes the save rewrite the file in place.
  const std::string oldText(8000, 'o');
  writeFile(mnt / "MO.KEY", oldText);
  fs::create_hard_link(mnt / "MO.KEY", mnt / "link");
  {
    std::ofstream fill(mnt / "fill", std::ios::binary);
    std::string block(4096, 'x');
    while (fill.write(block.data(), block.size()) && fill.flush()) {
    }
  }
  // The small blocks left over, too.
  for (int i = 0; i < 64; ++i) {
    std::string name = "f";
    name += std::to_string(i);
    std::ofstream(mnt / name, std::ios::binary) << 'x';
  }

  EXPECT_EQ(save(mnt / "MO.KEY", std::string(40000, 'n')), ENOSPC);
  EXPECT_EQ(readFile(mnt / "MO.KEY"), oldText);
  EXPECT_EQ(save(mnt / "MO.KEY", std::string(100, 'n')), 0);
  EXPECT_EQ(readFile(mnt / "link"), std::string(100, 'n'));

  // Without the second link the new text goes to a new file, which does not
  // fit either: the old file stays.
  fs::remove(mnt / "link");
  EXPECT_EQ(save(mnt / "MO.KEY", std::string(40000, 'n')), ENOSPC);
  EXPECT_EQ(readFile(mnt / "MO.KEY"), std::string(100, 'n'));
  for (const auto& name : names(mnt)) EXPECT_EQ(name.find(".mo-cfg."), std::string::npos) << name;
}

}  // namespace
