// The history of the last option files, "SL.FL": whatever it holds, it is
// read without a crash, and what the system then writes it reads back alike.
#include <string>

#include "files/tfileman.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos.h"

namespace {

const char* const kHistory = "C:\\VEXDRAL\\SL.FL";

std::string Entries() {
  return std::string(FileMan.Last1.c_str()) + "|" + FileMan.Last2.c_str() + "|" +
         FileMan.Last3.c_str() + "|" + FileMan.Last4.c_str() + "|" + FileMan.Last5.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  fuzzsupport::FreshSystem();
  fuzzsupport::WriteDosFile(kHistory, data, size);
  if (!fuzzsupport::RunSystem([] { FileMan.LoadLast(); })) return 0;
  const std::string read = Entries();
  if (!fuzzsupport::RunSystem([] { FileMan.SaveLast(); })) return 0;
  FileMan.Last1 = FileMan.Last2 = FileMan.Last3 = FileMan.Last4 = FileMan.Last5 = "";
  if (!fuzzsupport::RunSystem([] { FileMan.LoadLast(); })) return 0;
  fuzzsupport::Check(Entries() == read, "the history written and read again is " + Entries() +
                                            ", not " + read);
  return 0;
}
