#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/fixture.h"

namespace fuzz {

namespace {

std::filesystem::path scratch;

void removeScratch() {
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
}

// `path` made absolute against `base` (a directory, with its slash).
std::string absoluteFrom(const std::string& base, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : base + path;
}

// libFuzzer options that name files or directories.
constexpr const char* kPathOptions[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                        "-merge_control_file=", "-features_dir="};

}  // namespace

void enterScratchDir() {
  if (!scratch.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "mo-cfg-fuzz.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  scratch = pattern;
  std::filesystem::current_path(scratch);
  setenv("PATH", "", 1);
  std::atexit(removeScratch);
}

void clearScratchDir() {
  for (const auto& entry : std::filesystem::directory_iterator(scratch))
    std::filesystem::remove_all(entry.path());
}

void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream(scratch / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

headless::HeadlessBackend& freshProgram(int rows, bool mono) {
  return testing_support::freshProgram(rows, mono);
}

void checkFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant does not hold: %s\n", file, line, condition);
  std::abort();
}

std::vector<std::string_view> splitInput(const uint8_t* data, std::size_t size, char separator) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = all.find(separator);
    parts.push_back(all.substr(0, at));
    if (at == std::string_view::npos) break;
    all.remove_prefix(at + 1);
  }
  return parts;
}

}  // namespace fuzz

// Every target works in its scratch directory. libFuzzer reads its corpus
// and writes crash inputs after the first input has run, so the paths it
// was given are made absolute first, and crash inputs go to the directory
// it was started in unless told otherwise.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string base = std::filesystem::current_path().string() + "/";
  static std::vector<std::string> args;
  bool artifactPrefix = false;
  for (int i = 0; i < *argc; ++i) {
    std::string arg = (*argv)[i];
    if (i > 0 && arg[0] != '-') {
      arg = fuzz::absoluteFrom(base, arg);
    } else {
      for (const char* option : fuzz::kPathOptions) {
        std::size_t n = std::strlen(option);
        if (arg.compare(0, n, option) != 0) continue;
        arg = option + fuzz::absoluteFrom(base, arg.substr(n));
        if (std::strcmp(option, "-artifact_prefix=") == 0) artifactPrefix = true;
      }
    }
    args.push_back(arg);
  }
  if (!artifactPrefix) args.push_back("-artifact_prefix=" + base);
  static std::vector<char*> pointers;
  for (std::string& arg : args) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argc = static_cast<int>(args.size());
  *argv = pointers.data();
  fuzz::enterScratchDir();
  return 0;
}
