// The text screen kept in the home, so that a new start of the system finds
// what the last program left there ("VIEW LAST OUTPUT").
#pragma once

#include <string>

namespace host {

// Writes the lines of the text screen into a host file, one a line, replacing
// the file whole. false when it cannot be written.
bool textscreen_save(const std::string& host_path);
// Puts the lines of such a file back on the text screen, the cursor after
// them. false when the file cannot be read.
bool textscreen_load(const std::string& host_path);

}  // namespace host
