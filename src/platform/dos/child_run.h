// One child program from start to end: in a process group of its own that
// owns the terminal while it runs, and the program's signals meanwhile.
#pragma once

#include <functional>

namespace dos {

// Runs program file `path` with `argv` and `envp` and waits for it. In
// order: the program's signals are held off; `handOver` runs (the terminal
// leaves the program's modes); the child starts in its own process group as
// the terminal's foreground; the program takes the terminal back however
// the child ends; `takeBack` runs; the signals are as before. A child that
// stops by itself is ended. A SIGTERM or SIGHUP that came meanwhile ended
// the child first and is left in `endingSignal` (else 0) for the caller to
// end by. Returns the DOS return code: the exit code in the low byte, 0x100
// for a child ended by a signal, -1 when it cannot be started.
int runChildProgram(const char* path, char* const argv[], char* const envp[],
                    const std::function<void()>& handOver, const std::function<void()>& takeBack,
                    int& endingSignal);

}  // namespace dos
