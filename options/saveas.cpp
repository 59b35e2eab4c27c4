// Saving under a new name, and the two prompts that offer to save what has
// changed: the option set and the configuration.
#include <cctype>
#include <cstring>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

// A button of the dialogs: its top-left corner; all are 70 by 20.
struct Button {
  int x, y;
  const char* title;
  void Draw() const { Display.ShowButton(x, y, 70, 20, title); }
  bool Hit() const { return mouse.InBox(x, y, x + 70, y + 20) != 0; }
  void Push() const { Display.PushButton(x, y, 70, 20, title); }
};

// Reads a waiting key; an extended key is read whole and gives 0.
int ReadKey() {
  int code = getch();
  if (code == 0) {
    if (kbhit()) getch();
    return 0;
  }
  return code;
}

// The name field of "SAVE AS" and its idle frame.
constexpr int kFieldLeft = 331, kFieldTop = 182, kFieldRight = 429, kFieldBottom = 194;
constexpr int kFrameLeft = 329, kFrameTop = 179, kFrameRight = 431, kFrameBottom = 196;

// The heading and rule shared by both prompts.
void PromptTexts(const char* question, int questionX) {
  mouse.Hide();
  setcolor(Display.MColor5);
  outtextxy(250, 225, "CHANGES HAVE BEEN MADE!");
  setcolor(Display.MColor4);
  line(218, 237, 470, 237);
  setcolor(Display.MColor1);
  outtextxy(questionX, 243, question);
  mouse.Show();
}

}  // namespace

void TCommand::SaveAs() {
  FixedString<14> Prv = DefFileName;

  TPopup popup;
  popup.DisplayWindow(200, 120, 259, 130);
  mouse.Hide();
  setcolor(Display.MColor5);
  outtextxy(210, 135, "            SAVE AS");
  setcolor(Display.MColor1);
  outtextxy(220, 165, "OLD DEF FILE:");
  outtextxy(330, 165, DefFileName);
  outtextxy(220, 185, "NEW DEF FILE:");
  setcolor(Display.MColor4);
  line(203, 152, 455, 152);
  line(203, 202, 455, 202);
  mouse.Show();
  EraseSaveAs();

  const Button ok{237, 215, "O.K."};
  const Button cancel{350, 215, "CANCEL"};
  ok.Draw();
  cancel.Draw();
  Display.BorderBox(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, 7, 8);
  Display.StatusLine("ENTER NEW FILE NAME TO SAVE AS ");

  bool save = false;
  for (bool finished = false; !finished;) {
    if (kbhit() && ReadKey() == 27) {
      DefFileName = Prv;
      break;
    }
    if (!mouse.Pressed(0) || !mouse.InBox(200, 120, 459, 250)) continue;
    if (mouse.InBox(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom)) {
      Display.BorderBox(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, Display.MColor5,
                        Display.MColor6);
      ChangeSaveAs();
      Display.BorderBox(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom, 7, 8);
    } else if (ok.Hit()) {
      ok.Push();
      finished = true;
      save = !DefFileName.empty();
    } else if (cancel.Hit()) {
      cancel.Push();
      DefFileName = Prv;
      finished = true;
    }
  }

  ShowDefFile();
  popup.ClosePopup();
  // Saving repaints the file window, which the window must not cover then.
  if (save) SaveDef();
}

void TCommand::ChangeSaveAs() {
  FixedString<13> PreviousValue = DefFileName;
  Display.StatusLine("ENTER NEW FILE NAME ");
  EraseSaveAs();
  mouse.Hide();
  char TempString[9 + 1] = {};
  if (GetGrString(TempString, 8, 337, 184, Display.FColor1, Display.MColor2, 3) == 0) {
    // Only a name: a typed drive or directory and the typed extension are
    // dropped, the extension is always ".DEF".
    const char* name = TempString;
    for (const char* p = TempString; *p != '\0'; ++p) {
      if (*p == '\\' || *p == ':') name = p + 1;
    }
    FixedString<9> base = name;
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
  mouse.Hide();
  setcolor(Display.FColor4);
  settextjustify(RIGHT_TEXT, TOP_TEXT);
  outtextxy(427, 184, DefFileName);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  mouse.Show();
}

void TCommand::EraseSaveAs() {
  mouse.Hide();
  setfillstyle(SOLID_FILL, Display.MColor2);
  bar(kFieldLeft, kFieldTop, kFieldRight, kFieldBottom);
  mouse.Show();
}

void TCommand::DefSaveYNC() {
  TPopup popup;
  popup.DisplayWindow(215, 217, 260, 75);
  PromptTexts("SAVE DEF FILE?", 280);
  const Button yes{257, 260, "YES"};
  const Button no{333, 260, "NO"};
  yes.Draw();
  no.Draw();

  bool save = false;
  for (;;) {
    while (kbhit()) ReadKey();  // keys are no answer
    if (!mouse.Pressed(0)) continue;
    if (yes.Hit()) {
      yes.Push();
      save = true;
      CommandChangesMade = 0;
      break;
    }
    if (no.Hit()) {
      no.Push();
      CommandChangesMade = 0;
      break;
    }
  }
  popup.ClosePopup();
  // Saving repaints the file window, which the window must not cover then.
  if (save) SaveDef();
}

void TCommand::ConfigSaveYNC() {
  TPopup popup;
  popup.DisplayWindow(215, 217, 260, 75);
  PromptTexts("SAVE CONFIGURATION?", 260);
  const Button yes{227, 260, "YES"};
  const Button no{310, 260, "NO"};
  const Button cancel{393, 260, "CANCEL"};
  yes.Draw();
  no.Draw();
  cancel.Draw();

  for (;;) {
    while (kbhit()) ReadKey();  // keys are no answer
    if (!mouse.Pressed(0)) continue;
    if (yes.Hit()) {
      yes.Push();
      FileMan.SaveCFG();
      Quit = 1;
      ConfigChangesMade = 0;
      break;
    }
    if (no.Hit()) {
      no.Push();
      Quit = 1;
      ConfigChangesMade = 0;
      break;
    }
    if (cancel.Hit()) {
      cancel.Push();
      break;
    }
  }
  popup.ClosePopup();
}
