// The colour scheme: three groups of six colours (menus and windows, the file
// side, the option form), each set to one of eight fixed colour sets in the
// "CHANGE COLOR SCHEME" dialog.
#include <cstdint>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

using SixColors = int16_t[6];
using Group = int16_t TDisplay::*[6];

// The members of each group, in the order of the rows of the dialog.
const Group kGroups[3] = {
    {&TDisplay::MColor1, &TDisplay::MColor2, &TDisplay::MColor3, &TDisplay::MColor4,
     &TDisplay::MColor5, &TDisplay::MColor6},
    {&TDisplay::FColor1, &TDisplay::FColor2, &TDisplay::FColor3, &TDisplay::FColor4,
     &TDisplay::FColor5, &TDisplay::FColor6},
    {&TDisplay::CColor1, &TDisplay::CColor2, &TDisplay::CColor3, &TDisplay::CColor4,
     &TDisplay::CColor5, &TDisplay::CColor6},
};

// The scheme the system starts with, group by group.
const SixColors kStart[3] = {
    {11, 1, 3, 9, 12, 4},
    {13, 5, 7, 13, 14, 6},
    {11, 1, 3, 9, 12, 4},
};

// One colour set: the colour of its swatch, the face colour by which a group
// is known to use it, and the six colours it gives each group.
struct ColorSet {
  int Swatch;
  int Face;
  SixColors Group[3];
};

const ColorSet kSets[8] = {
    {1, 1, {{11, 1, 3, 9, 12, 4}, {11, 1, 3, 9, 12, 4}, {11, 1, 3, 9, 12, 4}}},
    {2, 2, {{10, 2, 13, 5, 12, 4}, {10, 2, 13, 5, 12, 4}, {10, 2, 13, 5, 12, 4}}},
    {4, 4, {{12, 4, 13, 5, 15, 14}, {12, 4, 13, 5, 15, 14}, {12, 4, 13, 5, 15, 14}}},
    {5, 5, {{13, 5, 9, 1, 15, 14}, {13, 5, 12, 4, 15, 14}, {13, 5, 12, 4, 15, 14}}},
    {7, 8, {{7, 8, 14, 6, 12, 4}, {7, 8, 14, 6, 12, 4}, {7, 8, 14, 6, 12, 4}}},
    {14, 14, {{3, 14, 13, 5, 9, 1}, {3, 14, 13, 5, 9, 1}, {3, 14, 13, 5, 13, 5}}},
    {3, 3, {{1, 3, 11, 1, 12, 4}, {1, 3, 11, 1, 12, 4}, {1, 3, 11, 1, 12, 4}}},
    {15, 15, {{12, 15, 7, 8, 13, 5}, {12, 15, 7, 8, 13, 5}, {12, 15, 7, 8, 13, 5}}},
};

// The top of each row's swatch boxes; the swatches themselves are 2 lower.
constexpr int kRowTop[3] = {241, 256, 271};

void SetGroup(TDisplay& d, int g, const SixColors& c) {
  for (int i = 0; i < 6; i++) d.*kGroups[g][i] = c[i];
}

// The box around the swatch of set k (from 1) in row g.
struct Box {
  int Left, Top, Right, Bottom;
};
Box SwatchBox(int g, int k) { return {323 + 15 * k, kRowTop[g], 337 + 15 * k, kRowTop[g] + 11}; }

}  // namespace

void TDisplay::StartColors() {
  for (int g = 0; g < 3; g++) SetGroup(*this, g, kStart[g]);
}

void TDisplay::ShowColor() {
  {
    PointerHidden hidden;
    setfillstyle(SOLID_FILL, 0);
    bar(338, 240, 460, 253);
    bar(338, 255, 460, 268);
    bar(338, 270, 460, 283);
    for (int g = 0; g < 3; g++) {
      for (int k = 1; k <= 8; k++) {
        setfillstyle(SOLID_FILL, kSets[k - 1].Swatch);
        bar(325 + 15 * k, kRowTop[g] + 2, 335 + 15 * k, kRowTop[g] + 9);
      }
    }
  }
  for (int g = 0; g < 3; g++) {
    const int face = this->*kGroups[g][1];
    for (int k = 1; k <= 8; k++) {
      if (kSets[k - 1].Face != face) continue;
      const Box b = SwatchBox(g, k);
      LineBox(b.Left, b.Top, b.Right, b.Bottom, 15, 7);
      break;
    }
  }
}

void TDisplay::ChangeColor() {
  SixColors kept[3];
  for (int g = 0; g < 3; g++)
    for (int i = 0; i < 6; i++) kept[g][i] = this->*kGroups[g][i];

  TDialog Window(215, 217, 260, 101);
  Window.Ruling(218, 237, 470, MColor4);
  Window.Ruling(218, 286, 470, MColor4);
  Window.Title(250, 225, "  CHANGE COLOR SCHEME");
  Window.Text(220, 243, "   MENUS", MColor1);
  Window.Text(220, 258, "   FILES", MColor1);
  Window.Text(220, 273, "  COMMANDS ", MColor1);
  const TButton Buttons[] = {{255, 291, 70, 20, "O.K."}, {365, 291, 70, 20, "CANCEL"}};
  ShowButtons(Buttons);
  StatusLine("CHOOSE NEW COLOR SCHEME FOR THE VEXDRAL ENVIRONMENT");
  ShowColor();

  int pressed;
  for (;;) {
    pressed = WaitForButton(Buttons, kOtherPresses | kKeysDropped);
    if (pressed != kOtherPress) break;
    for (int g = 0; g < 3; g++) {
      for (int k = 1; k <= 8; k++) {
        const Box b = SwatchBox(g, k);
        if (!mouse.InBox(b.Left, b.Top, b.Right, b.Bottom)) continue;
        SetGroup(*this, g, kSets[k - 1].Group[g]);
        ShowColor();
      }
    }
  }
  Window.Close();
  DropIgnoredPresses();

  if (pressed == 0) {
    Command.ConfigChangesMade = 1;
    Screen();
    FileMan.PaintFileWindow();
    Command.ShowMenu();
  } else {
    for (int g = 0; g < 3; g++) SetGroup(*this, g, kept[g]);
  }
}
