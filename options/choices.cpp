// The choice dialogs: display card, palette, output file type, output buffer,
// number of symbols and the installed POV-Ray version.
#include <cstring>

#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"

using namespace platform;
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
  TPopup Pop;
  Pop.DisplayWindow(100, 80, 265, d.height);
  mouse.Hide();
  setcolor(Display.MColor4);
  line(103, 112, 362, 112);
  line(103, d.secondLine, 362, d.secondLine);
  setcolor(Display.MColor5);
  outtextxy(d.titleX, 95, d.title);
  setcolor(Display.MColor1);
  for (int k = 0; k < d.count; k++) outtextxy(120, 120 + 15 * k, d.labels[k]);
  mouse.Show();
  show();
  Display.ShowButton(130, d.buttonsY, 80, 20, "O.K.");
  Display.ShowButton(256, d.buttonsY, 80, 20, "CANCEL");
  Display.StatusLine(d.status);

  bool ok = false;
  for (bool running = true; running;) {
    if (!mouse.Pressed(0)) continue;
    bool onBox = false;
    for (int k = 0; k < d.count && !onBox; k++) {
      if (mouse.InBox(107, 119 + 15 * k, 115, 127 + 15 * k)) {
        choose(k + 1);
        show();
        onBox = true;
      }
    }
    if (onBox) continue;
    if (mouse.InBox(256, d.buttonsY, 336, d.buttonsY + 20)) {
      restore();
      Display.PushButton(256, d.buttonsY, 80, 20, "CANCEL");
      running = false;
    } else if (mouse.InBox(130, d.buttonsY, 210, d.buttonsY + 20)) {
      Display.PushButton(130, d.buttonsY, 80, 20, "O.K.");
      ok = true;
      running = false;
    }
  }
  Pop.ClosePopup();
  return ok;
}

// Reads one waiting key whole (an extended key is two codes) and tells
// whether it was Escape.
bool ReadKeyIsEscape() {
  int key = getch();
  if (key == 0) {
    getch();
    return false;
  }
  return key == 27;
}

}  // namespace

// --- The display card ---

void TCommand::ShowDisplay() {
  EraseDisplay();
  if (DisplayType >= 0 && DisplayType <= 18)
    TextRight(436, 96, Display.CColor1, kCards[DisplayType].shortName);
}

void TCommand::EraseDisplay() { FillBox(351, 92, 438, 104, Display.CColor2); }

void TCommand::ChangeDisplay() {
  const int16_t Previous = DisplayType;
  EraseDisplay();
  TPopup Pop;
  Pop.DisplayWindow(349, 108, 220, 292);
  mouse.Hide();
  for (int i = 0; i <= 18; i++) {
    setcolor(i == 18 && VersionNum == 1 ? 8 : Display.MColor1);
    outtextxy(354, 113 + 15 * i, kCards[i].longName);
  }
  mouse.Show();
  Display.StatusLine("SELECT NEW DISPLAY CARD TYPE - RT. CLICK CANCELS ");
  for (;;) {
    if (mouse.Pressed(0)) {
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
    } else if (mouse.Pressed(1)) {
      DisplayType = Previous;
      break;
    }
  }
  Pop.ClosePopup();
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

// The frame of the two value dialogs.
void ValueDialogFrame(TPopup& Pop, const char* title, int titleX) {
  Pop.DisplayWindow(200, 80, 259, 130);
  mouse.Hide();
  setcolor(Display.MColor4);
  line(203, 112, 455, 112);
  line(203, 163, 455, 163);
  setcolor(Display.MColor5);
  outtextxy(titleX, 95, title);
  mouse.Show();
  Display.ShowButton(240, 175, 70, 20, "O.K.");
  Display.ShowButton(350, 175, 70, 20, "CANCEL");
}

}  // namespace

void TCommand::ChangeSymbols1() {
  const int32_t Previous = Symbols;
  TPopup Pop;
  ValueDialogFrame(Pop, "CHANGE NUMBER OF SYMBOLS VALUE", 210);
  TextLeft(240, 135, Display.MColor1, "SYMBOLS VALUE:");
  Display.BorderBox(363, 128, 411, 146, 7, 8);
  ShowSymbols();
  Display.StatusLine("CLICK IN BOX TO CHANGE THE NUMBER OF SYMBOLS VALUE ");
  for (;;) {
    if (kbhit()) {
      if (ReadKeyIsEscape()) {
        Symbols = Previous;
        break;
      }
      continue;
    }
    if (!mouse.Pressed(0) || !mouse.InBox(200, 80, 459, 330)) continue;
    if (mouse.InBox(363, 128, 411, 146)) {
      Display.BorderBox(363, 128, 411, 146, Display.MColor5, Display.MColor6);
      ChangeSymbols();
      Display.BorderBox(363, 128, 411, 146, 7, 8);
    } else if (mouse.InBox(240, 175, 310, 195)) {
      Display.PushButton(240, 175, 70, 20, "O.K.");
      break;
    } else if (mouse.InBox(350, 175, 420, 195)) {
      Symbols = Previous;
      Display.PushButton(350, 175, 70, 20, "CANCEL");
      break;
    }
  }
  Pop.ClosePopup();
}

void TCommand::ChangeBuffer1() {
  const int32_t Previous = BufferValue;
  const int16_t Previous2 = Buffer;
  TPopup Pop;
  ValueDialogFrame(Pop, "CHANGE OUTPUT BUFFER VALUE", 230);
  TextLeft(220, 123, Display.MColor1, "AFTER EVERY LINE");
  TextLeft(220, 144, Display.MColor1, "AFTER EVERY     KBYTES");
  uncheckbox(207, 122);
  uncheckbox(207, 143);
  Display.BorderBox(312, 138, 342, 155, 7, 8);
  ShowBuffer();
  Display.StatusLine("SELECT THE APPROPRIATE CHECKBOX FOR BUFFERED OUTPUT TO FILE ");
  for (;;) {
    if (kbhit()) {
      if (ReadKeyIsEscape()) {
        BufferValue = Previous;
        Buffer = Previous2;
        break;
      }
      continue;
    }
    if (!mouse.Pressed(0) || !mouse.InBox(200, 80, 459, 330)) continue;
    if (mouse.InBox(207, 122, 215, 130) || mouse.InBox(207, 143, 215, 151)) {
      Buffer = mouse.InBox(207, 143, 215, 151) ? 1 : 0;
      ShowBuffer();
      CommandChangesMade = 1;
    } else if (mouse.InBox(312, 138, 342, 155)) {
      if (Buffer != 1) continue;
      Display.BorderBox(312, 138, 342, 155, 12, 4);
      ChangeBuffer();
      Display.BorderBox(312, 138, 342, 155, 7, 8);
    } else if (mouse.InBox(240, 175, 310, 195)) {
      Display.PushButton(240, 175, 70, 20, "O.K.");
      break;
    } else if (mouse.InBox(350, 175, 420, 195)) {
      BufferValue = Previous;
      Buffer = Previous2;
      Display.PushButton(350, 175, 70, 20, "CANCEL");
      break;
    }
  }
  Pop.ClosePopup();
}
