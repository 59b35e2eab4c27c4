// The field editors of the option form: each value has ChangeX (typed entry in
// place, with its limits), ShowX (draw) and, where the field can disappear,
// EraseX (clear). Also the display-only fields and the version switch.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "common/wholenumber.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"

using namespace platform;
using namespace formkit;

namespace {

using ErrorBox = void (TCommand::*)();

// Where and how one value is typed in.
struct Entry {
  // Held as a bare pointer, so the text must outlive the Entry; the editors below pass string
  // literals, which do.
  const char* prompt;
  int left, top, right, bottom;  // the area cleared before each try
  int length, x, y;              // GetGrString: most characters and the place of the first
  int type;                      // character set: 1 digits, 2 digits and point
  bool dialog;                   // inside a dialog: MColor1 on MColor2, else CColor1 on CColor2
};

// The entry of a value box of the form, typed into its field (or into
// `cleared`, where that differs).
Entry FormEntry(const char* prompt, const places::ValueBox& box, int length, int type,
                const places::Box& cleared) {
  // The braces fill Entry by position, so a field added to or moved in Entry must be matched here
  // and in the two dialog editors that build theirs by hand. The typing position (typeX, typeY) is
  // a different pair from the showX, showY used for drawing.
  return {prompt,    cleared.left, cleared.top, cleared.right, cleared.bottom, length,
          box.typeX, box.typeY,    type,        false};
}
// The usual case: the area cleared before typing is the same field that EraseField clears.
Entry FormEntry(const char* prompt, const places::ValueBox& box, int length, int type) {
  return FormEntry(prompt, box, length, type, box.field);
}

int Foreground(const Entry& e) { return e.dialog ? Display.MColor1 : Display.CColor1; }
int Background(const Entry& e) { return e.dialog ? Display.MColor2 : Display.CColor2; }

// Steps 1 and 2 of every number editor: keep the value, prompt, then clear
// and read until a value passes its tests or the entry is cancelled (which
// puts the kept value back). `check` runs on the stored value and names the
// entry-error box of the first test that fails, or nullptr.
template <typename T, typename Check>
void EditNumber(TCommand& c, T& value, const Entry& e, Check check) {
  // Taken before the loop because each try is stored straight into the member: a refused number
  // stays there until the next try, and a cancel after it needs the older value back.
  const T PreviousValue = value;
  Display.StatusLine(e.prompt);
  for (;;) {
    // Cleared again on each pass, so the characters of a refused try are gone before the next one
    // is typed. The background is the one handed to GetGrString, which keeps the typed text on a
    // matching ground.
    FillBox(e.left, e.top, e.right, e.bottom, Background(e));
    char TempString[21] = {};
    const int result =
        c.GetGrString(TempString, e.length, e.x, e.y, Foreground(e), Background(e), e.type);
    // Finishing with nothing typed counts as a cancel, so an empty entry leaves the old value
    // instead of becoming 0.
    if (result != 0 || TempString[0] == '\0') {
      value = PreviousValue;
      return;
    }
    // The type of the member picks the reader at compile time. Binding a decimal member to a
    // whole-number entry, or the reverse, therefore changes how the same text is read: "2.5" keeps
    // its fraction only in a floating-point member.
    if constexpr (std::is_floating_point_v<T>)
      value = static_cast<T>(std::atof(TempString));
    else
      value = static_cast<T>(common::whole_value(TempString));
    // The check reads the member itself, not the text, which is why the value is stored first. It
    // may also correct the value and return nullptr, as the height and width checks do.
    if (ErrorBox box = check(c)) {
      (c.*box)();
      continue;
    }
    // Reached only by an accepted value, and set even when it equals the old one. A cancel returns
    // earlier and leaves the flag as it was.
    c.CommandChangesMade = 1;
    return;
  }
}

// A whole number drawn right-aligned into its field.
void ShowWhole(long value, int left, int top, int right, int bottom, int room, int x, int y,
               bool dialog = false) {
  // Clearing comes first because a shorter number would otherwise leave digits of the longer one
  // beside it: 48 drawn over 1024 has two digits fewer to cover it.
  FillBox(left, top, right, bottom, dialog ? Display.MColor2 : Display.CColor2);
  TextRight(x, y, dialog ? Display.MColor1 : Display.CColor1, FitWhole(value, room).c_str());
}

// A whole number drawn right-aligned into the field of a value box.
void ShowWhole(long value, const places::ValueBox& box, int room) {
  const places::Box& f = box.field;
  ShowWhole(value, f.left, f.top, f.right, f.bottom, room, box.showX, box.showY);
}

// Uses the form background CColor2. Fields inside a dialog lie on MColor2 and are cleared by their
// own FillBox calls.
void EraseField(const places::ValueBox& box) {
  const places::Box& f = box.field;
  FillBox(f.left, f.top, f.right, f.bottom, Display.CColor2);
}

// A decimal value drawn as seven digits with a separate point between them.
// `pointX` gives the x of the point for p digits before it.
// The point is drawn two rows below the top of the digits.
void ShowDecimal(double value, const places::ValueBox& box, int (*pointX)(int p)) {
  const int x = box.showX, y = box.showY, pointY = box.showY + 2;
  char digits[8];
  int p = 0;
  // p is the count of digits before the point: 12.5 gives the digits 1250000 with p = 2. A
  // negative p marks a value below 0.1, which is laid out again below.
  bool shown = SevenDigits(value, digits, &p);
  if (shown && p < 0) {
    // Below 0.1: seven places after the point, so the point keeps its place.
    long long places = std::llround(value * 1e7);  // below 1,000,000
    // Filled from the last place to the first, so leading zeros appear by themselves: 0.05 gives
    // 500000 and the digits 0500000, drawn with the point in front. The terminator in digits[7] is
    // not touched.
    for (int i = 6; i >= 0; i--, places /= 10) digits[i] = static_cast<char>('0' + places % 10);
    p = 0;
  }
  // Seven digits have no place for a point beyond the seventh, so such a value, or one SevenDigits
  // does not lay out, is drawn as one ordinary text.
  if (!shown || p > 7) {
    TextRight(x, y, Display.CColor1, FitDecimal(value, 7).c_str());
    return;
  }
  // The digits go out as one right-aligned string without a gap; the point is then placed among
  // them by pointX. The pixel offsets in FormPointX and ClockPointX thus belong to this font and
  // to the showX of their boxes, and moving a box means changing them too.
  TextRight(x, y, Display.CColor1, digits);
  TextLeft(pointX(p), pointY, Display.CColor1, ".");
}

// Seven pixels per digit, plus one once a digit stands before the point: p = 0 gives 561, p = 2
// gives 561 + 14 + 1 = 576.
int FormPointX(int p) { return 561 + 7 * p + (p > 0 ? 1 : 0); }
// The extra pixels add up as the point moves right: p = 2 gives 394, p = 3 gives 380 + 21 + 1 =
// 402, p = 5 gives 380 + 35 + 1 + 2 = 418.
int ClockPointX(int p) {
  return 380 + 7 * p + (p > 2 ? 1 : 0) + (p > 4 ? 2 : 0) + (p > 6 ? 2 : 0);
}

// The whole-number tests of the render window and the picture size.
ErrorBox Over32767(long v) { return v > 32767 ? &TCommand::EntryError32767 : nullptr; }

}  // namespace

// --- Picture size ---

void TCommand::ChangeHeight() {
  const Entry e = FormEntry("ENTER NEW HEIGHT VALUE - RT. CLICK CANCELS ",
                            places::kHeightBox, 5, 1);
  // Too large a height is refused with a box, but 0 is quietly raised to 1 and accepted.
  // EditNumber does not report a cancel, so the steps after it run in that case too, on the
  // restored height.
  EditNumber(*this, Height, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.Height)) return b;
    if (c.Height < 1) c.Height = 1;
    return nullptr;
  });
  // With an end line of 200, a height of 480 moves the end line to 480. The line fields are
  // redrawn only while Line is 1; otherwise the member changes without any drawing.
  if (Height > EndLine) {  // the end line follows a growing height
    EndLine = Height;
    if (Line == 1) ShowEndLine();
  }
  if (Height < StartLine) {
    // The start line is pulled down with a shrinking height, so that it does not stay beyond the
    // picture.
    StartLine = OneBelow(Height);
    if (Line == 1) ShowStartLine();
  }
  ShowHeight();
  CheckHeightAndWidth();
}

void TCommand::ShowHeight() { ShowWhole(Height, places::kHeightBox, 5); }

void TCommand::ChangeWidth() {
  const Entry e = FormEntry("ENTER NEW WIDTH VALUE - RT. CLICK CANCELS ", places::kWidthBox, 5, 1);
  // Same rule as for the height: above 32767 is refused, 0 becomes 1. No column value is adjusted
  // here.
  EditNumber(*this, Width, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.Width)) return b;
    if (c.Width < 1) c.Width = 1;
    return nullptr;
  });
  ShowWidth();
  CheckHeightAndWidth();
}

void TCommand::ShowWidth() { ShowWhole(Width, places::kWidthBox, 5); }

// --- Bounding slabs ---

void TCommand::ChangeBoundings() {
  const Entry e = FormEntry("ENTER NEW BOUNDING SLABS VALUE - RT.CLICK CANCELS ",
                            places::kSlabsValueBox, 5, 1);
  // Five characters allow entries up to 99999, so the limit is needed: 40000 is refused. Unlike
  // height and width, 0 is kept as typed.
  EditNumber(*this, BoundingSlabsNumber, e,
             [](TCommand& c) -> ErrorBox { return Over32767(c.BoundingSlabsNumber); });
  ShowBoundings();
}

void TCommand::ShowBoundings() {
  ShowWhole(BoundingSlabsNumber, places::kSlabsValueBox, 5);
}
void TCommand::EraseBoundings() { EraseField(places::kSlabsValueBox); }

// --- Render window: lines ---

void TCommand::ChangeStartLine() {
  const Entry e = FormEntry("ENTER NEW STARTING LINE VALUE - RT. CLICK CANCELS ",
                            places::kStartLineBox, 5, 1);
  EditNumber(*this, StartLine, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.StartLine)) return b;
    if (c.StartLine > c.Height) return &TCommand::EntryErrorGreaterThanHeight;
    if (c.StartLine >= c.EndLine) return &TCommand::EntryErrorStartGEnd;
    return nullptr;
  });
  ShowStartLine();
}

void TCommand::ShowStartLine() { ShowWhole(StartLine, places::kStartLineBox, 5); }
void TCommand::EraseStartLine() { EraseField(places::kStartLineBox); }

void TCommand::ChangeEndLine() {
  const Entry e = FormEntry("ENTER NEW ENDING LINE VALUE - RT. CLICK CANCELS ",
                            places::kEndLineBox, 5, 1);
  // Mirror of the start line test: the end line may equal the height but must lie above the start
  // line. To move the whole window past its present end, the end has to be entered before the
  // start.
  EditNumber(*this, EndLine, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.EndLine)) return b;
    if (c.EndLine > c.Height) return &TCommand::EntryErrorGreaterThanHeight;
    if (c.EndLine <= c.StartLine) return &TCommand::EntryErrorEndLStart;
    return nullptr;
  });
  ShowEndLine();
}

void TCommand::ShowEndLine() { ShowWhole(EndLine, places::kEndLineBox, 5); }
void TCommand::EraseEndLine() { EraseField(places::kEndLineBox); }

// --- Render window: rows and columns ---

void TCommand::ChangeStartRow() {
  const Entry e = FormEntry("ENTER NEW STARTING ROW VALUE - RT. CLICK CANCELS ",
                            places::kStartRowBox, 5, 1);
  // Here the height itself is already refused: with height 200 the largest start row is 199, and
  // it must also be below the end row.
  EditNumber(*this, StartRowPixel, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.StartRowPixel)) return b;
    if (c.StartRowPixel >= c.Height) return &TCommand::EntryErrorGreaterThanHeight;
    if (c.StartRowPixel >= c.EndRowPixel) return &TCommand::EntryErrorStartGEnd;
    return nullptr;
  });
  ShowStartRow();
}

void TCommand::ShowStartRow() { ShowWhole(StartRowPixel, places::kStartRowBox, 5); }
void TCommand::EraseStartRow() { EraseField(places::kStartRowBox); }

void TCommand::ChangeEndRow() {
  const Entry e = FormEntry("ENTER NEW ENDING ROW VALUE - RT. CLICK CANCELS ",
                            places::kEndRowBox, 5, 1);
  // The end row may equal the height, which the start row may not: with height 200 and start row
  // 199, only 200 is accepted.
  EditNumber(*this, EndRowPixel, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.EndRowPixel)) return b;
    if (c.EndRowPixel > c.Height) return &TCommand::EntryErrorGreaterThanHeight;
    if (c.EndRowPixel <= c.StartRowPixel) return &TCommand::EntryErrorEndLStart;
    return nullptr;
  });
  ShowEndRow();
}

void TCommand::ShowEndRow() { ShowWhole(EndRowPixel, places::kEndRowBox, 5); }
void TCommand::EraseEndRow() { EraseField(places::kEndRowBox); }

void TCommand::ChangeStartCol() {
  // This editor clears one pixel row more than EraseStartCol.
  const Entry e = FormEntry("ENTER NEW STARTING COLUMN VALUE - RT. CLICK CANCELS ",
                            places::kStartColBox, 5, 1, places::kStartColTyping);
  // The end column is tested before the width, the reverse of the line and row editors. With width
  // 320 and end column 200, typing 400 brings up the start-against-end box.
  EditNumber(*this, StartColPixel, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.StartColPixel)) return b;
    if (c.StartColPixel >= c.EndColPixel) return &TCommand::EntryErrorStartGEnd;
    if (c.StartColPixel > c.Width) return &TCommand::EntryErrorGreaterThanWidth;
    return nullptr;
  });
  ShowStartCol();
}

void TCommand::ShowStartCol() { ShowWhole(StartColPixel, places::kStartColBox, 5); }
void TCommand::EraseStartCol() { EraseField(places::kStartColBox); }

void TCommand::ChangeEndCol() {
  const Entry e = FormEntry("ENTER NEW ENDING COLUMN VALUE - RT. CLICK CANCELS ",
                            places::kEndColBox, 5, 1);
  // The end column may equal the width, and must be greater than the start column.
  EditNumber(*this, EndColPixel, e, [](TCommand& c) -> ErrorBox {
    if (ErrorBox b = Over32767(c.EndColPixel)) return b;
    if (c.EndColPixel > c.Width) return &TCommand::EntryErrorGreaterThanWidth;
    if (c.EndColPixel <= c.StartColPixel) return &TCommand::EntryErrorEndLStart;
    return nullptr;
  });
  ShowEndCol();
}

void TCommand::ShowEndCol() { ShowWhole(EndColPixel, places::kEndColBox, 5); }
void TCommand::EraseEndCol() { EraseField(places::kEndColBox); }

// --- Quality and number of rays (one digit) ---

void TCommand::ChangeRenderQuality() {
  const Entry e = FormEntry("ENTER NEW RENDER QUALITY VALUE - RT. CLICK CANCELS ",
                            places::kQualityBox, 1, 1);
  // A single character is read, so the digits 0 to 9 are the whole range, 0 included.
  EditNumber(*this, Quality, e, [](TCommand& c) -> ErrorBox {
    return c.Quality > 9 ? &TCommand::EntryError9 : nullptr;
  });
  ShowRenderQuality();
}

void TCommand::ShowRenderQuality() {
  EraseRenderQuality();
  const places::ValueBox& box = places::kQualityBox;
  TextRight(box.showX, box.showY, Display.CColor1, FitWhole(Quality, 1).c_str());
}
void TCommand::EraseRenderQuality() { EraseField(places::kQualityBox); }

void TCommand::ChangeNumOfRays() {
  const Entry e = FormEntry("ENTER NEW NUMBER OF RAYS VALUE - RT. CLICK CANCELS ",
                            places::kRaysBox, 1, 1);
  EditNumber(*this, RaysNumber, e, [](TCommand& c) -> ErrorBox {
    return c.RaysNumber > 9 ? &TCommand::EntryError9 : nullptr;
  });
  ShowNumOfRays();
}

void TCommand::ShowNumOfRays() {
  EraseNumOfRays();
  const places::ValueBox& box = places::kRaysBox;
  TextRight(box.showX, box.showY, Display.CColor1, FitWhole(RaysNumber, 1).c_str());
}
void TCommand::EraseNumOfRays() { EraseField(places::kRaysBox); }

// --- Decimal values ---

void TCommand::ChangeAntiA() {
  const Entry e = FormEntry("ENTER NEW ANTI-ALIASING VALUE - RT. CLICK CANCELS ",
                            places::kAntiAliasValueBox, 7, 2);
  // The limit itself is accepted: 3 passes and 3.1 is refused. The point takes one of the seven
  // characters, leaving six digits for an entry with a fraction.
  EditNumber(*this, AntiAliasingValue, e, [](TCommand& c) -> ErrorBox {
    return c.AntiAliasingValue > 3.0f ? &TCommand::EntryError30 : nullptr;
  });
  ShowAntiA();
}

void TCommand::ShowAntiA() {
  EraseAntiA();
  ShowDecimal(AntiAliasingValue, places::kAntiAliasValueBox, FormPointX);
}
void TCommand::EraseAntiA() { EraseField(places::kAntiAliasValueBox); }

void TCommand::ChangeJitter() {
  const Entry e = FormEntry("ENTER NEW JITTER VALUE - RT. CLICK CANCELS ",
                            places::kJitterBox, 7, 2);
  // 1 is still accepted, 1.5 is refused and asked for again.
  EditNumber(*this, JitterValue, e, [](TCommand& c) -> ErrorBox {
    return c.JitterValue > 1.0f ? &TCommand::EntryError10 : nullptr;
  });
  ShowJitter();
}

void TCommand::ShowJitter() {
  EraseJitter();
  ShowDecimal(JitterValue, places::kJitterBox, FormPointX);
}
void TCommand::EraseJitter() { EraseField(places::kJitterBox); }

void TCommand::ChangeClock() {
  const Entry e = FormEntry("ENTER NEW CLOCK VALUE - RT. CLICK CANCELS ",
                            places::kClockValueBox, 7, 2);
  EditNumber(*this, ClockValue, e, [](TCommand& c) -> ErrorBox {
    return c.ClockValue > 9999999.0f ? &TCommand::EntryError9 : nullptr;
  });
  ShowClock();
}

void TCommand::ShowClock() {
  EraseClock();
  ShowDecimal(ClockValue, places::kClockValueBox, ClockPointX);
}
void TCommand::EraseClock() { EraseField(places::kClockValueBox); }

// --- The two values inside the option dialogs ---

void TCommand::ChangeSymbols() {
  // Built by hand, since this value has no entry among the form's boxes. The rectangle must stay
  // the same as the one in EraseSymbols, and the final true selects the dialog colours.
  const Entry e{"ENTER NEW NUMBER OF SYMBOLS VALUE - RT. CLICK CANCELS", 365, 130, 409, 144, 5,
                368, 134, 1, true};
  EditNumber(*this, Symbols, e, [](TCommand& c) -> ErrorBox {
    return c.Symbols > 99999 ? &TCommand::EntryError9 : nullptr;
  });
  ShowSymbols();
}

void TCommand::ShowSymbols() {
  EraseSymbols();
  TextRight(407, 134, Display.MColor1, FitWhole(Symbols, 5).c_str());
}
void TCommand::EraseSymbols() { FillBox(365, 130, 409, 144, Display.MColor2); }

void TCommand::ChangeBuffer() {
  // The rectangle repeats the one in EraseBuffer, and the typing position (315, 144) is where
  // ShowBuffer draws the value, so the number does not jump after entry.
  const Entry e{"ENTER NEW OUTPUT BUFFER VALUE - RT. CLICK CANCELS", 314, 140, 340, 153, 3, 315,
                144, 1, true};
  EditNumber(*this, BufferValue, e, [](TCommand& c) -> ErrorBox {
    return c.BufferValue > 999 ? &TCommand::EntryError9 : nullptr;
  });
  ShowBuffer();
}

void TCommand::ShowBuffer() {
  // Both boxes are cleared before one is checked, so the pair is right whichever was checked
  // before. The value is erased as well and comes back only when Buffer is 1; in the other state
  // BufferValue keeps its number without being shown.
  uncheckbox(207, 122);
  uncheckbox(207, 143);
  EraseBuffer();
  if (Buffer == 1) {
    checkbox(207, 143);
    TextLeft(315, 144, Display.MColor1, FitWhole(BufferValue, 3).c_str());
  } else {
    checkbox(207, 122);
  }
}
void TCommand::EraseBuffer() { FillBox(314, 140, 340, 153, Display.MColor2); }

// --- The output file name ---

void TCommand::ChangeOutputFile() {
  // This editor does not go through EditNumber, so it has to clear the field itself before typing
  // starts.
  EraseOutputFile();
  const FixedString<13> PreviousValue = OutputFileName;
  Display.StatusLine("ENTER NEW OUTPUT FILE NAME - RT. CLICK CANCELS ");
  char TempString[21] = {};
  const places::ValueBox& box = places::kOutputFileBox;
  // At most 8 characters are read, the length of a DOS name without its extension, and
  // kFileNameChars takes the place of the number character sets. Typing goes into TempString, so
  // the member is not touched until the entry is accepted.
  if (GetGrString(TempString, 8, box.typeX, box.typeY, Display.FColor1, Display.CColor2,
                  kFileNameChars) == 0 &&
      TempString[0] != '\0') {
    OutputFileName = TempString;
    // The extension comes from OutputFileString, not from the user. The size passed is the
    // capacity plus one for the terminator.
    SetExtension(OutputFileName.data(), OutputFileName.capacity() + 1, OutputFileString);
    CommandChangesMade = 1;
  } else {
    OutputFileName = PreviousValue;
  }
  ShowOutputFile();
}

void TCommand::ShowOutputFile() {
  EraseOutputFile();
  const places::ValueBox& box = places::kOutputFileBox;
  TextRight(box.showX, box.showY, Display.FColor1, OutputFileName);
}
void TCommand::EraseOutputFile() { EraseField(places::kOutputFileBox); }

// --- Display-only fields ---

void TCommand::ShowInputFile() {
  const places::ValueBox& box = places::kInputFileBox;
  EraseField(box);
  TextRight(box.showX, box.showY, Display.FColor1, InputFileName);
}

void TCommand::ShowDefFile() {
  // The rectangle and text position are written out here, not taken from places, so a change to
  // the form's layout has to be repeated in both calls.
  FillBox(11, 449, 112, 467, Display.CColor2);
  TextRight(109, 455, Display.FColor1, DefFileName);
}

void TCommand::ShowOutputFilePath() {
  const places::ValueBox& box = places::kOutputPathBox;
  EraseField(box);
  // ShortPath returns a temporary string that lives until the end of this statement, long enough
  // for TextLeft to draw from its c_str().
  TextLeft(box.showX, box.showY, Display.FColor1, ShortPath(OutputFileNamePath).c_str());
}

namespace {
// Library path slot n (1 to 10).
void ShowLibrarySlot(int n, const char* path) {
  // Slots count from 1 but the table from 0. Nothing checks n, so a caller must keep it within 1
  // to 10.
  const places::ValueBox& slot = places::kLibrarySlots[n - 1];
  EraseField(slot);
  TextLeft(slot.showX, slot.showY, Display.FColor1, ShortPath(path).c_str());
}
}  // namespace

void TCommand::ShowLib1() { ShowLibrarySlot(1, LibraryPath1); }
void TCommand::ShowLib2() { ShowLibrarySlot(2, LibraryPath2); }
void TCommand::ShowLib3() { ShowLibrarySlot(3, LibraryPath3); }
void TCommand::ShowLib4() { ShowLibrarySlot(4, LibraryPath4); }
void TCommand::ShowLib5() { ShowLibrarySlot(5, LibraryPath5); }
void TCommand::ShowLib6() { ShowLibrarySlot(6, LibraryPath6); }
void TCommand::ShowLib7() { ShowLibrarySlot(7, LibraryPath7); }
void TCommand::ShowLib8() { ShowLibrarySlot(8, LibraryPath8); }
void TCommand::ShowLib9() { ShowLibrarySlot(9, LibraryPath9); }
void TCommand::ShowLib10() { ShowLibrarySlot(10, LibraryPath10); }

// --- POV-Ray version of the form ---

void TCommand::ChangeVersion() {
  // With RealVersion 1 the form cannot be switched: nothing is redrawn and no change is recorded.
  if (RealVersion == 1) return;
  CommandChangesMade = 1;
  // Flipped before the redraw calls, so whatever they draw from VersionNum shows the new version.
  // Any value other than 1 goes to 1.
  VersionNum = VersionNum == 1 ? 2 : 1;
  Display.Screen();
  FileMan.PaintFileWindow();
  ShowMenu();
}

void TCommand::ShowVersion() {
  FillBox(261, 65, 385, 82, Display.CColor2);
  const char* text = VersionNum == 2 ? "POV VERSION: 2.0" : "POV VERSION: 1.0";
  // The shadow is drawn first, two pixels right and down, so that the text lies on top of it; in
  // the other order it would cover parts of the letters.
  TextLeft(262, 72, Display.Shadow, text);
  TextLeft(260, 70, Display.CColor1, text);
}
