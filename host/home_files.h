// Small files the launcher keeps in the VEXDRAL home from one run to the next:
// how the window was left ("window"), and which batch file starts the system
// ("start", the one the system wrote last).
#pragma once

#include <string>

#include "backends/sdl_backend.h"

namespace host {

// "window": lines "scale N" (1 to 16) and "fullscreen yes|no"; '#' starts a
// comment line. A missing file or a line that cannot be read leaves that
// setting at its default (as large as fits, windowed).
backends::WindowSettings window_settings_read(const std::string& host_path);
bool window_settings_write(const std::string& host_path, const backends::WindowSettings& s);

// "start": the full DOS path of the start batch file on its first line; ""
// when there is none or it is no DOS path.
std::string start_batch_read(const std::string& host_path);
bool start_batch_write(const std::string& host_path, const std::string& dos_path);

}  // namespace host
