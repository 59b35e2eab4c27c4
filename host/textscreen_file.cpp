#include "host/textscreen_file.h"

#include <fstream>
#include <sstream>

#include "common/wholefile.h"
#include "platform/console.h"

namespace host {

bool textscreen_save(const std::string& host_path) {
  if (host_path.empty()) return false;
  std::string text;
  for (const std::string& line : platform::textscreen_lines()) text += line + "\n";
  return common::write_file_whole(host_path, text);
}

bool textscreen_load(const std::string& host_path) {
  if (host_path.empty()) return false;
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  platform::textscreen_restore(text.str());
  return true;
}

}  // namespace host
