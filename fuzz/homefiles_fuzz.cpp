// The launcher's small files in the home, which the user may edit: how the
// window was left ("window"), the start file ("start") and the text screen
// ("textscreen"). Whatever they hold, they are read without a crash into
// settings the program can use. The first byte says which file the rest is.
#include <string>
#include <vector>

#include "backends/sdl_backend.h"
#include "fuzz/fuzz_support.h"
#include "host/home_files.h"
#include "host/textscreen_file.h"
#include "platform/console.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  static const std::string path = fuzzsupport::ScratchDir() + "/homefile";
  fuzzsupport::WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  switch (data[0] % 3) {
    case 0: {
      const backends::WindowSettings s = host::window_settings_read(path);
      Check(s.scale >= 0 && s.scale <= backends::kMaxWindowScale,
            "a window scale of " + std::to_string(s.scale));
      break;
    }
    case 1: {
      const std::string start = host::start_batch_read(path);
      Check(start.empty() || (start.size() < 100 && start[1] == ':' && start[2] == '\\' &&
                              start.find_first_of(std::string("\r\n\0", 3)) == std::string::npos),
            "a start file that is no DOS path: " + start);
      break;
    }
    default: {
      platform::textscreen_clear();
      Check(host::textscreen_load(path), "a text screen file that is there cannot be read");
      const std::vector<std::string> lines = platform::textscreen_lines();
      Check(lines.size() <= 25, "more than 25 lines on the text screen");
      for (const std::string& line : lines) {
        Check(line.size() <= 80, "a text line wider than the screen");
        for (char c : line) Check(static_cast<unsigned char>(c) >= 0x20, "a control character shown");
      }
      // Kept and loaded again at the next start, the screen is the same.
      Check(host::textscreen_save(path), "the text screen cannot be kept");
      platform::textscreen_clear();
      Check(host::textscreen_load(path) && platform::textscreen_lines() == lines,
            "the text screen kept and loaded again differs");
      break;
    }
  }
  return 0;
}
