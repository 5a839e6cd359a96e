#include "popups/launcher.h"

#include <vector>

#include "colors/color_settings.h"
#include "platform/dos/process.h"
#include "platform/pc/pc.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/video.h"

namespace {

// The last argument: it takes the rest of the text, blanks included.
constexpr int kLastArgument = kArgumentVectorEntries - 2;

// Row counts the launcher puts back after a child changed them.
bool restorableRows(int rows) { return rows == 25 || rows == 28 || rows == 43 || rows == 50; }

// True when the name part of `path` (after the last "/") has an extension:
// a dot after its first character.
bool hasExtension(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  return dot != std::string::npos && dot > name;
}

// Tests `path` as a program file: with an extension only as it is; without
// one as it stands, then with ".COM", then with ".EXE", keeping the form that
// was found, else putting the path back as it was.
bool testProgram(std::string& path, bool extension) {
  if (dos::isProgramFile(path.c_str())) return true;
  if (extension) return false;
  for (const char* ext : {".COM", ".EXE"}) {
    std::string candidate = path + ext;
    if (dos::isProgramFile(candidate.c_str())) {
      path = candidate;
      return true;
    }
  }
  return false;
}

// The pause after a child: a prompt on the bottom row and one key.
void pauseForKey() {
  set_colors(15, 1, screen_state().border);
  set_text_cursor(screen_state().screen_lines > 0 ? screen_state().screen_lines : 25, 1);
  print_text_colored(" Press (ENTER) to continue... ");
  get_key();
  set_colors(7, 0, screen_state().border);
}

}  // namespace

int splitArguments(char* text, char* argv[kArgumentVectorEntries]) {
  int count = 1;
  char* p = text;
  while (*p != 0) {
    while (*p == ' ') ++p;
    if (*p == 0) break;  // trailing blanks make no empty argument
    argv[count++] = p;
    while (*p != ' ' && *p != 0) ++p;
    if (*p == 0 || count == kLastArgument + 1) break;
    *p++ = 0;
  }
  for (int i = count; i < kArgumentVectorEntries; ++i) argv[i] = nullptr;
  return count - 1;
}

int findProgram(std::string& path) {
  bool interpreter = path.empty();
  if (interpreter) path = dos::getEnv("COMSPEC");
  bool extension = hasExtension(path);
  bool directory = path.find('/') != std::string::npos;
  // A bare interpreter name from the environment never runs a program that
  // happens to lie in the current directory.
  if ((directory || !interpreter) && testProgram(path, extension)) return 1;
  if (directory) return 0;

  const std::string name = path;
  for (const std::string& dir : dos::pathDirectories()) {
    path = dir + (dir.back() == '/' ? "" : "/") + name;
    if (testProgram(path, extension)) return 1;
  }
  return 0;
}

int16_t runProgram(const char* command, const char* arguments, const char* tempFileName) {
  bool cursorWasHidden = screen_state().cursor_state == 0;
  std::string program = command ? command : "";
  bool pause = false, quiet = false;
  if (!program.empty() && program[0] == kPausePrefix) {
    pause = true;
    program.erase(0, 1);
  }
  if (!program.empty() && program[0] == kQuietPrefix) {
    quiet = true;
    program.erase(0, 1);
  }

  if (!findProgram(program)) return kProgramNotFound;

  if (!quiet) {
    show_cursor();
    set_cursor(4, 1);
  }

  std::string text = arguments ? arguments : "";
  std::vector<char> argumentText(text.begin(), text.end());
  argumentText.push_back(0);
  char* argv[kArgumentVectorEntries];
  argv[0] = program.data();
  splitArguments(argumentText.data(), argv);

  int rowsBefore = get_screen_lines();
  // With swapping on, the user is told so; the child then runs as it does
  // in place: on POSIX the system itself pages an idle program out, so there
  // is no swap directory to choose and nothing to write there.
  if (colorSettings().swapOnRun != 0 && !quiet) {
    print_text("\n Swapping...");
    // A POSIX interpreter does not start its prompt on a fresh line.
    write_text("\n");
  }
  int result = dos::execProgram(program.c_str(), argv, dos::environment());

  int rowsAfter = get_screen_lines();
  if (rowsAfter != rowsBefore && restorableRows(rowsBefore)) set_screen_lines(rowsBefore);

  if (pause) pauseForKey();
  if (!quiet) pc::consoleClearScreen();
  if (cursorWasHidden) hide_cursor();
  if (tempFileName && *tempFileName) dos::deleteOwnFile(tempFileName);
  if (result != 0) pc::beep();
  return static_cast<int16_t>(result);
}
