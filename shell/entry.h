// The one way into the system from outside it: one run of the system as DOS
// would run the program: on a machine reset for a new process
// (platform/machine.h), the global objects are built fresh, the system runs,
// the objects are destroyed. Returns the exit status (also when the system
// ends itself through dos_exit).
#pragma once

int RunSystem();
