// The home's mount table: whatever its lines, every drive it mounts is an
// existing directory named by a full host path, and nothing else is mounted.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

using fuzzsupport::Check;

// A home with a few directories a table may name.
const std::string& Home() {
  static const std::string home = [] {
    const std::string h = fuzzsupport::ScratchDir() + "/home";
    std::filesystem::create_directories(h + "/drive_c/POV");
    std::filesystem::create_directories(h + "/with blank");
    std::filesystem::create_directories(h + "/dir#hash");
    fuzzsupport::WriteHostFile(h + "/plain", "not a directory");
    return h;
  }();
  return home;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string& home = Home();
  fuzzsupport::WriteHostFile(home + "/mounts",
                             std::string_view(reinterpret_cast<const char*>(data), size));
  platform::reset_machine();
  std::vector<std::string> refused;
  Check(platform::dos_mount_table(home, &refused), "a mount table that is there cannot be read");
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string root = platform::dos_mount_root(letter);
    if (root.empty()) continue;
    Check(letter <= 'I', std::string("drive ") + letter + ": is mounted");
    Check(root[0] == '/', std::string("drive ") + letter + ": is " + root + ", not a full path");
    struct stat st;
    Check(stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode),
          std::string("drive ") + letter + ": is " + root + ", which is no directory");
    char cwd[100];
    platform::setdisk(letter - 'A');
    Check(platform::dos_getcwd(cwd, sizeof cwd) != nullptr, "a mounted drive has no directory");
  }
  platform::dos_unmount_all();
  return 0;
}
