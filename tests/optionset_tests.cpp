// The option set: defaults, the render window kept inside the picture, the
// limits of the numeric editors and their entry-error boxes, the fatal
// allocation error.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "tests/support.h"

using testsupport::PixelAt;
using testsupport::Pixels;

namespace {

using Screen = std::vector<uint8_t>;

// The entry-error boxes, in one list with their texts.
struct Box {
  const char* name;
  void (TCommand::*show)();
  // The second and third lines of text, with the leading blanks that place them; the first line is
  // the same for the eight boxes. They are compared as pixels, so a leading blank more or less
  // would fail.
  const char* second;
  const char* third;
};
// The position in this list is the number of a box: WhichBox returns it and the box column of
// LimitsOfTheEditors names it, so 4 means picture height. New boxes belong at the end, and the
// loops that stop at 8 must grow with the list.
const Box kBoxes[] = {
    {"0 to 32767", &TCommand::EntryError32767, "   ENTRY MUST BE BETWEEN", "       0  AND  32767      "},
    {"0.0 to 3.0", &TCommand::EntryError30, "   ENTRY MUST BE BETWEEN", "        0.0  AND  3.0"},
    {"0.0 to 1.0", &TCommand::EntryError10, "   ENTRY MUST BE BETWEEN", "        0.0  AND  1.0"},
    {"0 to 9", &TCommand::EntryError9, "   ENTRY MUST BE BETWEEN", "         0  AND  9      "},
    {"picture height", &TCommand::EntryErrorGreaterThanHeight, "   ENTRY MUST NOT EXCEED", "      PICTURE HEIGHT"},
    {"picture width", &TCommand::EntryErrorGreaterThanWidth, "   ENTRY MUST NOT EXCEED", "       PICTURE WIDTH"},
    {"start less than end", &TCommand::EntryErrorStartGEnd, " START VALUE MUST BE LESS", "      THAN END VALUE"},
    {"end greater than start", &TCommand::EntryErrorEndLStart, "END VALUE MUST BE GREATER", "       THAN START"},
};
constexpr int kNoBox = -1;

// The window of a box, without the corners of its shadow that stay background.
bool SameBox(const Screen& a, const Screen& b) {
  // A snapshot whose callback never ran is an empty vector. Two of those must not count as the
  // same box, and the loops below index the full 640 by 480 screen.
  if (a.size() != 640u * 480u || b.size() != 640u * 480u) return false;  // no snapshot
  for (int y = 130; y <= 244; y++)
    for (int x = 200; x <= 439; x++)
      if (a[y * 640 + x] != b[y * 640 + x]) return false;
  return true;
}

// The editors and boxes block until they are answered, so keys, clicks and snapshots are queued on
// the backend's clock before the call that needs them. What a snapshot caught is then compared
// with boxes drawn by Reference.
class OptionSetTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    // Set before the defaults, because SetDefaults takes VersionNum from it.
    Command.RealVersion = 2;
    Command.SetDefaults();
    mouse.Show();
  }
  // How each box must look, drawn here from its layout.
  Screen Reference(const Box& b) {
    // Draws over the current screen and brings it back with ClosePopup, so a caller can still
    // compare the screen afterwards. The snapshot must be taken before the popup closes.
    TPopup p;
    p.DisplayWindow(200, 130, 240, 115);
    platform::setcolor(Display.Shadow);
    platform::outtextxy(222, 142, "       ENTRY ERROR!      ");
    platform::setcolor(Display.MColor6);
    platform::outtextxy(220, 140, "       ENTRY ERROR!      ");
    platform::setcolor(Display.MColor4);
    platform::line(203, 160, 437, 160);
    platform::line(203, 210, 437, 210);
    platform::setcolor(Display.Shadow);
    platform::outtextxy(222, 177, b.second);
    platform::outtextxy(222, 197, b.third);
    platform::setcolor(Display.MColor1);
    platform::outtextxy(220, 175, b.second);
    platform::outtextxy(220, 195, b.third);
    Display.ShowButton(280, 218, 80, 20, "O.K.");
    Screen s = Pixels();
    p.ClosePopup();
    return s;
  }
  int WhichBox(const Screen& s) {
    for (int i = 0; i < 8; i++)
      if (SameBox(s, Reference(kBoxes[i]))) return i;
    return kNoBox;
  }
  void Pattern() {
    // Neighbouring rows differ and the columns change every three pixels, so a strip put back in
    // the wrong place shows up, which a plain background would hide.
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) platform::putpixel(x, y, (x / 3 + y) % 16);
  }
  void Type(uint64_t t, const std::string& keys) {
    for (unsigned char c : keys) {
      // The character is captured by value because the key arrives later, when the loop variable
      // is gone. Keys come 20 apart: "200" and Enter queued from 100 arrive at 100, 120, 140 and
      // 160.
      backend_->At(t, [c] { platform::key_input(c); });
      t += 20;
    }
  }
};

TEST_F(OptionSetTest, DefaultsOfTheSet) {
  // Two groups get odd values here: Height, LibraryPath4, OutputFileNamePath and
  // CommandChangesMade must go back to their defaults, the others must survive.
  Command.Height1 = 111;
  Command.Width3 = 333;
  Command.ConfigChangesMade = 1;
  Command.InputFileNamePath = "C:\\POV\\SCENES";
  Command.OutputFileNamePath = "D:\\OUT";
  Command.EndRowType = 7;
  Command.LibraryPath4 = "C:\\X";
  Command.CommandChangesMade = 1;
  Command.Height = 5;
  Command.SetDefaults();
  const TCommand& c = Command;
  EXPECT_EQ(c.VersionNum, 2);
  EXPECT_EQ(c.Height, 480);
  EXPECT_EQ(c.Width, 640);
  EXPECT_EQ(c.BoundingSlabs, 0);
  EXPECT_EQ(c.BoundingSlabsNumber, 25);
  EXPECT_EQ(c.StartLine, 0);
  // The line and row ends equal the height and the column end equals the width, so the default
  // window is the whole picture.
  EXPECT_EQ(c.EndLine, 480);
  EXPECT_EQ(c.Line, 0);
  EXPECT_EQ(c.RowsAndCols, 0);
  EXPECT_EQ(c.EndRowPixel, 480);
  EXPECT_EQ(c.StartRowPixel, 0);
  EXPECT_EQ(c.StartRowPercent, 1.0f);
  EXPECT_EQ(c.EndRowPercent, 1.0f);
  EXPECT_EQ(c.StartColPixel, 0);
  EXPECT_EQ(c.EndColPixel, 640);
  EXPECT_EQ(c.Quality, 9);
  EXPECT_EQ(c.RaysNumber, 3);
  EXPECT_EQ(c.AbortOn, 1);
  EXPECT_EQ(c.PauseOn, 1);
  EXPECT_EQ(c.ContinueAbortedRender, 0);
  EXPECT_EQ(c.VerboseOn, 0);
  EXPECT_EQ(c.DisplayOn, 1);
  EXPECT_EQ(c.Symbols, 1000);
  EXPECT_EQ(c.Clock, 0);
  EXPECT_EQ(c.ClockValue, 0.0f);
  EXPECT_EQ(c.AntiAliasing, 0);
  // The f matters: 0.3 has no exact binary form, and the float member would not equal the double.
  EXPECT_EQ(c.AntiAliasingValue, 0.3f);
  EXPECT_EQ(c.JitterValue, 1.0f);
  EXPECT_EQ(c.OutputFile, 1);
  EXPECT_EQ(c.DisplayType, 0);
  EXPECT_EQ(c.PalletType, 1);
  EXPECT_EQ(c.CommandChangesMade, 0);
  EXPECT_STREQ(c.InputFileName, "OBJECT.POV");
  EXPECT_STREQ(c.OutputFileName, "DATA.TGA");
  EXPECT_STREQ(c.DefFileName, "DEFAULT.DEF");
  EXPECT_STREQ(c.LibraryPath4, "");
  EXPECT_EQ(c.BufferValue, 1);
  EXPECT_EQ(c.Buffer, 0);
  EXPECT_EQ(c.OutputFileType, 1);
  EXPECT_STREQ(c.OutputFileString, ".TGA");
  EXPECT_STREQ(c.OutputFileNamePath, "");
  // Left as they were: the installed version, the presets, the configuration
  // flag, the scene's directory and the unused members.
  EXPECT_EQ(c.RealVersion, 2);
  EXPECT_EQ(c.Height1, 111);
  EXPECT_EQ(c.Width3, 333);
  EXPECT_EQ(c.ConfigChangesMade, 1);
  EXPECT_STREQ(c.InputFileNamePath, "C:\\POV\\SCENES");
  EXPECT_EQ(c.EndRowType, 7);
}

TEST_F(OptionSetTest, AFreshSetForPovRay1UsesItsSwitches) {
  // Overrides the 2 set by the fixture, so that VersionNum has to follow RealVersion.
  Command.RealVersion = 1;
  Command.SetDefaults();
  EXPECT_EQ(Command.VersionNum, 1);
  EXPECT_EQ(Command.RealVersion, 1);
}

TEST_F(OptionSetTest, TheRenderWindowIsClampedToThePicture) {
  struct Window {
    int32_t height, width, startLine, endLine, startRow, endRow, startCol, endCol;
  };
  // The rule for each pair: an end above the size becomes the size, a start at or above it becomes
  // the size less one. With height 200, start 300 becomes 199 and end 480 becomes 200, so one line
  // is left to render.
  struct Case {
    const char* name;
    Window in, out;
  } cases[] = {
      {"everything inside stays", {480, 640, 10, 20, 30, 40, 50, 60}, {480, 640, 10, 20, 30, 40, 50, 60}},
      {"height 200 from the defaults", {200, 640, 300, 480, 300, 480, 0, 640}, {200, 640, 199, 200, 199, 200, 0, 640}},
      {"ends equal to the size stay", {100, 50, 0, 100, 0, 100, 0, 50}, {100, 50, 0, 100, 0, 100, 0, 50}},
      {"starts equal to the size go one below", {100, 50, 100, 100, 100, 100, 50, 50}, {100, 50, 99, 100, 99, 100, 49, 50}},
      {"a narrower picture", {480, 100, 0, 480, 0, 480, 200, 300}, {480, 100, 0, 480, 0, 480, 99, 100}},
      {"a picture of one pixel", {1, 1, 5, 5, 5, 5, 5, 5}, {1, 1, 0, 1, 0, 1, 0, 1}},
      // An option file can name any 32-bit size: nothing lies one below the
      // smallest, so the starts are held there instead of wrapping round.
      {"the smallest size a file can give",
       {INT32_MIN, INT32_MIN, 0, 0, 0, 0, 0, 0},
       {INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}},
  };
  for (const Case& c : cases) {
    TCommand& k = Command;
    k.Height = c.in.height;
    k.Width = c.in.width;
    k.StartLine = c.in.startLine;
    k.EndLine = c.in.endLine;
    k.StartRowPixel = c.in.startRow;
    k.EndRowPixel = c.in.endRow;
    k.StartColPixel = c.in.startCol;
    k.EndColPixel = c.in.endCol;
    k.CommandChangesMade = 0;
    k.CheckHeightAndWidth();
    EXPECT_EQ(k.StartLine, c.out.startLine) << c.name;
    EXPECT_EQ(k.EndLine, c.out.endLine) << c.name;
    EXPECT_EQ(k.StartRowPixel, c.out.startRow) << c.name;
    EXPECT_EQ(k.EndRowPixel, c.out.endRow) << c.name;
    EXPECT_EQ(k.StartColPixel, c.out.startCol) << c.name;
    EXPECT_EQ(k.EndColPixel, c.out.endCol) << c.name;
    // Clamping is not an edit by the user, so the flag has to stay down.
    EXPECT_EQ(k.CommandChangesMade, 0) << c.name;
  }
}

TEST_F(OptionSetTest, ClampingRedrawsOnlyTheWindowFieldsOnTheForm) {
  struct Case {
    const char* name;
    char line, rows;
    int16_t version;
    // The line fields follow Line alone; the row and column fields need both RowsAndCols and
    // version 2 options.
    bool lineFields, rowFields;
  } cases[] = {
      {"neither form", 0, 0, 2, false, false},
      {"lines", 1, 0, 2, true, false},
      {"region", 0, 1, 2, false, true},
      {"region under version 1 options", 0, 1, 1, false, false},
      {"lines under version 1 options", 1, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    // The screen is cleared first, so that a field's background colour can only come from the call
    // below. The values are still the defaults, so nothing needs clamping and the fields are drawn
    // all the same.
    platform::setfillstyle(platform::SOLID_FILL, 0);
    platform::bar(0, 0, 639, 479);
    Command.Line = c.line;
    Command.RowsAndCols = c.rows;
    Command.VersionNum = c.version;
    Command.CheckHeightAndWidth();
    // Each field is filled in the form's background colour when it is drawn.
    EXPECT_EQ(PixelAt(580, 179) == Display.CColor2, c.lineFields) << c.name << " start line";
    EXPECT_EQ(PixelAt(580, 194) == Display.CColor2, c.lineFields) << c.name << " end line";
    EXPECT_EQ(PixelAt(580, 214) == Display.CColor2, c.rowFields) << c.name << " start row";
    EXPECT_EQ(PixelAt(580, 229) == Display.CColor2, c.rowFields) << c.name << " end row";
    EXPECT_EQ(PixelAt(580, 244) == Display.CColor2, c.rowFields) << c.name << " start column";
    EXPECT_EQ(PixelAt(580, 259) == Display.CColor2, c.rowFields) << c.name << " end column";
  }
}

TEST_F(OptionSetTest, EachEntryErrorBoxShowsItsTextsUntilItsButtonIsPressed) {
  for (int i = 0; i < 8; i++) {
    const Box& b = kBoxes[i];
    Pattern();
    Screen before = Pixels();
    platform::key_input('x');  // waiting when the box opens: thrown away
    Screen shown, afterClicks;
    // Times count from now, since the clock runs on from box to box. This look comes before the
    // clicks, and the one at 700 before the click that closes the box.
    backend_->At(backend_->clock + 300, [&] { shown = Pixels(); });
    backend_->Click(backend_->clock + 400, 320, 228, 1);  // right button on O.K.
    backend_->Click(backend_->clock + 500, 279, 228);     // just left of O.K.
    backend_->Click(backend_->clock + 600, 320, 217);     // just above it
    backend_->At(backend_->clock + 650, [] { platform::key_input('y'); });
    backend_->At(backend_->clock + 700, [&] { afterClicks = Pixels(); });
    // The button is 80 by 20 at (280, 218); its far corner (360, 238) still counts, while x = 279
    // and y = 217 do not.
    backend_->Click(backend_->clock + 800, 360, 238);  // the corner of O.K.
    (Command.*b.show)();
    EXPECT_EQ(WhichBox(shown), i) << b.name;
    EXPECT_TRUE(SameBox(afterClicks, shown)) << b.name << ": closed or changed too early";
    // WhichBox has drawn over the screen by now and put it back, so this relies on its ClosePopup
    // as well.
    EXPECT_TRUE(Pixels() == before) << b.name << ": the screen under the box comes back";
    ASSERT_TRUE(platform::kbhit()) << b.name;
    // Reading y first also proves that the early x was thrown away, and it leaves the keyboard
    // empty for the next box.
    EXPECT_EQ(platform::getch(), 'y') << b.name << ": a key typed meanwhile is left unread";
  }
}

// Where the editors of the form refuse a value and which box tells why. Each
// row types into one editor; a refused value is followed by "O.K." and a
// right click, which gives the old value back.
TEST_F(OptionSetTest, LimitsOfTheEditors) {
  struct Case {
    const char* name;
    std::function<void(TCommand&)> before;
    void (TCommand::*editor)();
    std::string typed;
    int box;
    // Read as double so that whole numbers and fractions fit one column; widening a float is
    // exact, so a plain comparison works.
    std::function<double(const TCommand&)> value;
    double want;
  };
  auto height = [](const TCommand& c) { return double(c.Height); };
  auto width = [](const TCommand& c) { return double(c.Width); };
  auto startRow = [](const TCommand& c) { return double(c.StartRowPixel); };
  auto endRow = [](const TCommand& c) { return double(c.EndRowPixel); };
  auto startCol = [](const TCommand& c) { return double(c.StartColPixel); };
  auto endCol = [](const TCommand& c) { return double(c.EndColPixel); };
  auto startLine = [](const TCommand& c) { return double(c.StartLine); };
  auto endLine = [](const TCommand& c) { return double(c.EndLine); };
  auto antiA = [](const TCommand& c) { return double(c.AntiAliasingValue); };
  auto jitter = [](const TCommand& c) { return double(c.JitterValue); };
  auto nothing = [](TCommand&) {};
  // Entries of five digits have no Enter: the fifth one ends the input, as the accepted 32767
  // shows. Where two rules are broken, the row fixes which box comes first: start column 700 with
  // end 700 and width 640 gives box 6, not 5. The old anti-aliasing value is written double(0.3f),
  // because the widened float is not equal to 0.3.
  const std::vector<Case> cases = {
      {"height 0 becomes 1", nothing, &TCommand::ChangeHeight, "0\r", kNoBox, height, 1},
      {"width 0 becomes 1", nothing, &TCommand::ChangeWidth, "0\r", kNoBox, width, 1},
      {"height 40000", nothing, &TCommand::ChangeHeight, "40000", 0, height, 480},
      {"height 32767", nothing, &TCommand::ChangeHeight, "32767", kNoBox, height, 32767},
      {"width 99999", nothing, &TCommand::ChangeWidth, "99999", 0, width, 640},
      {"start row at the height", nothing, &TCommand::ChangeStartRow, "480\r", 4, startRow, 0},
      {"end row at the height", [](TCommand& c) { c.EndRowPixel = 300; }, &TCommand::ChangeEndRow, "480\r", kNoBox, endRow, 480},
      {"end row above the height", [](TCommand& c) { c.EndRowPixel = 300; }, &TCommand::ChangeEndRow, "481\r", 4, endRow, 300},
      {"end row at the start row", [](TCommand& c) { c.StartRowPixel = 100; }, &TCommand::ChangeEndRow, "100\r", 7, endRow, 480},
      {"end column at the width", [](TCommand& c) { c.EndColPixel = 300; }, &TCommand::ChangeEndCol, "640\r", kNoBox, endCol, 640},
      {"end column above the width", nothing, &TCommand::ChangeEndCol, "641\r", 5, endCol, 640},
      {"start column at the end column", [](TCommand& c) { c.EndColPixel = 300; }, &TCommand::ChangeStartCol, "300\r", 6, startCol, 0},
      {"start column tested against the end before the width",
       [](TCommand& c) { c.EndColPixel = 700; }, &TCommand::ChangeStartCol, "700\r", 6, startCol, 0},
      {"start column beyond the width", [](TCommand& c) { c.EndColPixel = 900; }, &TCommand::ChangeStartCol, "700\r", 5, startCol, 0},
      {"start line above the height", nothing, &TCommand::ChangeStartLine, "481\r", 4, startLine, 0},
      {"start line at the end line", nothing, &TCommand::ChangeStartLine, "480\r", 6, startLine, 0},
      {"end line at the start line", [](TCommand& c) { c.StartLine = 100; }, &TCommand::ChangeEndLine, "100\r", 7, endLine, 480},
      {"start line 99999", nothing, &TCommand::ChangeStartLine, "99999", 0, startLine, 0},
      {"anti-aliasing 3.0", nothing, &TCommand::ChangeAntiA, "3\r", kNoBox, antiA, 3.0},
      {"anti-aliasing 3.1", nothing, &TCommand::ChangeAntiA, "3.1\r", 1, antiA, double(0.3f)},
      {"jitter 1.0", [](TCommand& c) { c.JitterValue = 0.5f; }, &TCommand::ChangeJitter, "1.0\r", kNoBox, jitter, 1.0},
      {"jitter 1.01", [](TCommand& c) { c.JitterValue = 0.5f; }, &TCommand::ChangeJitter, "1.01\r", 2, jitter, 0.5},
  };
  for (const Case& c : cases) {
    // An accepted value would change the limits for the rows after it, so each row gets a new
    // system.
    FreshSystem();
    c.before(Command);
    Screen shown;
    Type(100, c.typed);
    // The typing is over long before 1000, so this look happens only if a box keeps the editor
    // waiting.
    backend_->At(1000, [&] { shown = Pixels(); });
    backend_->Click(1100, 320, 228);     // O.K. of a box
    backend_->Click(2000, 400, 300, 1);  // cancels the next try
    (Command.*c.editor)();
    // The look and the answers run only where a box stops the editor.
    EXPECT_EQ(backend_->DropPending(), c.box == kNoBox ? 3u : 0u) << c.name;
    // For an accepted value shown is still empty, which WhichBox reports as kNoBox.
    EXPECT_EQ(WhichBox(shown), c.box) << c.name;
    EXPECT_EQ(c.value(Command), c.want) << c.name;
    EXPECT_EQ(Command.CommandChangesMade, c.box == kNoBox ? 1 : 0) << c.name;
  }
}

TEST_F(OptionSetTest, ASmallerHeightPullsTheWholeWindowIn) {
  Command.Line = 1;
  Command.StartLine = 300;
  Command.StartRowPixel = 300;
  Type(100, "200\r");
  Command.ChangeHeight();
  EXPECT_EQ(Command.Height, 200);
  // The rows are pulled in too, although Line is the setting switched on here: 300 becomes 199 and
  // 480 becomes 200 in both pairs.
  EXPECT_EQ(Command.EndLine, 200);
  EXPECT_EQ(Command.StartLine, 199);
  EXPECT_EQ(Command.EndRowPixel, 200);
  EXPECT_EQ(Command.StartRowPixel, 199);
}

TEST_F(OptionSetTest, AnAllocationFailureEndsTheProgramInItsOwnDirectory) {
  home_.Mount();
  // Starts in another directory, so that the change to VexdralPath can be seen.
  platform::dos_chdir("C:\\POV");
  FileMan.VexdralPath = "C:\\VEXDRAL";
  int status = -1;
  try {
    // Ending the program arrives here as an ExitRequest exception, which lets the test go on and
    // look at what was left behind. Without it status would stay at -1.
    Command.MallocError();
  } catch (const platform::ExitRequest& e) {
    status = e.status;
  }
  EXPECT_EQ(status, 1);
  // Graphics mode must be left, since the message is looked for on the text screen.
  EXPECT_FALSE(platform::ingraphmode());
  bool said = false;
  for (int row = 1; row <= 25; row++)
    said |= platform::textscreen_line(row).find("Malloc Memory Error!") != std::string::npos;
  EXPECT_TRUE(said);
  char cwd[100];
  ASSERT_NE(platform::dos_getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\VEXDRAL");
}

}  // namespace
