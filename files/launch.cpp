// Launching: "E.BAT" for POV-Ray and the editor, and the history of the last
// option files in "SL.FL".
#include <strings.h>

#include <cstdio>
#include <string>

#include "files/filework.h"
#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

// A directory value the frame can write: a drive letter and a colon first.
bool HasDrive(const char* Path) {
  return FileMan.ReturnDriveNumber(Path[0]) != 0 && Path[1] == ':';
}

// A directory value with its root: one without a backslash after the drive
// ("D:PACK\RUN", or "D:" alone) is taken from the drive's current directory,
// as DOS would take it, so that its cd line is always "cd\...". A cd line
// without its backslash would be run as a program ("cdPACK\RUN").
std::string Rooted(const char* Path) {
  if (!HasDrive(Path) || Path[2] == '\\' || Path[2] == '/') return Path;
  char Current[64] = "";
  getcurdir(FileMan.ReturnDriveNumber(Path[0]), Current);
  std::string Rooted(Path, 2);
  Rooted += "\\";
  Rooted += Current;
  if (Path[2] != '\0') {
    if (Current[0] != '\0') Rooted += "\\";
    Rooted += Path + 2;
  }
  return Rooted;
}

// The drive line ("C:") and the cd line ("cd\POV"; "cd\" for a root) of a
// directory. A value without a drive gives no lines: the command then runs
// in the system's own directory.
void WriteDirectoryLines(std::FILE* BATFile, const std::string& Path) {
  if (!HasDrive(Path.c_str())) return;
  std::fprintf(BATFile, "%.2s\n", Path.c_str());
  std::fprintf(BATFile, "cd%s\n", Path.c_str() + 2);
}

}  // namespace

void TFileMan::Launch(const char* Message, const char* WorkDir, const char* const* Commands,
                      int NumCommands) {
  Display.StatusLine(Message);
  if (Command.ConfigChangesMade == 1) Command.ConfigSaveYNC();
  Command.SaveDef();
  // Taken before the system's own directory is entered, which may change the
  // current directory of their drives.
  const std::string Work = Rooted(WorkDir);
  const std::string Own = Rooted(VexdralPath);
  // The system ends right after: the change of directory is not undone.
  if (filework::GoTo(VexdralPath)) {
    if (std::FILE* BATFile = dos_fopen("E.BAT", "w")) {
      WriteDirectoryLines(BATFile, Work);
      for (int i = 0; i < NumCommands; i++) {
        std::fputs(Commands[i], BATFile);
        std::fputs("\n", BATFile);
      }
      WriteDirectoryLines(BATFile, Own);
      std::fputs("START.BAT\n", BATFile);
      std::fclose(BATFile);
    }
  }
  TrueExit = 0;
  Quit = 1;
}

void TFileMan::RunPOV() {
  std::string Line = "POVRAY.EXE ";
  Line += Command.DefFileName.c_str();
  const char* Commands[1] = {Line.c_str()};
  Launch("RUNNING POV... ", POVExePath, Commands, 1);
}

void TFileMan::Edit() {
  std::string Line = "Edit ";
  Line += Command.InputFileName.c_str();
  const char* Commands[1] = {Line.c_str()};
  Launch("EDITING POV FILE.. ", Command.InputFileNamePath, Commands, 1);
}

void TFileMan::AdjustLast() {
  const char* Name = Command.DefFileName;
  auto Same = [Name](const char* Entry) { return strncasecmp(Name, Entry, 13) == 0; };
  if (Same(Last1)) return;
  if (Same(Last2)) {
    Last2 = Last1;
  } else if (Same(Last3)) {
    Last3 = Last2;
    Last2 = Last1;
  } else if (Same(Last4)) {
    Last4 = Last3;
    Last3 = Last2;
    Last2 = Last1;
  } else {
    Last5 = Last4;
    Last4 = Last3;
    Last3 = Last2;
    Last2 = Last1;
  }
  Last1 = Name;
}

void TFileMan::SaveLast() {
  filework::SavedDir back(filework::FileManMallocError, CurrentPath);
  if (filework::GoTo(VexdralPath)) {
    if (std::FILE* LastFile = dos_fopen("SL.FL", "w")) {
      for (const char* Entry :
           {Last1.c_str(), Last2.c_str(), Last3.c_str(), Last4.c_str(), Last5.c_str()}) {
        std::fputs(Entry, LastFile);
        std::fputs("\n", LastFile);
      }
      std::fclose(LastFile);
    }
  }
}

void TFileMan::LoadLast() {
  filework::SavedDir back(filework::FileManMallocError, CurrentPath);
  if (filework::GoTo(VexdralPath)) {
    if (std::FILE* LastFile = dos_fopen("SL.FL", "r")) {
      // A line longer than a name keeps the first 12 characters.
      FixedString<13>* Entries[5] = {&Last1, &Last2, &Last3, &Last4, &Last5};
      std::string Line;
      for (FixedString<13>* Entry : Entries) {
        if (!filework::ReadLine(LastFile, &Line)) break;
        *Entry = Line.c_str();
      }
      std::fclose(LastFile);
    }
  }
}
