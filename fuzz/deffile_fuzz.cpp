// The option file (.DEF): whatever it holds, LOAD takes it without a crash,
// and once the system has saved it, what it saves it reads back to the same
// save: nothing the system writes is lost on the way round.
#include <string>

#include "files/tfileman.h"
#include "fuzz/fuzz_support.h"
#include "options/tcommand.h"
#include "platform/dos.h"

namespace {

std::string Saved(const char* name) {
  Command.DefFileName = name;
  fuzzsupport::RunSystem([] { Command.SaveDef(); });
  return fuzzsupport::ReadHostFile(platform::dos_host_path((std::string("C:\\POV\\") + name).c_str()));
}

bool Load(const char* name) {
  Command.DefFileName = name;
  return fuzzsupport::RunSystem([] { Command.LoadDef(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 16384) return 0;
  fuzzsupport::FreshSystem();
  Command.RealVersion = 2;
  Command.SetDefaults();
  fuzzsupport::WriteDosFile("C:\\POV\\FUZZ.DEF", data, size);
  if (!Load("FUZZ.DEF")) return 0;
  Saved("ONE.DEF");
  if (!Load("ONE.DEF")) return 0;
  const std::string first = Saved("TWO.DEF");
  if (!Load("TWO.DEF")) return 0;
  const std::string second = Saved("THREE.DEF");
  fuzzsupport::Check(first == second, "an option file saved and loaded saves otherwise:\n" + first +
                                          "\n-- then --\n" + second);
  return 0;
}
