// The option set: its defaults, the render window kept inside the picture, the
// entry-error boxes of the numeric editors and the fatal allocation error.
#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

// Slot n is at index n - 1, in the same order as kShowLibs, so one index reaches both a path and
// the method that shows it.
FixedString<100> TCommand::* const kLibrarySlots[10] = {
    &TCommand::LibraryPath1, &TCommand::LibraryPath2, &TCommand::LibraryPath3,
    &TCommand::LibraryPath4, &TCommand::LibraryPath5, &TCommand::LibraryPath6,
    &TCommand::LibraryPath7, &TCommand::LibraryPath8, &TCommand::LibraryPath9,
    &TCommand::LibraryPath10};

// Members are called through an object, as ConfigMenu does with (this->*show)() to repaint the ten
// paths after loading them.
void (TCommand::* const kShowLibs[10])() = {
    &TCommand::ShowLib1, &TCommand::ShowLib2, &TCommand::ShowLib3, &TCommand::ShowLib4,
    &TCommand::ShowLib5, &TCommand::ShowLib6, &TCommand::ShowLib7, &TCommand::ShowLib8,
    &TCommand::ShowLib9, &TCommand::ShowLib10};

// Fills in the fields only and paints no values; New repaints the form afterwards. A caller that
// skips the repaint leaves the old values on the screen.
void TCommand::SetDefaults() {
  mouse.SetGraphicsCursor(hourglass);
  // An installed POV-Ray 1.0 knows only its own switches, so a fresh set for it
  // is written in them from the start.
  VersionNum = RealVersion == 1 ? 1 : 2;
  // The size must be set before EndLine, EndRowPixel and EndColPixel, which copy it so that the
  // default window covers the whole picture.
  Height = 480;
  Width = 640;
  BoundingSlabs = 0;
  // Values behind a switch that is off still get a default, so turning the switch on finds a
  // usable number.
  BoundingSlabsNumber = 25;
  StartLine = 0;
  EndLine = Height;
  Line = 0;
  RowsAndCols = 0;
  EndRowPixel = Height;
  StartRowPixel = 0;
  StartRowPercent = 1.0f;
  EndRowPercent = 1.0f;
  StartColPixel = 0;
  EndColPixel = Width;
  Quality = 9;
  RaysNumber = 3;
  AbortOn = 1;
  PauseOn = 1;
  ContinueAbortedRender = 0;
  VerboseOn = 0;
  DisplayOn = 1;
  Symbols = 1000;
  Clock = 0;
  ClockValue = 0.0f;
  AntiAliasing = 0;
  AntiAliasingValue = 0.3f;
  JitterValue = 1.0f;
  OutputFile = 1;
  DisplayType = 0;
  PalletType = 1;
  // A fresh set counts as unchanged; edits such as USE NOW in the output path dialog set this to
  // 1.
  CommandChangesMade = 0;
  InputFileName = "OBJECT.POV";
  OutputFileName = "DATA.TGA";
  DefFileName = "DEFAULT.DEF";
  LibraryPath1.clear();
  LibraryPath2.clear();
  LibraryPath3.clear();
  LibraryPath4.clear();
  LibraryPath5.clear();
  LibraryPath6.clear();
  LibraryPath7.clear();
  LibraryPath8.clear();
  LibraryPath9.clear();
  LibraryPath10.clear();
  BufferValue = 1;
  Buffer = 0;
  OutputFileType = 1;
  // Kept in step with the extension of OutputFileName above.
  OutputFileString = ".TGA";
  mouse.SetGraphicsCursor(gdef);
  OutputFileNamePath.clear();
}

// The offer to save must come first, because SetDefaults overwrites the set. Screen then draws the
// empty form before ShowMenu and PaintFileWindow fill it; in another order it would paint over
// them.
void TCommand::New() {
  if (!OfferDefSave()) return;  // changes that could not be saved stay
  SetDefaults();
  Display.Screen();
  ShowMenu();
  FileMan.PaintFileWindow();
}

// Pulls the line range and the region back inside the picture after its size changes. Both are
// limited even when their switches are off, so a range switched on later already fits; only the
// redrawing depends on the switches. With Height cut from 480 to 200, an EndLine of 480 becomes
// 200 and a StartLine of 300 becomes 199.
void TCommand::CheckHeightAndWidth() {
  if (EndLine > Height) EndLine = Height;
  // An end may equal the size but a start may not, hence >= here and > for the ends.
  if (StartLine >= Height) StartLine = formkit::OneBelow(Height);
  if (StartColPixel >= Width) StartColPixel = formkit::OneBelow(Width);
  if (EndColPixel > Width) EndColPixel = Width;
  if (StartRowPixel >= Height) StartRowPixel = formkit::OneBelow(Height);
  if (EndRowPixel > Height) EndRowPixel = Height;
  if (Line == 1) {
    ShowStartLine();
    ShowEndLine();
  }
  if (RowsAndCols == 1 && VersionNum == 2) {
    ShowStartRow();
    ShowEndRow();
    ShowStartCol();
    ShowEndCol();
  }
}

namespace {

// The one layout of all entry-error boxes: a heading, two message lines, and
// an "O.K." button that alone closes the box. Keys are neither read nor kept.
void EntryErrorBox(const char* second, const char* third) {
  while (kbhit()) getch();
  const int c = Display.MColor1;
  // Both message lines start at the same x, so the callers centre their text with leading spaces.
  MessageBox({200, 130, 240, 115}, {{203, 160, 437}, {203, 210, 437}},
             {{220, 140, "       ENTRY ERROR!      ", Display.MColor6, true},
              {220, 175, second, c, true},
              {220, 195, third, c, true}},
             {280, 218, 80, 20, "O.K."}, 0);
}

}  // namespace

void TCommand::EntryError32767() {
  EntryErrorBox("   ENTRY MUST BE BETWEEN", "       0  AND  32767      ");
}

void TCommand::EntryError30() { EntryErrorBox("   ENTRY MUST BE BETWEEN", "        0.0  AND  3.0"); }

void TCommand::EntryError10() { EntryErrorBox("   ENTRY MUST BE BETWEEN", "        0.0  AND  1.0"); }

void TCommand::EntryError9() {
  EntryErrorBox("   ENTRY MUST BE BETWEEN", "         0  AND  9      ");
}

void TCommand::EntryErrorGreaterThanHeight() {
  EntryErrorBox("   ENTRY MUST NOT EXCEED", "      PICTURE HEIGHT");
}

void TCommand::EntryErrorGreaterThanWidth() {
  EntryErrorBox("   ENTRY MUST NOT EXCEED", "       PICTURE WIDTH");
}

// This box and the next state the same rule, start below end, each worded from its own side.
void TCommand::EntryErrorStartGEnd() {
  EntryErrorBox(" START VALUE MUST BE LESS", "      THAN END VALUE");
}

void TCommand::EntryErrorEndLStart() {
  EntryErrorBox("END VALUE MUST BE GREATER", "       THAN START");
}

// Does not return to the caller, and unlike New it offers no saving of changes. The graphics mode
// is closed first so that the message appears on the text screen.
void TCommand::MallocError() {
  closegraph();
  cputs_text("Malloc Memory Error!\n");
  filework::GoTo(FileMan.VexdralPath);
  dos_exit(1);
}
