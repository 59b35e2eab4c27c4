// The `vexdral` program.
#include "platform/launcher.h"

int main(int argc, char** argv) { return platform::launcher_run(argc, argv); }
