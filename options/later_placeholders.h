// Operations of other classes that the option form and the click dispatch
// call but that are not built yet. Each is a free function that will forward
// to its member (FileMan.RunPOV(), Display.ViewIncludeChain(), ...) once that
// member exists; until then it does nothing, so a button shows its pressed
// look and the system carries on.
#pragma once

void FileManLoadDEFButton();      // "LOAD": choose an option file to load
void FileManRunPOV();             // "RUN POV": save and launch POV-Ray
void FileManEdit();               // "EDIT": edit the scene file
void FileManRunUser(int N);       // user button N (1 to 4)
void FileManBatchRunner();        // "POV BATCH RUNNER"
void DisplayViewIncludeChain();   // "VIEW INCLUDE CHAIN"
void HelpMainHelpLoop();          // "HELP": the help mode

// Draws main-screen user button N (1 to 4) with its title.
void UserButtonTitle(int N);
