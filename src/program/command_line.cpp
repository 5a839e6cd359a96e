#include "program/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Sets the mode unless an earlier option chose one.
void chooseMode(CommandLine& c, CommandLine::Mode mode) {
  if (c.mode == CommandLine::Mode::Screens) c.mode = mode;
}

// How many words an option's `arguments` names.
int argumentCount(const OptionEntry& o) {
  if (!*o.arguments) return 0;
  int words = 1;
  for (const char* p = o.arguments; *p; ++p) words += *p == ' ';
  return words;
}

// The options whose names begin with `word`'s (after "--", up to "=").
std::vector<const OptionEntry*> optionsBeginning(const std::string& word) {
  const std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
  std::vector<const OptionEntry*> found;
  for (const OptionEntry& o : CommandLineOptions)
    if (std::strncmp(o.name, name.c_str(), name.size()) == 0) found.push_back(&o);
  return found;
}

// True for an option that stands alone or as one of "A | B" on its line of
// the synopsis, where its use of the program needs one of them.
bool isAlternative(const OptionEntry& o) { return o.synopsis[0] != '['; }

// What keeps the options `given` (each once, in the order first given) from
// going together, or "": the synopsis has one line for each use of the
// program, so all must stand on one line, and where the line offers
// alternatives ("--list-keys | --list-colors"), one of them and no more.
std::string notTogether(const std::vector<const OptionEntry*>& given) {
  auto both = [](const OptionEntry* a, const OptionEntry* b) {
    return std::string("--") + a->name + " and --" + b->name + " do not go together";
  };
  for (const OptionEntry* a : given)
    for (const OptionEntry* b : given) {
      if (a == b) break;  // each pair once, the earlier given first
      if (a->synopsisLine != b->synopsisLine || (isAlternative(*a) && isAlternative(*b))) return both(b, a);
    }
  if (given.empty()) return "";
  std::vector<std::string> alternatives;
  for (const OptionEntry& o : CommandLineOptions)
    if (o.synopsisLine == given.front()->synopsisLine && isAlternative(o)) alternatives.push_back(o.name);
  if (alternatives.empty()) return "";
  for (const OptionEntry* o : given)
    if (isAlternative(*o)) return "";
  std::string text = std::string("--") + given.front()->name + " goes with ";
  for (const std::string& a : alternatives)
    text += (&a == &alternatives.front() ? "--" : &a == &alternatives.back() ? " or --" : ", --") + a;
  return text;
}

}  // namespace

const std::vector<OptionEntry> CommandLineOptions = {
    {"list-keys", "",
     "print each editor function's number, description\n"
     "and key (from MO.KEY, else the built-in bindings),\n"
     "tab-separated",
     2, "@", [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::ListKeys); }},
    {"list-colors", "",
     "print the 32 settings of MO.CFG (else the start-up\n"
     "values): line, name and value, tab-separated",
     2, "| @", [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::ListColors); }},
    {"changed", "",
     "with --list-keys or --list-colors: only what differs\n"
     "from the built-in bindings or the start-up values",
     2, "[@]", [](CommandLine& c, char**) { c.changedOnly = true; }},
    {"bind", "FUNCTION KEY",
     "give a function (its number, or words of its\n"
     "description in any order) a key (a name the grid\n"
     "shows, or N/A), and save MO.KEY",
     3, "[@]...", [](CommandLine& c, char** args) { c.binds.push_back({args[0], args[1]}); }},
    {"set-color", "NAME VALUE",
     "set a setting (a name --list-colors prints, or a\n"
     "colour screen label or its words) to a number or a\n"
     "colour (green, light grey ...) and save MO.CFG; all\n"
     "--bind and --set-color are one change",
     3, "[@]...", [](CommandLine& c, char** args) { c.colors.push_back({args[0], args[1]}); }},
    {"pc-palette", "",
     "draw in the PC's own 16 colours: as 24-bit colour\n"
     "where the terminal shows it, else by setting the\n"
     "terminal's 16 colours while running",
     1, "[@]", [](CommandLine& c, char**) { c.pcPalette = true; }},
    {"no-mouse", "", "leave the mouse to the terminal (no clicks in\nthe program)", 1, "[@]",
     [](CommandLine& c, char**) { c.mouse = false; }},
    {"cursor", "", "show the cursor on what is selected (it stands\nthere hidden otherwise, for screen readers)", 1,
     "[@]", [](CommandLine& c, char**) { c.cursor = true; }},
    {"help", "", "this text", 4, "@", [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::Help); }},
    {"version", "", "the program's version", 4, "| @",
     [](CommandLine& c, char**) { chooseMode(c, CommandLine::Mode::Version); }},
};

std::string optionUsage(const OptionEntry& o) {
  std::string usage = std::string("--") + o.name;
  if (*o.arguments) usage += std::string(" ") + o.arguments;
  return usage;
}

std::string synopsisText() {
  std::string text;
  int lines = 0;
  for (const OptionEntry& o : CommandLineOptions) lines = std::max(lines, o.synopsisLine);
  for (int line = 1; line <= lines; ++line) {
    text += line == 1 ? "Usage: mo-cfg" : "       mo-cfg";
    for (const OptionEntry& o : CommandLineOptions) {
      if (o.synopsisLine != line) continue;
      std::string form = o.synopsis;
      form.replace(form.find('@'), 1, optionUsage(o));
      text += " " + form;
    }
    text += "\n";
  }
  return text;
}

std::string helpText() {
  std::string text = synopsisText() +
      "Sets up the MOREL editor's key bindings (MO.KEY) and screen colours (MO.CFG).\n"
      "Choose 1 or 2 at the menu; F1 shows help on every screen.\n"
      "Files are looked for in the current directory, then along PATH.\n"
      "\n";
  std::size_t width = 0;
  for (const OptionEntry& o : CommandLineOptions) width = std::max(width, optionUsage(o).size());
  for (const OptionEntry& o : CommandLineOptions) {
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

int usageError(const std::string& message) {
  std::fprintf(stderr, "mo-cfg: %s\nTry 'mo-cfg --help'.\n", message.c_str());
  return 2;
}

int parseCommandLine(int argc, char** argv, CommandLine& c) {
  constexpr int kFirst = 256;  // getopt's value of the first option; no short options
  std::vector<option> table;
  for (const OptionEntry& o : CommandLineOptions)
    table.push_back({o.name, argumentCount(o) > 0 ? required_argument : no_argument, nullptr,
                     kFirst + static_cast<int>(table.size())});
  table.push_back({nullptr, 0, nullptr, 0});
  std::vector<const OptionEntry*> given;  // each option once, in the order first given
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
        return usageError(std::string("option '--") + CommandLineOptions[optopt - kFirst].name +
                          "' doesn't allow an argument");
      std::string shown = optopt > 0 ? std::string("-") + static_cast<char>(optopt) : std::string(word);
      shown = shown.substr(0, shown.find('='));
      if (std::vector<const OptionEntry*> could = optionsBeginning(word); optopt == 0 && could.size() > 1) {
        std::string names;
        for (const OptionEntry* o : could) names += std::string(" '--") + o->name + "'";
        return usageError("option '" + shown + "' is ambiguous; possibilities:" + names);
      }
      return usageError("unrecognized option '" + shown + "'");
    }
    const OptionEntry& o = CommandLineOptions[got - kFirst];
    if (std::find(given.begin(), given.end(), &o) == given.end()) given.push_back(&o);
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
  if (std::string clash = notTogether(given); !clash.empty()) return usageError(clash);
  return 0;
}
