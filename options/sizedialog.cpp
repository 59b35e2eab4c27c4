// The height and width dialog: four fixed picture sizes, three custom sizes
// kept in the configuration, and the "MATCH START & END VALUES" switch.
#include "common/wholenumber.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace formkit;

namespace {

constexpr int kCustomY[3] = {153, 168, 183};

struct FixedSize {
  int left, top, right, bottom;
  int32_t width, height;
};
constexpr FixedSize kFixedSizes[4] = {{122, 116, 200, 130, 320, 200},
                                      {237, 116, 320, 130, 640, 480},
                                      {122, 131, 200, 145, 800, 600},
                                      {237, 131, 320, 145, 1024, 768}};

// One custom value's field: the width column or the height column of row k.
struct CustomField {
  int frameLeft, frameRight;  // BorderBox from (frameLeft, y - 4) to (frameRight, y + 10)
  int clearLeft, clearRight;  // bar from (clearLeft, y - 2) to (clearRight, y + 8)
  int textRight;              // the value ends here
  int typeX;                  // the entry starts here
};
constexpr CustomField kWidthField{200, 250, 202, 248, 246, 204};
constexpr CustomField kHeightField{282, 328, 284, 326, 326, 286};

void EraseCustom(const CustomField& f, int row) {
  const int y = kCustomY[row];
  FillBox(f.clearLeft, y - 2, f.clearRight, y + 8, Display.MColor2);
}

void ShowCustom(const CustomField& f, int row, int32_t value) {
  EraseCustom(f, row);
  TextRight(f.textRight, kCustomY[row], Display.MColor1, FitWhole(value, 5).c_str());
}

// Edits one custom value in its field until a value from 1 to 32767 is
// taken or the entry is cancelled (which keeps the old value).
void EditCustom(TCommand& c, const CustomField& f, int row, int32_t& value,
                const char* prompt) {
  const int32_t PreviousValue = value;
  Display.StatusLine(prompt);
  for (;;) {
    EraseCustom(f, row);
    char TempString[21] = {};
    if (c.GetGrString(TempString, 5, f.typeX, kCustomY[row], Display.MColor1, Display.MColor2,
                      1) != 0 ||
        TempString[0] == '\0') {
      value = PreviousValue;
      break;
    }
    const int32_t entered = common::whole_value(TempString);
    if (entered > 32767) {
      c.EntryError32767();
      continue;
    }
    if (entered < 1) continue;  // asked again without a message
    value = entered;
    break;
  }
  ShowCustom(f, row, value);
}

const char* const kHeightPrompt = "ENTER NEW CUSTOM HEIGHT VALUE - RT. CLICK CANCELS";
const char* const kWidthPrompt = "ENTER NEW CUSTOM WIDTH VALUE - RT. CLICK CANCELS";

}  // namespace

void TCommand::ChangeHeight1() { EditCustom(*this, kHeightField, 0, Height1, kHeightPrompt); }
void TCommand::ChangeHeight2() { EditCustom(*this, kHeightField, 1, Height2, kHeightPrompt); }
void TCommand::ChangeHeight3() { EditCustom(*this, kHeightField, 2, Height3, kHeightPrompt); }
void TCommand::ChangeWidth1() { EditCustom(*this, kWidthField, 0, Width1, kWidthPrompt); }
void TCommand::ChangeWidth2() { EditCustom(*this, kWidthField, 1, Width2, kWidthPrompt); }
void TCommand::ChangeWidth3() { EditCustom(*this, kWidthField, 2, Width3, kWidthPrompt); }
void TCommand::ShowHeight1() { ShowCustom(kHeightField, 0, Height1); }
void TCommand::ShowHeight2() { ShowCustom(kHeightField, 1, Height2); }
void TCommand::ShowHeight3() { ShowCustom(kHeightField, 2, Height3); }
void TCommand::ShowWidth1() { ShowCustom(kWidthField, 0, Width1); }
void TCommand::ShowWidth2() { ShowCustom(kWidthField, 1, Width2); }
void TCommand::ShowWidth3() { ShowCustom(kWidthField, 2, Width3); }
void TCommand::EraseHeight1() { EraseCustom(kHeightField, 0); }
void TCommand::EraseHeight2() { EraseCustom(kHeightField, 1); }
void TCommand::EraseHeight3() { EraseCustom(kHeightField, 2); }
void TCommand::EraseWidth1() { EraseCustom(kWidthField, 0); }
void TCommand::EraseWidth2() { EraseCustom(kWidthField, 1); }
void TCommand::EraseWidth3() { EraseCustom(kWidthField, 2); }

namespace {

// Everything the dialog may change, kept so that CANCEL can put it back.
struct Sizes {
  int32_t Height, Width, Height1, Height2, Height3, Width1, Width2, Width3;

  static Sizes Of(const TCommand& c) {
    return {c.Height, c.Width, c.Height1, c.Height2, c.Height3, c.Width1, c.Width2, c.Width3};
  }
  void PutBack(TCommand& c) const {
    c.Height = Height;
    c.Width = Width;
    c.Height1 = Height1;
    c.Height2 = Height2;
    c.Height3 = Height3;
    c.Width1 = Width1;
    c.Width2 = Width2;
    c.Width3 = Width3;
  }
};

// The dialog's window, rulings, texts, check box and fields.
void DrawSizeDialog(TCommand& c, TDialog& Window, const TButton (&Buttons)[2]) {
  for (int y : {112, 147, 196, 215}) Window.Ruling(103, y, 352, Display.MColor4);
  Window.Title(110, 95, "CHANGE HEIGHT AND WIDTH VALUE");
  Window.Text(110, 120, "  320 x 200      640 x 480", Display.MColor1);
  Window.Text(110, 135, "  800 x 600     1024 x 768", Display.MColor1);
  for (int y : kCustomY) Window.Text(110, y, "CUSTOM   W:        H:", Display.MColor1);
  Window.Text(120, 203, " MATCH START & END VALUES", Display.MColor1);
  c.uncheckbox(109, 202);
  c.checkbox(109, 202);
  ShowButtons(Buttons);
  for (int y : kCustomY) {
    Display.BorderBox(kWidthField.frameLeft, y - 4, kWidthField.frameRight, y + 10, 7, 8);
    Display.BorderBox(kHeightField.frameLeft, y - 4, kHeightField.frameRight, y + 10, 7, 8);
  }
  for (const FixedSize& s : kFixedSizes)
    Display.LineBox(s.left, s.top, s.right, s.bottom, Display.MColor3, Display.MColor4);
  for (int y : kCustomY) Display.LineBox(108, y - 3, 165, y + 9, Display.MColor3, Display.MColor4);
  c.ShowWidth1();
  c.ShowWidth2();
  c.ShowWidth3();
  c.ShowHeight1();
  c.ShowHeight2();
  c.ShowHeight3();
}

// What the presses inside the dialog changed: the picture's size, a custom
// size, the matching of start and end values.
struct SizeChoice {
  bool sizeChosen = false;   // TempChangesC: the option set changed
  bool customTyped = false;  // TempChanges: the configuration changed
  bool match = true;         // LToggle2
};

void UseSize(TCommand& c, int32_t height, int32_t width, SizeChoice& choice) {
  c.Height = height;
  c.Width = width;
  c.ShowHeight();
  c.ShowWidth();
  choice.sizeChosen = true;
}

// A press inside the dialog that is no button. Every place that holds the
// press acts, in this order.
void SizeDialogPress(TCommand& c, SizeChoice& choice) {
  static void (TCommand::*const changeWidth[3])() = {
      &TCommand::ChangeWidth1, &TCommand::ChangeWidth2, &TCommand::ChangeWidth3};
  static void (TCommand::*const changeHeight[3])() = {
      &TCommand::ChangeHeight1, &TCommand::ChangeHeight2, &TCommand::ChangeHeight3};
  static int32_t TCommand::*const customWidth[3] = {&TCommand::Width1, &TCommand::Width2,
                                                    &TCommand::Width3};
  static int32_t TCommand::*const customHeight[3] = {&TCommand::Height1, &TCommand::Height2,
                                                     &TCommand::Height3};
  for (const FixedSize& s : kFixedSizes) {
    if (mouse.InBox(s.left, s.top, s.right, s.bottom)) UseSize(c, s.height, s.width, choice);
  }
  for (int k = 0; k < 3; k++) {
    const int y = kCustomY[k];
    if (mouse.InBox(108, y - 3, 165, y + 9)) UseSize(c, c.*customHeight[k], c.*customWidth[k], choice);
  }
  for (int k = 0; k < 3; k++) {
    const int y = kCustomY[k];
    if (mouse.InBox(kWidthField.frameLeft, y - 4, kWidthField.frameRight, y + 10)) {
      (c.*changeWidth[k])();
      choice.customTyped = true;
    }
  }
  for (int k = 0; k < 3; k++) {
    const int y = kCustomY[k];
    if (mouse.InBox(kHeightField.frameLeft, y - 4, kHeightField.frameRight, y + 10)) {
      (c.*changeHeight[k])();
      choice.customTyped = true;
    }
  }
  if (mouse.InBox(109, 202, 117, 210)) {
    choice.match = !choice.match;
    c.uncheckbox(109, 202);
    if (choice.match) c.checkbox(109, 202);
  }
}

}  // namespace

void TCommand::ChangeHeightAndWidth() {
  // Opening.
  TDialog Window(100, 80, 255, 180);
  const Sizes before = Sizes::Of(*this);
  const TButton Buttons[] = {{120, 225, 80, 20, "O.K."}, {256, 225, 80, 20, "CANCEL"}};
  DrawSizeDialog(*this, Window, Buttons);
  SizeChoice choice;
  Display.StatusLine("CLICK ON DESIRED HEIGHT & WIDTH VALUE OR ENTER YOUR OWN VALUES");

  // The loop.
  int press;
  for (;;) {
    press = WaitForButton(Buttons, kEscapeCancels | kOtherPresses);
    if (press != kOtherPress) break;
    if (!mouse.InBox(100, 80, 355, 260)) continue;
    SizeDialogPress(*this, choice);
    // An entry ended by a press on "O.K." or "CANCEL" answers it at once.
    press = HitButton(Buttons);
    if (press >= 0) break;
  }
  if (press == 0) {
    if (choice.customTyped) ConfigChangesMade = 1;
    if (choice.sizeChosen) CommandChangesMade = 1;
  } else {
    before.PutBack(*this);
    ShowHeight();
    ShowWidth();
  }

  // Closing.
  if (choice.match) {
    StartLine = 0;
    EndLine = Height;
    StartColPixel = 0;
    EndColPixel = Width;
    StartRowPixel = 0;
    EndRowPixel = Height;
  }
  CheckHeightAndWidth();
  Window.Close();
}
