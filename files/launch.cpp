// Launching: "E.BAT" for POV-Ray and the editor, and the history of the last
// option files in "SL.FL".
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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
void AddDirectoryLines(std::vector<std::string>* Lines, const std::string& Path) {
  if (!HasDrive(Path.c_str())) return;
  Lines->push_back(Path.substr(0, 2));
  Lines->push_back("cd" + Path.substr(2));
}

// A line that the batch processor reads as one line: a CR, a line feed or
// another control character in a name would split it or hide a command in it.
bool OneLine(const std::string& Line) {
  for (const char c : Line) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool TFileMan::Launch(const char* Message, const char* WorkDir, const char* const* Commands,
                      int NumCommands) {
  Display.StatusLine(Message);
  // What could not be saved keeps the user where they were, with the system
  // running: a "YES" to the configuration prompt, the option file or E.BAT
  // itself (each has been named in a message box).
  const int16_t QuitBefore = Quit;
  auto Stay = [QuitBefore] {
    Quit = QuitBefore;
    return false;
  };
  if (Command.ConfigChangesMade == 1 && !Command.ConfigSaveYNC()) return Stay();
  Command.SaveDef();
  if (Command.CommandChangesMade != 0) return Stay();
  // Taken before the system's own directory is entered, which may change the
  // current directory of their drives.
  std::vector<std::string> Lines;
  AddDirectoryLines(&Lines, Rooted(WorkDir));
  Lines.insert(Lines.end(), Commands, Commands + NumCommands);
  AddDirectoryLines(&Lines, Rooted(VexdralPath));
  Lines.push_back("START.BAT");
  if (!std::all_of(Lines.begin(), Lines.end(), OneLine)) {
    filework::CannotSaveBox("E.BAT");
    return Stay();
  }
  const bool written = filework::SaveFile(VexdralPath, "E.BAT", [&Lines](std::FILE* BATFile) {
    for (const std::string& Line : Lines) {
      std::fputs(Line.c_str(), BATFile);
      std::fputs("\n", BATFile);
    }
  });
  if (!written) return Stay();
  // The system ends right after, in its own directory.
  filework::GoTo(VexdralPath);
  TrueExit = 0;
  Quit = 1;
  return true;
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
  filework::SaveFile(
      VexdralPath, "SL.FL",
      [this](std::FILE* LastFile) {
        for (const char* Entry :
             {Last1.c_str(), Last2.c_str(), Last3.c_str(), Last4.c_str(), Last5.c_str()}) {
          std::fputs(Entry, LastFile);
          std::fputs("\n", LastFile);
        }
      },
      filework::FileManMallocError, CurrentPath);
}

void TFileMan::LoadLast() {
  filework::SavedDir back(filework::FileManMallocError, CurrentPath);
  if (filework::GoTo(VexdralPath)) {
    if (std::FILE* LastFile = dos_fopen("SL.FL", "r")) {
      // A line longer than a name keeps the first 12 characters; a line that
      // holds what no DOS file name holds (a blank, a CR) names no file and
      // leaves its entry empty.
      FixedString<13>* Entries[5] = {&Last1, &Last2, &Last3, &Last4, &Last5};
      std::string Line;
      for (FixedString<13>* Entry : Entries) {
        if (!filework::ReadLine(LastFile, &Line)) break;
        const bool name = std::all_of(Line.begin(), Line.end(),
                                      [](char c) { return c == '.' || filework::NameChar(c); });
        *Entry = name ? Line.c_str() : "";
      }
      std::fclose(LastFile);
    }
  }
}
