// The save lock: another process holding it makes a save wait for it, the
// lock nests within one run, and it is taken where there is no file yet or
// the file is replaced by a rename.
#include "platform/dos/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/dos/dos_state.h"
#include "support/scratch_dir.h"

namespace {

// A child process that takes the lock of `path` (its directory's flock), says
// so on a pipe, and after `then` lets it go by ending. Returns its pid once
// it holds the lock.
template <typename Then>
pid_t childHolding(const std::string& path, Then then) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dos::SaveLock lock({path});
    char c = lock.held() ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    then();
    _exit(0);
  }
  char c = 0;
  close(ready[1]);
  if (read(ready[0], &c, 1) != 1 || c != 'y') pid = -1;
  close(ready[0]);
  return pid;
}

// Whether another process could take the lock of the current directory's
// files now, without waiting.
bool freeForOthers() {
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(".", O_RDONLY | O_DIRECTORY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileLockTest : public ScratchDirTest {};

}  // namespace

TEST_F(FileLockTest, ASaveWaitsForTheRunThatHoldsTheLock) {
  // The child writes the file while it holds the lock, after the parent has
  // begun to wait: the parent's lock comes only once the write is done.
  pid_t child = childHolding("MO.KEY", [] {
    usleep(100000);
    std::FILE* f = std::fopen("MO.KEY", "w");
    std::fputs("child", f);
    std::fclose(f);
  });
  ASSERT_GT(child, 0);
  {
    dos::SaveLock lock({"MO.KEY"});
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(readFile("MO.KEY"), "child");
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(FileLockTest, TheLockNestsWithinARunAndGoesWithTheLast) {
  writeFile("MO.KEY", "x");
  {
    dos::SaveLock outer({"MO.KEY", "MO.CFG"});  // one directory: one lock
    ASSERT_TRUE(outer.held());
    ASSERT_EQ(dos::dosState.saveLocks.size(), 1u);
    {
      dos::SaveLock inner({"./MO.KEY"});
      EXPECT_TRUE(inner.held());
      EXPECT_EQ(dos::dosState.saveLocks[0].holders, 2);
    }
    EXPECT_FALSE(freeForOthers());
    outer.release();
    EXPECT_TRUE(freeForOthers());
  }
  EXPECT_TRUE(dos::dosState.saveLocks.empty());
}

TEST_F(FileLockTest, StampsTellAReplacedFileApart) {
  EXPECT_FALSE(dos::stampOf("MO.KEY").exists);
  writeFile("MO.KEY", "one");
  dos::FileStamp first = dos::stampOf("MO.KEY");
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 3);
  EXPECT_EQ(dos::stampOf("MO.KEY"), first);
  writeFile("new", "two");
  ASSERT_EQ(std::rename("new", "MO.KEY"), 0);
  EXPECT_NE(dos::stampOf("MO.KEY"), first);
  // A file just changed is not settled: its times may not show the next change.
  EXPECT_FALSE(dos::settledAt(first, first.ctimeSec));
  EXPECT_TRUE(dos::settledAt(first, first.ctimeSec + 2));
}
