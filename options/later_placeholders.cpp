// Stand-ins for the operations named in options/later_placeholders.h.
#include "options/later_placeholders.h"

#include "files/tfileman.h"
#include "screen/tdisplay.h"

void FileManLoadDEFButton() {}
void FileManRunPOV() { FileMan.RunPOV(); }
void FileManEdit() { FileMan.Edit(); }
void FileManRunUser(int) {}
void FileManBatchRunner() {}
void DisplayViewIncludeChain() {}
void HelpMainHelpLoop() {}

void UserButtonTitle(int N) {
  const char* titles[4] = {FileMan.User1, FileMan.User2, FileMan.User3, FileMan.User4};
  // Tested before the titles are indexed, so a number outside 1 to 4 draws nothing.
  if (N < 1 || N > 4) return;
  // Buttons are 28 rows apart: button 3 starts at 328 + 56 = 384.
  Display.ShowButton(448, 328 + 28 * (N - 1), 179, 24, titles[N - 1]);
}
