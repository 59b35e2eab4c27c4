// On-line help: the help mode, which explains the screen element clicked on.
#include "help/thelp.h"

void THelp::MainHelpLoop() {}
