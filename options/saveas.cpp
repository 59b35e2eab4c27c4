// Saving under a new name, and the two prompts that offer to save what has
// changed: the option set and the configuration.
#include <cctype>
#include <cstring>
#include <span>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

// The name field of "SAVE AS" inside its frame.
constexpr int kFieldLeft = 331, kFieldTop = 182, kFieldRight = 429, kFieldBottom = 194;
constexpr TField kNameFrame{329, 179, 431, 196};

// Both save prompts: the window with its heading, rule and question, and a
// wait for one of its buttons (keys are no answer). The window stays open for
// the caller's answer to run under it.
int AskToSave(const TDialog& Prompt, const char* Question, int QuestionX,
              std::span<const TButton> Buttons) {
  Prompt.Title(250, 225, "CHANGES HAVE BEEN MADE!");
  Prompt.Ruling(218, 237, 470, Display.MColor4);
  Prompt.Text(QuestionX, 243, Question, Display.MColor1);
  ShowButtons(Buttons);
  return WaitForButton(Buttons, kKeysDropped);
}

}  // namespace

void TCommand::SaveAs() {
  FixedString<14> Prv = DefFileName;

  TDialog Window(200, 120, 259, 130);
  Window.Title(210, 135, "            SAVE AS");
  Window.Text(220, 165, "OLD DEF FILE:", Display.MColor1);
  Window.Text(330, 165, DefFileName, Display.MColor1);
  Window.Text(220, 185, "NEW DEF FILE:", Display.MColor1);
  Window.Ruling(203, 152, 455, Display.MColor4);
  Window.Ruling(203, 202, 455, Display.MColor4);
  EraseSaveAs();

  const TButton Buttons[] = {{237, 215, 70, 20, "O.K."}, {350, 215, 70, 20, "CANCEL"}};
  ShowButtons(Buttons);
  kNameFrame.Idle();
  Display.StatusLine("ENTER NEW FILE NAME TO SAVE AS ");

  bool save = false;
  for (;;) {
    const int press = WaitForButton(Buttons, kEscapeCancels | kOtherPresses);
    if (press == kOtherPress) {
      if (kNameFrame.Hit()) kNameFrame.Edit(Display.MColor5, Display.MColor6, [this] { ChangeSaveAs(); });
      continue;
    }
    if (press == 0)
      save = !DefFileName.empty();
    else
      DefFileName = Prv;
    break;
  }

  ShowDefFile();
  Window.Close();
  // Saving repaints the file window, which the window must not cover then.
  if (save) SaveDef();
}

void TCommand::ChangeSaveAs() {
  FixedString<13> PreviousValue = DefFileName;
  Display.StatusLine("ENTER NEW FILE NAME ");
  EraseSaveAs();
  mouse.Hide();
  char TempString[9 + 1] = {};
  if (GetGrString(TempString, 8, 337, 184, Display.FColor1, Display.MColor2, kFileNameChars) == 0) {
    // Only a name: the typed extension is dropped, the extension is always
    // ".DEF".
    FixedString<9> base = TempString;
    if (char* point = std::strchr(base.data(), '.')) *point = '\0';
    if (base.empty()) {
      DefFileName = PreviousValue;  // nothing left to name a file by
    } else {
      DefFileName = base;
      DefFileName += ".DEF";
      for (char* p = DefFileName.data(); *p != '\0'; ++p) {
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      }
    }
  } else {
    DefFileName = PreviousValue;
  }
  mouse.Show();
  ShowSaveAs();
}

void TCommand::ShowSaveAs() {
  EraseSaveAs();
  PointerHidden hidden;
  setcolor(Display.FColor4);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  outtextxy(427, 184, DefFileName);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

void TCommand::EraseSaveAs() {
  formkit::FillBox(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom, Display.MColor2);
}

void TCommand::DefSaveYNC() {
  TDialog Prompt(215, 217, 260, 75);
  const TButton Buttons[] = {{257, 260, 70, 20, "YES"}, {333, 260, 70, 20, "NO"}};
  const bool save = AskToSave(Prompt, "SAVE DEF FILE?", 280, Buttons) == 0;
  CommandChangesMade = 0;
  Prompt.Close();
  // Saving repaints the file window, which the window must not cover then.
  if (save) SaveDef();
}

bool TCommand::OfferDefSave() {
  if (CommandChangesMade == 1) DefSaveYNC();
  return CommandChangesMade != 1;
}

bool TCommand::ConfigSaveYNC() {
  TDialog Prompt(215, 217, 260, 75);
  const TButton Buttons[] = {
      {227, 260, 70, 20, "YES"}, {310, 260, 70, 20, "NO"}, {393, 260, 70, 20, "CANCEL"}};
  const int answer = AskToSave(Prompt, "SAVE CONFIGURATION?", 260, Buttons);
  bool saved = true;
  if (answer == 0) {
    FileMan.SaveCFG();  // a save that fails has said so and left the flag set
    saved = ConfigChangesMade == 0;
  }
  if (answer == 1 || (answer == 0 && saved)) {
    Quit = 1;
    ConfigChangesMade = 0;
  }
  Prompt.Close();
  return saved;
}
