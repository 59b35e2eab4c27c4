// Whole-file writes on the host for the platform's own files.
#pragma once

#include <string>

namespace platform {

// Writes text into a new file beside path and renames it over path, so a
// reader finds the old file or the new one, never half of one.
bool write_host_file_whole(const std::string& path, const std::string& text);

}  // namespace platform
