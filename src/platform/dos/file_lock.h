// What a file was when the program read it, and the lock that saves take.
//
// A save first takes the lock of its file, so that two runs of the program
// (a save from the screens, a --bind, a --set-color) never read, change and
// write the same file at once. The lock is an flock on the directory that
// holds the file, links followed: a directory stays when a save renames a
// new file over the old one, it can be locked where the user may not write
// it (the file is then rewritten in place), and it is there before the file
// is. Where the directory cannot be opened, the file itself is locked, and
// the lock is taken again until the name still holds the locked file. The
// program's own locks nest: a lock taken again by the same run is the same
// lock, and one run never holds two locks on one directory.
//
// Where the file system takes no locks (some network and FUSE mounts), or
// neither the directory nor the file can be opened, the save goes on
// without the lock, with the look at the file again just before it is
// written as all that guards it; the user is told once a run for each
// such place (notice()).
#pragma once

#include <string>
#include <vector>

namespace dos {

// What identifies the file a path names and its state: device, inode, size
// and the times of its last change, links followed. Two stamps are equal
// when nothing tells the files apart.
struct FileStamp {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  long long mtimeSec = 0, mtimeNsec = 0;
  long long ctimeSec = 0, ctimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `path` names now; `exists` false when there is none.
FileStamp stampOf(const std::string& path);

// True when the file changed long enough before `stamp` was taken that a
// change after it would show in the times (the file system keeps them
// coarsely: two writes in one tick may leave the same times).
bool settledAt(const FileStamp& stamp, long long takenSec);

// The save lock of the files `paths` name, held from construction to
// destruction (or release). Waits for another run that holds it, up to a
// few seconds (lock_wait.h), telling the wait once it lasts.
class SaveLock {
 public:
  explicit SaveLock(const std::vector<std::string>& paths);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

  // False when another run held the lock all the while, or it could not
  // be taken: `why` says so ("mo-cfg (pid 1234) holds the lock of /dir").
  bool held() const { return held_; }
  const std::string& why() const { return why_; }
  // What the user is to hear of the places where no lock could be had, a
  // line each ("locks are not available on /dir: another program's save in
  // the same instant could be lost"): each place once a run, empty after.
  const std::string& notice() const { return notice_; }
  // Lets the lock go before the destructor would.
  void release();

 private:
  std::vector<std::pair<unsigned long long, unsigned long long>> taken_;  // device, inode
  bool held_ = false;
  std::string why_;
  std::string notice_;
};

}  // namespace dos
