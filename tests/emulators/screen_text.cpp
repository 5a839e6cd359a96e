// The text a terminal of ROWSxCOLS shows after the bytes of a recording
// (script(1)'s log of a run of mo-cfg): one line of exactly COLS characters
// (UTF-8) for each row, the alternate screen where the program is on it.
//
//   mo-cfg-screen-text FILE [ROWS COLS]
//
// Without ROWS and COLS, the size script(1) names in its first line
// (LINES="28" COLUMNS="98"), else 25 by 80.
//
//   mo-cfg-screen-text --follow OUTPUT INPUT ROW
//
// Follows a recording while it is made (script -I INPUT -O OUTPUT), until
// its own standard input ends (and then reads what the files hold): each time bytes come to INPUT, a line "in"
// and the bytes in hex ("in 1b 4f 52"); each time row ROW (1-based) of the
// screen changes, "row" and the row's text less trailing blanks. The input
// comes before the output that answers it. Lines go out as they happen.
//
// The emulator tier reads the status row and the grid's key names off
// this, beside what its screenshots show: libvterm stands for a terminal
// that shows exactly what the program wrote.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The number after `name="` in `line`, or `otherwise`.
int sizeIn(const std::string& line, const std::string& name, int otherwise) {
  std::size_t at = line.find(" " + name + "=\"");
  if (at == std::string::npos) return otherwise;
  int n = std::atoi(line.c_str() + at + name.size() + 3);
  return n > 0 && n <= 500 ? n : otherwise;
}

// Appends code point `c` in UTF-8.
void appendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Row r (0-based) of the screen as text.
std::string rowText(VTermScreen* screen, int r, int cols) {
  std::string out;
  for (int c = 0; c < cols; ++c) {
    VTermScreenCell cell{};
    VTermPos pos{r, c};
    if (!vterm_screen_get_cell(screen, pos, &cell) || cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(out, cell.chars[i]);
  }
  return out;
}

// A file of a recording read as it grows, its first line (script's own
// header) left out.
class Growing {
 public:
  explicit Growing(const char* path) : path_(path) {}
  ~Growing() {
    if (fd_ >= 0) close(fd_);
  }
  // The bytes written since the last call; "" while there are none (or no
  // file yet).
  std::string take() {
    if (fd_ < 0 && (fd_ = open(path_, O_RDONLY | O_CLOEXEC)) < 0) return "";
    std::string got;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd_, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
    if (!headerDone_) {
      header_ += got;
      std::size_t end = header_.find('\n');
      if (end == std::string::npos) return "";
      headerDone_ = true;
      got = header_.substr(end + 1);
      header_.erase(end);
    }
    return got;
  }
  const std::string& header() const { return header_; }
  bool started() const { return headerDone_; }

 private:
  const char* path_;
  int fd_ = -1;
  bool headerDone_ = false;
  std::string header_;
};

int follow(const char* outputPath, const char* inputPath, int row) {
  Growing output(outputPath), input(inputPath);
  // Woken when either file changes in the directory that holds them (a
  // poll every 50 ms besides, where inotify is not to be had).
  int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  std::string dir = outputPath;
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/') + 1);
  if (notify >= 0) inotify_add_watch(notify, dir.c_str(), IN_MODIFY | IN_CREATE);
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int cols = 80;
  std::string shown;
  bool last = false;  // standard input ended: what the files hold now, then out
  for (;;) {
    // The output first, then the input: what the program answered was read
    // before the answer (script logs the input first), so the input read
    // after it holds all that it answers.
    std::string out = output.take();
    std::string in = input.take();
    if (!in.empty()) {
      std::string line = "in";
      char hex[4];
      for (unsigned char b : in) {
        std::snprintf(hex, sizeof hex, " %02x", b);
        line += hex;
      }
      std::printf("%s\n", line.c_str());
    }
    if (vt == nullptr && output.started()) {
      const int rows = sizeIn(output.header(), "LINES", 25);
      cols = sizeIn(output.header(), "COLUMNS", 80);
      vt = vterm_new(rows, cols);
      vterm_set_utf8(vt, 1);
      screen = vterm_obtain_screen(vt);
      vterm_screen_enable_altscreen(screen, 1);
      vterm_screen_reset(screen, 1);
      if (row < 1 || row > rows) row = rows;
    }
    if (vt != nullptr && !out.empty()) {
      vterm_input_write(vt, out.data(), out.size());
      vterm_screen_flush_damage(screen);
      std::string text = rowText(screen, row - 1, cols);
      text.erase(text.find_last_not_of(' ') + 1);
      if (text != shown) {
        shown = text;
        std::printf("row %s\n", text.c_str());
      }
    }
    std::fflush(stdout);
    if (last) break;
    pollfd fds[2] = {{0, POLLIN, 0}, {notify, POLLIN, 0}};
    if (poll(fds, notify >= 0 ? 2 : 1, 50) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) {
      char c;
      if (read(0, &c, 1) <= 0) last = true;
    }
    if (notify >= 0 && (fds[1].revents & POLLIN) != 0) {
      char events[4096];
      while (read(notify, events, sizeof events) > 0) {}
    }
  }
  if (vt != nullptr) vterm_free(vt);
  if (notify >= 0) close(notify);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--follow") == 0) return follow(argv[2], argv[3], std::atoi(argv[4]));
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s FILE [ROWS COLS]\n       %s --follow OUTPUT INPUT ROW\n", argv[0], argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::perror(argv[1]);
    return 1;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string first = bytes.substr(0, bytes.find('\n'));
  const int rows = argc == 4 ? std::atoi(argv[2]) : sizeIn(first, "LINES", 25);
  const int cols = argc == 4 ? std::atoi(argv[3]) : sizeIn(first, "COLUMNS", 80);
  if (rows <= 0 || cols <= 0) {
    std::fprintf(stderr, "%s: no size %s x %s\n", argv[0], argv[2], argv[3]);
    return 2;
  }

  VTerm* vt = vterm_new(rows, cols);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  vterm_input_write(vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen);

  std::string out;
  for (int r = 0; r < rows; ++r) out += rowText(screen, r, cols) + '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
  vterm_free(vt);
  return 0;
}
