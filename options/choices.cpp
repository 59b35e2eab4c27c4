// The choice dialogs: display card, palette, output file type, output buffer,
// number of symbols and the installed POV-Ray version.
#include <cstring>

#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace formkit;

namespace {

struct DisplayCard {
  const char* longName;   // entry of the display list
  const char* shortName;  // what the form shows
};

const DisplayCard kCards[19] = {
    {"Auto-Detect SVGA Type", "Auto SVGA"},
    {"Standard VGA 320x200", "VGA320x200"},
    {"Standard VGA 360x480", "VGA640x480"},
    {"Tseng Labs 3000 SVGA", "TsengLabs3"},
    {"Tseng Labs 4000 SVGA", "TsengLabs4"},
    {"AT&T VDC600 SVGA", "AT&T VDC6"},
    {"Oak Technologies SVGA", "OAK Tech."},
    {"Video 7 SVGA", "VIDEO 7"},
    {"Video 7 Vega(Cirrus) VGA", "Video 7 V"},
    {"Paradise SVGA", "Paradise"},
    {"Ahead Systems Ver. A SVGA", "AheadSys A"},
    {"Ahead Systems Ver. B SVGA", "AheadSys B"},
    {"Chips & Technologies SVGA", "Chips Tech"},
    {"ATI SVGA", "ATI SVGA"},
    {"Everex SVGA", "Everex"},
    {"Trident SVGA", "Trident"},
    {"VESA Standard SVGA Adapter", "VESA SVGA"},
    {"ATI XL Display Card", "ATI XL"},
    {"Diamond Speedstar 24X", "Speedstar"},
};

const char* const kPallets[5] = {"332 PALLET W/DITHERING (VGA)", "32,000 PALLET SIERA HIGH COLOR",
                                 "HSV PALLET FOR VGA", "GRAYSCALE PALLET FOR VGA",
                                 "24 BIT TRUECOLOR PALLET"};

const char* const kOutputTypes[3] = {"TARGA FILE FORMAT (RECOMMENDED)", "DUMP FILE FORMAT",
                                     "RAW FILE FORMAT"};
const char* const kOutputExtensions[3] = {".TGA", ".DMP", ".RAW"};

const char* const kVersions[2] = {"POV VERSION 1.0", "POV VERSION 2.0"};

// Draws the check boxes of a list at (107, 119 + 15 k): all empty, then the
// one of `value` (1 to count) marked; any other value marks none.
void ShowChoiceBoxes(TCommand& c, int count, int value) {
  for (int k = 0; k < count; k++) c.uncheckbox(107, 119 + 15 * k);
  if (value >= 1 && value <= count) c.checkbox(107, 119 + 15 * (value - 1));
}

// The frame shared by the palette, output type and version dialogs.
struct ChoiceDialog {
  int height;         // of the window
  int secondLine;     // y of the lower separator
  int titleX;
  const char* title;
  const char* const* labels;
  int count;
  int buttonsY;
  const char* status;
};

// Runs one check-box dialog: opens and draws it, then lets a click on box k
// choose k + 1 at once (`choose`, followed by `show`), until O.K. (returns
// true) or CANCEL (`restore`, returns false). Only left presses count.
template <typename Choose, typename Restore, typename Show>
bool RunChoiceDialog(const ChoiceDialog& d, Choose choose, Restore restore, Show show) {
  TDialog Window(100, 80, 265, d.height);
  Window.Ruling(103, 112, 362, Display.MColor4);
  Window.Ruling(103, d.secondLine, 362, Display.MColor4);
  Window.Title(d.titleX, 95, d.title);
  for (int k = 0; k < d.count; k++) Window.Text(120, 120 + 15 * k, d.labels[k], Display.MColor1);
  show();
  const TButton Buttons[] = {{130, d.buttonsY, 80, 20, "O.K."}, {256, d.buttonsY, 80, 20, "CANCEL"}};
  ShowButtons(Buttons);
  Display.StatusLine(d.status);

  int press;
  while ((press = WaitForButton(Buttons, kOtherPresses)) == kOtherPress) {
    for (int k = 0; k < d.count; k++) {
      if (mouse.InBox(107, 119 + 15 * k, 115, 127 + 15 * k)) {
        choose(k + 1);
        show();
        break;
      }
    }
  }
  if (press == 1) restore();
  Window.Close();
  return press == 0;
}

}  // namespace

// --- The display card ---

void TCommand::ShowDisplay() {
  EraseDisplay();
  const places::ValueBox& box = places::kDisplayCardBox;
  if (DisplayType >= 0 && DisplayType <= 18)
    TextRight(box.showX, box.showY, Display.CColor1, kCards[DisplayType].shortName);
}

void TCommand::EraseDisplay() {
  const places::Box& f = places::kDisplayCardBox.field;
  FillBox(f.left, f.top, f.right, f.bottom, Display.CColor2);
}

void TCommand::ChangeDisplay() {
  const int16_t Previous = DisplayType;
  EraseDisplay();
  TDialog Window(349, 108, 220, 292);
  for (int i = 0; i <= 18; i++)
    Window.Text(354, 113 + 15 * i, kCards[i].longName, i == 18 && VersionNum == 1 ? 8 : Display.MColor1);
  Display.StatusLine("SELECT NEW DISPLAY CARD TYPE - RT. CLICK CANCELS ");
  for (;;) {
    if (WaitForButton({}, kRightCancels | kOtherPresses) == kCancelled) {
      DisplayType = Previous;
      break;
    }
    bool chosen = false;
    const int rows = VersionNum == 2 ? 19 : 18;  // Speedstar only for POV-Ray 2.0
    for (int i = 0; i < rows && !chosen; i++) {
      if (mouse.InBox(352, 112 + 15 * i, 570, 123 + 15 * i)) {
        DisplayType = static_cast<int16_t>(i);
        chosen = true;
      }
    }
    CommandChangesMade = 1;
    if (chosen || !mouse.InBox(349, 108, 569, 500)) break;
  }
  Window.Close();
  ShowDisplay();
}

// --- Palette ---

void TCommand::ShowPallet() { ShowChoiceBoxes(*this, 5, PalletType); }

void TCommand::ChangePallet() {
  const int16_t PrevPallet = PalletType;
  const ChoiceDialog d{160, 192, 110, "      CHANGE PALLET TYPE", kPallets, 5, 205,
                       "SELECT APPROPRIATE PALLET FOR YOUR VIDEO CARD"};
  const bool ok = RunChoiceDialog(
      d, [this](int k) { PalletType = static_cast<int16_t>(k); },
      [&] { PalletType = PrevPallet; }, [this] { ShowPallet(); });
  if (ok) CommandChangesMade = 1;
}

// --- Output file type ---

void TCommand::ShowOutputFileType() { ShowChoiceBoxes(*this, 3, OutputFileType); }

void TCommand::ChangeOutputFileType() {
  const int16_t PrevFileType = OutputFileType;
  const FixedString<5> PrevOutputFileString = OutputFileString;
  const ChoiceDialog d{120, 162, 145, "CHANGE OUTPUT FILE TYPE", kOutputTypes, 3, 170,
                       "SELECT APPROPRIATE OUTPUT FILE TYPE"};
  const bool ok = RunChoiceDialog(
      d,
      [this](int k) {
        OutputFileType = static_cast<int16_t>(k);
        OutputFileString = kOutputExtensions[k - 1];
      },
      [&] {
        OutputFileType = PrevFileType;
        OutputFileString = PrevOutputFileString;
      },
      [this] { ShowOutputFileType(); });
  if (!ok) return;
  CommandChangesMade = 1;
  SetExtension(OutputFileName.data(), OutputFileName.capacity() + 1, OutputFileString);
  // The name is on the form only while the output file is switched on.
  if (OutputFile == 1) ShowOutputFile();
}

// --- Installed POV-Ray version ---

void TCommand::ShowRealVersion() { ShowChoiceBoxes(*this, 2, RealVersion); }

void TCommand::ChangeRealVersion() {
  const int16_t PrevVersion = RealVersion;
  const ChoiceDialog d{105, 147, 145, "CHANGE POV VERSION TYPE", kVersions, 2, 155,
                       "SELECT APPROPRIATE POV VERSION"};
  const bool ok = RunChoiceDialog(
      d, [this](int k) { RealVersion = static_cast<int16_t>(k); },
      [&] { RealVersion = PrevVersion; }, [this] { ShowRealVersion(); });
  if (!ok) return;
  ConfigChangesMade = 1;
  if (RealVersion == 1 && VersionNum == 2) {
    // Switch the form to POV-Ray 1.0 through the version switch, which
    // refuses to act while the installed version is 1.
    RealVersion = 2;
    ChangeVersion();
    RealVersion = 1;
  }
}

// --- Number of symbols and output buffer ---

namespace {

// The window of the two value dialogs with its "O.K." and "CANCEL".
constexpr TButton kValueButtons[] = {{240, 175, 70, 20, "O.K."}, {350, 175, 70, 20, "CANCEL"}};

void ValueDialogFrame(const TDialog& Window, const char* title, int titleX) {
  Window.Ruling(203, 112, 455, Display.MColor4);
  Window.Ruling(203, 163, 455, Display.MColor4);
  Window.Title(titleX, 95, title);
  ShowButtons(kValueButtons);
}

// Waits in a value dialog for "O.K." (0), "CANCEL" or Escape (kCancelled),
// or a left press elsewhere inside its window (kOtherPress).
int ValueDialogPress() {
  for (;;) {
    const int press = WaitForButton(kValueButtons, kEscapeCancels | kOtherPresses);
    if (press == 1) return kCancelled;
    if (press != kOtherPress || mouse.InBox(200, 80, 459, 330)) return press;
  }
}

}  // namespace

void TCommand::ChangeSymbols1() {
  const int32_t Previous = Symbols;
  TDialog Window(200, 80, 259, 130);
  ValueDialogFrame(Window, "CHANGE NUMBER OF SYMBOLS VALUE", 210);
  TextLeft(240, 135, Display.MColor1, "SYMBOLS VALUE:");
  const TField Value{363, 128, 411, 146};
  Value.Idle();
  ShowSymbols();
  Display.StatusLine("CLICK IN BOX TO CHANGE THE NUMBER OF SYMBOLS VALUE ");
  for (;;) {
    const int press = ValueDialogPress();
    if (press == kOtherPress) {
      if (Value.Hit()) Value.Edit(Display.MColor5, Display.MColor6, [this] { ChangeSymbols(); });
      continue;
    }
    if (press == kCancelled) Symbols = Previous;
    break;
  }
  Window.Close();
}

void TCommand::ChangeBuffer1() {
  const int32_t Previous = BufferValue;
  const int16_t Previous2 = Buffer;
  TDialog Window(200, 80, 259, 130);
  ValueDialogFrame(Window, "CHANGE OUTPUT BUFFER VALUE", 230);
  TextLeft(220, 123, Display.MColor1, "AFTER EVERY LINE");
  TextLeft(220, 144, Display.MColor1, "AFTER EVERY     KBYTES");
  uncheckbox(207, 122);
  uncheckbox(207, 143);
  const TField Value{312, 138, 342, 155};
  Value.Idle();
  ShowBuffer();
  Display.StatusLine("SELECT THE APPROPRIATE CHECKBOX FOR BUFFERED OUTPUT TO FILE ");
  for (;;) {
    const int press = ValueDialogPress();
    if (press == kOtherPress) {
      if (mouse.InBox(207, 122, 215, 130) || mouse.InBox(207, 143, 215, 151)) {
        Buffer = mouse.InBox(207, 143, 215, 151) ? 1 : 0;
        ShowBuffer();
        CommandChangesMade = 1;
      } else if (Value.Hit() && Buffer == 1) {
        Value.Edit(12, 4, [this] { ChangeBuffer(); });
      }
      continue;
    }
    if (press == kCancelled) {
      BufferValue = Previous;
      Buffer = Previous2;
    }
    break;
  }
  Window.Close();
}
