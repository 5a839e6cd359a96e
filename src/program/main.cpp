// mo-cfg: sets up the key bindings and screen colours of the MOREL editor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "program/command_line.h"
#include "app/listings.h"
#include "app/start.h"
#include "mo_cfg_version.h"
#include "platform/dos/critical.h"
#include "platform/dos/journal.h"
#include "platform/dos/lock_wait.h"
#include "platform/pc/pc.h"
#include "platform/printout/printout.h"
#include "platform/terminal/terminal.h"


namespace {

// ---------------------------------------------------------------------------
// Output on standard output
// ---------------------------------------------------------------------------

// Standard descriptors that are closed get /dev/null, read-only: a file the
// program opens never takes their place, and a write to a closed standard
// output still fails (EBADF) as it would have.
void holdStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int null = open("/dev/null", O_RDONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
}

// Ends the output of a mode that prints: `err` is the errno of a write that
// failed (0: none); the flush and the close of standard output are checked
// too. The exit status: 0, or 1 with "mo-cfg: write error: ..." on standard
// error.
int finishOutput(int err) {
  if (std::fflush(stdout) != 0 && err == 0) err = errno;
  if (std::ferror(stdout) && err == 0) err = EIO;
  if (std::fclose(stdout) != 0 && err == 0) err = errno;
  if (err == 0) return 0;
  std::fprintf(stderr, "mo-cfg: write error: %s\n", std::strerror(err));
  return 1;
}

// Attaches the print-only backend of the runs without a screen. With no
// keyboard to answer "Abort, Retry, Fail?", a device error fails the call as
// an ordinary error: a save puts the old file back and says why.
void attachPrintOut() {
  printout::attach();
  dos::setCriticalVector([](int) { return 3; });
}

// Tells `text` on standard error, each of its lines after "mo-cfg: ".
void tellLines(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::fprintf(stderr, "mo-cfg: %s\n", text.substr(at, end - at).c_str());
    at = end + 1;
  }
}

// Writes `text` on standard output. 0 or the errno of the failed write.
int print(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : errno;
}

}  // namespace

int main(int argc, char** argv) {
  holdStandardDescriptors();
  CommandLine c;
  if (int status = parseCommandLine(argc, argv, c)) return status;
  // Saves that a killed program left half done are settled before anything
  // is read; the list modes tell of them on standard error.
  bool screens = c.mode == CommandLine::Mode::Screens && c.binds.empty() && c.colors.empty();
  // A wait for another program's lock is told as it lasts: on standard
  // error here, on the screen's bottom row once the screens run.
  if (!screens) dos::setWaitTeller([](const std::string& text) { std::fprintf(stderr, "mo-cfg: %s\n", text.c_str()); });
  std::vector<std::string> recovered;
  if (c.mode != CommandLine::Mode::Help && c.mode != CommandLine::Mode::Version)
    recovered = dos::recoverInterruptedSaves();
  if (!screens)
    for (const std::string& line : recovered) std::fprintf(stderr, "mo-cfg: %s\n", line.c_str());
  switch (c.mode) {
    case CommandLine::Mode::Help:
      return finishOutput(print(helpText()));
    case CommandLine::Mode::Version:
      return finishOutput(print(std::string("mo-cfg ") + kMoCfgVersion + "\n"));
    case CommandLine::Mode::ListKeys:
      attachPrintOut();
      return finishOutput(listKeyBindings(stdout, c.changedOnly));
    case CommandLine::Mode::ListColors:
      attachPrintOut();
      return finishOutput(listColorSettings(stdout, c.changedOnly));
    case CommandLine::Mode::Screens:
      break;
  }
  if (!c.binds.empty() || !c.colors.empty()) {
    attachPrintOut();
    const ChangeOutcome outcome = changeSettings(c.binds, c.colors, stdout);
    tellLines(outcome.notices);
    tellLines(outcome.fromTheirs);
    if (outcome.kind == ChangeOutcome::Kind::NotAsWritten) return usageError(outcome.why);
    if (outcome.kind != ChangeOutcome::Kind::Saved) {
      tellLines(outcome.why);
      // A failure to write the lines is told already: the close of the
      // output that failed would only tell it again, and worse.
      std::fclose(stdout);
      return outcome.exitStatus();
    }
    // The lines were written and flushed before the save: once it is done,
    // the status says saved whatever the close of the output does.
    std::fclose(stdout);
    return 0;
  }
  std::string error;
  terminal::Options options;
  options.pcPalette = c.pcPalette;
  options.mouse = c.mouse;
  options.visibleCursor = c.cursor;
  std::string notice;
  pc::Backend* backend = terminal::open(options, error, notice);
  if (!backend) {
    for (const std::string& line : recovered) std::fprintf(stderr, "mo-cfg: %s\n", line.c_str());
    std::fprintf(stderr, "mo-cfg: %s\n", error.c_str());
    return 1;
  }
  if (!notice.empty()) std::fprintf(stderr, "mo-cfg: %s\r\n", notice.c_str());
  pc::reset(backend);
  if (!recovered.empty()) setStartNotice(recovered.front());
  runMoCfg();
}
