#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/save_result.h"
#include "support/scratch_dir.h"

class DosFilesTest : public ScratchDirTest {
 protected:
  // Writes `text` to `path` through a stream; the result of the open when
  // it fails, else of the close.
  static dos::SaveResult save(const char* path, const std::string& text) {
    dos::SaveResult opened;
    dos::File* f = dos::open(path, "w", &opened);
    if (!f) return opened;
    dos::write(f, text.data(), text.size());
    return dos::close(f);
  }
};

TEST_F(DosFilesTest, AFailedSaveLeavesTheOldFile) {
  const struct {
    const char* what;
    dos::Op op;
    int err;
  } cases[] = {
      {"write", dos::Op::Write, ENOSPC},
      {"flush or rename on close", dos::Op::Close, ENOSPC},
      {"write, quota", dos::Op::Write, EDQUOT},
  };
  for (const auto& c : cases) {
    writeFile("MO.KEY", "old\r\n");
    dos::injectFault(c.op, c.err);
    EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult::failed(c.err)) << c.what;
    EXPECT_EQ(readFile("MO.KEY"), "old\r\n") << c.what;
    EXPECT_EQ(names("."), std::vector<std::string>{"MO.KEY"}) << c.what;
  }
  EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult{});
  EXPECT_EQ(readFile("MO.KEY"), "new\r\n");
}

TEST_F(DosFilesTest, SavingThroughALinkReplacesItsTarget) {
  dir("real");
  writeFile(root() / "real" / "MO.KEY", "old\r\n");
  fs::create_symlink(root() / "real" / "MO.KEY", "MO.KEY");
  EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult{});
  EXPECT_TRUE(fs::is_symlink("MO.KEY"));
  EXPECT_EQ(readFile(root() / "real" / "MO.KEY"), "new\r\n");
  EXPECT_EQ(names(root() / "real"), std::vector<std::string>{"MO.KEY"});
}

TEST_F(DosFilesTest, ANewFileGetsTheUsualPermissions) {
  mode_t old = umask(022);
  EXPECT_EQ(save("mo.key", "1\n"), dos::SaveResult{});
  umask(old);
  EXPECT_EQ(fs::status("mo.key").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(DosFilesTest, WhatCannotBeOpenedForWriting) {
  fs::create_directory("adir");
  EXPECT_EQ(dos::open("adir", "w"), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(dos::open("", "w"), nullptr);
  EXPECT_EQ(dos::open("missing/dir/mo.key", "w"), nullptr);
  EXPECT_EQ(dos::open("adir", "r"), nullptr);
}

TEST_F(DosFilesTest, ADeviceErrorAsksTheHandlerAndRetries) {
  static int asked, lastCode;
  asked = 0;
  lastCode = -1;
  dos::setCriticalVector([](int code) {
    ++asked;
    lastCode = code;
    return 1;  // retry
  });
  dos::injectFault(dos::Op::Write, EROFS);
  EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult{});
  dos::setCriticalVector(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(lastCode, 0);  // write protected
  EXPECT_EQ(readFile("MO.KEY"), "new\r\n");
}

// A leftover is judged by its lock, not by the pid in its name: a save under
// way holds its file locked, whatever its pid means here (another pid
// namespace, another host); an unlocked one is a killed save's, even where
// its pid is in use again.
TEST_F(DosFilesTest, ASaveRemovesOnlyTheTemporaryFilesOfKilledSaves) {
  // A process id that runs no process: a child that has ended.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string pattern = ".MO.KEY.mo-cfg." + std::to_string(gone) + ".";
  const std::vector<std::string> stale = {
      pattern + "aB3xYz",
      ".MO.KEY.mo-cfg.1.reused",  // a pid in use again
      ".MO.KEY.mo-cfg." + std::to_string(getpid()) + ".Qq0000",  // an earlier save of this one
  };
  const std::vector<std::string> held = {
      pattern + "live00",  // a save under way whose pid this process cannot see
      ".MO.KEY.mo-cfg." + std::to_string(getpid()) + ".mine00",  // one under way here
  };
  std::vector<std::string> kept = {
      ".MO.KEY.backup",  // the user's own files
      pattern + "toolong",
      ".MO.CFG.mo-cfg." + std::to_string(gone) + ".aB3xYz",  // another file's
      pattern + "linked",  // a second name of a file elsewhere
      pattern + "adir00",
  };
  for (std::size_t i = 0; i < 3; ++i) writeFile(kept[i], "x");
  std::vector<int> locks;
  for (const std::string& name : held) {
    writeFile(name, "x");
    locks.push_back(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    kept.push_back(name);
  }
  writeFile(dir("elsewhere") / "precious", "keep me");
  fs::create_hard_link(root() / "elsewhere" / "precious", pattern + "linked");
  fs::create_directory(pattern + "adir00");
  if (geteuid() == 0) {  // another user's file
    kept.push_back(pattern + "others");
    writeFile(kept.back(), "theirs");
    ASSERT_EQ(chown(kept.back().c_str(), 65534, 65534), 0);
  }
  for (const std::string& name : stale) writeFile(name, "half");
  ASSERT_EQ(chmod(stale[0].c_str(), 0200), 0);  // a mode the save gave, without read permission
  EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult{});
  for (int fd : locks) ::close(fd);
  std::vector<std::string> expected = kept;
  expected.push_back("MO.KEY");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names("."), expected);
  EXPECT_EQ(readFile(root() / "elsewhere" / "precious"), "keep me");
}

namespace {

// What a shell command prints.
std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

}  // namespace

// A save by rename gives the new file the old one's extended attributes and
// ACL, so that nobody gets more (or less) access than before; an ACL the
// directory would hand the new file is not taken.
TEST_F(DosFilesTest, ASaveByRenameKeepsAttributesAndAccessAsTheyWere) {
  setenv("PATH", "/usr/bin:/bin", 1);  // the tools; the save looks nothing up
  if (std::system("command -v setfacl >/dev/null && command -v setfattr >/dev/null") != 0)
    GTEST_SKIP() << "needs setfacl and setfattr (Debian: acl, attr)";
  struct Case {
    const char* what;
    const char* setUp;  // run in the working directory, MO.KEY there
  };
  const Case cases[] = {
      {"an ACL that gives a user more than the group",
       "chmod 640 MO.KEY && setfacl -m u:65534:rw- MO.KEY"},
      {"an ACL whose mask holds back a named user", "chmod 640 MO.KEY && setfacl -m u:65534:rwx,m::r-- MO.KEY"},
      {"a user attribute", "chmod 600 MO.KEY && setfattr -n user.origin -v here MO.KEY"},
      {"a directory whose default ACL would open the new file",
       "chmod 600 MO.KEY && setfacl -d -m u:65534:rwx . && setfacl -b MO.KEY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(std::system("setfacl -b -k . 2>/dev/null; true"), 0);
    fs::remove("MO.KEY");
    writeFile("MO.KEY", "old\r\n");
    if (std::system(c.setUp) != 0) GTEST_SKIP() << "this file system takes no ACL or attribute";
    std::string acl = commandOutput("getfacl -cp MO.KEY 2>&1");
    std::string attributes = commandOutput("getfattr -d MO.KEY 2>&1");
    struct stat before, after;
    ASSERT_EQ(stat("MO.KEY", &before), 0);
    EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult{});
    ASSERT_EQ(stat("MO.KEY", &after), 0);
    EXPECT_EQ(readFile("MO.KEY"), "new\r\n");
    EXPECT_NE(after.st_ino, before.st_ino) << "not saved by rename";
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(commandOutput("getfacl -cp MO.KEY 2>&1"), acl);
    EXPECT_EQ(commandOutput("getfattr -d MO.KEY 2>&1"), attributes);
  }
  std::system("setfacl -b -k . 2>/dev/null");
}

// A file rewritten in place is held whole until the new text is flushed; one
// too large to hold is refused and left as it was.
TEST_F(DosFilesTest, AnInPlaceSaveRefusesAFileTooLargeToHold) {
  writeFile("MO.KEY", "old\r\n");
  fs::create_hard_link("MO.KEY", "second");
  fs::resize_file("MO.KEY", (64 << 20) + 1);
  EXPECT_EQ(save("MO.KEY", "new\n"), dos::SaveResult::failed(EFBIG));
  EXPECT_EQ(fs::file_size("second"), (64u << 20) + 1);
  char head[5] = {};
  std::ifstream("second", std::ios::binary).read(head, sizeof head);
  EXPECT_EQ(std::string(head, sizeof head), "old\r\n");
}
