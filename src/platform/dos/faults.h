// Fault injection for tests: DOS file operations and far-heap allocations
// that fail on request.
#pragma once

namespace dos {


enum class Op { Open, Read, Write, Close, Search, Directory, Memory };

// After `after` operations of kind `op` that succeed, the next `count` fail
// with errno `err`.
void injectFault(Op op, int err, int count = 1, int after = 0);
// Consumes one injected fault of kind `op`: its errno, or 0 when none.
int takeFault(Op op);
void clearFaults();

}  // namespace dos
