// mo-cfg: sets up the key bindings and screen colours of the MOREL editor.
#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/listings.h"
#include "app/start.h"
#include "mo_cfg_version.h"
#include "platform/dos/critical.h"
#include "platform/dos/journal.h"
#include "platform/pc/pc.h"
#include "platform/printout/printout.h"
#include "platform/terminal/terminal.h"


namespace {

// ---------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------

// What the command line asks for. Its start value is a run of the screens
// with nothing changed.
struct CommandLine {
  enum class Mode { Screens, Help, Version, ListKeys, ListColors };
  Mode mode = Mode::Screens;  // the first of --help, --version, --list-* given
  bool pcPalette = false;     // --pc-palette
  std::vector<NamedChange> binds;   // --bind, in order
  std::vector<NamedChange> colors;  // --set-color, in order
  bool mouse = true;          // off with --no-mouse
  bool cursor = false;        // --cursor
};

// Sets the mode unless an earlier option chose one.
void chooseMode(CommandLine& c, CommandLine::Mode mode) {
  if (c.mode == CommandLine::Mode::Screens) c.mode = mode;
}

// One option. `arguments` names the words that follow it ("" for none, "NAME
// VALUE" for two); `apply` gets them in args[0], args[1], ... The help text
// lists the options in this order, `help` beside the name ('\n' between its
// lines).
struct OptionEntry {
  const char* name;
  const char* arguments;
  const char* help;
  void (*apply)(CommandLine& c, char** args);
};

constexpr OptionEntry Options[] = {
    {"list-keys", "",
     "print each editor function's number, description\n"
     "and key (from MO.KEY, else the built-in bindings),\n"
     "tab-separated",
     [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::ListKeys); }},
    {"list-colors", "",
     "print the 32 settings of MO.CFG (else the start-up\n"
     "values): line, name and value, tab-separated",
     [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::ListColors); }},
    {"bind", "FUNCTION KEY",
     "give a function (its number or description) a key\n"
     "(a name the grid shows, or N/A), and save MO.KEY",
     [](CommandLine& c, char** args) { c.binds.push_back({args[0], args[1]}); }},
    {"set-color", "NAME VALUE",
     "set a colour (a name --list-colors prints) and save\n"
     "MO.CFG; all --bind and --set-color are one change",
     [](CommandLine& c, char** args) { c.colors.push_back({args[0], args[1]}); }},
    {"pc-palette", "", "set the terminal's 16 colours to the PC's while\nrunning",
     [](CommandLine& c, char**) { c.pcPalette = true; }},
    {"no-mouse", "", "leave the mouse to the terminal (no clicks in\nthe program)",
     [](CommandLine& c, char**) { c.mouse = false; }},
    {"cursor", "", "show the cursor on what is selected (it stands\nthere hidden otherwise, for screen readers)",
     [](CommandLine& c, char**) { c.cursor = true; }},
    {"help", "", "this text", [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::Help); }},
    {"version", "", "the program's version",
     [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::Version); }},
};

// How many words an option's `arguments` names.
int argumentCount(const OptionEntry& o) {
  if (!*o.arguments) return 0;
  int words = 1;
  for (const char* p = o.arguments; *p; ++p) words += *p == ' ';
  return words;
}

// The line "--name ARGS" the help text and the messages show.
std::string optionUsage(const OptionEntry& o) {
  std::string usage = std::string("--") + o.name;
  if (*o.arguments) usage += std::string(" ") + o.arguments;
  return usage;
}

// A usage error on standard error; the exit status for it.
int usageError(const std::string& message) {
  std::fprintf(stderr, "mo-cfg: %s\nTry 'mo-cfg --help'.\n", message.c_str());
  return 2;
}

// Fills `c` from the command line. 0, or the exit status of a usage error
// (its message written): an unknown option, an option without its arguments,
// or a word that is no option. Nothing else is touched before this is done.
int parseCommandLine(int argc, char** argv, CommandLine& c) {
  constexpr int kFirst = 256;  // getopt's value of Options[0]; no short options
  std::vector<option> table;
  for (const OptionEntry& o : Options)
    table.push_back({o.name, argumentCount(o) > 0 ? required_argument : no_argument, nullptr,
                     kFirst + static_cast<int>(table.size())});
  table.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;  // the messages are ours, named after the program and not its path
  optind = 1;
  for (;;) {
    const char* word = optind < argc ? argv[optind] : "";
    // '+': parsing stops at the first word that is no option (reported
    // below); ':': a missing argument is told apart from an unknown option.
    int got = getopt_long(argc, argv, "+:", table.data(), nullptr);
    if (got == -1) break;
    if (got == ':') return usageError(std::string("option '") + word + "' requires an argument");
    if (got == '?') {
      if (optopt >= kFirst)
        return usageError(std::string("option '--") + Options[optopt - kFirst].name + "' doesn't allow an argument");
      std::string shown = optopt > 0 ? std::string("-") + static_cast<char>(optopt) : std::string(word);
      return usageError("unrecognized option '" + shown.substr(0, shown.find('=')) + "'");
    }
    const OptionEntry& o = Options[got - kFirst];
    std::vector<char*> args;
    if (optarg) args.push_back(optarg);
    while (static_cast<int>(args.size()) < argumentCount(o)) {
      if (optind >= argc) return usageError("option '" + optionUsage(o) + "' requires " +
                                            std::to_string(argumentCount(o)) + " arguments");
      args.push_back(argv[optind++]);
    }
    o.apply(c, args.data());
  }
  if (optind < argc) return usageError(std::string("unexpected argument '") + argv[optind] + "'");
  bool changes = !c.binds.empty() || !c.colors.empty();
  if (changes && (c.mode == CommandLine::Mode::ListKeys || c.mode == CommandLine::Mode::ListColors))
    return usageError("--bind and --set-color do not go with --list-keys or --list-colors");
  return 0;
}

// ---------------------------------------------------------------------------
// Output on standard output
// ---------------------------------------------------------------------------

// Standard descriptors that are closed get /dev/null, read-only: a file the
// program opens never takes their place, and a write to a closed standard
// output still fails (EBADF) as it would have.
void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
}

// Ends the output of a mode that prints: `err` is the errno of a write that
// failed (0: none); the flush and the close of standard output are checked
// too. The exit status: 0, or 1 with "mo-cfg: write error: ..." on standard
// error.
int finishOutput(int err) {
  if (std::fflush(stdout) != 0 && err == 0) err = errno;
  if (std::ferror(stdout) && err == 0) err = EIO;
  if (std::fclose(stdout) != 0 && err == 0) err = errno;
  if (err == 0) return 0;
  std::fprintf(stderr, "mo-cfg: write error: %s\n", std::strerror(err));
  return 1;
}

// The --help text: usage, then the options as the table lists them.
std::string helpText() {
  std::string text =
      "Usage: mo-cfg [--pc-palette] [--no-mouse] [--cursor]\n"
      "       mo-cfg --list-keys | --list-colors\n"
      "       mo-cfg [--bind FUNCTION KEY]... [--set-color NAME VALUE]...\n"
      "Sets up the MOREL editor's key bindings (MO.KEY) and screen colours (MO.CFG).\n"
      "Choose 1 or 2 at the menu; F1 shows help on every screen.\n"
      "Files are looked for in the current directory, then along PATH.\n"
      "\n";
  std::size_t width = 0;
  for (const OptionEntry& o : Options) width = std::max(width, optionUsage(o).size());
  for (const OptionEntry& o : Options) {
    std::string usage = optionUsage(o);
    std::string indent = "  " + usage + std::string(width + 2 - usage.size(), ' ');
    for (const char* line = o.help; *line;) {
      const char* end = std::strchr(line, '\n');
      if (!end) end = line + std::strlen(line);
      text += indent + std::string(line, end) + "\n";
      indent = std::string(width + 4, ' ');
      line = *end ? end + 1 : end;
    }
  }
  return text;
}

// Attaches the print-only backend of the runs without a screen. With no
// keyboard to answer "Abort, Retry, Fail?", a device error fails the call as
// an ordinary error: a save puts the old file back and says why.
void attachPrintOut() {
  printout::attach();
  dos::setCriticalVector([](int) { return 3; });
}

// Writes `text` on standard output. 0 or the errno of the failed write.
int print(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : errno;
}

}  // namespace

int main(int argc, char** argv) {
  holdStandardDescriptors();
  CommandLine c;
  if (int status = parseCommandLine(argc, argv, c)) return status;
  // Saves that a killed program left half done are settled before anything
  // is read; the list modes tell of them on standard error.
  std::vector<std::string> recovered;
  if (c.mode != CommandLine::Mode::Help && c.mode != CommandLine::Mode::Version)
    recovered = dos::recoverInterruptedSaves();
  bool screens = c.mode == CommandLine::Mode::Screens && c.binds.empty() && c.colors.empty();
  if (!screens)
    for (const std::string& line : recovered) std::fprintf(stderr, "mo-cfg: %s\n", line.c_str());
  switch (c.mode) {
    case CommandLine::Mode::Help:
      return finishOutput(print(helpText()));
    case CommandLine::Mode::Version:
      return finishOutput(print(std::string("mo-cfg ") + kMoCfgVersion + "\n"));
    case CommandLine::Mode::ListKeys:
      attachPrintOut();
      return finishOutput(listKeyBindings(stdout));
    case CommandLine::Mode::ListColors:
      attachPrintOut();
      return finishOutput(listColorSettings(stdout));
    case CommandLine::Mode::Screens:
      break;
  }
  if (!c.binds.empty() || !c.colors.empty()) {
    attachPrintOut();
    std::string error, notes;
    int status = changeSettings(c.binds, c.colors, stdout, error, notes);
    for (std::size_t at = 0; (at = notes.find('\n', at)) != std::string::npos; at += 8) notes.insert(at + 1, "mo-cfg: ");
    if (!notes.empty()) std::fprintf(stderr, "mo-cfg: %s\n", notes.c_str());
    if (status == 2) return usageError(error);
    if (status != 0) {
      for (std::size_t at = 0; (at = error.find('\n', at)) != std::string::npos; at += 8) error.insert(at + 1, "mo-cfg: ");
      std::fprintf(stderr, "mo-cfg: %s\n", error.c_str());
      finishOutput(0);
      return status;
    }
    // The lines were written and flushed before the save: once it is done,
    // the status says saved whatever the close of the output does.
    std::fclose(stdout);
    return 0;
  }
  std::string error;
  terminal::Options options;
  options.pcPalette = c.pcPalette;
  options.mouse = c.mouse;
  options.visibleCursor = c.cursor;
  std::string notice;
  pc::Backend* backend = terminal::open(options, error, notice);
  if (!backend) {
    for (const std::string& line : recovered) std::fprintf(stderr, "mo-cfg: %s\n", line.c_str());
    std::fprintf(stderr, "mo-cfg: %s\n", error.c_str());
    return 1;
  }
  if (!notice.empty()) std::fprintf(stderr, "mo-cfg: %s\r\n", notice.c_str());
  pc::reset(backend);
  if (!recovered.empty()) setStartNotice(recovered.front());
  runMoCfg();
}
