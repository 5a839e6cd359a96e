// A C++ program that does nothing, linked as mo-cfg is: the same shared
// objects load and relocate (the C++ runtime unless it is linked in, the
// terminal library), and then it ends. What any start costs.
#include <term.h>

#include <stdexcept>

int main(int argc, char** argv) {
  // Never taken: it only makes the program need both libraries.
  if (argc > 1 && argv[1][0] == '\x7f') {
    if (setupterm(argv[1], 1, nullptr) != 0) throw std::runtime_error(argv[1]);
  }
  return 0;
}
