#include "options/tcommand.h"

// Placeholders until the pull-down menus land.
void TCommand::FilesMenu() {}
void TCommand::OptionsMenu() {}
void TCommand::ConfigMenu() {}
void TCommand::HelpMenu() {}
