#include "host/home_files.h"

#include <charconv>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "common/wholefile.h"

namespace host {

namespace {

constexpr std::size_t kLongestLine = 200;

// A small file of the home; "" when there is none. One that is no regular
// file (a FIFO, a directory) or that is far too large for what it holds is
// said, and counts as missing.
std::string read_small(const std::string& path) {
  std::string text, error;
  if (!common::read_whole_file(path, &text, &error, 64 * 1024)) {
    if (errno != ENOENT) std::fprintf(stderr, "vexdral: %s; it is not used\n", error.c_str());
    return "";
  }
  return text;
}

}  // namespace

backends::WindowSettings window_settings_read(const std::string& host_path) {
  backends::WindowSettings s;
  std::istringstream in(read_small(host_path));
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#' || line.size() > kLongestLine) continue;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    const std::string key = line.substr(0, blank);
    const std::string value = line.substr(blank + 1);
    if (key == "scale") {
      int n = 0;
      auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec == std::errc() && p == value.data() + value.size() && n >= 1 && n <= backends::kMaxWindowScale)
        s.scale = n;
    } else if (key == "fullscreen") {
      if (value == "yes") s.fullscreen = true;
      if (value == "no") s.fullscreen = false;
    }
  }
  return s;
}

bool window_settings_write(const std::string& host_path, const backends::WindowSettings& s) {
  std::string text = "# How VEXDRAL's window was left; the next start opens it so.\n";
  if (s.scale >= 1 && s.scale <= backends::kMaxWindowScale) text += "scale " + std::to_string(s.scale) + "\n";
  text += std::string("fullscreen ") + (s.fullscreen ? "yes" : "no") + "\n";
  return common::write_file_whole(host_path, text);
}

std::string start_batch_read(const std::string& host_path) {
  std::string text = read_small(host_path);
  const std::size_t end = text.find_first_of("\r\n");
  std::string path = text.substr(0, end);
  // A full DOS path: a drive letter, a colon and a backslash, and no
  // control character (a NUL byte would cut it short somewhere else).
  bool full = path.size() >= 3 && path.size() < 100 &&
              ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
              path[1] == ':' && path[2] == '\\';
  for (const char c : path) full = full && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
  return full ? path : "";
}

bool start_batch_write(const std::string& host_path, const std::string& dos_path) {
  return common::write_file_whole(host_path, dos_path + "\n");
}

}  // namespace host
