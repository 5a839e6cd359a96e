#include "platform/dos/critical.h"
#include "platform/dos/faults.h"
#include "platform/dos/files.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "support/scratch_dir.h"

class DosFilesTest : public ScratchDirTest {
 protected:
  // Writes `text` to `path` through a stream; the result of the close.
  static int save(const char* path, const std::string& text) {
    dos::File* f = dos::open(path, "w");
    if (!f) return -2;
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
    errno = 0;
    EXPECT_EQ(save("MO.KEY", "new\n"), -1) << c.what;
    EXPECT_EQ(errno, c.err) << c.what;
    EXPECT_EQ(readFile("MO.KEY"), "old\r\n") << c.what;
    EXPECT_EQ(names("."), std::vector<std::string>{"MO.KEY"}) << c.what;
  }
  EXPECT_EQ(save("MO.KEY", "new\n"), 0);
  EXPECT_EQ(readFile("MO.KEY"), "new\r\n");
}

TEST_F(DosFilesTest, SavingThroughALinkReplacesItsTarget) {
  dir("real");
  writeFile(root() / "real" / "MO.KEY", "old\r\n");
  fs::create_symlink(root() / "real" / "MO.KEY", "MO.KEY");
  EXPECT_EQ(save("MO.KEY", "new\n"), 0);
  EXPECT_TRUE(fs::is_symlink("MO.KEY"));
  EXPECT_EQ(readFile(root() / "real" / "MO.KEY"), "new\r\n");
  EXPECT_EQ(names(root() / "real"), std::vector<std::string>{"MO.KEY"});
}

TEST_F(DosFilesTest, ANewFileGetsTheUsualPermissions) {
  mode_t old = umask(022);
  EXPECT_EQ(save("mo.key", "1\n"), 0);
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
  EXPECT_EQ(save("MO.KEY", "new\n"), 0);
  dos::setCriticalVector(nullptr);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(lastCode, 0);  // write protected
  EXPECT_EQ(readFile("MO.KEY"), "new\r\n");
}

TEST_F(DosFilesTest, ASaveRemovesOnlyTheTemporaryFilesOfKilledSaves) {
  // A process id that runs no process: a child that has ended.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string pattern = ".MO.KEY.mo-cfg." + std::to_string(gone) + ".";
  const std::string stale = pattern + "aB3xYz";
  std::vector<std::string> kept = {
      ".MO.KEY.mo-cfg.1.live00",  // a save under way in another process
      ".MO.KEY.mo-cfg." + std::to_string(getpid()) + ".Qq0000",  // this one still runs
      ".MO.KEY.backup",           // the user's own files
      pattern + "toolong",
      ".MO.CFG.mo-cfg." + std::to_string(gone) + ".aB3xYz",  // another file's
      pattern + "linked",  // a second name of a file elsewhere
      pattern + "adir00",
  };
  for (std::size_t i = 0; i < 5; ++i) writeFile(kept[i], "x");
  writeFile(dir("elsewhere") / "precious", "keep me");
  fs::create_hard_link(root() / "elsewhere" / "precious", pattern + "linked");
  fs::create_directory(pattern + "adir00");
  if (geteuid() == 0) {  // another user's file
    kept.push_back(pattern + "others");
    writeFile(kept.back(), "theirs");
    ASSERT_EQ(chown(kept.back().c_str(), 65534, 65534), 0);
  }
  writeFile(stale, "half");
  EXPECT_EQ(save("MO.KEY", "new\n"), 0);
  std::vector<std::string> expected = kept;
  expected.push_back("MO.KEY");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names("."), expected);
  EXPECT_EQ(readFile(root() / "elsewhere" / "precious"), "keep me");
}
