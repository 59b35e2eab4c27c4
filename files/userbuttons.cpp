// The four user-configurable buttons of the option form: their titles on the
// main screen, the dialog that sets a button's title and parameters, and the
// launch of their programs.
#include <string>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/deffile.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

// The four members of one button.
struct UserButton {
  FixedString<19>& Title;
  FixedString<13>& FileName;
  FixedString<100>& Path;
  FixedString<29>& Param;
};

// The members of button k (1 to 4; anything else is button 1, which callers
// never ask for).
UserButton Button(TFileMan& f, int k) {
  switch (k) {
    case 2:
      return {f.User2, f.UserFileName2, f.UserPath2, f.UserParam2};
    case 3:
      return {f.User3, f.UserFileName3, f.UserPath3, f.UserParam3};
    case 4:
      return {f.User4, f.UserFileName4, f.UserPath4, f.UserParam4};
    default:
      return {f.User1, f.UserFileName1, f.UserPath1, f.UserParam1};
  }
}

bool IsButton(int k) { return k >= 1 && k <= 4; }

constexpr const char* kUnconfigured = "USER CONFIGURABLE";

// The fields of the dialog: their frames, the bars that clear them and where
// their text starts.
constexpr TField kTitleField{260, 246, 413, 260};
constexpr TField kParamField{260, 263, 491, 277};

// The parameters as the program gets them: the first "@POV" (or, when there
// is none, the first "@pov") stands for the current scene file, its
// directory and name, as the option file names it.
std::string WithScene(const char* Param) {
  std::string text = Param;
  std::size_t at = text.find("@POV");
  if (at == std::string::npos) at = text.find("@pov");
  if (at == std::string::npos) return text;
  return text.replace(at, 4, deffile::FullName(Command.InputFileNamePath, Command.InputFileName));
}

// Runs the program of button k: "E.BAT" changes to the program's directory
// and starts it with its parameters.
void RunUser(int k) {
  const UserButton b = Button(FileMan, k);
  std::string Line = b.FileName.c_str();
  Line += ' ';
  Line += WithScene(b.Param);
  const char* Commands[1] = {Line.c_str()};
  FileMan.Launch("RUNNING USER BUTTON .. ", b.Path, Commands, 1);
}

// Clears a field with a bar in MColor2 and writes its text in MColor1.
void ShowField(const TField& f, const char* Text) {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, Display.MColor2);
  bar(f.Left + 2, f.Top + 2, f.Right - 2, f.Bottom - 2);
  if (Text != nullptr) {
    setcolor(Display.MColor1);
    outtextxy(f.Left + 4, f.Top + 4, Text);
  }
}

// The typed entry of one field: the entry replaces `Value` when it is
// accepted; a cancel (or an empty entry) keeps what was there.
template <std::size_t N>
void EnterField(const TField& f, FixedString<N>& Value, const char* Message) {
  const FixedString<N> PreviousValue = Value;
  ShowField(f, nullptr);
  Display.StatusLine(Message);
  char typed[N] = {};
  if (Command.GetGrString(typed, static_cast<int>(N - 1), f.Left + 4, f.Top + 4, Display.MColor1,
                          Display.MColor2, 3) == 0) {
    Value = typed;
  } else {
    Value = PreviousValue;
  }
}

}  // namespace

void TFileMan::RunUser1() { RunUser(1); }
void TFileMan::RunUser2() { RunUser(2); }
void TFileMan::RunUser3() { RunUser(3); }
void TFileMan::RunUser4() { RunUser(4); }

void TFileMan::ShowButtonTitle(int N) {
  if (!IsButton(N)) return;
  Display.ShowButton(448, 328 + 28 * (N - 1), 179, 24, Button(*this, N).Title);
}

void TFileMan::GetUserTitle(int UserNum) {
  if (!IsButton(UserNum)) return;
  const UserButton b = Button(*this, UserNum);
  TDialog Window(150, 200, 350, 115);
  const TButton Buttons[] = {{205, 285, 70, 20, "O.K."},
                             {295, 285, 70, 20, "CANCEL"},
                             {385, 285, 70, 20, "CLEAR"}};
  ShowButtons(Buttons);
  Window.Title(230, 210, "USER CONFIGURABLE BUTTON ");
  Window.Text(160, 235, "PROGRAM :", Display.MColor1);
  Window.Ruling(152, 225, 498, Display.MColor4);
  Window.Text(260, 235, b.FileName, Display.MColor4);
  // Taken after a drop has stored the new program: CANCEL undoes only what
  // is typed here.
  const FixedString<19> PrevTitle = b.Title;
  const FixedString<13> PrevFileName = b.FileName;
  const FixedString<100> PrevPath = b.Path;
  const FixedString<29> PrevParam = b.Param;
  Window.Text(160, 250, "BUTTON TITLE", Display.MColor1);
  Window.Text(160, 267, "PARAMETERS", Display.MColor1);
  kTitleField.Idle();
  kParamField.Idle();
  ShowTitle(UserNum);
  ShowParam(UserNum);
  Display.StatusLine("ENTER NEW BUTTON TITLE AND ANY OPTIONAL PARAMETERS ");

  for (;;) {
    const int Press = WaitForButton(Buttons, kOtherPresses);
    if (Press == kOtherPress) {
      if (kTitleField.Hit()) {
        kTitleField.Edit(Display.MColor5, Display.MColor6, [&] { GetTitle(UserNum); });
      } else if (kParamField.Hit()) {
        kParamField.Edit(Display.MColor5, Display.MColor6, [&] { GetParam(UserNum); });
      }
      continue;
    }
    if (Press == 0) {
      Command.ConfigChangesMade = 1;
    } else if (Press == 1) {
      b.Title = PrevTitle;
      b.FileName = PrevFileName;
      b.Path = PrevPath;
      b.Param = PrevParam;
    } else {
      Command.ConfigChangesMade = 1;
      b.Title = kUnconfigured;
      b.FileName.clear();
      b.Path.clear();
      b.Param.clear();
    }
    break;
  }
  Window.Close();
  ShowButtonTitle(UserNum);
}

void TFileMan::GetTitle(int UNM) {
  if (!IsButton(UNM)) return;
  EnterField(kTitleField, Button(*this, UNM).Title, "ENTER NEW BUTTON TITLE - RT. CLICK CANCELS ");
  ShowTitle(UNM);
}

void TFileMan::GetParam(int UNM) {
  if (!IsButton(UNM)) return;
  EnterField(kParamField, Button(*this, UNM).Param,
             "ENTER NEW BUTTON PARAMETERS - RT. CLICK CANCELS ");
  ShowParam(UNM);
}

void TFileMan::ShowTitle(int UNum) {
  if (IsButton(UNum)) ShowField(kTitleField, Button(*this, UNum).Title);
}

void TFileMan::EraseTitle() { ShowField(kTitleField, nullptr); }

void TFileMan::ShowParam(int UN) {
  if (IsButton(UN)) ShowField(kParamField, Button(*this, UN).Param);
}

void TFileMan::EraseParam() { ShowField(kParamField, nullptr); }
