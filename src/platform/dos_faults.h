// Fault injection for tests: DOS file operations that fail on request.
#pragma once

namespace dos {


enum class Op { Open, Read, Write, Close, Search, Directory, Memory };

// The next `count` operations of kind `op` fail with errno `err`.
void injectFault(Op op, int err, int count = 1);
// Consumes one injected fault of kind `op`: its errno, or 0 when none.
int takeFault(Op op);
void clearFaults();

}  // namespace dos
