// The table of DOS names kept in the home ("names"): whatever it holds, it is
// read without a crash, no two files of a directory share a name, and what is
// read is written back so that it reads again the same.
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos_internal.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  platform::dosfs::NameTable table;
  platform::dosfs::parse_name_table(std::string(reinterpret_cast<const char*>(data), size), &table);
  for (const auto& [dir, names] : table.dirs) {
    Check(!dir.empty() && dir[0] == '/', "a directory that is no full path: " + dir);
    std::set<std::string> dos;
    for (const auto& [host, remembered] : names) {
      Check(!host.empty() && host.find('/') == std::string::npos && host.find('\0') == std::string::npos,
            "a host name that is no name: " + host);
      Check(dos.insert(remembered.dos).second, "two files named " + remembered.dos + " in " + dir);
    }
  }
  const std::string text = platform::dosfs::name_table_text(table);
  platform::dosfs::NameTable again;
  platform::dosfs::parse_name_table(text, &again);
  Check(platform::dosfs::name_table_text(again) == text, "the table written reads otherwise:\n" + text);
  return 0;
}
