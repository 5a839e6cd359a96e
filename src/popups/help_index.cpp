#include "popups/help_index.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "common/config_file.h"
#include "platform/dos/files.h"
#include "platform/dos/far_heap.h"
#include "platform/pc/pc.h"
#include "popups/popups_state.h"

namespace {

// The directory of the running program, or empty when the system does not
// tell it.
std::string executableDir() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  char* slash = std::strrchr(path, '/');
  if (!slash) return "";
  if (slash == path) return "/";
  *slash = 0;
  return path;
}

// A number as the index holds it: leading blanks, an optional sign, digits
// and an optional fraction; the first other character ends it, no digits
// give 0.
double parseHelpNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  double value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  if (*p == '.') {
    double scale = 0.1;
    for (++p; *p >= '0' && *p <= '9'; ++p, scale /= 10) value += (*p - '0') * scale;
  }
  return negative ? -value : value;
}

}  // namespace

std::vector<std::string> defaultHelpFileDirs() {
  std::vector<std::string> dirs;
  if (std::string dir = executableDir(); !dir.empty()) {
    dirs.push_back(dir);
    // An installed tree moved elsewhere as a whole: bin/ beside share/mo-cfg.
    dirs.push_back(dir + "/../share/mo-cfg");
  }
#ifdef MO_CFG_DATADIR
  dirs.push_back(MO_CFG_DATADIR);
#endif
  return dirs;
}

void setHelpFileDirs(std::vector<std::string> dirs) {
  popupsState.helpFileDirs = std::move(dirs);
  popupsState.helpFileDirsSet = true;
}

std::vector<std::string> findHelpFiles(const std::vector<std::string>& names) {
  if (!popupsState.helpFileDirsSet) {
    popupsState.helpFileDirsSet = true;
    popupsState.helpFileDirs = defaultHelpFileDirs();
  }
  std::vector<std::string> dirs = searchPathDirs();
  dirs.insert(dirs.end(), popupsState.helpFileDirs.begin(), popupsState.helpFileDirs.end());
  return findInDirectories(dirs, names);
}

std::string helpKeywordPath() {
  std::string path = popupsState.HelpIndexPath;
  if (path.size() < 3) return path;
  path.replace(path.size() - 3, 3, "kwd");
  // The index may have been found under another case of its name; look for
  // the keyword file the same way in its directory.
  if (std::string found = findOnSearchPath(path.c_str()); !found.empty()) return found;
  return path;
}

bool readHelpLine(char* dest) {
  dos::File* f = configFileSlot();
  if (!f || dos::eof(f)) {
    dest[0] = 0;
    return false;
  }
  readConfigLine(dest);
  return dest[0] != 0 || !dos::eof(f);
}

int16_t loadHelpIndex(const char* baseName, char* foldText) {
  std::vector<std::string> found = findHelpFiles({std::string(baseName) + ".hlp", std::string(baseName) + ".idx"});
  popupsState.HelpTextPath = found[0];
  popupsState.HelpIndexPath = found[1];
  if (popupsState.HelpTextPath.empty() || popupsState.HelpIndexPath.empty()) return -1;
  if (!popupsState.HelpIndex.empty()) return 0;

  dos::File* saved = configFileSlot();
  openConfigFile(popupsState.HelpIndexPath.c_str());
  char line[80];
  readConfigLine(line);
  int16_t count = parseConfigNumber(line);
  readConfigLine(line);  // not interpreted
  readConfigLine(line);
  if (parseConfigNumber(line) == 0 && foldText)
    for (char* p = foldText; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));

  auto finish = [&](int16_t result) {
    closeConfigFile();
    setConfigFileSlot(saved);
    return result;
  };
  if (count <= 0) return finish(-1);
  std::vector<HelpIndexEntry> entries;
  if (!dos::farAlloc(entries, static_cast<std::size_t>(count))) {
    finish(-1);
    pc::beep();
    return -1;
  }

  // An index that claims more entries than it holds keeps the ones it has.
  int16_t have = 0;
  while (have < count) {
    HelpIndexEntry& e = entries[have];
    char number[80], offset[80];
    if (!readHelpLine(line) || !readHelpLine(number) || !readHelpLine(offset)) break;
    e.topicNumber = parseHelpNumber(number);
    e.pageOffset = parseHelpNumber(offset);
    ++have;
  }
  if (have == 0) return finish(-1);
  entries.resize(static_cast<std::size_t>(have));
  popupsState.HelpIndex = std::move(entries);
  return finish(0);
}
