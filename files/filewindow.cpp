// The file window on the left half of the main screen: the drive letters, the
// current directory, and the listing in pages of 48 entries; choosing a drive
// and the file-mask dialog.
#include <cstdio>
#include <cstring>
#include <string>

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

constexpr const char* kArrows = "<<<<<<<<<<<<<  >>>>>>>>>>>>>";
constexpr const char* kMaskMessage = "CLICK ON DESIRED FILE FILTER OR ENTER YOUR OWN-RT.CLICK CANCELS";

// Where entry i of the page is drawn (the top left of its text).
int EntryX(int i) { return i < 24 ? 16 : 135; }
int EntryY(int i) { return 94 + 12 * (i % 24); }

// The text of an entry as the window shows it. A column holds 14 characters;
// the one entry that can be longer, a directory of 12 characters with a point
// in its name, is shown without the "\" before its ">".
std::string Shown(const FL& entry) {
  std::string text = entry.FileName.c_str();
  if (text.size() > 14 && text.size() >= 2 && text[text.size() - 2] == '\\') {
    text.erase(text.size() - 2, 1);
  }
  return text;
}

void DrawEntry(int i, int color) {
  const std::string text = Shown(WindowList[i]);
  if (text.empty()) return;
  setcolor(color);
  outtextxy(EntryX(i), EntryY(i), text.c_str());
}

// Adds an entry to the listing unless it is full; false when it is full.
bool Add(int& counter, const std::string& text) {
  if (counter >= kMaxListing) return false;
  FileList[counter++].FileName = text.c_str();
  return true;
}

// The choices of the mask dialog: their frames (also the hit boxes) and masks.
struct MaskChoice {
  int l, t, r, b;
  const char* masks[3];
  int count;
};
constexpr MaskChoice kChoices[6] = {
    {25, 82, 58, 95, {"*.*"}, 1},
    {65, 82, 110, 95, {"*.POV"}, 1},
    {120, 82, 166, 95, {"*.DEF"}, 1},
    {171, 82, 212, 95, {"*.INC"}, 1},
    {16, 100, 126, 113, {"*.EXE", "*.COM", "*.BAT"}, 3},
    {132, 100, 215, 113, {"*.POV", "*.DEF"}, 2},
};
constexpr int kOther[4] = {88, 121, 190, 134};

}  // namespace

void TFileMan::PaintFileWindow() {
  filework::ReadCurrentDir(CurrentPath, 80);
  CurrentDriveStr[0] = CurrentPath[0];
  ShowDrives(NDrives);
  ShowPath(CurrentPath);
  ReadDirectory();
}

void TFileMan::ShowDrives(unsigned Drives) {
  PointerHidden hidden;
  for (unsigned n = 1; n <= Drives && n <= 8; ++n) {
    const char letter[3] = {static_cast<char>('A' + n - 1), ':', '\0'};
    const int x = 16 + 30 * static_cast<int>(n - 1);
    setcolor(Display.Shadow);
    outtextxy(x + 2, 67, letter);
    setcolor(Display.FColor5);
    outtextxy(x, 65, letter);
  }
}

void TFileMan::ShowPath(const char* CPath) {
  std::string shown = CPath != nullptr ? CPath : "";
  if (shown.size() > 28) shown = shown.substr(0, 14) + "..." + shown.substr(shown.size() - 12);
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, Display.FColor2);
  bar(12, 76, 248, 86);
  setcolor(Display.FColor5);
  outtextxy(16, 78, shown.c_str());
}

void TFileMan::ReadDirectory() {
  int counter = 0;
  // Directories first. The listing needs names only: no search here asks the
  // host for a file's size, time or attributes.
  dos_find_names("*.*", FA_DIREC, [&](const char* name, bool directory) {
    if (!directory) return true;
    std::string entry = std::string("<") + name;
    if (std::strchr(name, '.') != nullptr) entry += '\\';
    entry += '>';
    return Add(counter, entry);
  });
  // Then the files of each mask, in the order the search gives them.
  const char* masks[3] = {FileMask, FileMask2, FileMask3};
  for (int m = 0; m < 3 && m < NumOfMasks && counter < kMaxListing; ++m) {
    dos_find_names(masks[m], FA_DIREC,
                   [&](const char* name, bool directory) { return directory || Add(counter, name); });
  }
  NumOfFiles = static_cast<uint16_t>(counter);
  NumOfPages = static_cast<int16_t>(counter / kPageEntries);
  LastPageFiles = static_cast<int16_t>(counter % kPageEntries);
  if (NumOfPages > 0) {
    ShowArrows();
  } else {
    EraseArrows();
  }
  CurrentPage = 0;
  {
    PointerHidden hidden;
    setcolor(Display.FColor1);
    line(12, 383, 247, 383);
  }
  CopyPageToWindow(0);
  EraseWindowList();
  ShowWindowList();
}

void TFileMan::ShowArrows() {
  PointerHidden hidden;
  setcolor(Display.FColor2);
  outtextxy(16, 387, kArrows);
}

void TFileMan::EraseArrows() {
  formkit::FillBox(12, 384, 247, 397, 0);
}

void TFileMan::CopyPageToWindow(int PageNumber) {
  if (PageNumber < 0 || PageNumber > NumOfPages) return;
  CurrentFile = 99;
  const int n = PageNumber == NumOfPages ? LastPageFiles : kPageEntries;
  const int first = kPageEntries * PageNumber;
  for (int i = 0; i < kPageEntries; ++i) {
    const int from = first + i;
    if (i < n && from < kMaxListing) {
      WindowList[i].FileName = FileList[from].FileName;
    } else if (PageNumber == NumOfPages) {
      WindowList[i].FileName.clear();
    }
  }
}

void TFileMan::ShowWindowList() {
  PointerHidden hidden;
  for (int i = 0; i < kPageEntries; ++i) DrawEntry(i, Display.FColor1);
}

void TFileMan::EraseWindowList() {
  formkit::FillBox(12, 92, 247, 382, 0);
}

int TFileMan::ReturnSelected() {
  for (int i = 0; i < kPageEntries; ++i) {
    const int left = i < 24 ? 15 : 134;
    const int top = 93 + 12 * (i % 24);
    if (mouse.InBox(left, top, left + 100, top + 11)) return i;
  }
  return 99;
}

void TFileMan::HighlightFile() {
  if (CurrentFile < 0 || CurrentFile >= kPageEntries) return;
  PointerHidden hidden;
  DrawEntry(CurrentFile, 15);
}

void TFileMan::UnhighlightFile() {
  if (CurrentFile < 0 || CurrentFile >= kPageEntries) return;
  PointerHidden hidden;
  DrawEntry(CurrentFile, Display.FColor1);
}

int TFileMan::WindowControls() {
  if (mouse.InBox(14, 63, 246, 75)) {
    for (int k = 0; k < 8; ++k) {
      if (!mouse.InBox(15 + 30 * k, 64, 35 + 30 * k, 76)) continue;
      if (k < 3 || NDrives > static_cast<unsigned>(k)) ChooseDrive(k);
      break;
    }
    return 1;
  }
  if (mouse.InBox(9, 76, 250, 87)) {
    ChangeFileMask();
    return 1;
  }
  return 0;
}

int TFileMan::ChooseDrive(int k) {
  const int before = getdisk();
  setdisk(k);
  if (getdisk() != k) return 0;  // no directory behind that letter
  // The drive's own current directory must still be there to be shown.
  char here[100];
  filework::ReadCurrentDir(here, 80);
  if (here[0] == '\0' || dos_chdir(here) != 0) {
    setdisk(before);
    return 0;
  }
  PaintFileWindow();
  return 1;
}

void TFileMan::ChangeFileMask() {
  TDialog Window(11, 77, 215, 83);
  Window.Text(20, 85, " *.*  *.POV  *.DEF *.INC", Display.MColor1);
  Window.Text(20, 103, "*.EXE,COM,BAT  *.POV,DEF", Display.MColor1);
  Window.Text(20, 124, "OTHER:", Display.MColor1);
  Window.Text(20, 143, "   CHANGE FILE FILTER", Display.MColor1);
  Window.Ruling(14, 117, 222, Display.MColor4);
  Window.Ruling(14, 137, 222, Display.MColor4);
  for (const MaskChoice& c : kChoices) Display.LineBox(c.l, c.t, c.r, c.b, Display.MColor3, Display.MColor4);
  Display.LineBox(kOther[0], kOther[1], kOther[2], kOther[3], Display.MColor3, Display.MColor4);
  Display.StatusLine(kMaskMessage);

  int choice = 0;  // 1 to 7, or -1 for a cancel
  while (choice == 0) {
    if (WaitForButton({}, kRightCancels | kOtherPresses) == kCancelled) {
      choice = -1;
      break;
    }
    for (int i = 0; i < 6; ++i) {
      if (mouse.InBox(kChoices[i].l, kChoices[i].t, kChoices[i].r, kChoices[i].b)) {
        choice = i + 1;
        break;
      }
    }
    if (choice == 0 && mouse.InBox(kOther[0], kOther[1], kOther[2], kOther[3])) {
      if (GetFileMask() == 1) {
        choice = 7;
      } else {
        Display.StatusLine(kMaskMessage);
      }
    }
  }
  Window.Close();
  if (choice < 0) return;
  if (choice <= 6) {
    const MaskChoice& c = kChoices[choice - 1];
    FileMask = c.masks[0];
    if (c.count > 1) FileMask2 = c.masks[1];
    if (c.count > 2) FileMask3 = c.masks[2];
    NumOfMasks = static_cast<int16_t>(c.count);
  } else {
    NumOfMasks = 1;  // FileMask holds the typed mask
  }
  PaintFileWindow();
}

int TFileMan::GetFileMask() {
  Display.StatusLine("ENTER NEW FILE MASK - RT. CLICK CANCELS");
  EraseFileMask();
  char typed[16] = {};
  if (Command.GetGrString(typed, 12, 92, 124, Display.MColor1, Display.MColor2, 3) == 0 &&
      typed[0] != '\0') {
    FileMask = typed;
    return 1;
  }
  EraseFileMask();
  return 0;
}

void TFileMan::EraseFileMask() {
  formkit::FillBox(89, 122, 189, 133, Display.MColor2);
}
