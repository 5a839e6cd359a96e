// The case-blind directory search of the DOS file services.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dos {

// Calls `each` with the name and type (DT_...) of each entry of directory
// `dir` until it returns false. False, errno set, when the directory cannot
// be opened.
bool forEachDirectoryEntry(const char* dir,
                           const std::function<bool(const char* name, unsigned char type)>& each);

// Looks in directory `dir` (not empty) for an entry of any kind named `name`,
// the exact name first and then without regard to ASCII case; on success
// stores the name as it is on disk in `onDisk`.
bool findEntryNoCase(const std::string& dir, const std::string& name, std::string& onDisk);

// Looks for regular files named `names` along the directories `dirs` (""
// the current directory): for each name, the first directory that holds it,
// by its exact name or else without regard to ASCII case. A directory is
// read at most once for all the names still wanted there, not at all when
// they exist under their exact names, and a directory met again (under the
// same or another name) is skipped. Returns for each name the index in
// `dirs` of its directory, -1 when none holds it (or the name is empty);
// onDisk[i] is then the name as it is on disk.
std::vector<int> findFilesNoCase(const std::vector<std::string>& dirs,
                                 const std::vector<std::string>& names,
                                 std::vector<std::string>& onDisk);

// True when `path` names a regular file, links followed.
bool isRegularFile(const std::string& path);

}  // namespace dos
