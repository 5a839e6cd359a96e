// The swapping kit of the launcher: runs a child while this program is out
// of the way. On POSIX the system itself pages an idle program out, so the
// kit's launch runs the child as the in-place run does; what it keeps of
// the original is its two calls and the choice of the swap directory.
#pragma once

#include <string>

namespace swapkit {

// Every swap medium the kit offers.
inline constexpr int kAllMedia = 255;

// Chooses the swap directory: SWAPDIR when set, else `defaultDirectory`
// when it is not empty, else TEMP, else TMP. `media` is the mask of the
// swap media allowed.
void configure(const char* defaultDirectory, int media);

// Runs `path` with `argv` and `envp` and waits for it; the DOS return code,
// or -1 when the program cannot be found or started. `swapDirectory` is the
// directory the caller configured.
int launch(const char* swapDirectory, const char* path, char* const argv[], char* const envp[]);

// The swap directory chosen by the last configure.
const std::string& swapDirectory();

// The media mask of the last configure.
int swapMedia();

}  // namespace swapkit
