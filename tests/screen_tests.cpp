// The main screen, the drawing widgets, pop-up windows and message boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "backends/png.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/machine_internal.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "tests/support.h"

using testsupport::PixelAt;
using testsupport::Pixels;
using testsupport::SystemTest;

namespace {

// Drawing goes to the 640 by 480 framebuffer that PixelAt and Pixels read back as colour indexes.
// Fill gives a plain ground for checking what a widget draws; Pattern gives a ground on which
// misplaced restores show up.
class ScreenTest : public SystemTest {
 protected:
  void Fill(int color) {
    platform::setfillstyle(platform::SOLID_FILL, color);
    platform::bar(0, 0, 639, 479);
  }
  // Fills the screen with a pattern so that a restore shows every pixel.
  void Pattern() {
    // Neighbours differ by 7 across and by 3 down, modulo 16, so a restore that is off by one
    // pixel in either direction shows: (0, 0) is 0, (1, 0) is 7, (0, 1) is 3.
    for (int y = 0; y < 480; y++)
      for (int x = 0; x < 640; x++) platform::putpixel(x, y, (x * 7 + y * 3) % 16);
  }
};

// The four numbers are the two corners, both drawn on, not a position and a size: columns 100 to
// 120, rows 100 to 110. The cases pin which of the two colours wins where the light and dark edges
// meet.
TEST_F(ScreenTest, BorderBoxHasTwoPixelEdges) {
  Fill(1);
  Display.BorderBox(100, 100, 120, 110, 7, 8);
  struct Case {
    int x, y, color;
  } cases[] = {
      {100, 100, 7}, {101, 101, 7}, {100, 110, 7},  // outer bottom-left corner stays c1
      {101, 110, 8}, {120, 100, 7}, {120, 101, 8},  // the right edge starts one below the top
      {120, 110, 8}, {119, 109, 8}, {102, 109, 8},  // inner bottom line from x + 2
      {101, 109, 7}, {119, 101, 7}, {119, 102, 8},  // inner right line from y + 2
      {110, 105, 1}, {102, 102, 1},                 // the inside is untouched
  };
  for (const Case& c : cases) EXPECT_EQ(PixelAt(c.x, c.y), c.color) << c.x << "," << c.y;
}

// The first colour keeps both ends of the top and left edges, so the second starts one pixel in:
// at x = 11 on the bottom row and at y = 11 on the right column.
TEST_F(ScreenTest, LineBoxHasOnePixelEdges) {
  Fill(1);
  Display.LineBox(10, 10, 20, 15, 3, 9);
  EXPECT_EQ(PixelAt(10, 10), 3);
  EXPECT_EQ(PixelAt(20, 10), 3);
  EXPECT_EQ(PixelAt(10, 15), 3);
  EXPECT_EQ(PixelAt(11, 15), 9);
  EXPECT_EQ(PixelAt(20, 11), 9);
  EXPECT_EQ(PixelAt(20, 15), 9);
  EXPECT_EQ(PixelAt(11, 11), 1);
}

TEST_F(ScreenTest, ButtonCaptionSitsOverItsShadow) {
  Fill(1);
  Display.ShowButton(11, 399, 59, 20, "NEW");
  // Face in dark grey, white outer ring at the top, light grey at the bottom.
  EXPECT_EQ(PixelAt(11, 399), 15);
  // A button takes a width and a height, and its last column and row lie at X + W and Y + H: 11 +
  // 59 = 70 and 399 + 20 = 419.
  EXPECT_EQ(PixelAt(70, 419), 7);
  EXPECT_EQ(PixelAt(13, 401), 8);
  // tw = 24, th = 8: caption at (11 + 4 + 13, 399 + 3 + 4), shadow 2 right and down.
  int caption = 0, shadow = 0;
  // The caption is counted, not compared glyph by glyph: three characters of 8 by 8 make the 24 by
  // 8 area. The caption hides part of the shadow that lies under it, hence the lower limit for the
  // shadow below.
  for (int y = 406; y < 406 + 8; y++)
    for (int x = 28; x < 28 + 24; x++) caption += PixelAt(x, y) == Display.MColor1;
  for (int y = 408; y < 408 + 10; y++)
    for (int x = 30; x < 30 + 26; x++) shadow += PixelAt(x, y) == Display.Shadow;
  EXPECT_GT(caption, 10);
  EXPECT_GT(shadow, 5);
  // Nothing of the caption outside its box.
  for (int x = 13; x < 28; x++) EXPECT_NE(PixelAt(x, 409), Display.MColor1) << x;
}

TEST_F(ScreenTest, PushButtonTakesAQuarterSecondAndEndsRaised) {
  Fill(1);
  Display.ShowButton(130, 419, 60, 20, "RUN POV");
  auto raised = Pixels();
  // This clock is the backend's own, the one that scripted clicks are timed by, so the quarter
  // second is measured on it and not in real time.
  uint64_t before = backend_->clock;
  Display.PushButton(130, 419, 60, 20, "RUN POV");
  EXPECT_GE(backend_->clock - before, 250u);
  // The whole screen is compared, so a pressed look left behind, or a pixel touched outside the
  // button, fails here.
  EXPECT_EQ(Pixels(), raised);
}

TEST_F(ScreenTest, StatusLineShowsTextAndBlanks) {
  Display.Screen();
  Display.StatusLine("SAVING DEF FILE... ");
  int text = 0;
  // The text is 19 characters with its trailing blank, 8 pixels each, so it spans columns 117 to
  // 268.
  for (int x = 117; x < 117 + 19 * 8; x++)
    for (int y = 455; y < 463; y++) text += PixelAt(x, y) == Display.MColor5;
  EXPECT_GT(text, 50);
  Display.StatusLine("");
  // An empty text must still clear the whole field, from just right of the divider at 113 to
  // column 628. ASSERT stops at the first wrong pixel; EXPECT could report up to 515 * 19 of them.
  for (int x = 114; x <= 628; x++)
    for (int y = 449; y <= 467; y++) ASSERT_EQ(PixelAt(x, y), Display.MColor2) << x << "," << y;
  EXPECT_EQ(PixelAt(113, 455), Display.MColor4);  // the divider stays
}

TEST_F(ScreenTest, MainScreenMatchesTheGoldenPicture) {
  // The version decides the colour of some labels, so the picture holds for version 2 only and the
  // test must set it before drawing.
  Command.VersionNum = 2;
  Display.Screen();
  std::string golden = std::string(VEXDRAL_SOURCE_DIR) + "/tests/golden/main_screen.png";
  // With the variable set, to whatever value, the present screen replaces the golden file and the
  // comparison below then reads back what was just written. Look at the new picture before keeping
  // it.
  if (std::getenv("VEXDRAL_WRITE_GOLDEN")) {
    std::string err;
    ASSERT_TRUE(backends::write_png_indexed(golden, platform::framebuffer(), 640, 480, &err)) << err;
  }
  std::vector<uint8_t> want;
  int w = 0, h = 0;
  std::string err;
  ASSERT_TRUE(backends::read_png_indexed(golden, &want, &w, &h, &err)) << err;
  // The size must be settled before the loop, which indexes the golden pixels by the length of the
  // screen's.
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  auto got = Pixels();
  int differ = 0, first = -1;
  for (size_t i = 0; i < got.size(); i++)
    if (got[i] != want[i]) {
      if (first < 0) first = static_cast<int>(i);
      differ++;
    }
  // The index runs row by row, so index 641 is reported as (1, 1).
  EXPECT_EQ(differ, 0) << "first difference at (" << first % 640 << ", " << first / 640 << ")";
}

// Areas that follow the colour scheme are compared with the fields of Display, and those of a
// fixed colour with a number. When the golden picture differs, the names here help to tell which
// area has moved or changed colour.
TEST_F(ScreenTest, MainScreenAreasHaveTheirColours) {
  Display.Screen();
  struct Case {
    int x, y, color;
    const char* what;
  } cases[] = {
      {5, 5, 0, "background"},
      {0, 0, Display.MColor4, "outer frame, top left"},
      {639, 479, Display.MColor2, "outer frame, bottom right"},
      {600, 20, Display.MColor2, "title bar face"},
      {10, 10, Display.MColor3, "title bar light edge"},
      {629, 28, Display.MColor4, "title bar dark edge"},
      {400, 45, Display.MColor2, "menu bar face"},
      {300, 458, Display.MColor2, "status bar face"},
      {113, 458, Display.MColor4, "status divider"},
      {300, 150, Display.CColor2, "option form face"},
      {447, 300, Display.CColor4, "column divider"},
      {100, 200, 0, "file list"},
      {100, 390, 0, "page arrow row"},
      {11, 70, Display.FColor2, "file side face"},
      {10, 300, Display.FColor3, "file side light edge"},
      {100, 75, Display.FColor4, "under the drive row"},
      {457, 64, 7, "width box"},
      {512, 82, 8, "width box dark corner"},
      {283, 419, 7, "tenth library path box"},
      {263, 90, Display.CColor3, "display group frame"},
      {279, 123, Display.CColor4, "display group frame, dark corner"},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelAt(c.x, c.y), c.color) << c.what;
}

TEST_F(ScreenTest, VersionTwoLabelsGreyOutForVersionOne) {
  // Counts the pixels of one colour in the label's area, 11 characters wide and 8 rows high.
  auto count = [](int color) {
    int n = 0;
    for (int y = 180; y < 188; y++)  // "CLOCK VALUE" at (288, 180)
      for (int x = 288; x < 288 + 11 * 8; x++) n += PixelAt(x, y) == color;
    return n;
  };
  Command.VersionNum = 2;
  Display.Screen();
  int bright = count(Display.CColor1);
  EXPECT_GT(bright, 20);
  EXPECT_EQ(count(8), 0);
  Command.VersionNum = 1;
  Display.Screen();
  // The same number of pixels, now in colour 8: the label keeps its shape and place, and only its
  // colour changes. The zero count of colour 8 above shows that none of these come from the face
  // behind it.
  EXPECT_EQ(count(8), bright);
  EXPECT_EQ(count(Display.CColor1), 0);
  // A label of both versions keeps its colour.
  int width = 0;
  for (int x = 397; x < 397 + 48; x++)
    for (int y = 70; y < 78; y++) width += PixelAt(x, y) == Display.CColor1;
  EXPECT_GT(width, 10);
}

TEST_F(ScreenTest, ScreenEndsWithTheArrowPointer) {
  Display.Screen();
  EXPECT_EQ(mouse.hotx, gdef.hotx);
  EXPECT_EQ(mouse.hoty, gdef.hoty);
}

// --- The kept face of the main screen ---

// Everything Screen() leaves: the pixels; the graphics settings, the last
// error and the changed area; the pointer, as the system and the driver see it.
struct ScreenAfter {
  // Pixels and settings are kept apart because the tests count differing pixels but compare the
  // settings as a whole.
  std::vector<uint8_t> pixels;
  std::vector<int> settings;
};

// Call it once after a draw: it takes the changed area and the last error, which are then no
// longer there for a second call. A new setting that Screen() affects belongs in this list, or the
// comparisons will not notice it.
ScreenAfter After() {
  const platform::GraphicsState& g = platform::machine().graphics;
  const platform::MouseDriverState& m = platform::machine().mouse;
  const platform::ScreenRect d = platform::framebuffer_take_damage();
  std::vector<int> s = {g.color,    g.bkcolor, g.fill_pattern, g.fill_color,
                        g.cx,       g.cy,      g.font,         g.direction,
                        g.charsize, g.multx,   g.divx,         g.multy,
                        g.divy,     g.horiz,   g.vert,         platform::graphresult(),
                        d.x1,       d.y1,      d.x2,           d.y2,
                        m.show,     m.hot_x,   m.hot_y,        mouse.visible,
                        mouse.hotx, mouse.hoty};
  s.insert(s.end(), m.image.begin(), m.image.end());
  return {Pixels(), s};
}

// Counts differing pixels up to the end of the shorter list. Zero serves as proof that two draws
// agree, a positive count as proof that an input shows.
int Differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

// What the screen had been set to before Screen() starts: nothing of it is
// an input of the face, all of it is what the face's settings must leave as a
// full draw leaves it.
struct Entry {
  bool pointerShown;
  int color, fill, x, y, direction, size;
};
// The two entries differ in each field. A setting that a put-back face forgot to set might match
// the full draw by chance from one entry, but hardly from both.
constexpr Entry kEntries[] = {
    {true, 14, 3, 17, 23, platform::VERT_DIR, 2},
    {false, 5, 12, 600, 1, platform::HORIZ_DIR, 0},
};

// Text justification, the stroked font, the colours and the version are left alone on purpose:
// they are inputs of the face, and EachInputOfTheFaceIsOneOfItsKey changes them itself.
void Enter(const Entry& e) {
  if (e.pointerShown)
    mouse.Show();
  else
    mouse.Hide();
  platform::setcolor(e.color);
  platform::setfillstyle(platform::EMPTY_FILL, e.fill);
  platform::moveto(e.x, e.y);
  platform::settextstyle(platform::DEFAULT_FONT, e.direction, e.size);
  platform::setusercharsize(3, 1, 2, 1);
  platform::setbkcolor(9);
  // These two come last and their results are dropped, so that the changed area and the error seen
  // by After() come from Screen() and not from the calls above.
  platform::framebuffer_take_damage();
  platform::graphresult();
}

// Screen() from the entry, with the face it finds kept and then with none.
std::pair<ScreenAfter, ScreenAfter> KeptAndFull(const Entry& e) {
  // The caller must have drawn the screen before, or there is no kept face to find. Entering again
  // before the second draw gives both draws the same start; without it the second would begin with
  // the settings the first one left.
  Enter(e);
  Display.Screen();
  ScreenAfter kept = After();
  Display.ForgetScreenFace();
  Enter(e);
  Display.Screen();
  return {kept, After()};
}

TEST_F(ScreenTest, APutBackFaceLeavesAllThatAFullDrawLeaves) {
  for (bool stroked : {true, false}) {
    platform::setstrokedfontenabled(stroked);
    for (const Entry& e : kEntries) {
      // Forgetting first makes the kept face one drawn under the present font setting, and not one
      // left from an earlier round.
      Display.ForgetScreenFace();
      Display.Screen();  // kept
      auto [kept, full] = KeptAndFull(e);
      EXPECT_EQ(Differ(kept.pixels, full.pixels), 0) << stroked << e.pointerShown;
      EXPECT_EQ(kept.settings, full.settings) << stroked << e.pointerShown;
      EXPECT_EQ(mouse.hotx, gdef.hotx);
    }
  }
}

// Each input of the face changed in turn, from two starting points: the
// screen then shown must be the one a full draw gives, and where the input
// shows, a new one.
TEST_F(ScreenTest, EachInputOfTheFaceIsOneOfItsKey) {
  // A colour marked as not showing must still give equal kept and full screens; it is only spared
  // the check that the picture changes. A new colour of the scheme needs a row here.
  struct Colour {
    const char* what;
    int16_t TDisplay::*member;
    bool shows;
  };
  static const Colour colours[] = {
      {"FColor1", &TDisplay::FColor1, false}, {"FColor2", &TDisplay::FColor2, true},
      {"FColor3", &TDisplay::FColor3, true},  {"FColor4", &TDisplay::FColor4, true},
      {"FColor5", &TDisplay::FColor5, false}, {"FColor6", &TDisplay::FColor6, false},
      {"MColor1", &TDisplay::MColor1, true},  {"MColor2", &TDisplay::MColor2, true},
      {"MColor3", &TDisplay::MColor3, true},  {"MColor4", &TDisplay::MColor4, true},
      {"MColor5", &TDisplay::MColor5, false}, {"MColor6", &TDisplay::MColor6, false},
      {"CColor1", &TDisplay::CColor1, true},  {"CColor2", &TDisplay::CColor2, true},
      {"CColor3", &TDisplay::CColor3, true},  {"CColor4", &TDisplay::CColor4, true},
      {"CColor5", &TDisplay::CColor5, false}, {"CColor6", &TDisplay::CColor6, false},
      {"Shadow", &TDisplay::Shadow, true},
  };
  struct Input {
    std::string what;
    std::function<void()> change;
    bool shows;
  };
  std::vector<Input> inputs;
  for (const Colour& c : colours) {
    const auto member = c.member;
    // Adding 5 modulo 16 gives another colour within 0 to 15: 7 becomes 12, and 12 becomes 1.
    inputs.push_back({c.what, [member] { Display.*member = (Display.*member + 5) % 16; }, c.shows});
  }
  inputs.push_back(
      {"VersionNum", [] { Command.VersionNum = Command.VersionNum == 1 ? 2 : 1; }, true});
  // The setting is read when the change runs, not when the list is built, so the same input turns
  // the font off from one start and on from the other.
  inputs.push_back({"stroked font",
                    [] { platform::setstrokedfontenabled(!platform::strokedfontavailable()); },
                    true});
  const struct {
    const char* what;
    int horiz, vert;
  } justifications[] = {
      {"text centred", platform::CENTER_TEXT, platform::TOP_TEXT},
      {"text at the bottom", platform::LEFT_TEXT, platform::BOTTOM_TEXT},
      {"text right, centred across", platform::RIGHT_TEXT, platform::CENTER_TEXT}};
  for (const auto& j : justifications) {
    const int horiz = j.horiz, vert = j.vert;
    inputs.push_back({j.what, [horiz, vert] { platform::settextjustify(horiz, vert); }, true});
  }

  // Holds the colours in the order of the table, so that entry i can be put back through the
  // member of row i.
  std::vector<int16_t> scheme;
  for (const Colour& c : colours) scheme.push_back(Display.*c.member);
  const struct {
    int16_t version;
    bool stroked;
  } starts[] = {{2, true}, {1, false}};
  for (const auto& start : starts) {
    for (const Input& input : inputs) {
      // Each round begins by undoing the one before: colours, version, font and justification all
      // go back to the start, so just one input differs from the kept face.
      for (size_t i = 0; i < scheme.size(); i++) Display.*colours[i].member = scheme[i];
      Command.VersionNum = start.version;
      platform::setstrokedfontenabled(start.stroked);
      platform::settextjustify(platform::LEFT_TEXT, platform::TOP_TEXT);
      Display.ForgetScreenFace();
      Display.Screen();  // the face kept is the one of the start
      const std::vector<uint8_t> before = Pixels();
      input.change();
      // The first Screen() in here meets a face kept for the old input. If the key left that input
      // out, the old face would be put back and differ from the full draw that follows.
      auto [kept, full] = KeptAndFull(kEntries[0]);
      const std::string what = input.what + " from version " + std::to_string(start.version);
      EXPECT_EQ(Differ(kept.pixels, full.pixels), 0) << what;
      EXPECT_EQ(kept.settings, full.settings) << what;
      if (input.shows) {
        // Guards the test itself: if the change did not alter the picture, equal kept and full
        // screens would prove nothing about the key.
        EXPECT_GT(Differ(before, full.pixels), 0) << what;
      }
    }
  }
}

// --- Pop-up windows ---

TEST_F(ScreenTest, PopupRestoresWindowAndShadowPixelForPixel) {
  Pattern();
  auto before = Pixels();
  TPopup p;
  p.DisplayWindow(200, 150, 100, 60);
  EXPECT_EQ(p.WindowInEffect, 1);
  // Outer edge, shadow, inner frame and face.
  EXPECT_EQ(PixelAt(200, 150), 15);
  // Unlike a button's, a window's last column and row are X + W - 1 and Y + H - 1, here 299 and
  // 209; the shadow goes on to 303 and 213.
  EXPECT_EQ(PixelAt(299, 209), 8);
  EXPECT_EQ(PixelAt(303, 213), 0);  // shadow corner: X + W + 3, Y + H + 3
  // The pattern has colour 12 here, so a shadow that began too high would show as 0.
  EXPECT_EQ(PixelAt(300, 152), before[152 * 640 + 300]);  // shadow starts 3 below the top
  EXPECT_EQ(PixelAt(201, 201), Display.MColor3);
  EXPECT_EQ(PixelAt(250, 180), Display.MColor2);
  p.ClosePopup();
  EXPECT_EQ(p.WindowInEffect, 0);
  EXPECT_EQ(Pixels(), before);
}

// A window puts back the pixels it found when it opened. The inner one found part of the outer
// window and its shadow, so it has to close first; the other way round it would paint those parts
// back onto the screen.
TEST_F(ScreenTest, NestedPopupsCloseInnerFirst) {
  Pattern();
  auto before = Pixels();
  TPopup outer, inner;
  outer.DisplayWindow(100, 100, 300, 200);
  auto withOuter = Pixels();
  inner.DisplayWindow(250, 250, 200, 150);  // overlaps the outer window and its shadow
  inner.ClosePopup();
  EXPECT_EQ(Pixels(), withOuter);
  outer.ClosePopup();
  EXPECT_EQ(Pixels(), before);
}

TEST_F(ScreenTest, PopupAtTheScreenEdgeRestores) {
  Pattern();
  auto before = Pixels();
  TPopup p;
  // The window just fits, ending at column 639 and row 479, while its shadow would reach 643 and
  // 483. Saving and restoring must both cope with the part beyond the edge.
  p.DisplayWindow(560, 420, 80, 60);  // the shadow falls off the screen
  p.ClosePopup();
  EXPECT_EQ(Pixels(), before);
}

TEST_F(ScreenTest, TooSmallOrUnopenedWindowsRestoreNothing) {
  Pattern();
  auto before = Pixels();
  TPopup fresh;
  fresh.ClosePopup();
  EXPECT_EQ(Pixels(), before);
  TPopup small;
  // A width or a height of 9 is refused: nothing is drawn and WindowInEffect stays 0, which a
  // caller can test.
  small.DisplayWindow(10, 10, 9, 100);
  EXPECT_EQ(small.WindowInEffect, 0);
  EXPECT_EQ(Pixels(), before);
  small.DisplayWindow(10, 10, 100, 9);
  EXPECT_EQ(small.WindowInEffect, 0);
  platform::setfillstyle(platform::SOLID_FILL, 4);
  // The bar covers part of the place of both refused windows, so closing would spoil it if pixels
  // had been saved there.
  platform::bar(0, 0, 50, 50);
  auto drawn = Pixels();
  small.ClosePopup();
  EXPECT_EQ(Pixels(), drawn);
}

// --- Message boxes ---

TEST_F(ScreenTest, FoundWaitsForItsButtonAndRestores) {
  Display.Screen();
  auto before = Pixels();
  // Clicks are scripted before the call because Found returns only once the box is dismissed.
  // Their times are readings of the backend's clock.
  backend_->Click(100, 100, 100);  // outside: ignored
  backend_->Click(600, 300, 265);  // on "O.K." (295, 260, 50, 20)
  backend_->At(700, [] {});
  Display.Found("POVRAY.EXE");
  // The button press takes 250 ms after the click at 600. Had the click at 100 closed the box, the
  // clock would have stopped well short of 850.
  EXPECT_GE(backend_->clock, 600u + 250u);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(ScreenTest, RightClickAnywhereDismissesAMessageBox) {
  Display.Screen();
  auto before = Pixels();
  backend_->Click(100, 10, 10, 1);
  Display.NotFound("VEXDRAL.EXE");
  // The last argument of Click chose the right button. The box closes without the 250 ms button
  // press, which would have taken the clock from 100 to at least 350.
  EXPECT_LT(backend_->clock, 200u);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(ScreenTest, AboutShowsItsWindowUntilDismissed) {
  Display.Screen();
  bool seen = false;
  // Runs while About is waiting, the only time its window can be seen; it must come before the
  // click at 200. If it never ran, the flag would stay false and the test would fail.
  backend_->At(100, [&] {
    seen = PixelAt(220, 217) == 15 && PixelAt(300, 348) == Display.MColor4;
  });
  backend_->Click(200, 340, 370);  // "O.K." at 300, 360, 80, 20
  Display.About();
  EXPECT_TRUE(seen);
}

}  // namespace
