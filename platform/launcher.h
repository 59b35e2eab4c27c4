// The `vexdral` command: options, the home, the backend, and the run.
#pragma once

#include <string>

namespace platform {

// Runs the `vexdral` command line and returns the process's exit status:
// the system's own status, 1 when the home cannot be prepared, 2 for a
// wrong command line or an unusable script.
int launcher_run(int argc, char** argv);

// The usage text of --help.
std::string launcher_usage();

}  // namespace platform
