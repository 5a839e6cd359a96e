#include "platform/terminal/description.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace terminal::terminfo {

namespace {

// The two formats: numbers as 16 bits (the first) or 32.
constexpr int kMagic16 = 0432;
constexpr int kMagic32 = 01036;
// The largest file a description may be.
constexpr size_t kLargest = 32768;

// The system's directories of descriptions, in the order they are searched.
constexpr const char* kSystemDirectories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
// What an empty entry of TERMINFO_DIRS stands for.
constexpr const char* kSystemDirectory = "/usr/share/terminfo";

// Reads the file's parts in order, each bounds-checked.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  bool fits(size_t n) const { return n <= bytes_.size() - at_; }
  size_t at() const { return at_; }
  bool skip(size_t n) {
    if (!fits(n)) return false;
    at_ += n;
    return true;
  }
  // A little-endian 16-bit value, signed.
  int word() {
    auto lo = static_cast<unsigned char>(bytes_[at_]), hi = static_cast<unsigned char>(bytes_[at_ + 1]);
    at_ += 2;
    return static_cast<int16_t>(static_cast<uint16_t>(lo | hi << 8));
  }
  // `count` words, when they fit.
  bool words(int count, std::vector<int>& out) {
    if (count < 0 || !fits(2 * static_cast<size_t>(count))) return false;
    out.reserve(out.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(word());
    return true;
  }
  // `count` flags: 1 set, anything else not.
  bool flags(int count, std::vector<signed char>& out) {
    if (count < 0 || !fits(static_cast<size_t>(count))) return false;
    out.reserve(out.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out.push_back(bytes_[at_++] == 1 ? 1 : 0);
    return true;
  }
  // `count` numbers of 16 or 32 bits; absent and cancelled ones as -1.
  bool numbers(int count, bool wide, std::vector<int>& out) {
    size_t width = wide ? 4 : 2;
    if (count < 0 || !fits(width * static_cast<size_t>(count))) return false;
    out.reserve(out.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      uint32_t v = 0;
      for (size_t b = width; b-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes_[at_ + b]);
      at_ += width;
      int n = wide ? static_cast<int32_t>(v) : static_cast<int16_t>(static_cast<uint16_t>(v));
      out.push_back(n < 0 ? -1 : n);
    }
    return true;
  }
  void evenUp() {
    if (at_ % 2 && at_ < bytes_.size()) ++at_;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

// Turns offsets into a string table of `size` bytes at `base` into places in
// the file: an offset outside the table, or a string that does not end
// inside it, counts as absent, as do the negative ones (absent, cancelled).
void place(std::vector<int>& offsets, size_t from, const std::string& bytes, size_t base, size_t size) {
  // Where the table ends with a NUL, as tic writes it, every string in it
  // ends inside it.
  bool ended = size > 0 && bytes[base + size - 1] == '\0';
  for (size_t i = from; i < offsets.size(); ++i) {
    int& o = offsets[i];
    if (o < 0 || static_cast<size_t>(o) >= size ||
        (!ended && !std::memchr(bytes.data() + base + static_cast<size_t>(o), '\0', size - static_cast<size_t>(o)))) {
      o = -1;
      continue;
    }
    o += static_cast<int>(base);
  }
}

// Reads d.table into the rest of `d`.
bool parseInto(Description& d) {
  const std::string& bytes = d.table;
  Reader r(bytes);
  if (!r.fits(12)) return false;
  int magic = r.word();
  if (magic != kMagic16 && magic != kMagic32) return false;
  bool wide = magic == kMagic32;
  int nameSize = r.word(), flagCount = r.word(), numberCount = r.word(), stringCount = r.word(),
      tableSize = r.word();
  if (nameSize < 0 || flagCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) return false;
  if (!r.skip(static_cast<size_t>(nameSize))) return false;
  if (!r.flags(flagCount, d.flags)) return false;
  if ((nameSize + flagCount) % 2) r.skip(1);
  if (!r.numbers(numberCount, wide, d.numbers)) return false;
  if (!r.words(stringCount, d.strings)) return false;
  if (!r.fits(static_cast<size_t>(tableSize))) return false;
  place(d.strings, 0, bytes, r.at(), static_cast<size_t>(tableSize));
  r.skip(static_cast<size_t>(tableSize));

  // The extended part, where the file has one.
  r.evenUp();
  if (!r.fits(10)) return true;
  int xFlags = r.word(), xNumbers = r.word(), xStrings = r.word();
  r.word();  // how many offsets the extended table has: strings' and names'
  int xTableSize = r.word();
  if (xFlags < 0 || xNumbers < 0 || xStrings < 0 || xTableSize < 0) return false;
  if (!r.flags(xFlags, d.flags)) return false;
  if (xFlags % 2) r.skip(1);
  if (!r.numbers(xNumbers, wide, d.numbers)) return false;
  size_t firstExtended = d.strings.size();
  if (!r.words(xStrings, d.strings)) return false;
  if (!r.words(xFlags + xNumbers + xStrings, d.extendedNames)) return false;
  if (!r.fits(static_cast<size_t>(xTableSize))) return false;
  size_t base = r.at(), size = static_cast<size_t>(xTableSize);
  place(d.strings, firstExtended, bytes, base, size);
  // The names follow the strings' values, each value ended by its NUL.
  size_t names = 0;
  for (size_t i = firstExtended; i < d.strings.size(); ++i)
    if (d.strings[i] >= 0) names += std::strlen(bytes.data() + d.strings[i]) + 1;
  if (names > size) return false;
  place(d.extendedNames, 0, bytes, base + names, size - names);
  for (int n : d.extendedNames)
    if (n < 0) return false;  // a capability without a name
  d.extendedFlags = xFlags;
  d.extendedNumbers = xNumbers;
  d.extendedStrings = xStrings;
  return true;
}

// The whole of a file of at most kLargest bytes; false, errno set, when it
// cannot be opened or read, or is larger or not a file.
bool readFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
            static_cast<size_t>(info.st_size) <= kLargest;
  if (ok) out.resize(static_cast<size_t>(info.st_size));
  else errno = EFBIG;  // or not a file: not a description
  size_t got = 0;
  while (ok && got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;  // the file shrank
    if (n <= 0) ok = false;
    else got += static_cast<size_t>(n);
  }
  int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// Whether the environment may say where descriptions are: not when the
// program runs with another user's or group's rights than its caller's.
bool environmentTrusted() { return getuid() == geteuid() && getgid() == getegid(); }

}  // namespace

bool parse(std::string bytes, Description& d) {
  d = Description{};
  d.table = std::move(bytes);
  if (parseInto(d)) return true;
  d = Description{};
  return false;
}

bool find(const char* name, Description& d) {
  if (!name || !*name || std::strchr(name, '/') || !std::strcmp(name, ".") || !std::strcmp(name, ".."))
    return false;
  std::vector<std::string> directories;
  if (environmentTrusted()) {
    if (const char* t = std::getenv("TERMINFO"); t && *t) directories.emplace_back(t);
    if (const char* h = std::getenv("HOME"); h && *h) directories.push_back(std::string(h) + "/.terminfo");
    if (const char* list = std::getenv("TERMINFO_DIRS")) {
      for (const char* p = list;; ++p) {
        const char* end = std::strchr(p, ':');
        std::string entry(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        directories.push_back(entry.empty() ? kSystemDirectory : entry);
        if (!end) break;
        p = end;
      }
    }
  }
  for (const char* s : kSystemDirectories) directories.emplace_back(s);

  const std::string leaf = std::string(1, name[0]) + "/" + name;
  std::string bytes;
  for (const std::string& dir : directories) {
    // The first file found is the description, as for ncurses.
    if (readFile(dir + "/" + leaf, bytes)) return parse(std::move(bytes), d);
    // A file where a directory should be may be a hashed database, which
    // only ncurses reads; any other failure is not a missing file either.
    if (errno != ENOENT && errno != EACCES) return false;
  }
  return false;
}

}  // namespace terminal::terminfo
