#include "popups/launcher_swap.h"

#include "platform/dos_process.h"

namespace swapkit {

namespace {
std::string chosenDirectory;  // the swap directory of the last configure
int chosenMedia = 0;          // its media mask
}  // namespace

void configure(const char* defaultDirectory, int media) {
  std::string dir = dos::getEnv("SWAPDIR");
  if (dir.empty() && defaultDirectory) dir = defaultDirectory;
  if (dir.empty()) dir = dos::getEnv("TEMP");
  if (dir.empty()) dir = dos::getEnv("TMP");
  chosenDirectory = dir;
  chosenMedia = media;
}

int launch(const char* swapDirectory, const char* path, char* const argv[], char* const envp[]) {
  (void)swapDirectory;  // nothing is written there: the system pages us out
  if (!dos::isProgramFile(path)) return -1;
  return dos::execProgram(path, argv, envp);
}

const std::string& swapDirectory() { return chosenDirectory; }

int swapMedia() { return chosenMedia; }

}  // namespace swapkit
