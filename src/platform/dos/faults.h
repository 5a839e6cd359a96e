// Fault injection for tests: DOS file operations and far-heap allocations
// that fail on request.
#pragma once

namespace dos {

enum class Op { Open, Read, Write, Close, Search, Directory, Memory };

// One injected fault (kept in the DOS state record, dos_state.h).
struct Fault {
  int err;    // the errno the failing operations give
  int count;  // how many fail
  int after;  // how many succeed first

  bool operator==(const Fault&) const = default;
};

// After `after` operations of kind `op` that succeed, the next `count` fail
// with errno `err`.
void injectFault(Op op, int err, int count = 1, int after = 0);
// Consumes one injected fault of kind `op`: its errno, or 0 when none.
int takeFault(Op op);
void clearFaults();

}  // namespace dos
