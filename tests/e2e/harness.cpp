#include "e2e/harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/pc/utf8.h"

#ifndef MO_CFG_DEFAULT_BIN
// Used when neither the build nor MO_CFG_BIN names a program.
#define MO_CFG_DEFAULT_BIN "mo-cfg"
#endif

namespace e2e {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------- colours

namespace {

// The PC text palette (VGA), to match colours sent as RGB or 256-colour
// indices to the nearest PC colour.
constexpr std::uint8_t kPcPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// ANSI colour 0..15 to PC colour: the red and blue bits trade places.
int pcFromAnsi(int ansi) {
  // The intensity bit stays and green stays in the middle. ANSI 3 (binary 011) becomes PC 6 (110),
  // and ANSI 12 (8 + 4) becomes 9 (8 + 1).
  int low = ansi & 7;
  return (ansi & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

// Nearest PC colour of an RGB value.
int pcFromRgb(int r, int g, int b) {
  int best = 0;
  long bestDistance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = r - kPcPalette[i][0], dg = g - kPcPalette[i][1], db = b - kPcPalette[i][2];
    long d = dr * dr + dg * dg + db * db;
    // Squared distances order the same as real ones, so no root is needed. The strict comparison
    // gives a tie to the lower index. For (205, 0, 0), entry 4 is 35 away in red alone, a distance
    // of 1225, and wins.
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// PC colour of a cell colour; `fallback` for the terminal's default.
int pcColour(const VTermScreen* screen, VTermColor colour, int fallback, bool* isDefault) {
  *isDefault = VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour);
  if (*isDefault) return fallback;
  // The first 16 indices are mapped by their bits, so the result does not depend on which RGB
  // values the emulator gives them.
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16)
    return pcFromAnsi(colour.indexed.idx);
  // Indices from 16 up and RGB colours meet here. The conversion changes the colour in place,
  // which is harmless to the caller because it was passed by value.
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return pcFromRgb(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// Waits for the child to end within timeout_ms, then kills it.
int waitOrKill(pid_t pid, int timeout_ms, rusage* usage) {
  // Polls every 2 ms instead of blocking, so that the deadline can be kept. The child is looked at
  // before the clock, so even a timeout of 0 takes the status of one that has already ended.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  rusage ignored{};
  if (!usage) usage = &ignored;
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, usage);
    if (r == pid) break;
    // An error other than an interruption, such as no such child, cannot improve by waiting.
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie. The status then
      // reads as 128 + 9 = 137, unless the child ended by itself just before.
      wait4(pid, &status, 0, usage);
      break;
    }
    usleep(2000);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Gives the program the sanitizers' settings `name` (ASAN_OPTIONS ...) of
// this process, as a sanitizer build's test run sets them, so that it checks
// the program it starts as strictly as the tests: ahead of the value `env`
// gives, whose settings then win where both set one.
void passSanitizerOptions(std::vector<std::string>& env, const std::string& name) {
  const char* outer = std::getenv(name.c_str());
  if (!outer || !*outer) return;
  const std::string key = name + "=";
  auto own = std::find_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(key, 0) == 0; });
  if (own == env.end())
    env.push_back(key + outer);
  else if (own->size() > key.size())
    *own = key + outer + ":" + own->substr(key.size());
}

// argv and envp as the child gets them, built before fork.
struct ExecArgs {
  // Owns the text that argv and envp point into. It must not change once the pointers are taken,
  // and a copy of this object would still point into the original's strings.
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::string program;

  explicit ExecArgs(const Options& options) {
    program = options.program.empty() ? programPath() : options.program;
    // A relative path names a file from here, not from the child's directory.
    if (program.find('/') != std::string::npos && program[0] != '/') {
      std::error_code ignored;
      program = std::filesystem::absolute(program, ignored).string();
    }
    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env = options.env;
    if (env.empty()) {
      std::string home = options.cwd;
      if (home.empty()) {
        char buffer[4096];
        home = getcwd(buffer, sizeof buffer) ? buffer : "/";
      }
      env = defaultEnvironment(home);
    }
    std::erase_if(env, [](const std::string& v) { return v.rfind("TERM=", 0) == 0; });
    env.push_back("TERM=" + options.term);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) passSanitizerOptions(env, name);
    strings = args;
    strings.insert(strings.end(), env.begin(), env.end());
    for (std::size_t i = 0; i < strings.size(); ++i)
      (i < args.size() ? argv : envp).push_back(strings[i].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
  }
};

// In the child after fork: signals as a fresh process gets them.
void resetSignals() {
  // A blocked signal and an ignored one both stay so across exec, so what the test runner has set
  // would otherwise reach the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH, SIGTSTP,
                SIGTTIN, SIGTTOU})
    signal(s, SIG_DFL);
}

}  // namespace

std::string programPath() {
  const char* fromEnv = std::getenv("MO_CFG_BIN");
  // An empty MO_CFG_BIN counts as not set.
  return fromEnv && *fromEnv ? fromEnv : MO_CFG_DEFAULT_BIN;
}

std::vector<std::string> defaultEnvironment(const std::string& home) {
  return {"PATH=/usr/bin:/bin", "HOME=" + home, "LANG=C.UTF-8"};
}

// ---------------------------------------------------------------- files

TempDir::TempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "mo-cfg-e2e.XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place. On failure the path becomes empty, which
  // tells the destructor that there is nothing to remove.
  if (!mkdtemp(pattern.data())) pattern.clear();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

namespace {

// The directory of the copies for other users.
class OtherUsersDir {
 public:
  OtherUsersDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mo-cfg-other-users.XXXXXX").string();
    if (mkdtemp(pattern.data()) && chmod(pattern.c_str(), 0755) == 0) path_ = pattern;
  }
  ~OtherUsersDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // The copy of `from` under its own name; empty when it cannot be made.
  std::string copy(const std::string& from) {
    namespace fs = std::filesystem;
    if (path_.empty()) return "";
    fs::path to = fs::path(path_) / fs::path(from).filename();
    std::error_code ec;
    if (!fs::exists(to, ec)) {
      fs::copy_file(from, to, ec);
      if (ec) return "";
    }
    // Readable (and, where the original is, executable) by everyone.
    fs::permissions(to, fs::perms::others_read | fs::perms::group_read | fs::perms::owner_read,
                    fs::perm_options::add, ec);
    return to.string();
  }

 private:
  std::string path_;
};

OtherUsersDir& otherUsersDir() {
  static OtherUsersDir dir;
  return dir;
}

}  // namespace

std::string programForOtherUsers() {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string program = fs::absolute(programPath(), ec).string();
  std::string copy = otherUsersDir().copy(program);
  // The help files are found beside the program.
  for (const char* ext : {".hlp", ".idx", ".kwd"}) {
    fs::path help = fs::path(program).replace_extension(ext);
    if (fs::exists(help, ec)) otherUsersDir().copy(help.string());
  }
  return copy.empty() ? program : copy;
}

std::string fileForOtherUsers(const std::string& path) {
  std::string copy = otherUsersDir().copy(path);
  return copy.empty() ? path : copy;
}

Options asOtherUser(Options o, unsigned id) {
  std::string program = o.program.empty() ? programForOtherUsers() : fileForOtherUsers(o.program);
  std::vector<std::string> args = {"--reuid=" + std::to_string(id), "--regid=" + std::to_string(id),
                                   "--clear-groups", program};
  args.insert(args.end(), o.args.begin(), o.args.end());
  for (std::string& v : o.env)
    if (v.rfind("LD_PRELOAD=", 0) == 0) v = "LD_PRELOAD=" + fileForOtherUsers(v.substr(11));
  o.program = "/usr/bin/setpriv";
  o.args = std::move(args);
  return o;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // Read to the end of the stream rather than by file size, as files in /proc report a size of 0.
  // A file that cannot be opened gives "", which the /proc readers below take as a process that is
  // gone.
  text << in.rdbuf();
  return text.str();
}

// Splits at LF and drops one CR before it. `ok` becomes false when a line ends in a bare LF or the
// last has no end: "a\r\nb\n" gives {"a", "b"} and false. Empty text gives no lines and true.
std::vector<std::string> dosLines(const std::string& text, bool* ok) {
  std::vector<std::string> lines;
  bool allCrLf = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) {
      lines.push_back(text.substr(start));
      allCrLf = false;
      break;
    }
    std::string line = text.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    else
      allCrLf = false;
    lines.push_back(line);
    start = lf + 1;
  }
  if (ok) *ok = allCrLf;
  return lines;
}

// ---------------------------------------------------------------- plain runs

PlainResult runPlain(const Options& options, int timeout_ms) {
  PlainResult result;
  ExecArgs exec(options);
  int out[2], err[2];
  // Close-on-exec removes the pipe ends themselves from the program; the copies dup2 makes on 1
  // and 2 do not carry the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    resetSignals();
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(err[1], 2);
    // Three kinds of standard output: the pipe, none at all for "-", or a named file. In the last
    // two nothing reaches the pipe, so result.out stays empty.
    if (options.plainStdout.empty()) {
      dup2(out[1], 1);
    } else if (options.plainStdout == "-") {
      close(1);
    } else {
      // Opened before chdir, so a relative name is looked up from the caller's directory and not
      // from the child's.
      int file = open(options.plainStdout.c_str(), O_WRONLY);
      if (file < 0 || dup2(file, 1) < 0) _exit(126);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    execve(exec.program.c_str(), exec.argv.data(), exec.envp.data());
    _exit(127);
  }
  // The parent's copies of the write ends must go, or the pipes would never report their end and
  // the loop below would run until the deadline.
  close(out[1]);
  close(err[1]);
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Both pipes are read together: reading one to its end first could leave the program blocked on
  // the other once that is full.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    // The 50 ms limit lets the loop look at the deadline even when the program prints nothing.
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, std::size_t(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream stays in the array without waking
        // the loop again.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  // What is left of the same deadline goes to the wait for the exit. If reading used it up, the 0
  // passed on gives the program one last look before it is killed.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  result.status = waitOrKill(pid, int(std::max<long>(left.count(), 0)), nullptr);
  return result;
}

// ---------------------------------------------------------------- terminal

namespace {
// How often a process got the CPU so far (/proc/<pid>/schedstat; "" when
// unknown).
std::string cpuSlices(pid_t pid) {
  // The last field of schedstat counts the time slices run. It stays text, trailing newline
  // included, because it is only compared for equality: "1200 340 17\n" gives "17\n".
  if (pid <= 0) return "";
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/schedstat");
  std::size_t last = stat.find_last_of(' ');
  return last == std::string::npos ? "" : stat.substr(last + 1);
}
}  // namespace

// libvterm's callbacks, forwarded to the Terminal in `user`.
struct TerminalCallbacks {
  static int settermprop(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE)
      static_cast<Terminal*>(user)->cursorVisible_ = value->boolean;
    if (prop == VTERM_PROP_MOUSE) {
      static_cast<Terminal*>(user)->mouseMode_ = value->number;
      if (value->number != 0) static_cast<Terminal*>(user)->mouseEverOn_ = true;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<Terminal*>(user)->bells_;
    return 1;
  }
  // Control sequences the emulator does not know; xterm's modifyOtherKeys
  // (CSI > 4 ; n m, CSI > 4 m for 0) is kept.
  static int csi(const char* leader, const long args[], int argcount, const char*,
                 char command, void* user) {
    if (command == 'm' && leader && std::string_view(leader) == ">" && argcount >= 1 &&
        CSI_ARG(args[0]) == 4) {
      long level = argcount >= 2 && !CSI_ARG_IS_MISSING(args[1]) ? CSI_ARG(args[1]) : 0;
      static_cast<Terminal*>(user)->modifyOtherKeys_ = int(level);
      return 1;
    }
    return 0;
  }
  // Operating system commands the emulator does not know: the palette's,
  // read off the output itself (Terminal::notePalette), as this libvterm
  // hands over a command cut across two writes with a broken length.
  static int osc(const char*, std::size_t, void*) { return 1; }
  // Answers the emulator gives (device attributes, cursor reports) and the
  // keys it encodes go to the program.
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* t = static_cast<Terminal*>(user);
    if (t->reading_ && t->options_.silent) return;
    t->lastInput_ = Clock::now();
    t->slicesAtInput_ = cpuSlices(t->pid_);
    while (length > 0 && t->master_ >= 0) {
      ssize_t n = write(t->master_, bytes, length);
      if (n > 0) {
        bytes += n;
        length -= std::size_t(n);
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        // The program is not reading; let it catch up while draining its output.
        pollfd p{t->master_, POLLOUT, 0};
        poll(&p, 1, 10);
      } else {
        return;
      }
    }
  }
};

namespace {
// The screen is read cell by cell on demand, so no callback for changed areas is needed. The
// entries go by position and must keep the order of libvterm's struct. libvterm keeps the pointer,
// so this table and kUnknownSequences have to outlive each Terminal.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                          // damage
    nullptr,                          // moverect
    nullptr,                          // movecursor
    TerminalCallbacks::settermprop,   // settermprop
    TerminalCallbacks::bell,          // bell
    nullptr,                          // resize
    nullptr,                          // sb_pushline
    nullptr,                          // sb_popline
};

// Set by member name, so the order of the struct does not matter here; the callbacks not named
// stay null.
VTermParserCallbacks unknownSequences() {
  VTermParserCallbacks callbacks{};
  callbacks.csi = TerminalCallbacks::csi;
  callbacks.osc = TerminalCallbacks::osc;
  return callbacks;
}
const VTermParserCallbacks kUnknownSequences = unknownSequences();

// At most this many bytes per read (MO_CFG_E2E_READ_CHUNK), 0: all there is.
std::size_t readChunk() {
  // The environment is looked at once, on first use; later changes have no effect. Text that is
  // not a number gives 0, no limit.
  static const std::size_t chunk = [] {
    const char* v = std::getenv("MO_CFG_E2E_READ_CHUNK");
    return v ? std::size_t(std::strtoul(v, nullptr, 10)) : std::size_t(0);
  }();
  return chunk;
}

// A process's state letter and the fields after it, from /proc/<pid>/stat
// ("" when it is gone).
std::string procStat(pid_t pid) {
  std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The command name stands in parentheses and may itself hold spaces or ")", so the last ")" is
  // the one to cut at: "42 (a) b) S 7 42" gives "S 7 42".
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? "" : stat.substr(close + 2);
}

// Field `index` (3: state, 4: parent, 6: session) of what procStat returns.
long statField(const std::string& fields, int index) {
  // Numbers follow the whole stat line, of which procStat() cut the first two fields. In "S 7 42
  // 40", index 4 gives 7 and index 6 gives 40. Too few fields, as for a process that is gone, give
  // -1.
  std::istringstream in(fields);
  std::string field;
  for (int i = 3; i <= index && in >> field; ++i)
    if (i == index) return std::atol(field.c_str());
  return -1;
}

// The system call a process is blocked in, from /proc/<pid>/syscall: -2 while
// it runs, -1 when unknown (not allowed, or not in a call).
long blockedIn(pid_t pid) {
  // The file starts with the call's number, the word "running", or "-1" for a process blocked
  // outside a call. That last one begins with no digit and so falls under unknown.
  std::string call = readFile("/proc/" + std::to_string(pid) + "/syscall");
  if (call.rfind("running", 0) == 0) return -2;
  if (call.empty() || !std::isdigit(static_cast<unsigned char>(call[0]))) return -1;
  return std::atol(call.c_str());
}

// True for the calls that pause for a time (and then go on working).
bool pauses(long call) {
  return call == SYS_nanosleep || call == SYS_clock_nanosleep;
}

// True for the calls that wait for another process to end.
bool waitsForChild(long call) { return call == SYS_wait4 || call == SYS_waitid; }

// The processes of a session other than `except` (/proc, as the kernel may
// not list children).
std::vector<pid_t> sessionMembers(pid_t session, pid_t except) {
  std::vector<pid_t> members;
  DIR* proc = opendir("/proc");
  if (!proc) return members;
  while (dirent* entry = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    pid_t pid = pid_t(std::atol(entry->d_name));
    if (pid != except && statField(procStat(pid), 6) == session) members.push_back(pid);
  }
  closedir(proc);
  return members;
}
// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = readdir(proc)) {
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    pid_t pid = pid_t(std::atol(entry->d_name));
    if (statField(procStat(pid), 4) == parent) children.push_back(pid);
  }
  closedir(proc);
  return children;
}
}  // namespace

Terminal::Terminal(Options options)
    : options_(std::move(options)), rows_(options_.rows), cols_(options_.cols) {
  ticksPerSecond_ = sysconf(_SC_CLK_TCK);
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  // The callbacks hold `this`, so a Terminal has to stay at one address for as long as the
  // emulator lives.
  vterm_output_set_callback(vt_, TerminalCallbacks::output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_set_unrecognised_fallbacks(screen_, &kUnknownSequences, this);
  // Gives the alternate screen a buffer of its own, so that leaving it brings back what the main
  // screen showed before.
  vterm_screen_enable_altscreen(screen_, 1);
  // Last, after the callbacks are set: the reset reports the starting properties, among them the
  // visible cursor, and cursorVisible_ learns of it this way.
  vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
  // Once the child has been reaped its number may belong to another process, so signals are sent
  // only before that.
  if (pid_ > 0 && !exited_) {
    for (pid_t p : {programPid_, pid_}) {
      if (p <= 1) continue;  // never -1 (every process) or init
      // The negative number reaches the whole process group, so programs that mo-cfg started there
      // end too. Under job control the program and the session leader are in different groups,
      // hence both numbers.
      kill(-p, SIGKILL);
      kill(p, SIGKILL);
    }
    reap(true);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vt_);
}

bool Terminal::start(std::string* error) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  // The slave end stays open here for the Terminal's whole life. Through it the modes can be read
  // after the program has ended, unread input can be counted, and text can be written as if by
  // another program.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    if (error) *error = std::string("openpty: ") + std::strerror(errno);
    return false;
  }
  // Neither end may reach the program itself, which is to hold the terminal as descriptors 0 to 2
  // only.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Without this, pump() would block in read once it had taken what there was.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  tcgetattr(slave_, &before_);

  ExecArgs exec(options_);
  int report[2];  // the child writes errno here when exec fails
  // A successful exec closes the write end by its flag, so the parent reads 0 bytes; a failed one
  // leaves an errno to read. That is how start() tells the two apart.
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) {
    if (error) *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    resetSignals();
    // A new session has no controlling terminal, so the next call can make the pty one; Ctrl-C and
    // size changes then become signals. The session's number equals pid_, which programBusy()
    // relies on to find its members.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    if (options_.stdinIsTerminal) {
      dup2(slave_, 0);
    } else {
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    dup2(slave_, 1);
    dup2(slave_, 2);
    if (options_.jobControl) {
      // This process stays as the session's leader, the program's parent; the
      // program gets a process group of its own in the foreground.
      pid_t program = fork();
      if (program > 0) {
        // This process never calls exec, so close-on-exec does not help it. A write end left open
        // here would keep start() reading until the program ended.
        close(master_);
        ssize_t ignored = write(report[1], &program, sizeof program);
        (void)ignored;
        close(report[1]);
        // The program does the same for itself before exec, so the foreground does not depend on
        // which of the two runs first.
        tcsetpgrp(0, program);
        int status = 0;
        // Without WUNTRACED this returns when the program ends, not when it is stopped, so the
        // session outlives a suspended program.
        while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
        }
        // Passes the program's end on as its own, so reap(), which knows only this process, gets
        // the same status.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      if (program == 0) {
        setpgid(0, 0);
        // The signal would stop the program right here. It is put back to the default afterwards
        // because an ignored signal would stay ignored across exec.
        signal(SIGTTOU, SIG_IGN);  // tcsetpgrp from a background group
        tcsetpgrp(0, getpid());
        signal(SIGTTOU, SIG_DFL);
      }
    }
    int code = 0;
    if (!options_.cwd.empty() && chdir(options_.cwd.c_str()) != 0) {
      code = errno;
    } else {
      execve(exec.program.c_str(), exec.argv.data(), exec.envp.data());
      code = errno;
    }
    ssize_t ignored = write(report[1], &code, sizeof code);
    (void)ignored;
    _exit(127);
  }
  // Needed for the reads below to end: they see the end of the pipe only when no process holds its
  // write end.
  close(report[1]);
  programPid_ = pid_;
  ssize_t n;
  if (options_.jobControl) {
    pid_t program = -1;
    do n = read(report[0], &program, sizeof program);
    while (n < 0 && errno == EINTR);
    if (n == sizeof program && program > 1) programPid_ = program;
  }
  int code = 0;
  do n = read(report[0], &code, sizeof code);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  // A full int means that chdir or exec failed. The child is then on its way out, so the blocking
  // reap is short and leaves no zombie.
  if (n == sizeof code) {
    if (error) *error = exec.program + ": " + std::strerror(code);
    reap(true);
    return false;
  }
  // The quiet time counts from the start, so a program that has not printed yet is not taken for
  // one long silent.
  lastOutput_ = Clock::now();
  return true;
}

// ---- keys

namespace {

// Keys by name, as libvterm encodes them.
const std::map<std::string, VTermKey>& namedKeys() {
  // Names are in lower case, as press() lowers what it is given before it looks here.
  static const std::map<std::string, VTermKey> keys = {
      {"esc", VTERM_KEY_ESCAPE},     {"escape", VTERM_KEY_ESCAPE},
      {"enter", VTERM_KEY_ENTER},    {"tab", VTERM_KEY_TAB},
      {"backspace", VTERM_KEY_BACKSPACE},
      {"up", VTERM_KEY_UP},          {"down", VTERM_KEY_DOWN},
      {"left", VTERM_KEY_LEFT},      {"right", VTERM_KEY_RIGHT},
      {"home", VTERM_KEY_HOME},      {"end", VTERM_KEY_END},
      {"pgup", VTERM_KEY_PAGEUP},    {"pgdn", VTERM_KEY_PAGEDOWN},
      {"ins", VTERM_KEY_INS},        {"del", VTERM_KEY_DEL},
  };
  return keys;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

void Terminal::press(std::string_view key) {
  int mod = VTERM_MOD_NONE;
  // Takes prefixes off one at a time, in whatever order they come: "Ctrl-Shift-Left" gives both
  // modifiers and "Left". The size checks leave at least one character as the key.
  for (;;) {
    std::string head = lower(key.substr(0, 6));
    if (key.size() > 6 && head == "shift-") {
      mod |= VTERM_MOD_SHIFT;
      key.remove_prefix(6);
    } else if (key.size() > 5 && head.substr(0, 5) == "ctrl-") {
      mod |= VTERM_MOD_CTRL;
      key.remove_prefix(5);
    } else if (key.size() > 4 && head.substr(0, 4) == "alt-") {
      mod |= VTERM_MOD_ALT;
      key.remove_prefix(4);
    } else {
      break;
    }
  }
  auto m = static_cast<VTermModifier>(mod);
  std::string name = lower(key);
  if (auto it = namedKeys().find(name); it != namedKeys().end()) {
    vterm_keyboard_key(vt_, it->second, m);
  } else if (name == "space") {
    // Two characters at least, so a plain "f" is typed as a letter and "F1" is a function key.
    vterm_keyboard_unichar(vt_, ' ', m);
  } else if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(std::atoi(name.c_str() + 1))), m);
  } else if (key.size() == 1) {
    // Uses `key`, not the lowered name, so "X" and "x" stay different keys.
    vterm_keyboard_unichar(vt_, static_cast<unsigned char>(key[0]), m);
  } else {
    // A misspelt name ends the whole run at once rather than showing up as a wait that times out.
    // A character of several bytes ends here too; type() can send those.
    std::fprintf(stderr, "e2e: unknown key name '%.*s'\n", int(key.size()), key.data());
    std::abort();
  }
}

// The bytes go out as they are, without the emulator's key encoding or modifiers.
void Terminal::type(std::string_view text) { sendRaw(text); }

// Takes the 1-based positions used throughout, while libvterm counts from 0. The move comes first
// because a button event is reported at the last known position. Nothing is sent unless the
// program has turned mouse reports on.
void Terminal::click(int row, int col) {
  vterm_mouse_move(vt_, row - 1, col - 1, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, true, VTERM_MOD_NONE);
  vterm_mouse_button(vt_, 1, false, VTERM_MOD_NONE);
}

// Goes through the same path as encoded keys, so the waits know that input was sent.
void Terminal::sendRaw(std::string_view bytes) {
  TerminalCallbacks::output(bytes.data(), bytes.size(), this);
}

// ---- output

// OSC 4 ; index ; colour (the pair maybe repeated), OSC 104 and OSC 104 ;
// index ..., ended by ST or BEL, wherever the output is cut.
void Terminal::notePalette(std::string_view bytes) {
  for (char ch : bytes) {
    switch (oscState_) {
      case 0: oscState_ = ch == '\033' ? 1 : 0; break;
      case 1:  // after Esc
        oscState_ = ch == ']' ? 2 : ch == '\033' ? 1 : 0;
        osc_.clear();
        break;
      case 2:  // in the command
        if (ch == '\a') {
          applyPaletteCommand();
          oscState_ = 0;
        } else if (ch == '\033') {
          oscState_ = 3;
        } else if (osc_.size() < 4096) {
          osc_ += ch;
        }
        break;
      default:  // Esc in the command: ST ends it, anything else breaks it off
        if (ch == '\\') applyPaletteCommand();
        oscState_ = ch == ']' ? 2 : 0;
        osc_.clear();
        break;
    }
  }
}

void Terminal::applyPaletteCommand() {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at <= osc_.size();) {
    std::size_t end = std::min(osc_.find(';', at), osc_.size());
    fields.emplace_back(osc_.substr(at, end - at));
    at = end + 1;
  }
  if (fields[0] == "4") {
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
      palette_[std::atoi(fields[i].c_str())] = fields[i + 1];
      ++paletteSets_;
    }
  }
  if (fields[0] == "104") {
    ++paletteResets_;
    if (fields.size() == 1) palette_.clear();
    for (std::size_t i = 1; i < fields.size(); ++i) palette_.erase(std::atoi(fields[i].c_str()));
  }
}

bool Terminal::pump(int timeout_ms) {
  if (master_ < 0) return false;
  bool any = false;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return false;
  std::size_t chunk = readChunk();
  for (;;) {
    char buffer[16384];
    ssize_t n = read(master_, buffer, chunk > 0 && chunk < sizeof buffer ? chunk : sizeof buffer);
    if (n > 0) {
      any = true;
      bytes_ += std::uint64_t(n);
      lastOutput_ = Clock::now();
      // libvterm takes a character cut across two writes as two broken
      // ones: the start of one at the end waits for the rest.
      notePalette(std::string_view(buffer, std::size_t(n)));
      partial_.append(buffer, std::size_t(n));
      std::size_t whole = partial_.size();
      for (std::size_t back = 1; back <= 3 && back <= partial_.size(); ++back) {
        auto b = static_cast<unsigned char>(partial_[partial_.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > back) whole = partial_.size() - back;
        break;
      }
      reading_ = true;
      vterm_input_write(vt_, partial_.data(), whole);
      reading_ = false;
      partial_.erase(0, whole);
      if (chunk > 0) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: all read; EIO: no writer left
  }
  vterm_screen_flush_damage(screen_);
  return any;
}

bool Terminal::reap(bool block) {
  // The result is kept, so calls after the end return true without waiting for a number that is no
  // longer the child's.
  if (exited_ || pid_ <= 0) return exited_;
  int status = 0;
  pid_t r;
  do r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage_);
  while (r < 0 && errno == EINTR);
  // 0 means that the child still runs, which is the usual answer of a call that does not block.
  if (r != pid_) return false;
  exited_ = true;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status)
            : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                  : -1;
  return true;
}

bool Terminal::waitUntil(const std::function<bool()>& condition, int timeout_ms) {
  // Takes the first moment the condition holds, even in the middle of a frame; waitFor() is the
  // one that also asks for a settled screen.
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pump(0);
    if (condition()) return true;
    if (exited_) {
      // The end may be noticed before the last output was read, so that is drained and the
      // condition gets one final look.
      while (pump(0)) {
      }
      return condition();
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // At most 10 ms at a time, so the end of a silent program is noticed soon.
    pump(int(std::min<long>(left.count(), 10)));
    reap(false);
  }
}

bool Terminal::waitFor(const std::function<bool()>& condition, int timeout_ms) {
  auto start = Clock::now();
  auto deadline = start + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // The exit is checked after reading, but output may still arrive in between, which is why the
    // branch below drains once more.
    pump(0);
    reap(false);
    if (exited_) {
      while (pump(0)) {
      }
      if (condition()) return true;
      std::fprintf(stderr, "e2e: the program ended before the screen expected:\n%s\n",
                   dump().c_str());
      return false;
    }
    // Holding is not enough: a text may match while the rest of the frame is still on its way.
    // `holds` is kept so that the message below can tell a wrong screen from a restless one.
    bool holds = condition();
    if (holds && settled()) return true;
    if (Clock::now() >= deadline) {
      std::string why = holds ? "the screen never settled: " + unsettled() : "not on the screen";
      std::fprintf(stderr, "e2e: gave up waiting after %d ms (%s):\n%s\n", timeout_ms,
                   why.c_str(), dump().c_str());
      return false;
    }
    pump(5);
  }
}

std::string Terminal::unsettled() {
  // Follows a key along its way: sent, read, worked on, answered. The first stage not finished is
  // returned as the reason, and "" means settled.
  auto quiet = std::chrono::milliseconds(kQuietMs);
  // A key on its way through the kernel is not counted as unread yet: until
  // the program has run since (it reads every key it is sent; a child it
  // runs may read instead), or for kQuietMs.
  if (Clock::now() - lastInput_ < quiet &&
      (slicesAtInput_.empty() || cpuSlices(pid_) == slicesAtInput_))
    return "a key was sent in the last " + std::to_string(kQuietMs) + " ms";
  // With standard input from /dev/null the program does not read keys from the terminal, so bytes
  // left there would say nothing about its progress.
  int unread = 0;
  if (options_.stdinIsTerminal && ioctl(slave_, FIONREAD, &unread) == 0 && unread > 0)
    return std::to_string(unread) + " bytes of input not read yet";
  bool blind = false;
  if (std::string busy = programBusy(&blind); !busy.empty()) return busy;
  // The program waits, so all it wrote has been written; a read that finds
  // nothing more also waited for the kernel to pass on what it holds.
  if (pump(0)) return "output arrived";
  // When /proc cannot say what a process waits for, a pause looks like a wait for input, so some
  // silence is required as well.
  if (blind && Clock::now() - lastOutput_ < quiet)
    return "output arrived in the last " + std::to_string(kQuietMs) + " ms";
  return "";
}

// Empty when the program and the programs it started all wait (for input,
// for a child, stopped), else which one is at work. `blind`: /proc did not
// tell what a waiting process waits for.
//
// The processes are looked at one after the other, so each is looked at
// again at the end: one that was woken or ran meanwhile (a shell whose child
// just ended) counts as at work. Then all of them waited at one moment.
std::string Terminal::programBusy(bool* blind) const {
  if (exited_ || pid_ <= 0) return "";
  std::vector<pid_t> todo{pid_};
  std::vector<std::pair<pid_t, std::string>> waiting;  // and their CPU slices
  bool membersAdded = false;
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    std::string ran = cpuSlices(p);
    std::string fields = procStat(p);
    if (fields.empty()) continue;  // gone meanwhile
    char state = fields[0];
    if (state == 'Z' || state == 'X' || state == 'T' || state == 't') continue;
    std::string who = "process " + std::to_string(p);
    if (state == 'R') return who + " is running";
    long call = blockedIn(p);
    if (call == -1) *blind = true;
    if (call == -2) return who + " is running";
    if (pauses(call)) return who + " is pausing";
    if (state == 'D') return who + " is busy in the kernel";
    waiting.emplace_back(p, ran);
    if (p == pid_ && options_.followChildren) {
      for (pid_t child : childrenOf(p)) todo.push_back(child);
      // Between the child and the relay, output may be on its way through
      // the kernel while both wait: only a quiet while tells.
      *blind = true;
    }
    if (waitsForChild(call) && !membersAdded) {
      // Its children: whatever else runs in the session started here.
      membersAdded = true;
      for (pid_t member : sessionMembers(pid_, pid_)) todo.push_back(member);
    }
  }
  for (const auto& [p, ran] : waiting) {
    std::string fields = procStat(p);
    if (cpuSlices(p) != ran || (!fields.empty() && fields[0] == 'R'))
      return "process " + std::to_string(p) + " woke meanwhile";
  }
  return "";
}

bool Terminal::stopped() const {
  // Looks at the program and not at pid_: under job control the leader keeps running while the
  // program is stopped.
  std::string fields = procStat(programPid_);
  return !fields.empty() && (fields[0] == 'T' || fields[0] == 't');
}

// Written to the slave end, so it comes out at the master like output of the program and reaches
// the emulator with the next pump().
void Terminal::writeToTerminal(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(slave_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(std::size_t(n));
  }
}

bool Terminal::waitForText(int row, std::string_view text, int col, int timeout_ms) {
  return waitFor(
      [&] {
        // A row outside the screen never matches, so such a wait runs to its timeout.
        if (row < 1 || row > rows_) return false;
        return rowText(row, col).rfind(text, 0) == 0;
      },
      timeout_ms);
}

Clock::time_point Terminal::settle(int quiet_ms, int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    // False means that no output came for quiet_ms, which ends the wait. Output that keeps coming
    // ends it at the deadline instead. The time returned is that of the last output, without the
    // quiet time after it.
    if (!pump(quiet_ms)) break;
  }
  return lastOutput_;
}

// ---- screen

Cell Terminal::cell(int row, int col) const {
  Cell c;
  VTermScreenCell raw{};
  VTermPos pos{row - 1, col - 1};
  // Positions outside the screen read as a blank cell, so callers need not check their ranges.
  if (row < 1 || row > rows_ || col < 1 || col > cols_ ||
      !vterm_screen_get_cell(screen_, pos, &raw)) {
    c.text = " ";
    return c;
  }
  // One cell can hold a base character and its combining marks; a 0 ends the list.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i]; ++i)
    utf8::append(c.text, raw.chars[i]);
  if (c.text.empty()) c.text = " ";
  c.bold = raw.attrs.bold;
  c.blink = raw.attrs.blink;
  c.reverse = raw.attrs.reverse;
  // Keeps the exact colour when it was sent as RGB, packed as 0xRRGGBB: (0xAA, 0x55, 0) gives
  // 0xAA5500. Defaults and palette indices give -1.
  auto rgb = [](const VTermColor& colour) {
    bool sent = VTERM_COLOR_IS_RGB(&colour) && !VTERM_COLOR_IS_DEFAULT_FG(&colour) && !VTERM_COLOR_IS_DEFAULT_BG(&colour);
    return sent ? long(colour.rgb.red) << 16 | colour.rgb.green << 8 | colour.rgb.blue : -1;
  };
  c.fgRgb = rgb(raw.fg);
  c.bgRgb = rgb(raw.bg);
  // The terminal's defaults count as light grey (7) on black (0), and the flags still tell them
  // from the same colours sent on purpose.
  c.fg = pcColour(screen_, raw.fg, 7, &c.fgDefault);
  c.bg = pcColour(screen_, raw.bg, 0, &c.bgDefault);
  // Bold stands for the bright half of the PC colours: ANSI 3 in bold is 6 | 8 = 14. The
  // background is left as it is.
  if (c.bold && c.fg < 8) c.fg |= 8;
  return c;
}

std::string Terminal::rowText(int row, int from, int to) const {
  // A negative or too large `to` means the last column. The result is UTF-8, so a byte offset in
  // it is not a column.
  if (to < 0 || to > cols_) to = cols_;
  std::string text;
  for (int col = from; col <= to; ++col) text += cell(row, col).text;
  return text;
}

std::string Terminal::rowTrimmed(int row) const {
  std::string text = rowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Terminal::dump() const {
  std::ostringstream out;
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out << label << rowTrimmed(row) << "\n";
  }
  Cursor c = cursor();
  out << "cursor " << c.row << "," << c.col << (c.visible ? " visible" : " hidden");
  if (exited_) out << ", exited with " << status_;
  return out.str();
}

Cursor Terminal::cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  // The emulator's position counts from 0. Its state gives no visibility here, so that comes from
  // the property callback.
  return {pos.row + 1, pos.col + 1, cursorVisible_};
}

Snapshot Terminal::snapshot() const {
  Snapshot s;
  s.rows = rows_;
  s.cols = cols_;
  // Row after row, an order that diff() relies on to turn an index back into a position.
  for (int row = 1; row <= rows_; ++row)
    for (int col = 1; col <= cols_; ++col) s.cells.push_back(cell(row, col));
  s.cursor = cursor();
  return s;
}

std::string Snapshot::diff(const Snapshot& other, int limit) const {
  std::ostringstream out;
  // With other sizes the same index means another place, and the other list may be shorter, so
  // cells are not compared.
  if (rows != other.rows || cols != other.cols) {
    out << "size " << cols << "x" << rows << " -> " << other.cols << "x" << other.rows << "\n";
    return out.str();
  }
  int shown = 0, total = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell &a = cells[i], &b = other.cells[i];
    if (a == b) continue;
    // Goes on counting past the limit, so the last line can say how many more differ.
    if (++total > limit) continue;
    ++shown;
    // At 80 columns, index 85 is row 2, column 6. The cursor is not compared here.
    out << (i / std::size_t(cols) + 1) << "," << (i % std::size_t(cols) + 1) << ": '"
        << a.text << "' " << a.fg << "/" << a.bg << (a.blink ? " blink" : "")
        << (a.reverse ? " reverse" : "") << " -> '" << b.text << "' " << b.fg << "/"
        << b.bg << (b.blink ? " blink" : "") << (b.reverse ? " reverse" : "") << "\n";
  }
  if (total > shown) out << "... " << (total - shown) << " more cells differ\n";
  return out.str();
}

void Terminal::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  // The emulator changes first. The ioctl makes the kernel send SIGWINCH to the foreground group,
  // and the redraw that follows has to find the new size in place.
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  ioctl(master_, TIOCSWINSZ, &size);
}

// ---- counters

std::chrono::microseconds Terminal::cpuTime() const {
  // After the end the figures come from wait4, which also counts children the process had waited
  // for; while it runs, /proc gives this one process alone.
  if (exited_) {
    auto us = [](const timeval& t) { return std::int64_t(t.tv_sec) * 1000000 + t.tv_usec; };
    return std::chrono::microseconds(us(usage_.ru_utime) + us(usage_.ru_stime));
  }
  // schedstat counts nanoseconds on the CPU; stat only clock ticks.
  std::string sched = readFile("/proc/" + std::to_string(pid_) + "/schedstat");
  // The first field is in nanoseconds, so 2500000 gives 2500 microseconds.
  if (!sched.empty())
    return std::chrono::microseconds(std::strtoll(sched.c_str(), nullptr, 10) / 1000);
  std::string stat = readFile("/proc/" + std::to_string(pid_) + "/stat");
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::chrono::microseconds(-1);
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the third on: state is 3, utime 14, stime 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::atol(field.c_str());
    if (index == 15) stime = std::atol(field.c_str());
  }
  // Multiplied before it is divided, to keep fractions of a second: 3 ticks at 100 a second are
  // 30000 microseconds.
  return std::chrono::microseconds((utime + stime) * 1000000 / ticksPerSecond_);
}

long Terminal::peakRssKiB() const {
  // Linux gives ru_maxrss in KiB, the unit VmHWM uses below, so both ways can be compared.
  if (exited_) return usage_.ru_maxrss;
  std::istringstream status(readFile("/proc/" + std::to_string(pid_) + "/status"));
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// ---- the end

bool Terminal::waitExit(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  // Output is read while waiting: a program whose last writes fill the pty would block in them and
  // never end.
  while (!reap(false)) {
    // The program is left running; the caller can still dump the screen, and the destructor ends
    // it.
    if (Clock::now() >= deadline) return false;
    pump(2);
  }
  // Takes what was written just before the end, so that the screen is final when this returns.
  while (pump(0)) {
  }
  return true;
}

termios Terminal::modesNow() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

std::string modesDiffer(const termios& a, const termios& b) {
  // Returns "" when nothing differs. Flags are shown in octal, as termios flags usually are, with
  // decimal put back for what follows. Of the control characters only VMIN and VTIME are compared.
  std::ostringstream out;
  if (a.c_iflag != b.c_iflag) out << "iflag " << std::oct << a.c_iflag << " -> " << b.c_iflag << std::dec << "; ";
  if (a.c_oflag != b.c_oflag) out << "oflag " << std::oct << a.c_oflag << " -> " << b.c_oflag << std::dec << "; ";
  if (a.c_lflag != b.c_lflag) out << "lflag " << std::oct << a.c_lflag << " -> " << b.c_lflag << std::dec << "; ";
  if (a.c_cflag != b.c_cflag) out << "cflag " << std::oct << a.c_cflag << " -> " << b.c_cflag << std::dec << "; ";
  if (a.c_cc[VMIN] != b.c_cc[VMIN]) out << "VMIN " << int(a.c_cc[VMIN]) << " -> " << int(b.c_cc[VMIN]) << "; ";
  if (a.c_cc[VTIME] != b.c_cc[VTIME]) out << "VTIME " << int(a.c_cc[VTIME]) << " -> " << int(b.c_cc[VTIME]) << "; ";
  return out.str();
}

}  // namespace e2e
