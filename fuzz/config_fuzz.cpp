// The configuration file "VEXDRAL.CFG" in each of its four layouts (VER1.3,
// VER1.2, VER1.1 and the untagged one): whatever it holds, it is read without
// a crash, the batch queue stays inside its 50 places, and once the system
// has saved it, what it saves it reads back to the same save: the first save
// and the second are the same bytes.
#include <string>

#include "files/tfileman.h"
#include "fuzz/fuzz_support.h"
#include "options/tcommand.h"
#include "platform/dos.h"

namespace {

const char* const kCfg = "C:\\VEXDRAL\\VEXDRAL.CFG";

std::string Saved() {
  fuzzsupport::RunSystem([] { FileMan.SaveCFG(); });
  return fuzzsupport::ReadHostFile(platform::dos_host_path(kCfg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 32768) return 0;
  fuzzsupport::FreshSystem();
  fuzzsupport::WriteDosFile(kCfg, data, size);
  if (!fuzzsupport::RunSystem([] { FileMan.LoadCFG1(); })) return 0;
  fuzzsupport::Check(NumOfBatchFiles >= 0 && NumOfBatchFiles <= 50,
                     "the batch queue counts " + std::to_string(NumOfBatchFiles));
  // The configuration names its own directory: saved where it was read.
  auto round = [] {
    FileMan.VexdralPath = "C:\\VEXDRAL";
    const std::string saved = Saved();
    fuzzsupport::RunSystem([] { FileMan.LoadCFG1(); });
    return saved;
  };
  const std::string first = round();
  const std::string second = round();
  fuzzsupport::Check(first == second, "a configuration saved and loaded saves otherwise:\n" +
                                          first + "\n-- then --\n" + second);
  return 0;
}
