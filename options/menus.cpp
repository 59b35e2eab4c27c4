// The pull-down menus of the menu bar: "FILES", "OPTIONS", "CONFIG" and "HELP".
#include "options/tcommand.h"

void TCommand::FilesMenu() {}
void TCommand::OptionsMenu() {}
void TCommand::ConfigMenu() {}
void TCommand::HelpMenu() {}
