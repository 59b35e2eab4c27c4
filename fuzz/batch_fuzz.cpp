// The batch processor on batch files from anywhere, through the home's own
// batch host, whose programs are never started: whatever the lines, it ends,
// every program it would start is a file of a mounted drive, and the current
// directories stay in their mounts.
//
// The input is START.BAT in C:\VEXDRAL; a line "::NEXT" starts the next file:
// E.BAT beside it, then C:\POV\RUN.BAT.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/launcher.h"
#include "platform/batch.h"
#include "platform/dos.h"

namespace {

using fuzzsupport::Check;

class NothingStarts : public host::HomeBatchHost {
 public:
  NothingStarts() : HomeBatchHost("") {}
  platform::ProgramResult Run(const platform::ProgramCall& call) override {
    if (call.kind != platform::ProgramCall::kEditor) {
      const std::string host = platform::dos_host_path(call.path.c_str());
      char letter = static_cast<char>('A' + platform::getdisk());
      if (call.path.size() >= 2 && call.path[1] == ':') letter = call.path[0];
      const std::string root = platform::dos_mount_root(letter);
      Check(!host.empty() && !root.empty() && fuzzsupport::LexicallyInside(host, root),
            "the program " + call.path + " is " + host + ", outside " + root);
    }
    platform::ProgramResult r;
    // The system's final exit would end the cycle; here a long run does.
    r.end_cycle = ++runs_ >= 64;
    return r;
  }
  void Say(const std::string&) override {}

 private:
  int runs_ = 0;
};

void CheckDirectories() {
  for (char letter = 'A'; letter <= 'I'; ++letter) {
    const std::string root = platform::dos_mount_root(letter);
    if (root.empty()) continue;
    char dir[64];
    Check(platform::getcurdir(letter - 'A' + 1, dir) == 0, "a mounted drive has no directory");
    const std::string dos = std::string(1, letter) + ":\\" + dir;
    const std::string host = platform::dos_host_path(dos.c_str());
    Check(fuzzsupport::LexicallyInside(host, root), dos + " is " + host + ", outside " + root);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string c = fuzzsupport::FreshDriveC();
  fuzzsupport::WriteHostFile(c + "/VEXDRAL/VEXDRAL.EXE", "the system");
  fuzzsupport::WriteHostFile(c + "/POV/POVRAY.EXE", "POV-Ray");
  const char* files[] = {"/VEXDRAL/START.BAT", "/VEXDRAL/E.BAT", "/POV/RUN.BAT"};
  std::string text;
  int file = 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : fuzzsupport::Lines(input)) {
    if (line == "::NEXT" && file < 2) {
      fuzzsupport::WriteHostFile(c + files[file++], text);
      text.clear();
      continue;
    }
    text += line + "\r\n";
  }
  fuzzsupport::WriteHostFile(c + files[file], text);
  NothingStarts host;
  platform::run_batch(host, "C:\\VEXDRAL\\START.BAT");
  CheckDirectories();
  return 0;
}
