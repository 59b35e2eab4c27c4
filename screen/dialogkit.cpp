/*
 * Draws the pieces of a dialog and runs its modal wait. Texts and rulings go to the graphics calls
 * under PointerHidden, frames and buttons to Display. Hit tests ask the mouse about its last
 * press, so they only make sense after Pressed has reported one. WaitForButton polls for that
 * press and HitButton turns it into an index.
 */
#include "screen/dialogkit.h"

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"

using namespace platform;

TDialog::TDialog(int X, int Y, int Length, int Height) { Window.DisplayWindow(X, Y, Length, Height); }

void TDialog::Close() { Window.ClosePopup(); }

void TDialog::Text(int X, int Y, const char* Str, int Color) const {
  PointerHidden hidden;
  setcolor(Color);
  outtextxy(X, Y, Str);
}

void TDialog::ShadowedText(int X, int Y, const char* Str, int Color) const {
  Text(X + 2, Y + 2, Str, Display.Shadow);
  Text(X, Y, Str, Color);
}

void TDialog::Title(int X, int Y, const char* Str) const { Text(X, Y, Str, Display.MColor5); }

void TDialog::Ruling(int X1, int Y, int X2, int Color) const {
  PointerHidden hidden;
  setcolor(Color);
  line(X1, Y, X2, Y);
}

void TField::Idle() const { Frame(7, 8); }

void TField::Frame(int C1, int C2) const { Display.BorderBox(Left, Top, Right, Bottom, C1, C2); }

bool TField::Hit() const { return mouse.InBox(Left, Top, Right, Bottom) != 0; }

void TButton::Show() const { Display.ShowButton(X, Y, Width, Height, Title); }

void TButton::Push() const { Display.PushButton(X, Y, Width, Height, Title); }

bool TButton::Hit() const { return mouse.InBox(X, Y, X + Width, Y + Height) != 0; }

void ShowButtons(std::span<const TButton> Buttons) {
  for (const TButton& b : Buttons) b.Show();
}

namespace {

// Reads one waiting key; an extended key is read whole and gives 0.
int ReadKey() {
  // An extended key arrives as 0 followed by a second code. Left waiting, a second code of 27
  // would pass for Escape.
  const int code = getch();
  if (code == 0) {
    if (kbhit()) getch();
    return 0;
  }
  return code;
}

}  // namespace

int HitButton(std::span<const TButton> Buttons) {
  // Where hit boxes overlap, the earlier button in the list wins.
  for (std::size_t i = 0; i < Buttons.size(); i++) {
    if (Buttons[i].Hit()) {
      Buttons[i].Push();
      return static_cast<int>(i);
    }
  }
  return -1;
}

int WaitForButton(std::span<const TButton> Buttons, unsigned How) {
  for (;;) {
    mouse.GetEvent();
    if (How & (kEscapeCancels | kKeysDropped)) {
      // Keys come before the mouse. Escape returns at once and leaves later keys waiting.
      while (kbhit()) {
        if (ReadKey() == 27 && (How & kEscapeCancels)) return kCancelled;
      }
    }
    if (mouse.Pressed(0)) {
      const int hit = HitButton(Buttons);
      if (hit >= 0) return hit;
      if (How & kOtherPresses) return kOtherPress;
      continue;
    }
    // This is reached only in rounds without a left press, since a stray one starts the next
    // round.
    if ((How & kRightCancels) && mouse.Pressed(1)) return kCancelled;
    if (How & kRightDropped) mouse.Pressed(1);
  }
}

void DropIgnoredPresses() {
  // Pressed is called for its effect of taking the press; the answers are not needed.
  for (int b = 0; b < 3; b++) mouse.Pressed(b);
}

void MessageBox(TWindowPlace Place, std::initializer_list<TBoxRuling> Rulings,
                std::initializer_list<TBoxText> Texts, const TButton& OK, unsigned How) {
  TDialog Box(Place.X, Place.Y, Place.Length, Place.Height);
  for (const TBoxRuling& r : Rulings) Box.Ruling(r.X1, r.Y, r.X2, Display.MColor4);
  for (const TBoxText& t : Texts) {
    if (t.Shadowed)
      Box.ShadowedText(t.X, t.Y, t.Text, t.Color);
    else
      Box.Text(t.X, t.Y, t.Text, t.Color);
  }
  OK.Show();
  // The answer is not needed, because whatever ends the wait closes the box.
  WaitForButton({&OK, 1}, How);
  Box.Close();
}
