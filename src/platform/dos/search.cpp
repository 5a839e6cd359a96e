/*
 * Finds files and directory entries by name without regard to case, trying the exact name before
 * reading the directory. findFilesNoCase walks the directories in order, doing each one's work
 * inside withRetry and gathering matches in a local list that is moved to the results afterwards.
 * Both searches read entries through forEachDirectoryEntry, whose callback ends the reading by
 * returning false.
 */
#include "platform/dos/search.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/dos/critical.h"
#include "platform/dos/faults.h"

namespace dos {

bool forEachDirectoryEntry(const char* dir,
                           const std::function<bool(const char* name, unsigned char type)>& each) {
  // With a small buffer of its own: the C library's directory stream takes
  // 32 KiB of heap, which stays resident after the search.
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel packs dirent64 records into this buffer, hence the alignment. The next fill
  // overwrites them, so a callback must copy a name it wants to keep.
  alignas(dirent64) char buffer[4096];
  for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const dirent64* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      if (!each(e->d_name, e->d_type)) {
        ::close(fd);
        return true;
      }
    }
  }
  ::close(fd);
  return true;
}

std::vector<int> findFilesNoCase(const std::vector<std::string>& dirs,
                                 const std::vector<std::string>& names,
                                 std::vector<std::string>& onDisk) {
  std::vector<int> where(names.size(), -1);
  onDisk.assign(names.size(), "");
  std::size_t wanted = 0;
  // Empty names are not counted, or they would keep the walk going to the last directory.
  for (const std::string& name : names) wanted += !name.empty();
  std::set<std::pair<dev_t, ino_t>> seen;  // directories already looked in
  for (std::size_t d = 0; d < dirs.size() && wanted > 0; ++d) {
    const std::string& dir = dirs[d].empty() ? "." : dirs[d];
    std::string prefix = dir.back() == '/' ? dir : dir + "/";
    // What this directory holds of the names still wanted: a retry after a
    // device error starts the directory afresh.
    std::vector<std::pair<std::size_t, std::string>> here;
    std::pair<dev_t, ino_t> id;
    bool isDir = false;
    bool looked = withRetry(Op::Search, [&] {
      here.clear();
      struct stat st;
      // A missing directory answers true, as looked at with nothing found; a device error answers
      // false.
      if (stat(dir.c_str(), &st) != 0) return deviceErrorCode(errno) < 0;
      // The device and inode pair recognises a directory reached by another path, such as through
      // a symbolic link.
      if (!S_ISDIR(st.st_mode) || seen.count({st.st_dev, st.st_ino})) return true;
      id = {st.st_dev, st.st_ino};
      isDir = true;
      // Exact names first: a look-up each, no directory read.
      std::vector<std::size_t> rest;
      for (std::size_t n = 0; n < names.size(); ++n) {
        if (where[n] >= 0 || names[n].empty()) continue;
        if (stat((prefix + names[n]).c_str(), &st) == 0) {
          // Something else under the exact name does not settle it: beside a directory foo, a
          // regular file FOO can still match.
          if (S_ISREG(st.st_mode)) {
            here.push_back({n, names[n]});
            continue;
          }
        } else if (deviceErrorCode(errno) >= 0) {
          return false;
        }
        rest.push_back(n);
      }
      if (rest.empty()) return true;
      // Then one pass over the directory for every name still wanted.
      return forEachDirectoryEntry(dir.c_str(), [&](const char* entry, unsigned char type) {
        for (auto n = rest.begin(); n != rest.end(); ++n) {
          if (strcasecmp(entry, names[*n].c_str()) != 0) continue;
          bool regular = type == DT_REG;
          // A link's entry type says nothing of its target, and some file systems give no type, so
          // stat decides.
          if (type == DT_LNK || type == DT_UNKNOWN)
            regular = stat((prefix + entry).c_str(), &st) == 0 && S_ISREG(st.st_mode);
          if (!regular) continue;
          here.push_back({*n, entry});
          // erase invalidates n, so the loop must be left at once.
          rest.erase(n);
          break;
        }
        return !rest.empty();
      }) || deviceErrorCode(errno) < 0;
    });
    if (looked && isDir) seen.insert(id);
    for (auto& [n, name] : here) {
      where[n] = static_cast<int>(d);
      onDisk[n] = std::move(name);
      --wanted;
    }
  }
  return where;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool findEntryNoCase(const std::string& dir, const std::string& name, std::string& onDisk) {
  if (name.empty()) return false;
  std::string prefix = dir.back() == '/' ? dir : dir + "/";
  struct stat st;
  // lstat does not follow links, so a dangling link counts as an entry too.
  if (lstat((prefix + name).c_str(), &st) == 0) {
    onDisk = name;
    return true;
  }
  bool found = false;
  forEachDirectoryEntry(dir.c_str(), [&](const char* entry, unsigned char) {
    if (strcasecmp(entry, name.c_str()) != 0) return true;
    onDisk = entry;
    found = true;
    return false;
  });
  return found;
}

}  // namespace dos
