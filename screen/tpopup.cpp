/*
 * Draws a bevelled window with a drop shadow over the graphics screen and later puts back the
 * pixels it covered. Opening saves the covered rectangle in a malloc'ed buffer before the first
 * line is drawn; closing copies it back at the remembered corner and frees it. WindowInEffect is 1
 * while the object owns such a buffer, and both closing and destruction go by it.
 */
#include "screen/tpopup.h"

#include <cstdlib>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"

using namespace platform;

TPopup::~TPopup() {
  // A window still open when its owner goes away (the program ending in the
  // middle of a dialog) gives its copy back without drawing.
  if (WindowInEffect == 1) std::free(Image);
}

void TPopup::DisplayWindow(int X, int Y, int Length, int Height) {
  const int W = Length;
  const int H = Height;
  mouse.Hide();
  Left = static_cast<int16_t>(X);
  Top = static_cast<int16_t>(Y);
  if (W <= 9 || H <= 9) return;
  if (WindowInEffect == 1) std::free(Image);  // one window at a time
  WindowInEffect = 1;
  // The saved area is larger than the window because the shadow reaches 3 pixels past it: a 100 by
  // 50 window at (10, 20) saves (10, 20) to (113, 73).
  SaveBackground(X, Y, X + W + 3, Y + H + 3);

  setcolor(15);
  line(X, Y, X + W - 1, Y);
  line(X, Y, X, Y + H - 1);
  setcolor(8);
  line(X, Y + H - 1, X + W - 1, Y + H - 1);
  line(X + W - 1, Y, X + W - 1, Y + H - 1);

  setcolor(0);
  for (int k = 0; k <= 3; k++) {
    line(X + 3, Y + H + k, X + W + 2, Y + H + k);
    line(X + W + k, Y + 3, X + W + k, Y + H + 3);
  }

  setcolor(Display.MColor3);
  line(X + 1, Y + 1, X + W - 2, Y + 1);
  line(X + 1, Y + 2, X + W - 2, Y + 2);
  line(X + 1, Y + 3, X + 1, Y + H - 2);
  line(X + 2, Y + 3, X + 2, Y + H - 2);
  line(X + 3, Y + H - 2, X + W - 2, Y + H - 2);
  line(X + 3, Y + H - 3, X + W - 2, Y + H - 3);
  line(X + W - 2, Y + 3, X + W - 2, Y + H - 2);
  line(X + W - 3, Y + 3, X + W - 3, Y + H - 2);

  setcolor(Display.MColor2);
  for (int i = 3; i < H - 3; i++) line(X + 3, Y + i, X + W - 4, Y + i);
  mouse.Show();
}

void TPopup::ClosePopup() {
  PointerHidden hidden;
  if (WindowInEffect == 1) {
    RestoreBackground(Left, Top);
    std::free(Image);
    Image = nullptr;
  }
  WindowInEffect = 0;
}

void TPopup::SaveBackground(int X, int Y, int XX, int YY) {
  Image = std::malloc(imagesize(X, Y, XX, YY));
  if (Image == nullptr) {
    // Cleared before the exit, so the destructor finds no open window.
    WindowInEffect = 0;
    closegraph();
    cputs_text("Malloc error\n");
    dos_exit(1);
  }
  getimage(X, Y, XX, YY, Image);
}

void TPopup::RestoreBackground(int X, int Y) { putimage(X, Y, Image, COPY_PUT); }
