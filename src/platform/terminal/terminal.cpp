#include "platform/terminal/terminal.h"

namespace terminal {

pc::Backend* open(std::string& error) {
  error = "the terminal backend is not built yet";
  return nullptr;
}

}  // namespace terminal
