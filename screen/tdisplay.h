// The screen: graphics mode, the main screen, the drawing widgets, the status
// line and the colour scheme. One global object, `Display`.
#pragma once

#include <cstdint>

class TDisplay {
 public:
  char TextBuffer[4096];
  char* IncludeFileList;
  int32_t NumOfIncludeFiles;
  int16_t FColor1, FColor2, FColor3, FColor4, FColor5, FColor6;
  int16_t MColor1, MColor2, MColor3, MColor4, MColor5, MColor6;
  int16_t CColor1, CColor2, CColor3, CColor4, CColor5, CColor6;
  int16_t Shadow;

  TDisplay();
  ~TDisplay();
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  void StartDisplayMode();
  void Screen();
  void BorderBox(int x, int y, int xx, int yy, int c1, int c2);
  void LineBox(int x, int y, int xx, int yy, int c1, int c2);
  void ShowButton(int x, int y, int xx, int yy, const char* Title);
  void PushButton(int x, int y, int xx, int yy, const char* Title);
  void StatusLine(const char* Stuff);
  void EraseStatusLine();
  [[noreturn]] void MallocError();

  // Message boxes.
  void Found(const char* Name);
  void NotFound(const char* Name);
  void About();

  // The include-chain viewer of the scene file.
  void ViewIncludeChain();

  // The colour scheme dialog.
  void ChangeColor();
};

extern TDisplay& Display;
