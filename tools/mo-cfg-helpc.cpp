// mo-cfg-helpc: compiles the help sources into the program's help files.
//
//   mo-cfg-helpc -o OUT SOURCE...
//
// writes OUT.hlp, OUT.idx and OUT.kwd, or, when a source is bad, prints
// "file:line: message" for each fault, writes nothing and exits with 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "help_compiler.h"

namespace {

// Writes `bytes` to `path` through a file beside it, so that a failed run
// leaves no half-written help file. false with a message on failure.
bool writeFile(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.flush();
    if (!out) {
      std::fprintf(stderr, "mo-cfg-helpc: %s: cannot write: %s\n", temp.c_str(), std::strerror(errno));
      std::remove(temp.c_str());
      return false;
    }
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "mo-cfg-helpc: %s: cannot write: %s\n", path.c_str(), std::strerror(errno));
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

// The file name after the last "/".
std::string baseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string outBase;
  std::vector<helpc::Source> sources;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      outBase = argv[++i];
      continue;
    }
    std::ifstream in(arg, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s:1: cannot read: %s\n", arg.c_str(), std::strerror(errno));
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    sources.push_back({arg, text.str()});
  }
  if (outBase.empty() || sources.empty()) {
    std::fprintf(stderr, "usage: mo-cfg-helpc -o OUT SOURCE...\n");
    return 2;
  }
  helpc::Output out;
  std::vector<std::string> errors;
  if (!helpc::compile(sources, baseName(outBase) + ".hlp", out, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  bool ok = writeFile(outBase + ".hlp", out.pages) && writeFile(outBase + ".idx", out.index) &&
            writeFile(outBase + ".kwd", out.keywords);
  return ok ? 0 : 1;
}
