// The menu bar titles and the option form: ShowMenu paints every value of the
// option set into its field; checkbox and uncheckbox draw the check boxes.
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"

using namespace platform;

void TCommand::checkbox(int x, int y) {
  formkit::FillBox(x + 2, y + 2, x + 6, y + 6, Display.CColor5);
}

void TCommand::uncheckbox(int x, int y) {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, Display.CColor2);
  bar(x, y, x + 8, y + 8);
  setcolor(Display.CColor1);
  rectangle(x + 1, y + 1, x + 7, y + 7);
}

void TCommand::ShowMenu() {
  mouse.SetGraphicsCursor(hourglass);

  // Every box empty first, so a switch that is off always shows an empty box.
  for (const places::CheckBox* box : places::kEveryBox) uncheckbox(*box);

  // Menu titles over their shadow, and the library path labels.
  {
    PointerHidden hidden;
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);
    static const struct {
      const char* title;
      int x, y;
    } titles[] = {{"FILES", 15, 42}, {"OPTIONS", 72, 42}, {"CONFIG", 145, 42}, {"HELP", 590, 42}};
    setcolor(Display.Shadow);
    for (const auto& t : titles) outtextxy(t.x, t.y, t.title);
    setcolor(Display.MColor1);
    for (const auto& t : titles) outtextxy(t.x - 2, t.y - 2, t.title);
    setcolor(Display.CColor1);
    static const char* const labels[10] = {"1:", "2:", "3:", "4:", "5:",
                                           "6:", "7:", "8:", "9:", "10:"};
    for (int n = 1; n <= 10; n++) outtextxy(n < 10 ? 266 : 258, 304 + 13 * (n - 1), labels[n - 1]);
  }

  // The values, by the switches of the set.
  ShowVersion();
  ShowHeight();
  ShowWidth();
  ShowRenderQuality();
  if (BoundingSlabs == 1 && VersionNum == 2) {
    ShowBoundings();
    checkbox(places::kSlabsBox);
  }
  if (Line == 1) {
    checkbox(places::kLineBox);
    ShowStartLine();
    ShowEndLine();
  } else if (VersionNum == 2 && RowsAndCols == 1) {
    checkbox(places::kRegionBox);
    ShowStartRow();
    ShowEndRow();
    ShowStartCol();
    ShowEndCol();
  }
  if (AntiAliasing == 1) {
    ShowAntiA();
    if (VersionNum == 2) {
      ShowNumOfRays();
      ShowJitter();
    }
    checkbox(places::kAntiAliasBox);
  }
  if (DisplayOn == 1) {
    checkbox(places::kDisplayBox);
    ShowDisplay();
  } else {
    checkbox(places::kStatisticsBox);
  }
  if (AbortOn == 1) checkbox(places::kAbortBox);
  if (PauseOn == 1) checkbox(places::kPauseBox);
  if (ContinueAbortedRender == 1) checkbox(places::kContinueBox);
  if (VersionNum == 2 && Clock == 1) {
    ShowClock();
    checkbox(places::kClockBox);
  }
  if (OutputFile == 1) {
    checkbox(places::kOutputBox);
    ShowOutputFile();
  }
  ShowInputFile();
  ShowDefFile();
  ShowLib1();
  ShowLib2();
  ShowLib3();
  ShowLib4();
  ShowLib5();
  ShowLib6();
  ShowLib7();
  ShowLib8();
  ShowLib9();
  ShowLib10();
  ShowOutputFilePath();

  // The buttons of the right column.
  Display.ShowButton(448, 276, 179, 23, "VIEW INCLUDE CHAIN");
  Display.ShowButton(448, 302, 179, 23, "POV BATCH RUNNER");
  for (int n = 1; n <= 4; n++) FileMan.ShowButtonTitle(n);

  mouse.SetGraphicsCursor(gdef);
}
