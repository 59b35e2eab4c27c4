// The program locations: where POV-Ray and the system itself live, set up on
// the first start and changed later from the "CONFIG" menu; and "START.BAT".
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/batch.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

// The path boxes of the "PATHS TO PROGRAMS" dialog.
constexpr TField kPovBox{110, 140, 545, 155};
constexpr TField kOwnBox{110, 180, 545, 195};

// A path box holds 53 characters: a path is typed and shown within it, so
// that nothing is drawn past the dialog.
constexpr int kPathBoxChars = 53;

// Draws a path in its box: as much of it as the box holds.
void DrawPath(int y, const char* path) {
  FixedString<kPathBoxChars + 1> shown = path;
  PointerHidden hidden;
  setcolor(Display.MColor1);
  outtextxy(114, y, shown);
}

// A typed path that names its drive and starts at that drive's root is kept
// as typed. Any other (no drive, or relative to a drive's current directory,
// as in C:POV) is replaced by the full path of the directory the search
// found, so that the batch files can change to it from anywhere.
void KeepAsFullPath(char* typed, std::size_t size) {
  const bool full = FileMan.ReturnDriveNumber(typed[0]) != 0 && typed[1] == ':' && typed[2] == '\\';
  if (full) return;
  filework::SavedDir back;
  if (!filework::GoTo(typed)) return;
  char found[100];
  filework::ReadCurrentDir(found, 80);
  if (found[0] != '\0') std::snprintf(typed, size, "%s", found);
}

// One path box of the dialog: the typed entry, repeated until the program
// file is found there or the entry is cancelled.
template <std::size_t N>
void ChangePath(FixedString<N>& path, const char* program, int y, void (TFileMan::*erase)(),
                void (TFileMan::*show)()) {
  filework::WorkBuffer Previous(100);
  filework::WorkBuffer entry(100);
  std::snprintf(Previous.get(), Previous.size(), "%s", path.c_str());
  (FileMan.*erase)();
  for (;;) {
    entry.get()[0] = '\0';
    const int result =
        Command.GetGrString(entry.get(), kPathBoxChars, 114, y, Display.MColor1, Display.MColor2, 3);
    if (result != 0) {
      path = Previous.get();
      break;
    }
    if (FileMan.Search(entry.get(), program) == 1) {
      KeepAsFullPath(entry.get(), entry.size());
      path = entry.get();
      break;
    }
    Display.NotFound(program);
    (FileMan.*erase)();
  }
  (FileMan.*show)();
}

// Both dialogs: `first` for the first use ("EXIT"), else the menu's ("CANCEL").
void ProgramLocations(bool first) {
  TFileMan& f = FileMan;
  TDialog Window(100, 100, 455, 140);
  filework::WorkBuffer OldPOV(100);
  filework::WorkBuffer OldOwn(100);
  Window.Ruling(103, 120, 552, Display.MColor3);
  Window.Title(200, 106, "        PATHS TO PROGRAMS");
  Window.Text(110, 126, "POVRAY.EXE  -  POV RAYTRACER", Display.MColor1);
  Window.Text(110, 166, "VEXDRAL.EXE -  VEXDRAL", Display.MColor1);
  kPovBox.Idle();
  kOwnBox.Idle();
  f.ShowPOVExePath();
  f.ShowVexdralPath();

  std::snprintf(OldPOV.get(), OldPOV.size(), "%s", f.POVExePath.c_str());
  std::snprintf(OldOwn.get(), OldOwn.size(), "%s", f.VexdralPath.c_str());

  const TButton Buttons[] = {{190, 204, 80, 24, "O.K."},
                             {370, 204, 80, 24, first ? "EXIT" : "CANCEL"}};
  ShowButtons(Buttons);
  // At the first start the user is told what to type: POV-Ray's directory,
  // C:\POV when that holds POVRAY.EXE (a new home has it there).
  if (first && f.POVExePath.empty()) {
    Display.StatusLine(f.Search("C:\\POV", "POVRAY.EXE") == 1
                           ? "CLICK THE POVRAY.EXE BOX, TYPE C:\\POV AND ENTER, THEN O.K."
                           : "CLICK THE POVRAY.EXE BOX, TYPE ITS DIRECTORY, THEN O.K.");
  } else {
    Display.StatusLine("ENTER NEW PROGRAM LOCATIONS ");
  }

  for (;;) {
    const int press = WaitForButton(Buttons, kOtherPresses);
    if (press == kOtherPress) {
      if (kPovBox.Hit()) {
        kPovBox.Edit(Display.MColor5, Display.MColor6, [&f] { f.ChangePOVExePath(); });
      } else if (kOwnBox.Hit()) {
        kOwnBox.Edit(Display.MColor5, Display.MColor6, [&f] { f.ChangeVexdralPath(); });
      }
      continue;
    }
    if (press == 0) {
      if (f.POVExePath.size() > 1 && f.VexdralPath.size() > 1) {
        f.SaveCFG();
        f.SaveStartBat();
      }
      break;
    }
    if (first) {
      closegraph();
      cputs_text("Program Terminated.\n");
      if (!f.VexdralPath.empty()) dos_chdir(f.VexdralPath);
      dos_exit(1);
    }
    f.POVExePath = OldPOV.get();
    f.VexdralPath = OldOwn.get();
    break;
  }
  Window.Close();
}

}  // namespace

void TFileMan::FirstUse() {
  mouse.SetGraphicsCursor(gdef);
  Display.StatusLine("SEARCHING FOR .EXE FILES...");
  if (Search(CurrentPath, "VEXDRAL.EXE") == 1) {
    char here[100];
    filework::ReadCurrentDir(here, 80);
    VexdralPath = here;
    Display.Found("VEXDRAL.EXE");
  } else {
    Display.NotFound("VEXDRAL.EXE");
  }
  GetProgramLocations1();
  mouse.SetGraphicsCursor(hourglass);
}

int TFileMan::Search(const char* SPath, const char* SName) {
  if (SPath == nullptr || SPath[0] == '\0' || SName == nullptr) return 0;
  filework::SavedDir back;
  int hit = 0;
  if (filework::GoTo(SPath)) {
    ffblk ff;
    for (int done = dos_findfirst("*.*", &ff, FA_DIREC); done == 0; done = dos_findnext(&ff)) {
      if (strcasecmp(ff.ff_name, SName) == 0) hit = 1;
    }
  }
  back.Restore();
  return hit;
}

void TFileMan::GetProgramLocations1() { ProgramLocations(true); }
void TFileMan::GetProgramLocations() { ProgramLocations(false); }

void TFileMan::ChangePOVExePath() {
  Display.StatusLine("ENTER NEW PATH (EX. C:POV) - RT. CLICK TO CANCLE");
  Display.StatusLine("ENTER NEW POVRAY.EXE PATH - RT. CLICK CANCELS ");
  ChangePath(POVExePath, "POVRAY.EXE", 144, &TFileMan::ErasePOVExePath, &TFileMan::ShowPOVExePath);
}

void TFileMan::ChangeVexdralPath() {
  Display.StatusLine("ENTER NEW PATH (EX. C:POV) - RT. CLICK TO CANCLE");
  ChangePath(VexdralPath, "VEXDRAL.EXE", 184, &TFileMan::EraseVexdralPath,
             &TFileMan::ShowVexdralPath);
}

void TFileMan::ShowPOVExePath() {
  ErasePOVExePath();
  DrawPath(144, POVExePath);
}

void TFileMan::ErasePOVExePath() {
  formkit::FillBox(112, 142, 543, 153, Display.MColor2);
}

void TFileMan::ShowVexdralPath() {
  EraseVexdralPath();
  DrawPath(184, VexdralPath);
}

void TFileMan::EraseVexdralPath() {
  formkit::FillBox(112, 182, 543, 193, Display.MColor2);
}

void TFileMan::SaveStartBat() {
  const bool saved = filework::SaveFile(VexdralPath, "START.BAT", [this](std::FILE* BATFile) {
    const char* p = VexdralPath.c_str();
    const std::size_t n = VexdralPath.size();
    std::fputs("@ECHO OFF\n", BATFile);
    std::fprintf(BATFile, "%.2s\n", p);
    std::fprintf(BATFile, "cd%s\n", n > 2 ? p + 2 : "");
    std::fputs("VEXDRAL.EXE /s \n", BATFile);
    std::fputs("E.BAT\n", BATFile);
  });
  if (!saved) return;
  filework::SavedDir back;
  if (filework::GoTo(VexdralPath)) start_batch_written("START.BAT");
}
