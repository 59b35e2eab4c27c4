// The field editors of the option form: limits and their error boxes, cancel,
// the follow-ups of the height editor, the output name, the number texts and
// fields that must not draw past their box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using Op = void (TCommand::*)();

// Input is queued on the backend's clock before an editor is called, since the editor keeps
// control until its entry ends. Keys or clicks queued after the call would come too late, so the
// tests set the whole script first, call the editor, then check Command.
class EditorTest : public testsupport::SystemTest {
 protected:
  // The screen goes down first and the menu over it. Tests that compare pixels repeat these two
  // calls in the same order to get back to a fresh form.
  void SetUpFixture() override {
    home_.Mount();
    Command.RealVersion = 2;
    Command.SetDefaults();
    Display.Screen();
    Command.ShowMenu();
  }
  // Script times are counted from here and not from 0, because the clock has moved on after each
  // editor or box that has run.
  uint64_t Now() const { return backend_->clock; }
  // Each character of `text` as a key, 30 ms apart, from t on ("\r" is Enter).
  void Keys(uint64_t t, const std::string& text) {
    // The character is captured by value, since the lambda runs long after the loop has moved on.
    // The cast keeps characters above 127 from becoming negative key codes. Five keys such as
    // "40000" arrive at t, t+30 and so on up to t+120, which callers must allow for when they
    // queue the next click.
    for (char ch : text) {
      backend_->At(t, [ch] { platform::key_input(static_cast<unsigned char>(ch)); });
      t += 30;
    }
  }
  // Both corners are included and the pixels run row by row, so two shots can be compared only if
  // taken with the same rectangle. 200,130 to 439,244 gives 240 x 115 = 27600 values.
  static std::vector<uint8_t> Region(int l, int t, int r, int b) {
    std::vector<uint8_t> out;
    for (int y = t; y <= b; y++)
      for (int x = l; x <= r; x++) out.push_back(static_cast<uint8_t>(testsupport::PixelAt(x, y)));
    return out;
  }
  // The window of an entry-error box as it shows on this screen.
  std::vector<uint8_t> BoxShot(Op box) {
    // The shot is filled by reference while the box is open. It is taken at +100 and the click
    // that closes the box comes at +200; the other way round it would show the form without the
    // box.
    std::vector<uint8_t> shot;
    backend_->At(Now() + 100, [&shot] { shot = Region(200, 130, 439, 244); });
    backend_->Click(Now() + 200, 320, 228);
    (Command.*box)();
    return shot;
  }
};

// One typed value: accepted with a stored value, or refused with a box (the
// entry then goes on and a right click cancels it, bringing the old value back).
struct LimitCase {
  const char* name;
  // Called as (Command.*edit)(), so each row names a TCommand method without arguments.
  Op edit;
  // Runs after SetDefaults, so a row states only the fields in which it differs from the defaults.
  std::function<void(TCommand&)> setup;
  // Without "\r" the editor must act by itself on the last key: "32767" is accepted and "32768"
  // refused at the fifth digit, with no Enter.
  const char* typed;
  Op box;  // nullptr: accepted
  // Returns double so that whole-number and float fields can share one table.
  std::function<double(const TCommand&)> value;
  double stored;  // after acceptance; after a refusal the value held before
};

// Boundary values sit on both sides of each rule. An end line or end row may equal the height of
// 480, while a start row may not. The box a refused row names also fixes which check answers when
// a value breaks two rules.
TEST_F(EditorTest, LimitsOfEveryEditor) {
  auto none = [](TCommand&) {};
  const LimitCase cases[] = {
      {"height 0 becomes 1", &TCommand::ChangeHeight, none, "0\r", nullptr,
       [](const TCommand& c) { return c.Height; }, 1},
      {"height 40000", &TCommand::ChangeHeight, none, "40000", &TCommand::EntryError32767,
       [](const TCommand& c) { return c.Height; }, 480},
      {"width 0 becomes 1", &TCommand::ChangeWidth, none, "0\r", nullptr,
       [](const TCommand& c) { return c.Width; }, 1},
      {"width 32767", &TCommand::ChangeWidth, none, "32767", nullptr,
       [](const TCommand& c) { return c.Width; }, 32767},
      {"slabs 32768", &TCommand::ChangeBoundings, none, "32768", &TCommand::EntryError32767,
       [](const TCommand& c) { return c.BoundingSlabsNumber; }, 25},
      {"start line 99999", &TCommand::ChangeStartLine, none, "99999",
       &TCommand::EntryError32767, [](const TCommand& c) { return c.StartLine; }, 0},
      {"start line over height", &TCommand::ChangeStartLine, none, "481\r",
       &TCommand::EntryErrorGreaterThanHeight, [](const TCommand& c) { return c.StartLine; }, 0},
      {"start line at end line", &TCommand::ChangeStartLine, none, "480\r",
       &TCommand::EntryErrorStartGEnd, [](const TCommand& c) { return c.StartLine; }, 0},
      {"end line over height", &TCommand::ChangeEndLine, none, "481\r",
       &TCommand::EntryErrorGreaterThanHeight, [](const TCommand& c) { return c.EndLine; }, 480},
      {"end line at start line", &TCommand::ChangeEndLine,
       [](TCommand& c) { c.StartLine = 100; }, "100\r", &TCommand::EntryErrorEndLStart,
       [](const TCommand& c) { return c.EndLine; }, 480},
      {"start row at height", &TCommand::ChangeStartRow, none, "480\r",
       &TCommand::EntryErrorGreaterThanHeight, [](const TCommand& c) { return c.StartRowPixel; },
       0},
      {"start row at end row", &TCommand::ChangeStartRow,
       [](TCommand& c) { c.EndRowPixel = 300; }, "300\r", &TCommand::EntryErrorStartGEnd,
       [](const TCommand& c) { return c.StartRowPixel; }, 0},
      {"end row at height", &TCommand::ChangeEndRow, [](TCommand& c) { c.EndRowPixel = 100; },
       "480\r", nullptr, [](const TCommand& c) { return c.EndRowPixel; }, 480},
      {"end row at start row", &TCommand::ChangeEndRow,
       [](TCommand& c) { c.StartRowPixel = 50; }, "50\r", &TCommand::EntryErrorEndLStart,
       [](const TCommand& c) { return c.EndRowPixel; }, 480},
      {"start col at end col before width", &TCommand::ChangeStartCol,
       [](TCommand& c) {
         // With these two values, 100 breaks both rules: it is not below the end column and it is
         // beyond the width of 50. The expected box shows that the end column is checked first.
         c.Width = 50;
         c.EndColPixel = 100;
       },
       "100\r", &TCommand::EntryErrorStartGEnd, [](const TCommand& c) { return c.StartColPixel; },
       0},
      {"start col over width", &TCommand::ChangeStartCol,
       [](TCommand& c) {
         // Same setting as the row above, but 60 is below the end column of 100. It passes that
         // check and is stopped by the width of 50.
         c.Width = 50;
         c.EndColPixel = 100;
       },
       "60\r", &TCommand::EntryErrorGreaterThanWidth,
       [](const TCommand& c) { return c.StartColPixel; }, 0},
      {"end col at width", &TCommand::ChangeEndCol, [](TCommand& c) { c.EndColPixel = 10; },
       "640\r", nullptr, [](const TCommand& c) { return c.EndColPixel; }, 640},
      {"end col over width", &TCommand::ChangeEndCol, none, "641\r",
       &TCommand::EntryErrorGreaterThanWidth, [](const TCommand& c) { return c.EndColPixel; },
       640},
      {"end col at start col", &TCommand::ChangeEndCol,
       [](TCommand& c) { c.StartColPixel = 20; }, "20\r", &TCommand::EntryErrorEndLStart,
       [](const TCommand& c) { return c.EndColPixel; }, 640},
      {"quality ends after one digit", &TCommand::ChangeRenderQuality, none, "7", nullptr,
       [](const TCommand& c) { return c.Quality; }, 7},
      {"rays", &TCommand::ChangeNumOfRays, none, "5", nullptr,
       [](const TCommand& c) { return c.RaysNumber; }, 5},
      {"anti-alias 3", &TCommand::ChangeAntiA, none, "3\r", nullptr,
       [](const TCommand& c) { return c.AntiAliasingValue; }, 3.0},
      {"anti-alias 3.1", &TCommand::ChangeAntiA, none, "3.1\r", &TCommand::EntryError30,
       [](const TCommand& c) { return c.AntiAliasingValue; }, 0.3f},
      {"jitter 1", &TCommand::ChangeJitter, [](TCommand& c) { c.JitterValue = 0.5f; }, "1\r",
       nullptr, [](const TCommand& c) { return c.JitterValue; }, 1.0},
      {"jitter 1.01", &TCommand::ChangeJitter, none, "1.01\r", &TCommand::EntryError10,
       [](const TCommand& c) { return c.JitterValue; }, 1.0},
      {"clock 9999999", &TCommand::ChangeClock, none, "9999999", nullptr,
       [](const TCommand& c) { return c.ClockValue; }, 9999999.0},
      {"symbols 99999", &TCommand::ChangeSymbols, none, "99999", nullptr,
       [](const TCommand& c) { return c.Symbols; }, 99999},
      {"buffer 999", &TCommand::ChangeBuffer, none, "999", nullptr,
       [](const TCommand& c) { return c.BufferValue; }, 999},
  };
  for (const LimitCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Without a full reset, a value or a change flag of 1 left by an accepted row would spoil the
    // next refused one.
    Command.SetDefaults();
    k.setup(Command);
    std::vector<uint8_t> want;
    // The reference is made by opening the expected box directly, before the form is redrawn. The
    // box has then come and gone by the time the editor starts on a clean screen.
    if (k.box) want = BoxShot(k.box);
    Display.Screen();
    Command.ShowMenu();

    std::vector<uint8_t> seen;
    // Read only now, because BoxShot has let the clock run on.
    const uint64_t t = Now() + 100;
    Keys(t, k.typed);
    if (k.box) {
      // Refused texts have at most five keys, the last at t+120, so the box has time to appear.
      // The shot must come before the click at t+700 that closes it, and the cancelling click only
      // after that, when the editor is back in its entry.
      backend_->At(t + 600, [&seen] { seen = Region(200, 130, 439, 244); });
      backend_->Click(t + 700, 320, 228);      // the box's O.K.
      backend_->Click(t + 1400, 10, 10, 1);   // the entry goes on: cancel it
    }
    (Command.*k.edit)();
    if (k.box) {
      // Both shots cover the same window, so equality shows that the right box came up and not
      // merely some box.
      EXPECT_TRUE(seen == want) << "the expected box did not show";
      EXPECT_EQ(Command.CommandChangesMade, 0);
    } else {
      EXPECT_EQ(Command.CommandChangesMade, 1);
    }
    // Compared as float because some fields are float: a stored 0.3f widened to double is not 0.3.
    // The largest whole number here, 9999999, is still exact in a float.
    EXPECT_FLOAT_EQ(static_cast<float>(k.value(Command)), static_cast<float>(k.stored));
  }
}

// The fifth digit raises the box without Enter. The result of 300 also shows that the refused
// digits are dropped and not put in front of the new ones.
TEST_F(EditorTest, RefusedHeightKeepsTheFieldInEntryMode) {
  const uint64_t t = Now() + 100;
  Keys(t, "40000");
  backend_->Click(t + 600, 320, 228);  // O.K. of the range box
  Keys(t + 1300, "300\r");             // typed at once, no new click on the field
  Command.ChangeHeight();
  EXPECT_EQ(Command.Height, 300);
  EXPECT_EQ(Command.CommandChangesMade, 1);
}

TEST_F(EditorTest, CancelKeepsTheValueAndTheFlag) {
  struct {
    Op edit;
    int cancel;  // 27 Escape, or -1 right click
  } cases[] = {{&TCommand::ChangeWidth, 27}, {&TCommand::ChangeClock, -1},
               {&TCommand::ChangeOutputFile, 27}, {&TCommand::ChangeStartLine, -1}};
  // "12" would be a valid entry for these fields, so only the cancel can keep it out. All four
  // values are checked after each case, whichever editor ran.
  for (const auto& k : cases) {
    Command.SetDefaults();
    const uint64_t t = Now() + 100;
    // The second key comes at t+30, well before the cancel at t+200, so there is a half-typed
    // entry to throw away.
    Keys(t, "12");
    if (k.cancel == 27)
      Keys(t + 200, "\x1b");
    else
      backend_->Click(t + 200, 600, 300, 1);
    (Command.*k.edit)();
    EXPECT_EQ(Command.Width, 640);
    EXPECT_EQ(Command.ClockValue, 0.0f);
    EXPECT_STREQ(Command.OutputFileName, "DATA.TGA");
    EXPECT_EQ(Command.StartLine, 0);
    EXPECT_EQ(Command.CommandChangesMade, 0);
  }
}

TEST_F(EditorTest, HeightEditorMovesTheRenderWindow) {
  // A cancelled entry still lifts an end line below the height.
  Command.EndLine = 300;
  // Escape alone: the height stays at 480, yet the end line is moved from 300 to 480.
  Keys(Now() + 100, "\x1b");
  Command.ChangeHeight();
  EXPECT_EQ(Command.EndLine, 480);

  // The end line follows a growing height; the end row does not.
  Command.SetDefaults();
  Keys(Now() + 100, "600\r");
  Command.ChangeHeight();
  EXPECT_EQ(Command.EndLine, 600);
  EXPECT_EQ(Command.EndRowPixel, 480);

  // A smaller height pulls the window in.
  Command.SetDefaults();
  // With a height of 200 the old start line of 300 would lie outside the picture. It ends at 199,
  // one below the new end line, so that at least one line is left to render.
  Command.StartLine = 300;
  Keys(Now() + 100, "200\r");
  Command.ChangeHeight();
  EXPECT_EQ(Command.EndLine, 200);
  EXPECT_EQ(Command.StartLine, 199);
  EXPECT_EQ(Command.EndRowPixel, 200);
}

TEST_F(EditorTest, HeightEditorKeepsTheStartBelowTheSmallestHeightAFileCanGive) {
  // "+H-2147483648" in an option file, then a cancelled entry: the start line
  // cannot go one below that height and is held at it, not wrapped round.
  Command.Height = INT32_MIN;
  // One less than INT32_MIN does not fit in 32 bits. Wrapped, it would be 2147483647, far above
  // the end line.
  Keys(Now() + 100, "\x1b");
  Command.ChangeHeight();
  EXPECT_EQ(Command.Height, INT32_MIN);
  EXPECT_LE(Command.StartLine, Command.EndLine);
  EXPECT_EQ(Command.StartLine, INT32_MIN);
}

TEST_F(EditorTest, OutputNameTakesTheExtensionOfItsType) {
  struct {
    int16_t type;
    const char* ext;
    // "test.xyz" ends without Enter. The typed extension never counts: the name is cut at its
    // first dot, so "a.b.c" gives "A", and colon, backslash, space, "*" and "?" are dropped, so
    // "C:\p i*?c" gives "CPIC".
    const char* typed;
    const char* want;
  } cases[] = {{1, ".TGA", "test.xyz", "TEST.TGA"},
               {3, ".RAW", "scene\r", "SCENE.RAW"},
               {2, ".DMP", "a.b.c\r", "A.DMP"},
               {1, ".TGA", "C:\\p i*?c\r", "CPIC.TGA"}};
  for (const auto& k : cases) {
    // Type and extension text are separate fields and are set here as a matching pair, because the
    // name editor is called directly.
    Command.OutputFileType = k.type;
    Command.OutputFileString = k.ext;
    Keys(Now() + 100, k.typed);
    Command.ChangeOutputFile();
    EXPECT_STREQ(Command.OutputFileName, k.want);
  }
}

TEST_F(EditorTest, VersionSwitchNeedsPovRay2) {
  // With RealVersion 1 the call changes nothing and leaves the flag at 0. With 2, each call
  // switches VersionNum between 2 and 1.
  Command.RealVersion = 1;
  Command.ChangeVersion();
  EXPECT_EQ(Command.VersionNum, 2);
  EXPECT_EQ(Command.CommandChangesMade, 0);
  Command.RealVersion = 2;
  Command.ChangeVersion();
  EXPECT_EQ(Command.VersionNum, 1);
  EXPECT_EQ(Command.CommandChangesMade, 1);
  Command.ChangeVersion();
  EXPECT_EQ(Command.VersionNum, 2);
}

TEST(FormTexts, SevenDigitsAndTheirPoint) {
  // The value is 0.digits times ten to the power p: 12.5 is 0.125 x 10^2, so p is 2, and 0.05
  // gives -1. Zero is a case of its own with p 1. 99999995 rounds up past seven nines, so the
  // digits become 1000000 and p grows from 8 to 9.
  struct {
    double value;
    const char* digits;
    int p;
  } cases[] = {{0.3, "3000000", 0},      {1.0, "1000000", 1},      {2.5, "2500000", 1},
               {0.0, "0000000", 1},      {12.5, "1250000", 2},     {9999999.0, "9999999", 7},
               {0.05, "5000000", -1},    {2.0 / 3.0, "6666667", 0}, {99999995.0, "1000000", 9}};
  for (const auto& k : cases) {
    // Seven digits and the closing zero.
    char digits[8];
    // No case expects 99, so a p that was never written fails the test.
    int p = 99;
    ASSERT_TRUE(formkit::SevenDigits(k.value, digits, &p)) << k.value;
    EXPECT_STREQ(digits, k.digits) << k.value;
    EXPECT_EQ(p, k.p) << k.value;
  }
  char digits[8];
  int p;
  // Negative and infinite values have no seven-digit form and are refused through the return
  // value.
  EXPECT_FALSE(formkit::SevenDigits(-1.0, digits, &p));
  EXPECT_FALSE(formkit::SevenDigits(std::numeric_limits<double>::infinity(), digits, &p));
}

TEST(FormTexts, WholeNumbersFitTheirField) {
  // A number that fits is written out in full. Otherwise it takes the exponent form, with one
  // decimal if there is room: 123456 becomes "1.2E5", but "-2.1E9" needs six places, so five leave
  // "-2E9". Where even that is too long, as with 12 in one place, a "*" stands for it.
  struct {
    long value;
    int room;
    const char* want;
  } cases[] = {{480, 5, "480"},      {32767, 5, "32767"},     {123456, 5, "1.2E5"},
               {2147483647, 5, "2.1E9"}, {-2147483647, 5, "-2E9"}, {-5, 5, "-5"},
               {1000, 3, "1E3"},      {12, 1, "*"},            {1234567, 7, "1234567"}};
  for (const auto& k : cases) {
    std::string got = formkit::FitWhole(k.value, k.room);
    EXPECT_EQ(got, k.want) << k.value;
    EXPECT_LE(static_cast<int>(got.size()), k.room);
  }
}

TEST(FormTexts, PathsAreShortenedAfter18Characters) {
  // The first 4 characters, "..." and the last 12 make 19. A path of exactly 19 therefore changes
  // without getting shorter, while the 23 characters here lose four.
  EXPECT_EQ(formkit::ShortPath("C:\\POV\\INCLUDE\\TEXTURES"), "C:\\P...UDE\\TEXTURES");
  EXPECT_EQ(formkit::ShortPath("C:\\POV\\INCLUDE\\ABC"), "C:\\POV\\INCLUDE\\ABC");  // 18
  EXPECT_EQ(formkit::ShortPath("C:\\POV\\INCLUDE\\ABCD"), "C:\\P...INCLUDE\\ABCD");  // 19
  EXPECT_EQ(formkit::ShortPath(""), "");
}

// Values a DEF file may bring, far wider than their field: each is drawn
// inside its box of the form and nowhere else.
TEST_F(EditorTest, WideValuesStayInsideTheirBox) {
  struct {
    const char* name;
    // Writes the field directly and so gets round the limits that the editors apply to typed
    // input.
    std::function<void(TCommand&)> set;
    Op show;
    int l, t, r, b;  // the value box on the form
  } cases[] = {
      {"height", [](TCommand& c) { c.Height = 2147483647; }, &TCommand::ShowHeight, 572, 64, 625,
       82},
      {"width", [](TCommand& c) { c.Width = -2147483647; }, &TCommand::ShowWidth, 457, 64, 512,
       82},
      {"slabs", [](TCommand& c) { c.BoundingSlabsNumber = 1234567; }, &TCommand::ShowBoundings,
       576, 156, 625, 169},
      {"end col", [](TCommand& c) { c.EndColPixel = 99999999; }, &TCommand::ShowEndCol, 576, 256,
       625, 269},
      {"quality", [](TCommand& c) { c.Quality = 12345; }, &TCommand::ShowRenderQuality, 607, 91,
       625, 105},
      {"anti-alias big", [](TCommand& c) { c.AntiAliasingValue = 1e9f; }, &TCommand::ShowAntiA,
       562, 109, 625, 124},
      {"anti-alias small", [](TCommand& c) { c.AntiAliasingValue = 0.0001f; },
       &TCommand::ShowAntiA, 562, 109, 625, 124},
      {"jitter negative", [](TCommand& c) { c.JitterValue = -123.456f; }, &TCommand::ShowJitter,
       562, 141, 625, 154},
      {"clock huge", [](TCommand& c) { c.ClockValue = 3e30f; }, &TCommand::ShowClock, 379, 174,
       444, 191},
      {"clock nan", [](TCommand& c) { c.ClockValue = std::nanf(""); }, &TCommand::ShowClock, 379,
       174, 444, 191},
      {"output path", [](TCommand& c) { c.OutputFileNamePath = std::string(99, 'X').c_str(); },
       &TCommand::ShowOutputFilePath, 284, 257, 442, 271},
      {"library slot", [](TCommand& c) { c.LibraryPath10 = std::string(99, 'Y').c_str(); },
       &TCommand::ShowLib10, 283, 419, 442, 431},
      {"display type", [](TCommand& c) { c.DisplayType = 99; }, &TCommand::ShowDisplay, 349, 90,
       440, 106},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case starts from a form showing the default value, so what an earlier case drew cannot
    // hide or add changes.
    Command.SetDefaults();
    Display.Screen();
    Command.ShowMenu();
    // Between the two shots only the one Show method draws, so every differing pixel is its work.
    const std::vector<uint8_t> before = testsupport::Pixels();
    k.set(Command);
    (Command.*k.show)();
    const std::vector<uint8_t> after = testsupport::Pixels();
    int outside = 0, inside = 0;
    for (int y = 0; y < 480; y++) {
      for (int x = 0; x < 640; x++) {
        const bool changed = before[y * 640 + x] != after[y * 640 + x];
        // The box edges count as inside, matching the inclusive corners in the table.
        const bool in = x >= k.l && x <= k.r && y >= k.t && y <= k.b;
        if (changed && !in) outside++;
        if (changed && in) inside++;
      }
    }
    EXPECT_EQ(outside, 0);
    // Without this, a Show method that drew nothing at all would pass the check for pixels
    // outside.
    EXPECT_GT(inside, 0) << "the field was not redrawn";
  }
}

}  // namespace
