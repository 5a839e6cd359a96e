// MO.KEY and MO.CFG as things other than regular files: FIFOs, devices,
// sockets, directories, dangling and looping links. Nothing blocks, nothing
// but a regular file is read, and a save never replaces or writes through to
// what is not a regular file and says so.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "common/config_file.h"
#include "app/key_bindings.h"
#include "app/key_catalogue.h"
#include "colors/color_settings.h"
#include "colors/colors_state.h"
#include "colors/settings_file.h"
#include "platform/dos/files.h"
#include "support/scratch_dir.h"

namespace {

// A node of kind `kind` at `p`; false when this system will not make it.
using Maker = std::function<bool(const fs::path& p)>;

bool makeSocket(const fs::path& p) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
  bool ok = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) close(fd);  // the node stays
  return ok;
}

// Bytes this process has read so far (rchar of /proc/self/io).
long long bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

struct Kind {
  const char* what;
  Maker make;
  const char* saveReason;  // the end of the save's error box; null: the save works
  bool createsTarget;      // the save creates the file a dangling link names
};

class FileKindsTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    alarm(60);  // a read that blocks ends the test run instead of hanging it
  }
  void TearDown() override {
    alarm(0);
    ScratchDirTest::TearDown();
  }
  // The text of the box row while a save runs, or empty when no box opened.
  template <typename Save>
  std::string boxOf(Save save, bool& saved) {
    machine(25);
    std::string row;
    pc().then([&] { row = headless::rowText(11); });
    pc().key(kKeyEsc);
    saved = save().saved();
    return row;
  }
};

const Kind kKinds[] = {
    {"FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0666) == 0; }, "Not a regular file", false},
    {"character device (a copy of /dev/zero)",
     [](const fs::path& p) { return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0; },
     "Not a regular file", false},
    {"socket", makeSocket, "Not a regular file", false},
    {"directory", [](const fs::path& p) { return fs::create_directory(p); }, "Is a directory", false},
    {"dangling link", [](const fs::path& p) { fs::create_symlink("target", p); return true; }, nullptr, true},
    {"looping link",
     [](const fs::path& p) {
       fs::create_symlink("loop2", p);
       fs::create_symlink(p.filename(), p.parent_path() / "loop2");
       return true;
     },
     "Too many levels of symbolic links", false},
};

TEST_F(FileKindsTest, ReadersPassOverWhatIsNoRegularFileAndSavesRefuseIt) {
  for (const Kind& k : kKinds) {
    for (const char* name : {"MO.KEY", "mo.cfg"}) {
      SCOPED_TRACE(std::string(k.what) + " as " + name);
      for (const auto& n : names(".")) fs::remove_all(n);
      if (!k.make(name)) {
        std::printf("  skipped: cannot make a %s here\n", k.what);
        continue;
      }
      struct stat before {};
      lstat(name, &before);
      bool isKey = name[1] == 'O';

      // Nothing to read: the open is refused without waiting, the search
      // finds nothing and the defaults stay.
      EXPECT_EQ(dos::open(name, "r"), nullptr);
      EXPECT_EQ(findOnSearchPath(name), "");
      resetAppState();
      resetColorsState();
      if (isKey) {
        loadKeyBindings();
        EXPECT_EQ(appState.FunctionKeyCodes[0], 20);  // the defaults
      } else {
        loadColorSettings();
        EXPECT_TRUE(colorsState.ColorSettingsPath.empty());
      }

      bool saved = false;
      std::string box = boxOf(isKey ? saveKeyBindings : saveColorSettings, saved);
      if (k.saveReason) {
        EXPECT_FALSE(saved);
        EXPECT_NE(box.find(std::string(" ERROR: Cannot save ") + name + ": " + k.saveReason), std::string::npos)
            << box;
        EXPECT_TRUE(pc().tones.empty());
        struct stat after {};
        lstat(name, &after);
        EXPECT_EQ(after.st_mode, before.st_mode);  // the node is as it was
        EXPECT_EQ(after.st_ino, before.st_ino);
      } else {
        EXPECT_TRUE(saved) << box;
        EXPECT_TRUE(fs::is_symlink(name));
        if (k.createsTarget) {
          EXPECT_TRUE(fs::is_regular_file("target"));
        }
      }
    }
  }
}

// Only the records that count are read: a huge sparse MO.KEY or MO.CFG (one
// line of zero bytes) is not read to its end.
TEST_F(FileKindsTest, AHugeSparseFileIsNotReadToItsEnd) {
  for (const char* name : {"MO.KEY", "MO.CFG"}) {
    SCOPED_TRACE(name);
    {
      std::ofstream(name, std::ios::binary);
    }
    fs::resize_file(name, 4ull << 30);  // 4 GiB, no line feed anywhere
    resetAppState();
    resetColorsState();
    colorsState.ColorSettings.swapOnRun = 5;
    long long readBefore = bytesRead();
    if (name[3] == 'K') {
      loadKeyBindings();
      EXPECT_EQ(appState.FunctionKeyCodes[0], 0);  // a line that holds no number ends the list
    } else {
      loadColorSettings();
      EXPECT_EQ(colorsState.ColorSettings.swapOnRun, 0);
    }
    EXPECT_LT(bytesRead() - readBefore, 16ll << 20);
    fs::remove(name);
  }
}

}  // namespace
