// The "DEFAULT OUTPUT PATH" dialog: where output images go by default
// (POV-Ray's directory, the scene file's directory or a typed directory), and
// "USE NOW" to apply that choice to the option set at once.
#include <cstring>
#include <string>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace formkit;

namespace {

// The path field has room for 53 characters of the 8 x 8 font from x 114 to
// its inner frame at x 544; typing stops there too, so nothing is drawn past
// the field (and past the window, onto the form beneath).
constexpr int kPathRoom = 53;
constexpr int kPathEntry = 53;

// A path for the dialog's field: whole when it fits, else its head and its
// tail around "...".
std::string FitPath(const char* path) {
  const std::size_t n = std::strlen(path);
  if (n <= static_cast<std::size_t>(kPathRoom)) return path;
  const std::size_t tail = 30;
  const std::size_t head = kPathRoom - 3 - tail;
  return std::string(path, head) + "..." + (path + n - tail);
}

struct CheckBoxPlace {
  int x, y;
};
constexpr CheckBoxPlace kChoiceBoxes[3] = {{113, 129}, {375, 129}, {113, 149}};

}  // namespace

void TCommand::ShowJunk() {
  for (const CheckBoxPlace& b : kChoiceBoxes) uncheckbox(b.x, b.y);
  FillBox(112, 172, 543, 183, Display.MColor2);
  const int choice = FileMan.DefaultOutput;
  if (choice >= 1 && choice <= 3) checkbox(kChoiceBoxes[choice - 1].x, kChoiceBoxes[choice - 1].y);
  if (choice == 3) TextLeft(114, 174, Display.MColor1, FitPath(FileMan.DefaultOutputPath).c_str());
}

void TCommand::ViewOutputFilePath() {
  TDialog Window(100, 100, 455, 135);
  const FixedString<100> PreviousPath = FileMan.DefaultOutputPath;
  const int16_t PrevDefault = FileMan.DefaultOutput;

  Window.Ruling(103, 120, 552, Display.MColor3);
  Window.Ruling(103, 195, 552, Display.MColor3);
  Window.Title(200, 107, "      DEFAULT OUTPUT PATH");
  Window.Text(125, 130, "PATH TO POV-RAY DIRECTORY        PATH TO INPUT FILE", Display.MColor1);
  Window.Text(125, 150, "OTHER:", Display.MColor1);
  const TButton Buttons[] = {
      {137, 205, 80, 20, "O.K."}, {287, 205, 80, 20, "USE NOW"}, {437, 205, 80, 20, "CANCEL"}};
  ShowButtons(Buttons);
  Display.StatusLine("CHOOSE YOUR DEFAULT OUTPUT PATH");
  ShowJunk();
  const TField Path{110, 170, 545, 185};
  Path.Idle();

  int press;
  while ((press = WaitForButton(Buttons, kOtherPresses)) == kOtherPress) {
    bool changed = true;
    if (mouse.InBox(113, 129, 121, 137)) {
      FileMan.DefaultOutput = 1;
    } else if (mouse.InBox(375, 129, 383, 137)) {
      FileMan.DefaultOutput = 2;
    } else if (mouse.InBox(113, 149, 121, 157)) {
      FileMan.DefaultOutput = 3;
    } else if (Path.Hit() && FileMan.DefaultOutput == 3) {
      Path.Edit(12, 4, [this] {
        FillBox(112, 172, 543, 183, Display.MColor2);
        Display.StatusLine("ENTER NEW OUTPUT PATH - RT. CLICK CANCELS ");
        char TempString[100] = {};
        if (GetGrString(TempString, kPathEntry, 114, 174, Display.MColor1, Display.MColor2, 3) == 0 &&
            TempString[0] != '\0') {
          UpperCase(TempString);
          FileMan.DefaultOutputPath = TempString;
        }
      });
    } else {
      changed = false;
    }
    if (changed) {
      ShowJunk();
      ConfigChangesMade = 1;
    }
  }
  Window.Close();

  if (press == 2) {
    FileMan.DefaultOutput = PrevDefault;
    FileMan.DefaultOutputPath = PreviousPath;
  } else if (press == 1) {
    switch (FileMan.DefaultOutput) {
      case 1: OutputFileNamePath = FileMan.POVExePath; break;
      case 2: OutputFileNamePath = InputFileNamePath; break;
      case 3: OutputFileNamePath = FileMan.DefaultOutputPath; break;
      default: break;
    }
    UpperCase(OutputFileNamePath.data());
    ShowOutputFilePath();
    CommandChangesMade = 1;
  }
}
