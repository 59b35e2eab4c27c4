// Clicks on the option form and on the page and button strip.
#include "shell/vexdral.h"

void CheckBoxCheck() {}
void CommandLineCheck() {}
void FileCheck() {}
