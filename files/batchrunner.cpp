// The batch runner: renders a queue of option files one after another.
#include "files/tfileman.h"

void TFileMan::BatchRunner() {}
