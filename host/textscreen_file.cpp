/*
 * Carries the console's text screen to and from a host file; an empty path makes either direction
 * return false at once.
 */
#include "host/textscreen_file.h"

#include <cerrno>
#include <cstdio>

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
  std::string text, error;
  if (!common::read_whole_file(host_path, &text, &error, 1 << 20)) {
    // A file that is not there yet passes silently; this relies on errno as the failed read left
    // it.
    if (errno != ENOENT) std::fprintf(stderr, "vexdral: %s; the text screen starts empty\n", error.c_str());
    return false;
  }
  platform::textscreen_restore(text);
  return true;
}

}  // namespace host
