// The dialog kit: the pieces every dialog, prompt and message box of the
// system is made of. A dialog is a framed window (TDialog) over the screen,
// with texts, rulings, fields and buttons, and a modal wait for a press.
//
// How to build a dialog:
//
//   TDialog Window(200, 80, 259, 130);               // opens, saving the screen
//   Window.Ruling(203, 112, 455, Display.MColor4);    // a line across it
//   Window.Title(230, 95, "CHANGE SOMETHING");        // the heading, in MColor5
//   Window.Text(240, 135, "VALUE:", Display.MColor1);
//   const TField Value{363, 128, 411, 146};
//   Value.Idle();                                     // its frame in 7 and 8
//   const TButton Buttons[] = {{240, 175, 70, 20, "O.K."}, {350, 175, 70, 20, "CANCEL"}};
//   ShowButtons(Buttons);
//   for (;;) {
//     const int Press = WaitForButton(Buttons, kEscapeCancels | kOtherPresses);
//     if (Press == kOtherPress) {                     // a left press on no button:
//       if (Value.Hit()) Value.Edit(Display.MColor5, Display.MColor6, [] { ... });
//       continue;                                     // the mouse keeps where it was
//     }
//     if (Press == 0) ...;                            // "O.K.", already shown pressed
//     break;                                          // "CANCEL" or Escape (kCancelled)
//   }
//   Window.Close();                                   // puts the screen back
//
// A field whose entry ends with a press elsewhere (GetGrString does) may have
// moved the place of the last press onto a button: a dialog that wants that
// press to count asks HitButton(Buttons) after the field.
//
// A message box is one call: MessageBox(window, rulings, texts, its "O.K.",
// how it waits). Every drawing step hides the pointer while it draws.
#pragma once

#include <initializer_list>
#include <span>

#include "screen/tpopup.h"

// A framed window: a pop-up window (TPopup) that is open while the dialog
// runs; Close puts the screen under it back.
class TDialog {
 public:
  TPopup Window;

  TDialog(int X, int Y, int Length, int Height);
  void Close();

  // A text in the 8 x 8 font with its top-left corner at (X, Y); shadowed
  // text is drawn first in Display.Shadow two pixels right and down.
  void Text(int X, int Y, const char* Str, int Color) const;
  void ShadowedText(int X, int Y, const char* Str, int Color) const;
  void Title(int X, int Y, const char* Str) const;  // a heading, in MColor5
  // A one-pixel line from (X1, Y) to (X2, Y).
  void Ruling(int X1, int Y, int X2, int Color) const;
};

// A field of a dialog that is clicked to change it: its frame (BorderBox) from
// (Left, Top) to (Right, Bottom).
struct TField {
  int Left, Top, Right, Bottom;

  void Idle() const;                    // the frame in the colours 7 and 8
  void Frame(int C1, int C2) const;     // the frame in other colours
  bool Hit() const;                     // the last press lies in the frame
  // Shows the frame in C1 and C2 while `change` runs, then idle again.
  template <typename Change>
  void Edit(int C1, int C2, Change&& change) const {
    Frame(C1, C2);
    change();
    Idle();
  }
};

// A button: its top-left corner, width, height and title; its hit box is
// (X, Y)-(X + Width, Y + Height).
struct TButton {
  int X, Y, Width, Height;
  const char* Title;

  void Show() const;  // Display.ShowButton
  void Push() const;  // Display.PushButton: the pressed look for 250 ms
  bool Hit() const;   // the last press lies in the hit box
};

void ShowButtons(std::span<const TButton> Buttons);

// How WaitForButton waits, combined with |.
enum : unsigned {
  kRightCancels = 1,   // a right press anywhere answers kCancelled
  kEscapeCancels = 2,  // Escape answers kCancelled; other keys are read and dropped
  kKeysDropped = 4,    // waiting keys are read and dropped
  kOtherPresses = 8,   // a left press on no button answers kOtherPress (else it is ignored)
  kRightDropped = 16,  // a right press is read and dropped, so that no later wait sees it
};
// What WaitForButton answers besides the index of a button.
enum : int { kOtherPress = -1, kCancelled = -2 };

// The button whose hit box holds the last press, shown pressed: its index, or
// -1 when none does. For a dialog whose own areas run first (a field's entry
// ends with a press elsewhere, which moves the place of the last press).
int HitButton(std::span<const TButton> Buttons);

// Waits for a left press on one of the buttons, shows that button pressed and
// answers its index. Without kEscapeCancels or kKeysDropped keys are left
// waiting. Each poll that finds nothing lets the machine idle.
int WaitForButton(std::span<const TButton> Buttons, unsigned How);

// A place of a window: top-left corner, width and height.
struct TWindowPlace {
  int X, Y, Length, Height;
};
// A line of a message box; shadowed as TDialog::ShadowedText.
struct TBoxText {
  int X, Y;
  const char* Text;
  int Color;
  bool Shadowed = false;
};
// A ruling of a message box, in MColor4, from (X1, Y) to (X2, Y).
struct TBoxRuling {
  int X1, Y, X2;
};

// A message box: opens its window, draws the rulings and then the texts,
// shows the "O.K." button, waits (WaitForButton with `How`) and closes.
void MessageBox(TWindowPlace Place, std::initializer_list<TBoxRuling> Rulings,
                std::initializer_list<TBoxText> Texts, const TButton& OK, unsigned How);
