// The screen: graphics mode, the main screen, the drawing widgets, the status
// line and the colour scheme. One global object, `Display`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDisplay {
 public:
  char TextBuffer[4096];
  char* IncludeFileList;
  int32_t NumOfIncludeFiles;
  // What a scan of the include chain keeps besides the list: the files it is
  // reading, from the scene down, each as "location:NAME" (a file met again
  // on this chain is a cycle and is not followed), and whether it had to
  // leave files out.
  std::vector<std::string> IncludeChain;
  bool IncludeListCutShort = false;
  int16_t FColor1 = 0, FColor2 = 0, FColor3 = 0, FColor4 = 0, FColor5 = 0, FColor6 = 0;
  int16_t MColor1 = 0, MColor2 = 0, MColor3 = 0, MColor4 = 0, MColor5 = 0, MColor6 = 0;
  int16_t CColor1 = 0, CColor2 = 0, CColor3 = 0, CColor4 = 0, CColor5 = 0, CColor6 = 0;
  int16_t Shadow;

  TDisplay();
  ~TDisplay();
  TDisplay(const TDisplay&) = delete;
  TDisplay& operator=(const TDisplay&) = delete;

  void StartDisplayMode();
  // The main screen. Its face is drawn in full the first time and kept with
  // what it was drawn from; while none of that has changed, it is put back
  // with one copy, leaving the settings, the pointer and the changed area as
  // a full draw leaves them.
  void Screen();
  void ForgetScreenFace();  // the next Screen() draws in full
  void BorderBox(int x, int y, int xx, int yy, int c1, int c2);
  void LineBox(int x, int y, int xx, int yy, int c1, int c2);
  void ShowButton(int x, int y, int xx, int yy, const char* Title);
  void PushButton(int x, int y, int xx, int yy, const char* Title);
  void StatusLine(const char* Stuff);
  void EraseStatusLine();
  [[noreturn]] void MallocError();

  // Everything the main screen's face is drawn from (ScreenFaceNow in
  // tdisplay.cpp says why each is here).
  struct ScreenFaceKey {
    int16_t FColors[6], MColors[6], CColors[6], Shadow;
    int16_t VersionNum;
    bool Stroked;
    int Horiz, Vert;
    bool operator==(const ScreenFaceKey&) const = default;
  };
  ScreenFaceKey KeptFaceKey{};
  std::vector<uint8_t> KeptFace;  // an image of the whole screen; empty: none kept
  bool FaceKept() const { return !KeptFace.empty(); }
  void DrawScreen();              // the face in full

  // Message boxes.
  void Found(const char* Name);
  void NotFound(const char* Name);
  void About();

  // The colour scheme: the dialog that picks one of the eight colour sets
  // for each group, and its swatches.
  void ChangeColor();
  void ShowColor();
  void StartColors();  // the scheme the system starts with

  // The include-chain viewer of the scene file.
  void ViewIncludeChain();
  void FindIncludes(const char* FileName, int Level);
  int SearchLibraryPaths(const char* FName);  // location 1-10, 11 POV-Ray's directory, 0 none
  int ChangeToPath(int LibPath);              // 1 when that directory is now current
  void ShowPage(int pg);
};

extern TDisplay& Display;
