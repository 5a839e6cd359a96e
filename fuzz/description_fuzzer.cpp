// Compiled terminal description reader: the input is the file. A file that
// reads must leave every string and every extended name inside its bytes,
// ended there, and name each extended capability.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/description.h"

namespace {

using terminal::terminfo::Description;

// `at` starts a string that ends inside the description's bytes.
bool inside(const Description& d, int at) {
  return at >= 0 && static_cast<size_t>(at) < d.table.size() &&
         std::memchr(d.table.data() + at, '\0', d.table.size() - static_cast<size_t>(at));
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Description d;
  if (!terminal::terminfo::parse(std::string(reinterpret_cast<const char*>(data), size), d)) {
    check(d.table.empty() && d.strings.empty() && d.extendedNames.empty());
    return 0;
  }
  for (int s : d.strings) check(s == -1 || inside(d, s));
  for (int n : d.extendedNames) check(inside(d, n));
  check(d.extendedNames.size() == static_cast<size_t>(d.extendedFlags + d.extendedNumbers + d.extendedStrings));
  check(d.flags.size() >= static_cast<size_t>(d.extendedFlags));
  check(d.numbers.size() >= static_cast<size_t>(d.extendedNumbers));
  check(d.strings.size() >= static_cast<size_t>(d.extendedStrings));
  for (int n : d.numbers) check(n >= -1);
  for (size_t i = 0; i < d.strings.size(); ++i) check((d.string(i) != nullptr) == (d.strings[i] >= 0));
  return 0;
}
