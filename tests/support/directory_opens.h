// Counts how often each watched directory is opened (a directory read
// starts with an open; looking a name up in it does not), by inotify. Its
// closes are watched too, so that one directory read twice in a row is not
// one event: inotify merges an event with the same one just before it.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

class DirectoryOpens {
 public:
  explicit DirectoryOpens(const std::vector<std::filesystem::path>& dirs) : fd_(inotify_init1(IN_NONBLOCK)) {
    for (const auto& d : dirs) names_[inotify_add_watch(fd_, d.c_str(), IN_OPEN | IN_CLOSE_NOWRITE)] = d.filename();
  }
  ~DirectoryOpens() { close(fd_); }
  DirectoryOpens(const DirectoryOpens&) = delete;
  DirectoryOpens& operator=(const DirectoryOpens&) = delete;
  // Opens per directory name since the last call.
  std::map<std::string, int> take() {
    std::map<std::string, int> opens;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len == 0 && (e->mask & IN_OPEN)) ++opens[names_[e->wd]];  // the directory itself, not a file in it
      }
    return opens;
  }

 private:
  int fd_;
  std::map<int, std::string> names_;
};
