// Library-path sets: the ten library paths of the form kept in a ".PTH" file
// of ten lines in the system's own directory, loaded by a drop or from the
// "CONFIG" menu and saved under a name the user gives.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

constexpr int kPaths = 10;
// A line of a set file holds one path of the form.
constexpr std::size_t kLongestPath = FixedString<100>::capacity();

// The name field of the save dialog inside its frame.
constexpr TField kNameFrame{329, 179, 431, 196};
constexpr int kFieldLeft = 331, kFieldTop = 182, kFieldRight = 429, kFieldBottom = 194;

// Reads the ten lines of a set file. False when the file has fewer lines, or
// a line that no path of the form can be (too long, or not text).
bool ReadSet(std::FILE* f, FixedString<100> (&paths)[kPaths]) {
  char line[kLongestPath + 3];
  for (FixedString<100>& path : paths) {
    if (std::fgets(line, sizeof line, f) == nullptr) return false;
    std::size_t n = std::strlen(line);
    if (n > 0 && line[n - 1] == '\n') {
      line[--n] = '\0';
    } else if (!std::feof(f)) {
      return false;  // longer than any path
    }
    if (n > kLongestPath) return false;
    for (std::size_t i = 0; i < n; i++) {
      if (static_cast<unsigned char>(line[i]) < 32) return false;
    }
    path = line;
  }
  return true;
}

}  // namespace

void TFileMan::LoadLibraryPaths(const char* FileName) {
  // The name may be an entry of the listing; it is kept apart from it.
  const FixedString<13> name = FileName;
  FixedString<100> paths[kPaths];
  bool opened = false;
  bool read = false;
  {
    filework::SavedDir back(filework::FileManMallocError, CurrentPath);
    if (filework::GoTo(VexdralPath)) {
      if (std::FILE* f = dos_fopen(name, "r")) {
        opened = true;
        read = ReadSet(f, paths);
        std::fclose(f);
      }
    }
  }
  if (!opened) return;  // no such set: nothing changes
  if (!read) {
    filework::NoticeBox("LIBRARY PATHS", "NOT A SET OF 10 PATHS:", name);
    return;
  }
  for (int n = 0; n < kPaths; n++) Command.*kLibrarySlots[n] = paths[n];
  LibraryPathsFileName = name;
}

void TFileMan::LoadLibraryPaths1() {
  if (CurrentFile == 99) return;
  const FL& entry = WindowList[CurrentFile];
  if (std::strchr(entry.FileName, '<') == nullptr && std::strstr(entry.FileName, ".PTH") != nullptr) {
    LoadLibraryPaths(entry.FileName);
  }
}

void TFileMan::SaveLibraryPaths() {
  filework::SaveFile(VexdralPath, LibraryPathsFileName, [](std::FILE* f) {
    for (auto slot : kLibrarySlots) {
      std::fputs(Command.*slot, f);
      std::fputs("\n", f);
    }
  }, filework::FileManMallocError, CurrentPath);
}

void TFileMan::SaveLibraryPaths1() {
  const FixedString<13> Kept = LibraryPathsFileName;

  TDialog Window(200, 120, 259, 130);
  Window.Ruling(203, 152, 455, Display.MColor4);
  Window.Ruling(203, 202, 455, Display.MColor4);
  EraseSavePath();
  Window.Title(210, 135, "   SAVE LIBRARY PATHS");
  Window.Text(220, 165, "OLD FILE NAME:", Display.MColor1);
  Window.Text(340, 165, LibraryPathsFileName, Display.MColor1);
  Window.Text(220, 185, "PATH FILE:", Display.MColor1);
  const TButton Buttons[] = {{237, 215, 70, 20, "O.K."}, {350, 215, 70, 20, "CANCEL"}};
  ShowButtons(Buttons);
  kNameFrame.Idle();
  Display.StatusLine("ENTER NEW PATHS FILE NAME TO SAVE AS OR O.K. TO USE CURRENT");

  bool save = false;
  for (;;) {
    // A right press does nothing here: only Escape and "CANCEL" cancel.
    const int press = WaitForButton(Buttons, kEscapeCancels | kOtherPresses | kRightDropped);
    if (press == kOtherPress) {
      if (kNameFrame.Hit()) kNameFrame.Edit(Display.MColor5, Display.MColor6, [this] { ChangeSavePath(); });
      continue;
    }
    if (press == 0)
      save = !LibraryPathsFileName.empty();
    else
      LibraryPathsFileName = Kept;
    break;
  }
  Window.Close();
  if (save) SaveLibraryPaths();
}

void TFileMan::ChangeSavePath() {
  const FixedString<13> Kept = LibraryPathsFileName;
  Display.StatusLine("ENTER NEW LIBRARY PATHS FILE NAME - RT. CLICK CANCELS");
  EraseSavePath();
  mouse.Hide();
  char typed[8 + 1] = {};
  if (Command.GetGrString(typed, 8, 337, 184, Display.FColor1, Display.MColor2, TCommand::kFileNameChars) == 0) {
    // The name before its first point, in capitals, with ".PTH".
    if (char* point = std::strchr(typed, '.')) *point = '\0';
    if (typed[0] != '\0') {
      for (char* p = typed; *p != '\0'; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      LibraryPathsFileName = typed;
      LibraryPathsFileName += ".PTH";
    } else {
      LibraryPathsFileName = Kept;  // nothing left to name a file by
    }
  } else {
    LibraryPathsFileName = Kept;
  }
  mouse.Show();
  ShowSavePath();
}

void TFileMan::ShowSavePath() {
  EraseSavePath();
  PointerHidden hidden;
  setcolor(Display.FColor4);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  outtextxy(427, 184, LibraryPathsFileName);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

void TFileMan::EraseSavePath() {
  formkit::FillBox(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, Display.MColor2);
}
