// The text a terminal of ROWSxCOLS shows after the bytes of a recording
// (script(1)'s log of a run of mo-cfg): one line of exactly COLS characters
// (UTF-8) for each row, the alternate screen where the program is on it.
//
//   mo-cfg-screen-text FILE [ROWS COLS]
//
// Without ROWS and COLS, the size script(1) names in its first line
// (LINES="28" COLUMNS="98"), else 25 by 80.
//
// The emulator tier reads the status row and the grid's key names off
// this, beside what its screenshots show: libvterm stands for a terminal
// that shows exactly what the program wrote.
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: %s FILE [ROWS COLS]\n", argv[0]);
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
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      VTermScreenCell cell{};
      VTermPos pos{r, c};
      if (!vterm_screen_get_cell(screen, pos, &cell) || cell.chars[0] == 0) {
        out += ' ';
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) appendUtf8(out, cell.chars[i]);
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  vterm_free(vt);
  return 0;
}
