// mo-cfg: sets up the key bindings and screen colours of the MOREL editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/start.h"
#include "platform/pc.h"
#include "platform/terminal/terminal.h"

#ifndef MO_CFG_VERSION
#define MO_CFG_VERSION "1.10"
#endif

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf(
          "Usage: mo-cfg\n"
          "Sets up the MOREL editor's key bindings (MO.KEY) and screen colours (MO.CFG).\n"
          "Choose 1 or 2 at the menu; F1 shows help on every screen.\n"
          "Files are looked for in the current directory, then along PATH.\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("mo-cfg %s\n", MO_CFG_VERSION);
      return 0;
    }
  }
  std::string error;
  pc::Backend* backend = terminal::open(error);
  if (!backend) {
    std::fprintf(stderr, "mo-cfg: %s\n", error.c_str());
    return 1;
  }
  pc::reset(backend);
  runMoCfg();
}
