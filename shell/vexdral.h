// The application shell: start-up, the main loop and the exit path.
#pragma once

#include <cstdint>

#include "shell/entry.h"

extern int16_t& Quit;
extern int16_t& TrueExit;

void ClearMouse();

// Clicks on the main screen: the option form and the page and button strip.
void CheckBoxCheck();
void CommandLineCheck();
void FileCheck();

namespace shell {
// The system's own entry point. Takes no arguments: the command line is never
// read.
int main();
}  // namespace shell

