// The include-chain viewer: the files a scene pulls in and where each is found.
#include "screen/tdisplay.h"

void TDisplay::ViewIncludeChain() {}
