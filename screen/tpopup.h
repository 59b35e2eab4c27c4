// A pop-up window that keeps the screen area under it (with its shadow) and
// puts it back, pixel for pixel, when it closes.
#pragma once

#include <cstdint>

class TPopup {
 public:
  int16_t Left = 0;
  int16_t Top = 0;
  int16_t WindowInEffect = 0;
  void* Image = nullptr;

  TPopup() = default;
  ~TPopup();
  TPopup(const TPopup&) = delete;
  TPopup& operator=(const TPopup&) = delete;

  void DisplayWindow(int X, int Y, int Length, int Height);
  void ClosePopup();
  void SaveBackground(int X, int Y, int XX, int YY);
  void RestoreBackground(int X, int Y);
};
