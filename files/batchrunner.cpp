// The batch runner: a list of up to 50 option files, filled by dragging them
// from the file window, reordered by dragging within the list, and rendered
// one after another by POV-Ray from one launch.
#include <cstring>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

constexpr int kSlots = 50;
constexpr int kRows = 25;  // slots in a column
constexpr int kNoSlot = 99;
constexpr const char* kRemove = "DELETEMEBUD!";
constexpr const char* kDragMessage = "DRAG THE DESIRED .DEF FILES FROM THE FILE COMMANDER";

// Where the name of slot i is written, and its sensitive area.
int SlotTextX(int i) { return i < kRows ? 290 : 435; }
int SlotY(int i) { return 82 + 12 * (i % kRows); }
int SlotLeft(int i) { return i < kRows ? 265 : 410; }
int SlotRight(int i) { return i < kRows ? 398 : 552; }

// The file window beside the list, and the list itself (a drop or a double
// click counts here; a single press down to the buttons' row).
bool InFileWindow() { return mouse.InBox(9, 60, 250, 383) != 0; }
bool InListDropArea() { return mouse.InBox(255, 60, 555, 379) != 0; }
bool InListWindow() { return mouse.InBox(255, 60, 555, 438) != 0; }

// The list as it stands, to tell whether an action changed it.
std::vector<std::string> ListNow() {
  std::vector<std::string> names;
  for (int i = 0; i < NumOfBatchFiles && i < kSlots; i++)
    names.emplace_back(BatchFileList[i].BatchFileName.c_str());
  return names;
}

// Runs an action of the window; the configuration counts as changed only
// when the list did change (a press that only chooses a drive, a CLEAR of
// an empty list, a drag that ends where it began do not).
template <typename Action>
void ChangingTheList(Action&& action) {
  const std::vector<std::string> before = ListNow();
  action();
  if (ListNow() != before) Command.ConfigChangesMade = 1;
}

// Waits with the hand pointer until the left button is let go; the
// remembered mouse position is then the place of the release. False when the
// window was closed meanwhile: nothing is dropped then.
bool DragUntilReleased() {
  mouse.SetGraphicsCursor(hand);
  while (!mouse.Released(0) && !Quit) {
  }
  mouse.SetGraphicsCursor(gdef);
  return !Quit;
}

// The window's grid: two columns of numbered rows.
void ShowBatchGrid(TDialog& Window) {
  Window.Ruling(258, 78, 551, Display.MColor4);
  PointerHidden hidden;
  setcolor(Display.MColor3);
  line(400, 78, 400, 379);
  for (int j = 1; j <= kRows; j++) {
    const std::string Left = std::to_string(j);
    const std::string Right = std::to_string(j + kRows);
    setcolor(Display.MColor1);
    outtextxy(265, 70 + 12 * j, Left.c_str());
    outtextxy(410, 70 + 12 * j, Right.c_str());
    setcolor(Display.MColor4);
    line(258, 79 + 12 * j, 551, 79 + 12 * j);
  }
}

// The list as it was when the window opened, which CANCEL puts back. Only
// the list changes the configuration here: CANCEL puts the flag back with
// it, unless a SAVE CFG was tried (one that failed keeps it raised); after a
// SAVE CFG that succeeded, CANCEL keeps what was saved.
class ListAsOpened {
 public:
  ListAsOpened() : Count(NumOfBatchFiles), ConfigChangesMade(Command.ConfigChangesMade) {
    for (int i = 0; i < kSlots; i++) List[i] = BatchFileList[i];
  }
  void SaveTried(bool Saved) {
    Tried = true;
    if (Saved) this->Saved = true;
  }
  void PutBack() const {
    if (Saved) return;
    for (int i = 0; i < kSlots; i++) BatchFileList[i] = List[i];
    NumOfBatchFiles = Count;
    if (!Tried) Command.ConfigChangesMade = ConfigChangesMade;
  }

 private:
  BFL List[kSlots];
  const int16_t Count;
  const int16_t ConfigChangesMade;
  bool Tried = false;
  bool Saved = false;
};

const TButton kBatchButtons[] = {{270, 385, 80, 20, "O.K."},
                                 {365, 385, 80, 20, "CANCEL"},
                                 {460, 385, 80, 20, "CLEAR"},
                                 {320, 410, 80, 20, "SAVE CFG"},
                                 {410, 410, 80, 20, "RUN POV"}};
enum { kOK, kCancel, kClear, kSaveCfg, kRunPov };

// How the window is left: not yet, by O.K. or CANCEL, or by RUN POV.
enum class Leave { kNo, kClose, kRun };

// A press in the batch runner's window: a double click, a button, or a
// press in the file window or the list.
Leave BatchRunnerPress(ListAsOpened& Opened) {
  delay(200);
  if (mouse.Pressed(0)) {
    ChangingTheList([] { FileMan.FileMaintDClick2(); });
    return Leave::kNo;
  }
  switch (HitButton(kBatchButtons)) {
    case kOK:
      return Leave::kClose;
    case kCancel:
      Opened.PutBack();
      return Leave::kClose;
    case kClear:
      ChangingTheList([] {
        for (BFL& b : BatchFileList) b.BatchFileName.clear();
        FileMan.ShowBatchFileList();
        NumOfBatchFiles = 0;
      });
      return Leave::kNo;
    case kSaveCfg:
      // A save that fails has said so and keeps the flag raised: the file
      // still holds the old list, which CANCEL then comes back to.
      Command.ConfigChangesMade = 1;
      FileMan.SaveCFG();
      Opened.SaveTried(Command.ConfigChangesMade == 0);
      Display.StatusLine(kDragMessage);
      return Leave::kNo;
    case kRunPov:
      return Leave::kRun;
    default:
      if (InFileWindow()) {
        ChangingTheList([] { FileMan.FileMaint2(); });
      } else if (InListWindow()) {
        ChangingTheList([] { FileMan.FileMaint3(); });
      }
      return Leave::kNo;
  }
}

}  // namespace

void TFileMan::BatchRunner() {
  TDialog Window(255, 60, 300, 378);
  Window.Title(305, 67, "VEXDRAL BATCH RUNNER");
  ListAsOpened Opened;
  ShowBatchGrid(Window);
  Display.StatusLine(kDragMessage);
  ShowButtons(kBatchButtons);
  ShowBatchFileList();

  Leave leave = Leave::kNo;
  mouse.ClearBuffer();
  mouse.Released(0);
  // A closed window leaves the list as it is, as O.K. does.
  while (leave == Leave::kNo && !Quit) {
    if (mouse.Pressed(0)) leave = BatchRunnerPress(Opened);
    ClearMouse1();
  }
  Window.Close();
  if (leave == Leave::kRun) RunPOVBatch();
}

void TFileMan::RunPOVBatch() {
  std::vector<std::string> Lines;
  // An empty entry (only a configuration file edited by hand has one inside
  // the count) would start POV-Ray without an option file.
  for (int i = 0; i < NumOfBatchFiles && i < kSlots; i++) {
    if (BatchFileList[i].BatchFileName.empty()) continue;
    Lines.push_back(std::string("POVRAY.EXE ") + BatchFileList[i].BatchFileName.c_str());
  }
  std::vector<const char*> Commands;
  for (const std::string& l : Lines) Commands.push_back(l.c_str());
  Launch("RUNNING POV... ", POVExePath, Commands.data(), static_cast<int>(Commands.size()));
}

void TFileMan::FileMaint2() {
  if (CurrentFile != 99) UnhighlightFile();
  CurrentFile = static_cast<int16_t>(ReturnSelected());
  if (CurrentFile != 99 && !WindowList[CurrentFile].FileName.empty()) {
    HighlightFile();
    if (!mouse.Released(0) && DragUntilReleased()) {
      const char* Entry = WindowList[CurrentFile].FileName;
      if (InListDropArea() && std::strchr(Entry, '<') == nullptr &&
          std::strstr(Entry, ".DEF") != nullptr) {
        const int Slot = GetBatchFile();
        if (Slot != kNoSlot) {
          AdjustBatchFileList(Slot, Entry);
          ShowBatchFileList();
        }
      }
    }
  }
  WindowControls();
  mouse.SetGraphicsCursor(gdef);
}

void TFileMan::FileMaint3() {
  const int From = GetBatchFile();
  if (From == kNoSlot || BatchFileList[From].BatchFileName.empty() || mouse.Released(0)) return;
  if (!DragUntilReleased() || !InListDropArea()) return;
  const int To = GetBatchFile();
  const FixedString<13> Name = BatchFileList[From].BatchFileName;
  AdjustBatchFileList(From, kRemove);
  AdjustBatchFileList(To, Name);
  ShowBatchFileList();
}

void TFileMan::FileMaintDClick2() {
  if (mouse.InBox(9, 60, 250, 440)) {
    // The file window's own double click: into a directory, or a file selected.
    FileMaintDClick();
  } else if (InListDropArea()) {
    const int Slot = GetBatchFile();
    if (Slot != kNoSlot && !BatchFileList[Slot].BatchFileName.empty()) {
      AdjustBatchFileList(Slot, kRemove);
      ShowBatchFileList();
    }
  }
}

int TFileMan::GetBatchFile() {
  for (int i = 0; i < kSlots; i++) {
    if (mouse.InBox(SlotLeft(i), SlotY(i) - 1, SlotRight(i), SlotY(i) + 10)) return i;
  }
  return kNoSlot;
}

void TFileMan::AdjustBatchFileList(int place, const char* BFName) {
  if (place < 0 || place >= kSlots || BFName == nullptr) return;
  if (std::strstr(BFName, kRemove) != nullptr) {
    if (place >= NumOfBatchFiles) return;
    for (int i = place; i < kSlots - 1; i++) BatchFileList[i] = BatchFileList[i + 1];
    BatchFileList[kSlots - 1].BatchFileName.clear();
    if (NumOfBatchFiles > 0) NumOfBatchFiles--;
    return;
  }
  if (NumOfBatchFiles >= kSlots) {
    for (int i = kSlots - 1; i > place; i--) BatchFileList[i] = BatchFileList[i - 1];
    BatchFileList[place].BatchFileName = BFName;
    return;
  }
  if (place < NumOfBatchFiles) {
    for (int i = NumOfBatchFiles; i > place; i--) BatchFileList[i] = BatchFileList[i - 1];
    BatchFileList[place].BatchFileName = BFName;
  } else {
    BatchFileList[NumOfBatchFiles].BatchFileName = BFName;
  }
  NumOfBatchFiles++;
}

void TFileMan::ShowBatchFileList() {
  EraseBatchFileList();
  PointerHidden hidden;
  setcolor(Display.FColor1);
  for (int i = 0; i < kSlots; i++) {
    if (!BatchFileList[i].BatchFileName.empty()) {
      outtextxy(SlotTextX(i), SlotY(i), BatchFileList[i].BatchFileName);
    }
  }
}

void TFileMan::EraseBatchFileList() {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, Display.MColor2);
  for (int j = 1; j <= kRows; j++) {
    bar(289, 70 + 12 * j, 398, 78 + 12 * j);
    bar(434, 70 + 12 * j, 550, 78 + 12 * j);
  }
}
