// The `vexdral` program.
#include "host/launcher.h"

int main(int argc, char** argv) { return host::launcher_run(argc, argv); }
