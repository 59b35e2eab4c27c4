// The library-path sets (".PTH"): whatever a set file holds, loading it
// takes ten paths or refuses the file with a message, and a set the system
// then saves it reads back to the same ten paths.
#include <string>

#include "files/tfileman.h"
#include "fuzz/fuzz_support.h"
#include "options/tcommand.h"
#include "platform/dos.h"

namespace {

std::string Slots() {
  const FixedString<100>* slots[] = {
      &Command.LibraryPath1, &Command.LibraryPath2, &Command.LibraryPath3, &Command.LibraryPath4,
      &Command.LibraryPath5, &Command.LibraryPath6, &Command.LibraryPath7, &Command.LibraryPath8,
      &Command.LibraryPath9, &Command.LibraryPath10};
  std::string all;
  for (const FixedString<100>* slot : slots) all += std::string(slot->c_str()) + "|";
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  fuzzsupport::FreshSystem();
  fuzzsupport::WriteDosFile("C:\\VEXDRAL\\FUZZ.PTH", data, size);
  if (!fuzzsupport::RunSystem([] { FileMan.LoadLibraryPaths("FUZZ.PTH"); })) return 0;
  const std::string loaded = Slots();
  FileMan.LibraryPathsFileName = "ONE.PTH";
  if (!fuzzsupport::RunSystem([] { FileMan.SaveLibraryPaths(); })) return 0;
  Command.LibraryPath1 = Command.LibraryPath10 = "C:\\NOT\\READ";
  if (!fuzzsupport::RunSystem([] { FileMan.LoadLibraryPaths("ONE.PTH"); })) return 0;
  fuzzsupport::Check(Slots() == loaded, "a path set saved and loaded is " + Slots() + ", not " + loaded);
  return 0;
}
