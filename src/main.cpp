// mo-cfg: sets up the key bindings and screen colours of the MOREL editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/listings.h"
#include "app/start.h"
#include "platform/pc/pc.h"
#include "platform/terminal/terminal.h"

#ifndef MO_CFG_VERSION
#define MO_CFG_VERSION "1.10"
#endif

int main(int argc, char** argv) {
  bool pcPalette = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "Usage: mo-cfg [--pc-palette]\n"
          "       mo-cfg --list-keys | --list-colors\n"
          "Sets up the MOREL editor's key bindings (MO.KEY) and screen colours (MO.CFG).\n"
          "Choose 1 or 2 at the menu; F1 shows help on every screen.\n"
          "Files are looked for in the current directory, then along PATH.\n"
          "\n"
          "  --list-keys    print each editor function's number, description and key\n"
          "                 (from MO.KEY, else the built-in bindings), tab-separated\n"
          "  --list-colors  print the 32 settings of MO.CFG (else the start-up values):\n"
          "                 line, name and value, tab-separated\n"
          "  --pc-palette   set the terminal's 16 colours to the PC's while running\n"
          "  --help         this text\n"
          "  --version      the program's version\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--list-keys") == 0) return listKeyBindings(stdout);
    if (std::strcmp(argv[i], "--list-colors") == 0) return listColorSettings(stdout);
    if (std::strcmp(argv[i], "--pc-palette") == 0) pcPalette = true;
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("mo-cfg %s\n", MO_CFG_VERSION);
      return 0;
    }
  }
  std::string error;
  terminal::usePcPalette(pcPalette);
  pc::Backend* backend = terminal::open(error);
  if (!backend) {
    std::fprintf(stderr, "mo-cfg: %s\n", error.c_str());
    return 1;
  }
  pc::reset(backend);
  runMoCfg();
}
