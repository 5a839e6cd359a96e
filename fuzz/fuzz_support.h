// What every fuzz target shares: a private scratch directory as the current
// directory with PATH empty, a fresh headless machine for every input, and
// runs that end where the program would end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace fuzz {

// Makes a fresh scratch directory the current directory and empties PATH,
// once per process; the directory is removed at exit.
void enterScratchDir();

// Removes every file in the scratch directory, so that an input sees only
// the files it writes.
void clearScratchDir();

// Writes `bytes` to `name` in the current directory.
void writeFile(const std::string& name, std::string_view bytes);

// Puts all program state back to program start on a fresh headless machine
// of `rows` rows and returns its backend.
headless::HeadlessBackend& freshProgram(int rows = 25, bool mono = false);

// How a guarded run ended.
enum class Ending { Returned, Exited, OutOfKeys };

// Runs `body`; the program's own exit and a key read past the script end it
// cleanly. `status` gets the exit status when it exited.
template <typename Body>
Ending runGuarded(Body body, int* status = nullptr) {
  try {
    body();
  } catch (const headless::ProgramExit& e) {
    if (status) *status = e.status;
    return Ending::Exited;
  } catch (const headless::OutOfKeys&) {
    return Ending::OutOfKeys;
  }
  return Ending::Returned;
}

// Stops the run with a message when an invariant does not hold, so that
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                   \
  do {                                                          \
    if (!(condition)) ::fuzz::checkFailed(#condition, __FILE__, __LINE__); \
  } while (0)
[[noreturn]] void checkFailed(const char* condition, const char* file, int line);

// Splits `data` at every `separator` byte.
std::vector<std::string_view> splitInput(const uint8_t* data, std::size_t size, char separator);

}  // namespace fuzz
