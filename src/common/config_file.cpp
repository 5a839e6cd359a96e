/*
 * Reads and writes configuration text files and works out their paths. A read goes through the one
 * shared slot: an open call fills it, readConfigLine takes lines from it and closeConfigFile
 * empties it, while parseConfigNumber turns a line's text into a value. Saves bypass the slot:
 * ConfigFileSave gathers its text in memory and touches the disk only in finish. A save's path
 * falls back step by step, from a known file to a search to the current directory.
 */
#include "common/config_file.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/files.h"
#include "platform/dos/process.h"
#include "platform/dos/search.h"
#include "common/common_state.h"
#include "platform/pc/pc.h"
#include "ui/screen.h"

namespace {

// Writes "cannot open file: " and the upper-cased name at the cursor and ends
// the program with exit status 1.
[[noreturn]] void cannotOpen(const char* name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  write_text_colored("cannot open file: ");
  write_text_colored(upper.c_str());
  pc::exitProgram(1);
}

// Bytes of one line that a read goes through before it takes the file as
// ended: no file of this program has lines anywhere near as long, and a huge
// file without line feeds (a sparse one, say) is not read to its end.
constexpr long kLongestLine = 65536;

}  // namespace

dos::File* configFileSlot() { return commonState.ConfigFileSlots[0]; }

void setConfigFileSlot(dos::File* f) { commonState.ConfigFileSlots[0] = f; }

// The slot's earlier stream is overwritten, not closed, so a caller in the middle of another file
// must keep configFileSlot's value and put it back afterwards.
dos::File* openConfigFile(const char* name) {
  dos::File* f = dos::open(name, "r");
  commonState.ConfigFileSlots[0] = f;
  if (!f) cannotOpen(name);
  return f;
}

dos::File* openConfigFileIfRegular(const char* name) {
  dos::SaveResult why;
  dos::File* f = dos::open(name, "r", &why);
  commonState.ConfigFileSlots[0] = f;
  // A directory or a looping link can also come back as a plain Failed, told apart only by its
  // errno value; a failure that matches none of these tests ends the program.
  bool notRegular = why.kind == dos::SaveResult::Kind::NotRegularFile ||
                    (why.kind == dos::SaveResult::Kind::Failed && (why.error == EISDIR || why.error == ELOOP));
  if (!f && !notRegular) cannotOpen(name);
  return f;
}

void readConfigLine(char* dest) {
  char work[81];
  int at = 0;
  for (long read = 0;; ++read) {
    dos::File* f = commonState.ConfigFileSlots[0];
    if (f && read == kLongestLine) dos::stopReading(f);
    int c = f ? dos::getc(f) : dos::kEof;
    work[at] = static_cast<char>(c);
    bool end = c == '\n' || c == 26 || c == dos::kEof;
    if (end) break;
    // In a 100-character line the characters from the 80th on all land in work[79], where the line
    // end and then the 0 replace them: 79 characters remain, and dest needs 80 bytes.
    if (at < 79) ++at;  // a full buffer keeps overwriting its last cell
  }
  work[at] = 0;
  std::strcpy(dest, work);
}

void closeConfigFile() {
  dos::File* f = commonState.ConfigFileSlots[0];
  commonState.ConfigFileSlots[0] = nullptr;
  if (f) dos::close(f);
}

void ConfigFileSave::line(const char* text) {
  text_ += text;
  text_ += '\n';
}

void ConfigFileSave::number(int16_t value) { line(std::to_string(value).c_str()); }

dos::SaveResult ConfigFileSave::finish() {
  dos::SaveResult why;
  dos::File* f = dos::open(path_.c_str(), "w", &why);
  if (!f) return why;
  if (dos::write(f, text_.data(), text_.size()) != 0) {
    // Taken before the close, which may change errno.
    int err = errno;
    dos::close(f);
    return dos::SaveResult::failed(err);
  }
  return dos::close(f);
}

namespace {

// "dir/name" with the directory spelt as given.
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string absoluteDir(const std::string& dir) {
  if (!dir.empty() && dir[0] == '/') return dir;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return dir;
  if (dir.empty() || dir == ".") return cwd;
  return joinPath(cwd, dir);
}

}  // namespace

std::vector<std::string> searchPathDirs() {
  std::vector<std::string> dirs{"."};
  for (std::string& dir : dos::pathDirectories()) dirs.push_back(std::move(dir));
  return dirs;
}

std::vector<std::string> findInDirectories(const std::vector<std::string>& dirs,
                                           const std::vector<std::string>& names) {
  std::vector<std::string> onDisk;
  std::vector<int> where = dos::findFilesNoCase(dirs, names, onDisk);
  std::vector<std::string> paths(names.size());
  // where[n] is an index into dirs, negative for no match, which leaves that path empty; onDisk[n]
  // is the name as the disk spells it.
  for (std::size_t n = 0; n < names.size(); ++n)
    if (where[n] >= 0) paths[n] = joinPath(absoluteDir(dirs[where[n]]), onDisk[n]);
  return paths;
}

std::string findOnSearchPath(const char* name) {
  if (!name || !*name || std::strpbrk(name, "*?")) return "";
  std::string given = name;
  std::string dir, base = given;
  if (auto slash = given.rfind('/'); slash != std::string::npos) {
    // For "/mo.cfg" the slash is itself the directory; substr(0, 0) would give an empty dir and so
    // start a PATH search.
    dir = slash == 0 ? "/" : given.substr(0, slash);
    base = given.substr(slash + 1);
  }
  // A name with a directory is looked for there only.
  return findInDirectories(dir.empty() ? searchPathDirs() : std::vector<std::string>{dir}, {base})[0];
}

std::string saveTargetPath(const char* name) {
  if (std::string found = findOnSearchPath(name); !found.empty()) return found;
  return saveTargetHere(name);
}

std::string saveTargetHere(const char* name) {
  std::string onDisk;
  if (dos::findEntryNoCase(".", name, onDisk)) return onDisk;
  return name;
}

std::string saveTargetKnown(const char* name, const std::string& known) {
  if (!known.empty() && dos::isRegularFile(known)) return known;
  return saveTargetPath(name);
}

int16_t parseConfigNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Unsigned, so that a long digit string wraps in a defined way; the low 16 bits stay right, as
  // 2^32 is a multiple of 2^16. 40000 gives -25536 and -32769 gives 32767.
  uint32_t value = 0;
  while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
  if (negative) value = 0u - value;
  return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFF));
}
