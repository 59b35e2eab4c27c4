// TFileMan: its data, construction, the fatal allocation error and the drive
// numbers. The operations live beside it: config.cpp (VEXDRAL.CFG),
// firstuse.cpp (program locations), filewindow.cpp (the file window),
// dragdrop.cpp (drag and drop), launch.cpp (launching), userbuttons.cpp (the
// user buttons), batchrunner.cpp (the batch runner).
#include "files/tfileman.h"

#include <cstdlib>

#include "files/filework.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"

using namespace platform;

TFileMan::TFileMan()
    : CFGVersion(0),
      DefaultOutput(1),
      CurrentPage(0),
      NumOfPages(0),
      CurrentPath(nullptr),
      User1("USER CONFIGURABLE"),
      User2("USER CONFIGURABLE"),
      User3("USER CONFIGURABLE"),
      User4("USER CONFIGURABLE"),
      FileMask("*.*"),
      NumOfMasks(1),
      LastPageFiles(0),
      CurrentDrive(0),
      NDrives(0),
      NumOfFiles(0),
      CurrentFile(99),
      CurrentDriveStr{'\0', ':', '\0'},
      BackSlashStr{'\\', '\0'},
      LibraryPathsFileName("DEFAULT.PTH") {
  CurrentPath = filework::TakeBuffer(100);
}

TFileMan::~TFileMan() { std::free(CurrentPath); }

void TFileMan::MallocError() {
  closegraph();
  cputs_text("Malloc Memory Error!");
  if (!VexdralPath.empty()) dos_chdir(VexdralPath);
  dos_exit(1);
}

int TFileMan::ReturnDriveNumber(char Letter) {
  if (Letter >= 'A' && Letter <= 'I') return Letter - 'A' + 1;
  if (Letter >= 'a' && Letter <= 'i') return Letter - 'a' + 1;
  return 0;  // no drive: a change to drive 0 - 1 leaves the current drive
}
