// Every test leaves the process as it found it: its working directory and
// its environment. A test that does not fails, by name, and both are put
// back, so that the tests after it run as they would alone (a working
// directory a test removed would otherwise fail every later one that asks
// where it is).
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <string>

extern char** environ;

namespace {

using Environment = std::map<std::string, std::string>;

Environment environment() {
  Environment env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t eq = entry.find('=');
    env[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
  }
  return env;
}

// The working directory, or "" when it is gone.
std::string workingDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class LeavesAsFound : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    cwd_ = workingDirectory();
    env_ = environment();
  }

  void OnTestEnd(const testing::TestInfo&) override {
    std::string cwd = workingDirectory();
    if (cwd != cwd_) {
      ADD_FAILURE() << "the test left the working directory " << (cwd.empty() ? "removed" : cwd)
                    << ", not " << cwd_;
      if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "and " << cwd_ << " cannot be entered again";
    }
    Environment env = environment();
    if (env == env_) return;
    std::string changed;
    for (const auto& [name, value] : env) {
      auto was = env_.find(name);
      if (was == env_.end()) {
        changed += " " + name + " (set)";
        unsetenv(name.c_str());
      } else if (was->second != value) {
        changed += " " + name + " (changed)";
      }
    }
    for (const auto& [name, value] : env_) {
      if (!env.count(name)) changed += " " + name + " (unset)";
      setenv(name.c_str(), value.c_str(), 1);
    }
    ADD_FAILURE() << "the test left the environment changed:" << changed;
  }

  std::string cwd_;
  Environment env_;
};

const bool registered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new LeavesAsFound);
  return true;
}();

}  // namespace
