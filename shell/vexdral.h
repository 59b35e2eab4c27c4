// The application shell: start-up, the main loop and the exit path.
#pragma once

#include <cstdint>

extern int16_t Quit;
extern int16_t TrueExit;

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

// One run of the system as DOS would run the program: the global objects are
// built fresh, shell::main runs, the objects are destroyed. Returns the exit
// status (also when the system ends itself through dos_exit).
int RunSystem();

// Builds and destroys the global objects of one run (RunSystem does both).
void BuildGlobals();
void DestroyGlobals();
