// The graphics layer: mode changes, primitives, text and images, checked on
// the framebuffer pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/machine.h"

namespace {

using namespace platform;

// A screen that opens (or refuses to) and counts what was asked of it.
class FakeScreen : public Backend {
 public:
  // A test sets this and reason before calling initgraph to make the start fail. The reason string
  // is handed over only when the result is not grOk, so a successful open leaves the caller's
  // string alone.
  int open_result = grOk;
  std::string reason;
  int opens = 0;
  int closes = 0;
  int open_screen(std::string* why) override {
    ++opens;
    if (open_result != grOk) *why = reason;
    return open_result;
  }
  void close_screen() override { ++closes; }
  // Both clocks stand still at 0 and the waits return at once, so no test here depends on real
  // time.
  uint64_t now_ms() override { return 0; }
  uint64_t time_of_day_ms() override { return 0; }
  void pump() override {}
  void wait(uint64_t) override {}
  void sleep(unsigned) override {}
};

// The edges start inverted, so the first pixel found sets all four of them. On a blank screen they
// stay at INT_MAX and INT_MIN; look at count before doing arithmetic with the edges.
struct Box {
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  int count = 0;
};

// Bounding box and count of the pixels that are not 0.
Box Ink() {
  Box b;
  // Reads the framebuffer bytes directly, row after row. Pixels drawn in colour 0 can't be told
  // from untouched ones and are not counted.
  const uint8_t* fb = framebuffer();
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (fb[y * kScreenWidth + x]) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
  return b;
}

// Returns a copy of the whole screen, so later drawing doesn't change it and two pictures can be
// compared with ==.
std::vector<uint8_t> Snapshot() {
  return std::vector<uint8_t>(framebuffer(), framebuffer() + kScreenWidth * kScreenHeight);
}

// Pixels of the rectangle (inclusive) that have the colour, and all pixels
// outside it must be 0.
void ExpectOnlyRect(int left, int top, int right, int bottom, int color) {
  // Mismatches are summed and reported once; an expectation per pixel could print up to 640 * 480
  // failures. The corners must come in order: with left > right nothing counts as inside and a
  // blank screen is expected.
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const bool inside = x >= left && x <= right && y >= top && y <= bottom;
      if (getpixel(x, y) != (inside ? color : 0)) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << "rectangle (" << left << ", " << top << ")-(" << right << ", " << bottom << ")";
}

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend goes first, so every test starts without a screen and with the machine's default
    // state. A test that needs a screen calls InstallScreen itself.
    set_backend(nullptr);
    reset_machine();
  }
  void TearDown() override {
    reset_machine();
    set_backend(nullptr);
  }
  // Ownership moves to the platform layer with set_backend. The returned pointer only serves to
  // set results and read counters, and must not be used once another backend, or none, is
  // installed.
  FakeScreen* InstallScreen() {
    auto screen = std::make_unique<FakeScreen>();
    FakeScreen* raw = screen.get();
    set_backend(std::move(screen));
    return raw;
  }
  static void RequireBitmapFont() {
    if (!fonts::kHasFont8x8) GTEST_SKIP() << "built without the 8x8 font";
  }
};

// ---------------------------------------------------------------- mode

using GraphicsMode = GraphicsTest;

TEST_F(GraphicsMode, InitgraphOpensTheScreenClearsItAndSetsDefaults) {
  FakeScreen* screen = InstallScreen();
  // Pixels, justification, position and drawing colour are all moved away from their defaults
  // first; otherwise the checks below would also pass if initgraph reset nothing.
  setcolor(RED);
  bar(0, 0, 9, 9);
  settextjustify(RIGHT_TEXT, BOTTOM_TEXT);
  moveto(50, 50);
  // DETECT asks initgraph to choose. It writes its choice back through the pointers, which is why
  // both variables are checked afterwards.
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "C:\\TC\\BGI");
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(driver, VGA);
  EXPECT_EQ(mode, VGAHI);
  EXPECT_EQ(screen->opens, 1);
  EXPECT_TRUE(ingraphmode());
  EXPECT_EQ(Ink().count, 0);
  EXPECT_EQ(getcolor(), WHITE);
  EXPECT_EQ(getbkcolor(), BLACK);
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  EXPECT_EQ(textwidth("AB"), 16);
  EXPECT_EQ(textheight("AB"), 8);
  bar(5, 5, 6, 6);  // default fill: solid white
  EXPECT_EQ(getpixel(5, 5), WHITE);
  // Both corners belong to the bar: columns 5 and 6 by rows 5 and 6 make 4 pixels.
  EXPECT_EQ(Ink().count, 4);
  cleardevice();
  // With the RIGHT_TEXT, BOTTOM_TEXT setting from above still in force, the 8 x 8 box would cover
  // 92..99 in both directions, so ink at 100 or beyond shows that the justification was reset.
  outtextxy(100, 100, "X");  // LEFT_TEXT, TOP_TEXT again
  const Box ink = Ink();
  if (fonts::kHasFont8x8) {
    EXPECT_GE(ink.top, 100);
    EXPECT_GE(ink.left, 100);
  }
}

TEST_F(GraphicsMode, FailedStartKeepsTheCodeAndTheBackendsReason) {
  FakeScreen* screen = InstallScreen();
  screen->open_result = grNotDetected;
  screen->reason = "No available video device";
  int driver = VGA, mode = VGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_FALSE(ingraphmode());
  // Reading the result also clears it, so the code has to be kept in a variable for the message
  // lookups below.
  const int code = graphresult();
  EXPECT_EQ(code, grNotDetected);
  EXPECT_EQ(graphresult(), grOk) << "graphresult resets the error";
  EXPECT_STREQ(grapherrormsg(code), "Graphics hardware not detected (No available video device)");
  EXPECT_STREQ(grapherrormsg(grOk), "No error");
  // Both pointers are held at the same time. If the messages shared a single buffer, making the
  // second would overwrite the first, and a caller using two texts in one expression would see the
  // same text twice.
  const char* first = grapherrormsg(code);
  const char* second = grapherrormsg(grNoInitGraph);
  EXPECT_STREQ(first, "Graphics hardware not detected (No available video device)") << "kept while the next is made";
  EXPECT_STRNE(first, second);
}

// SetUp has left no backend installed, so initgraph has nothing to open. The failure is reported
// with the same code as a backend that finds no device.
TEST_F(GraphicsMode, StartFailsWithoutABackend) {
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grNotDetected);
  EXPECT_FALSE(ingraphmode());
  EXPECT_NE(std::string(grapherrormsg(grNotDetected)).find("not detected"), std::string::npos);
}

// Each attempt has just one wrong argument, so each error code has one possible cause. The open
// counter staying at 0 shows that the arguments are checked before the screen is touched.
TEST_F(GraphicsMode, WrongDriverOrModeIsRefusedWithoutAskingTheBackend) {
  FakeScreen* screen = InstallScreen();
  int driver = 77, mode = VGAHI;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grInvalidDriver);
  driver = VGA;
  mode = 5;
  initgraph(&driver, &mode, "");
  EXPECT_EQ(graphresult(), grInvalidMode);
  EXPECT_EQ(screen->opens, 0);
  EXPECT_FALSE(ingraphmode());
}

TEST_F(GraphicsMode, LeavingKeepsThePixelsAndReenteringClearsThem) {
  FakeScreen* screen = InstallScreen();
  int driver = DETECT, mode = 0;
  initgraph(&driver, &mode, "");
  // A colour other than the default, so that WHITE after setgraphmode proves the reset.
  setcolor(YELLOW);
  putpixel(3, 4, LIGHTRED);
  closegraph();
  EXPECT_FALSE(ingraphmode());
  EXPECT_EQ(screen->closes, 1);
  // The framebuffer outlives the screen: pixels can still be read after closegraph, and only
  // entering graphics mode again clears them.
  EXPECT_EQ(getpixel(3, 4), LIGHTRED);
  closegraph();  // already out: the backend is not asked again
  EXPECT_EQ(screen->closes, 1);

  // Allowed here because initgraph has succeeded once; it opens the backend a second time. Without
  // that earlier call the result is grNoInitGraph, as the next test shows.
  setgraphmode(VGAHI);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_TRUE(ingraphmode());
  EXPECT_EQ(screen->opens, 2);
  EXPECT_EQ(getpixel(3, 4), 0);
  EXPECT_EQ(getcolor(), WHITE);

  restorecrtmode();
  EXPECT_FALSE(ingraphmode());
  EXPECT_EQ(screen->closes, 2);
}

TEST_F(GraphicsMode, SetgraphmodeBeforeInitgraphFails) {
  InstallScreen();
  setgraphmode(VGAHI);
  EXPECT_EQ(graphresult(), grNoInitGraph);
  EXPECT_FALSE(ingraphmode());
}

TEST_F(GraphicsMode, EveryCodeHasAText) {
  for (int code = -20; code <= 0; ++code) {
    const char* text = grapherrormsg(code);
    // ASSERT rather than EXPECT, because strlen on a null pointer in the next step would crash the
    // whole test run.
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u) << code;
  }
}

// ---------------------------------------------------------------- primitives

using GraphicsPrimitives = GraphicsTest;

TEST_F(GraphicsPrimitives, PixelsOutsideTheScreenAreNeitherWrittenNorRead) {
  // {640, 0} would land on pixel (0, 1) if only the combined index were checked, and with INT_MIN
  // the product y * width overflows an int. So each coordinate has to be tested before the index
  // is computed.
  const int outside[][2] = {{-1, 0}, {0, -1}, {640, 0}, {0, 480}, {INT_MIN, INT_MIN}, {INT_MAX, 5}};
  for (const auto& p : outside) {
    putpixel(p[0], p[1], WHITE);
    EXPECT_EQ(getpixel(p[0], p[1]), 0);
  }
  EXPECT_EQ(Ink().count, 0);
  putpixel(639, 479, 7);
  // 0x1C is 28, or 16 + 12; the low four bits leave colour 12.
  putpixel(0, 0, 0x1C);  // only the palette bits count
  EXPECT_EQ(getpixel(639, 479), 7);
  EXPECT_EQ(getpixel(0, 0), 12);
}

TEST_F(GraphicsPrimitives, BarFillsBothCornersWhicheverWayTheyAreGiven) {
  const int corners[][4] = {{10, 20, 15, 25}, {15, 25, 10, 20}, {15, 20, 10, 25}, {10, 25, 15, 20}};
  for (const auto& c : corners) {
    // A fresh screen for each order of corners; otherwise the bar of the previous round would hide
    // one that was not drawn.
    reset_machine();
    setcolor(RED);  // the outline colour plays no part
    setfillstyle(SOLID_FILL, GREEN);
    bar(c[0], c[1], c[2], c[3]);
    ExpectOnlyRect(10, 20, 15, 25, GREEN);
  }
}

TEST_F(GraphicsPrimitives, EmptyFillUsesTheBackgroundColour) {
  // The screen is made white first so that the background colour can be seen being painted.
  // EMPTY_FILL ignores the MAGENTA given with it, and (102, 102) lies one column right of the bar,
  // so it must stay white.
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 639, 479);
  setbkcolor(BLUE);
  setfillstyle(EMPTY_FILL, MAGENTA);
  bar(100, 100, 101, 102);
  EXPECT_EQ(getpixel(100, 100), BLUE);
  EXPECT_EQ(getpixel(101, 102), BLUE);
  EXPECT_EQ(getpixel(102, 102), WHITE);
}

TEST_F(GraphicsPrimitives, BarsAreClippedAtTheEdges) {
  struct Case {
    int l, t, r, b;      // the bar
    int el, et, er, eb;  // what shows; el > er: nothing
  };
  // The cases cover a cut corner, a single row wider than the screen, and bars that start at
  // column 640 or end at -1, just one pixel too far to show. From INT_MIN to INT_MAX the width
  // itself doesn't fit an int, so the corners must be clipped before any size is computed.
  const Case cases[] = {
      {-10, -10, 5, 5, 0, 0, 5, 5},
      {630, 470, 700, 500, 630, 470, 639, 479},
      {-5, 100, 700, 100, 0, 100, 639, 100},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, 639, 479},
      {640, 0, 700, 10, 1, 0, 0, 0},
      {-20, -20, -1, -1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    reset_machine();
    setfillstyle(SOLID_FILL, CYAN);
    bar(c.l, c.t, c.r, c.b);
    if (c.el > c.er) EXPECT_EQ(Ink().count, 0) << c.l << "," << c.t;
    else ExpectOnlyRect(c.el, c.et, c.er, c.eb, CYAN);
  }
}

TEST_F(GraphicsPrimitives, RectangleIsTheOutlineOnly) {
  const int corners[][4] = {{10, 10, 20, 15}, {20, 15, 10, 10}};
  for (const auto& c : corners) {
    reset_machine();
    setcolor(LIGHTBLUE);
    rectangle(c[0], c[1], c[2], c[3]);
    const Box ink = Ink();
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(ink.bottom, 15);
    // Two rows of 11 pixels (x 10..20) and two columns of 4 (y 11..14) make 30. The corners belong
    // to the rows and are counted once.
    EXPECT_EQ(ink.count, 2 * 11 + 2 * 4);
    for (int x = 10; x <= 20; ++x) {
      EXPECT_EQ(getpixel(x, 10), LIGHTBLUE);
      EXPECT_EQ(getpixel(x, 15), LIGHTBLUE);
    }
    for (int y = 10; y <= 15; ++y) {
      EXPECT_EQ(getpixel(10, y), LIGHTBLUE);
      EXPECT_EQ(getpixel(20, y), LIGHTBLUE);
    }
  }
}

TEST_F(GraphicsPrimitives, LinesIncludeBothEndsAndOnePixelPerStep) {
  const int lines[][4] = {
      {10, 10, 30, 10}, {30, 12, 10, 12}, {50, 5, 50, 40}, {50, 40, 50, 5},   // straight
      {100, 100, 140, 140}, {140, 100, 100, 140},                             // diagonal
      {200, 50, 260, 71}, {260, 71, 200, 50}, {300, 10, 309, 90}, {309, 90, 300, 10},  // shallow, steep
      {7, 7, 7, 7},                                                           // a point
  };
  for (const auto& l : lines) {
    reset_machine();
    setcolor(YELLOW);
    line(l[0], l[1], l[2], l[3]);
    SCOPED_TRACE(::testing::Message() << "line " << l[0] << "," << l[1] << " - " << l[2] << "," << l[3]);
    EXPECT_EQ(getpixel(l[0], l[1]), YELLOW);
    EXPECT_EQ(getpixel(l[2], l[3]), YELLOW);
    // The longer of the two distances decides the number of pixels. From (200, 50) to (260, 71) dx
    // is 60 and dy is 21, so 61 pixels; from (300, 10) to (309, 90) it is 81.
    const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
    const Box ink = Ink();
    EXPECT_EQ(ink.count, std::max(dx, dy) + 1);
    EXPECT_EQ(ink.left, std::min(l[0], l[2]));
    EXPECT_EQ(ink.right, std::max(l[0], l[2]));
    EXPECT_EQ(ink.top, std::min(l[1], l[3]));
    EXPECT_EQ(ink.bottom, std::max(l[1], l[3]));
    // One pixel in every column (shallow) or row (steep), each within half a
    // pixel of the ideal line.
    const bool shallow = dx >= dy;
    // A single point has 0 steps, so the loop below still runs once and checks that one pixel.
    const int steps = shallow ? dx : dy;
    for (int i = 0; i <= steps; ++i) {
      const int along = (shallow ? std::min(l[0], l[2]) : std::min(l[1], l[3])) + i;
      int hits = 0;
      // Scans the full column or row rather than the neighbourhood of the line, so a stray pixel
      // anywhere on it raises hits above 1.
      for (int across = 0; across < (shallow ? kScreenHeight : kScreenWidth); ++across) {
        const int x = shallow ? along : across, y = shallow ? across : along;
        if (getpixel(x, y) == 0) continue;
        ++hits;
        // The position along the line is measured from the first given end, even though the scan
        // starts at the smaller coordinate. For (30, 12) to (10, 12), x = 10 gives -20 / -20 = 1.
        // A single point would divide by zero, hence the test of steps.
        const double t = steps ? (shallow ? double(x - l[0]) / (l[2] - l[0]) : double(y - l[1]) / (l[3] - l[1])) : 0;
        const double ideal = shallow ? l[1] + t * (l[3] - l[1]) : l[0] + t * (l[2] - l[0]);
        // A tie may go either way: at x = 210 the line from (200, 50) to (260, 71) is at y = 53.5,
        // so 53 and 54 are both right. The small extra term absorbs rounding in the doubles.
        EXPECT_LE(std::abs((shallow ? y : x) - ideal), 0.5 + 1e-9) << "at " << x << "," << y;
      }
      EXPECT_EQ(hits, 1) << "step " << i;
    }
  }
}

TEST_F(GraphicsPrimitives, LinesAreClippedAtTheEdges) {
  setcolor(WHITE);
  line(-100, 240, 800, 240);
  ExpectOnlyRect(0, 240, 639, 240, WHITE);

  // The reset also brings back the default white, so the lines that follow need no setcolor.
  reset_machine();
  // The distance between the ends is 4294967295, which an int can't hold, so differences of
  // coordinates need a wider type.
  line(INT_MIN, 3, INT_MAX, 3);
  ExpectOnlyRect(0, 3, 639, 3, WHITE);

  reset_machine();
  line(5, INT_MAX, 5, INT_MIN);
  ExpectOnlyRect(5, 0, 5, 479, WHITE);

  // A diagonal from far away: exactly the pixels (i, i) that are on the screen.
  for (const int far : {1000, 2000000000}) {
    reset_machine();
    // Height limits the visible part: (0, 0) to (479, 479), 480 pixels. With the larger value the
    // ends are 4000000000 apart, so the clipping must be exact as well as free of overflow; an
    // error of one pixel would shift the line off the diagonal.
    line(-far, -far, far, far);
    EXPECT_EQ(Ink().count, kScreenHeight) << far;
    for (int i = 0; i < kScreenHeight; ++i) EXPECT_EQ(getpixel(i, i), WHITE) << far << " at " << i;
  }

  reset_machine();
  line(-50, -10, -1, 470);  // wholly outside
  line(700, 500, 900, 900);
  EXPECT_EQ(Ink().count, 0);
}

TEST_F(GraphicsPrimitives, CleardeviceUsesTheBackgroundAndHomesThePosition) {
  putpixel(1, 1, WHITE);
  moveto(33, 44);
  setbkcolor(GREEN);
  cleardevice();
  EXPECT_EQ(getx(), 0);
  EXPECT_EQ(gety(), 0);
  // ASSERT stops at the first wrong pixel instead of reporting each of them.
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) ASSERT_EQ(framebuffer()[i], GREEN) << i;
}

TEST_F(GraphicsPrimitives, GenerationMovesOnEveryCallThatMayDraw) {
  std::vector<uint8_t> image(imagesize(0, 0, 1, 1));
  getimage(0, 0, 1, 1, image.data());
  // Lambdas without captures convert to plain function pointers. putimage needs the local image
  // buffer, so it can't join this table and is checked on its own below.
  const std::pair<const char*, void (*)()> drawing[] = {
      {"putpixel", [] { putpixel(1, 1, 3); }},
      {"line", [] { line(0, 0, 5, 5); }},
      {"rectangle", [] { rectangle(0, 0, 5, 5); }},
      {"bar", [] { bar(0, 0, 5, 5); }},
      {"cleardevice", [] { cleardevice(); }},
      {"outtextxy", [] { outtextxy(0, 0, "A"); }},
      {"outtext", [] { outtext("A"); }},
      {"reset_machine", [] { reset_machine(); }},
  };
  // Only growth is required, not a step of one. It holds for reset_machine too, so the counter
  // must not go back to 0 with the rest of the state.
  for (const auto& [name, call] : drawing) {
    const uint64_t before = framebuffergeneration();
    call();
    EXPECT_GT(framebuffergeneration(), before) << name;
  }
  uint64_t before = framebuffergeneration();
  putimage(0, 0, image.data(), COPY_PUT);
  EXPECT_GT(framebuffergeneration(), before) << "putimage";

  // Setting a colour, moving, measuring and reading pixels must leave the counter exactly where it
  // was.
  before = framebuffergeneration();
  setcolor(4);
  getpixel(1, 1);
  moveto(3, 3);
  textwidth("abc");
  getimage(0, 0, 1, 1, image.data());
  EXPECT_EQ(framebuffergeneration(), before) << "calls that draw nothing";
}

// ---------------------------------------------------------------- bitmap text

using GraphicsText = GraphicsTest;

// Whether the framebuffer shows exactly `text` in the 8x8 font at size n with
// its top-left corner at (x, y), in colour c, and nothing else.
void ExpectBitmapText(const char* text, int x, int y, int n, int c) {
  // The expected screen is built here straight from the font table, without the drawing code, and
  // then compared as a whole, so missing and surplus pixels both fail. The size n must be at least
  // 1, since it is a divisor below.
  std::vector<uint8_t> want(kScreenWidth * kScreenHeight, 0);
  for (size_t i = 0; text[i]; ++i) {
    // The cast matters for characters above 127: where char is signed, \xB3 would be negative and
    // index before the table.
    const uint8_t* rows = fonts::kFont8x8[static_cast<unsigned char>(text[i])];
    for (int r = 0; r < 8 * n; ++r)
      for (int col = 0; col < 8 * n; ++col) {
        const int px = x + static_cast<int>(i) * 8 * n + col, py = y + r;
        // Skipping pixels off the screen lets the same check serve for text cut at any edge.
        if (px < 0 || px >= kScreenWidth || py < 0 || py >= kScreenHeight) continue;
        // The highest bit of a row byte is its leftmost pixel. At size 2, column 5 belongs to font
        // column 5 / 2 = 2, so the mask is 0x80 >> 2 = 0x20.
        if (rows[r / n] & (0x80 >> (col / n))) want[py * kScreenWidth + px] = static_cast<uint8_t>(c);
      }
  }
  EXPECT_EQ(Snapshot(), want) << "\"" << text << "\" at " << x << "," << y << " size " << n;
}

TEST_F(GraphicsText, GlyphIsDrawnPixelExactFromItsTopLeftCorner) {
  RequireBitmapFont();
  setcolor(LIGHTGREEN);
  outtextxy(10, 10, "I");
  const Box ink = Ink();
  EXPECT_GT(ink.count, 0);
  EXPECT_GE(ink.left, 10);
  EXPECT_GE(ink.top, 10);
  EXPECT_LE(ink.right, 17);
  EXPECT_LE(ink.bottom, 17);
  ExpectBitmapText("I", 10, 10, 1, LIGHTGREEN);

  reset_machine();
  outtextxy(3, 200, "Hello, 123 \xB3\xDB");  // code page 437 box and block characters too
  ExpectBitmapText("Hello, 123 \xB3\xDB", 3, 200, 1, WHITE);
}

TEST_F(GraphicsText, SizeScalesEveryPixelToASquare) {
  RequireBitmapFont();
  // Each font pixel becomes an n x n block: at size 3 the two letters fill a box of 48 x 24, from
  // (40, 50) to (87, 73).
  for (int n : {2, 3}) {
    reset_machine();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, n);
    outtextxy(40, 50, "Ag");
    ExpectBitmapText("Ag", 40, 50, n, WHITE);
  }
}

TEST_F(GraphicsText, WidthAndHeightFollowTheSize) {
  EXPECT_EQ(textwidth("ABC"), 24);
  EXPECT_EQ(textheight("ABC"), 8);
  EXPECT_EQ(textwidth(""), 0);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
  EXPECT_EQ(textwidth("ABC"), 48);
  EXPECT_EQ(textheight("ABC"), 16);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 0);  // no user size for the bitmap font
  EXPECT_EQ(textwidth("ABC"), 24);
}

TEST_F(GraphicsText, JustificationPlacesTheTextBox) {
  RequireBitmapFont();
  // "HI" is 16 x 8: offsets of its top-left corner from the given point.
  const int horiz[] = {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT};
  // RIGHT_TEXT and BOTTOM_TEXT leave the given point just outside the box. At (100, 100) the box
  // then spans x 84..99 and y 92..99.
  const int dx[] = {0, -8, -16};
  const int vert[] = {TOP_TEXT, CENTER_TEXT, BOTTOM_TEXT};
  const int dy[] = {0, -4, -8};
  for (int h = 0; h < 3; ++h)
    for (int v = 0; v < 3; ++v) {
      reset_machine();
      settextjustify(horiz[h], vert[v]);
      outtextxy(100, 100, "HI");
      SCOPED_TRACE(::testing::Message() << "justify " << horiz[h] << "," << vert[v]);
      ExpectBitmapText("HI", 100 + dx[h], 100 + dy[v], 1, WHITE);
    }
}

TEST_F(GraphicsText, TextSettingsAreReportedAsSet) {
  // The wanted values are kept apart from the ones passed in because they can differ:
  // USER_CHAR_SIZE with the bitmap font is reported as size 1.
  const struct {
    int font, direction, charsize, horiz, vert;
    textsettingstype want;
  } cases[] = {
      {DEFAULT_FONT,
       HORIZ_DIR,
       1,
       LEFT_TEXT,
       TOP_TEXT,
       {DEFAULT_FONT, HORIZ_DIR, 1, LEFT_TEXT, TOP_TEXT}},
      {DEFAULT_FONT,
       VERT_DIR,
       3,
       CENTER_TEXT,
       BOTTOM_TEXT,
       {DEFAULT_FONT, VERT_DIR, 3, CENTER_TEXT, BOTTOM_TEXT}},
      {DEFAULT_FONT,
       HORIZ_DIR,
       USER_CHAR_SIZE,
       RIGHT_TEXT,
       CENTER_TEXT,
       {DEFAULT_FONT, HORIZ_DIR, 1, RIGHT_TEXT, CENTER_TEXT}},
  };
  for (const auto& c : cases) {
    settextstyle(c.font, c.direction, c.charsize);
    settextjustify(c.horiz, c.vert);
    // Filled with -1 beforehand, so a field that gettextsettings forgets to write shows up as a
    // mismatch.
    textsettingstype got{-1, -1, -1, -1, -1};
    gettextsettings(&got);
    EXPECT_EQ(got.font, c.want.font);
    EXPECT_EQ(got.direction, c.want.direction);
    EXPECT_EQ(got.charsize, c.want.charsize);
    EXPECT_EQ(got.horiz, c.want.horiz);
    EXPECT_EQ(got.vert, c.want.vert);
  }
  settextjustify(7, TOP_TEXT);  // refused: the justification stays
  textsettingstype got{};
  gettextsettings(&got);
  EXPECT_EQ(got.horiz, RIGHT_TEXT);
  // A null pointer must be tolerated; the check is simply that the call returns.
  gettextsettings(nullptr);
}

TEST_F(GraphicsText, OuttextAdvancesOnlyForLeftAlignedText) {
  RequireBitmapFont();
  // Two letters of 8 pixels move x from 20 to 36 and the third to 44, while y stays. The position
  // after one call is the start of the next, so the two pieces must give the same picture as "ABC"
  // drawn at once.
  moveto(20, 30);
  outtext("AB");
  EXPECT_EQ(getx(), 36);
  EXPECT_EQ(gety(), 30);
  outtext("C");
  EXPECT_EQ(getx(), 44);
  ExpectBitmapText("ABC", 20, 30, 1, WHITE);

  settextjustify(CENTER_TEXT, TOP_TEXT);
  outtext("XYZ");
  EXPECT_EQ(getx(), 44);
}

TEST_F(GraphicsText, TextIsClippedAtTheEdges) {
  RequireBitmapFont();
  outtextxy(-4, -3, "WM");
  ExpectBitmapText("WM", -4, -3, 1, WHITE);
  reset_machine();
  // Only the top-left 4 x 4 pixels of the W fit; the M would start at x = 644 and must leave
  // nothing.
  outtextxy(636, 476, "WM");
  ExpectBitmapText("WM", 636, 476, 1, WHITE);
  reset_machine();
  // The second letter would start at INT_MAX - 3 + 8, past the range of int, so glyph positions
  // must not wrap round and reappear on the screen.
  outtextxy(INT_MAX - 3, INT_MIN, "far away");
  outtextxy(0, 0, nullptr);
  EXPECT_EQ(Ink().count, 0);
}

// Four letters stacked make a box 8 wide and 32 high, x 200..207 and y 100..131. Only the box is
// checked, not the reading direction or how the glyphs are turned.
TEST_F(GraphicsText, VerticalTextStaysInItsBox) {
  RequireBitmapFont();
  settextstyle(DEFAULT_FONT, VERT_DIR, 1);
  outtextxy(200, 100, "ABCD");
  const Box ink = Ink();
  EXPECT_GT(ink.count, 0);
  EXPECT_GE(ink.left, 200);
  EXPECT_LE(ink.right, 207);
  EXPECT_GE(ink.top, 100);
  EXPECT_LE(ink.bottom, 131);
}

// ---------------------------------------------------------------- stroked text

class GraphicsStroked : public GraphicsTest {
 protected:
  void SetUp() override {
    // The base class resets the machine first, which also turns a disabled stroked font back on,
    // so the question below is about the build and not about an earlier test. Skipping inside
    // SetUp keeps the test body from running.
    GraphicsTest::SetUp();
    if (!strokedfontavailable()) GTEST_SKIP() << "built without the stroked font";
  }
  static void HalfSize() {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
    // The arguments are two fractions, width first and then height, so both are halved here.
    setusercharsize(1, 2, 1, 2);
  }
};

TEST_F(GraphicsStroked, TitleAtHalfSizeSitsCentredInTheTitleBar) {
  HalfSize();
  EXPECT_EQ(graphresult(), grOk);
  setcolor(LIGHTCYAN);
  outtextxy(245, 6, "VEXDRAL");
  const Box ink = Ink();
  // Capitals about 14 pixels high, centred in the bar spanning y 9..29.
  EXPECT_GE(ink.bottom - ink.top + 1, 13);
  EXPECT_LE(ink.bottom - ink.top + 1, 16);
  EXPECT_GE(ink.top, 11);
  EXPECT_LE(ink.bottom, 27);
  // The middle of 9..29 is 19. The text is drawn at y = 6, yet its ink starts no higher than 11:
  // the text box has empty room above the capitals.
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 19.0, 1.0);
  EXPECT_GE(ink.left, 245);
  EXPECT_LE(ink.right, 245 + textwidth("VEXDRAL") - 1);
  // At least the first 80 percent of the measured width must be reached, so a textwidth far too
  // large for the drawn letters fails as well.
  EXPECT_GT(ink.right, 245 + textwidth("VEXDRAL") * 8 / 10);
}

TEST_F(GraphicsStroked, InkStaysInsideTheTextBoxForEverySizeAndJustification) {
  struct Size {
    int charsize, mx, dx, my, dy;
  };
  const Size sizes[] = {{1, 1, 1, 1, 1}, {2, 1, 1, 1, 1}, {4, 1, 1, 1, 1}, {7, 1, 1, 1, 1},
                        {0, 1, 2, 1, 2}, {0, 3, 1, 1, 1}, {0, 1, 3, 2, 1}};
  const char* text = "Wj({|})q,!";
  const int horiz[] = {LEFT_TEXT, CENTER_TEXT, RIGHT_TEXT};
  const int vert[] = {TOP_TEXT, CENTER_TEXT, BOTTOM_TEXT};
  for (const Size& s : sizes)
    for (int h : horiz)
      for (int v : vert) {
        reset_machine();
        settextstyle(COMPLEX_FONT, HORIZ_DIR, s.charsize);
        setusercharsize(s.mx, s.dx, s.my, s.dy);
        settextjustify(h, v);
        // Measured only after style, factors and justification are set, since the size depends on
        // them.
        const int w = textwidth(text), th = textheight(text);
        // The anchors and the limit of 600 belong together: a narrower text stays within the
        // screen's width for all three alignments. Otherwise clipping at a side edge could hide
        // ink that leaves the box.
        const int x = h == LEFT_TEXT ? 20 : h == CENTER_TEXT ? 320 : 620;
        ASSERT_LT(w, 600);
        outtextxy(x, 240, text);
        SCOPED_TRACE(::testing::Message() << "size " << s.charsize << " (" << s.mx << "/" << s.dx << ", "
                                          << s.my << "/" << s.dy << ") justify " << h << "," << v);
        // Halves are rounded down as integers, so a width of 101 moves the box 50 to the left. The
        // drawing code has to round the same way, or the ink could stick out by one pixel.
        const int left = x - (h == CENTER_TEXT ? w / 2 : h == RIGHT_TEXT ? w : 0);
        const int top = 240 - (v == CENTER_TEXT ? th / 2 : v == BOTTOM_TEXT ? th : 0);
        const Box ink = Ink();
        ASSERT_GT(ink.count, 0);
        EXPECT_GE(ink.left, left);
        EXPECT_LE(ink.right, left + w - 1);
        EXPECT_GE(ink.top, top);
        EXPECT_LE(ink.bottom, top + th - 1);
        // ... and fills it: from the first letter to the last, top to bottom.
        EXPECT_LE(ink.left, left + w / 20 + 1);
        EXPECT_GE(ink.right, left + w * 9 / 10);
        // The slack grows with the size, plus a pixel for rounding. For a height of 32 the ink
        // must begin within 6 rows of the top and reach at least row 27 of the box.
        EXPECT_LE(ink.top, top + th / 6 + 1);
        EXPECT_GE(ink.bottom, top + th * 9 / 10 - 1);
      }
}

TEST_F(GraphicsStroked, SizesScaleWidthAndHeight) {
  const char* text = "VEXDRAL Title";
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 4);
  // Size 4 serves as the reference because it equals the user factors 1/1, as the exact
  // comparisons further down show. The other sizes are compared with a tolerance, since each width
  // is rounded to whole pixels separately.
  const int w4 = textwidth(text), h4 = textheight(text);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 8);
  EXPECT_NEAR(textwidth(text), 2 * w4, 2);
  EXPECT_NEAR(textheight(text), 2 * h4, 2);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, 2);
  EXPECT_NEAR(textwidth(text), w4 / 2.0, 1);
  settextstyle(COMPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setusercharsize(1, 2, 1, 1);
  EXPECT_NEAR(textwidth(text), w4 / 2.0, 1);
  EXPECT_EQ(textheight(text), h4);
  setusercharsize(1, 1, 3, 2);
  EXPECT_EQ(textwidth(text), w4);
  EXPECT_NEAR(textheight(text), h4 * 1.5, 1);
  // Widths add up, so texts drawn one after another line up.
  EXPECT_NEAR(textwidth("VEXDRAL") + textwidth(" Title"), textwidth(text), 1);
  // Bad factors are refused and the old ones stay.
  setusercharsize(0, 1, 1, 0);
  EXPECT_EQ(graphresult(), grError);
  // The refused call had a bad width numerator and a bad height denominator; the 1/1 width set
  // before it is still in force.
  EXPECT_EQ(textwidth(text), w4);
}

TEST_F(GraphicsStroked, OuttextMovesByTheStrokedWidth) {
  HalfSize();
  moveto(10, 10);
  outtext("VEX");
  EXPECT_EQ(getx(), 10 + textwidth("VEX"));
  const Box ink = Ink();
  EXPECT_GT(ink.count, 0);
  // The text box ends at getx() - 1, so text drawn from the new position starts to the right of
  // all this ink.
  EXPECT_LT(ink.right, getx());
}

TEST_F(GraphicsStroked, WithoutTheFontTheBitmapFontStandsIn) {
  // Switches the font off at run time, so the fallback can be tested in a build that does have it.
  setstrokedfontenabled(false);
  EXPECT_FALSE(strokedfontavailable());
  settextstyle(COMPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setusercharsize(1, 2, 1, 2);
  EXPECT_EQ(graphresult(), grFontNotFound);
  // Seven letters of 8 pixels: the fallback uses the bitmap font at size 1 and ignores the factors
  // 1/2.
  EXPECT_EQ(textwidth("VEXDRAL"), 56);
  EXPECT_EQ(textheight("VEXDRAL"), 8);
  if (fonts::kHasFont8x8) {
    outtextxy(245, 6, "VEXDRAL");
    ExpectBitmapText("VEXDRAL", 245, 6, 1, WHITE);
  }
  // The switch is part of the machine's state, so a reset turns the font on again.
  reset_machine();
  EXPECT_TRUE(strokedfontavailable());
}

TEST_F(GraphicsStroked, UnknownFontNumberKeepsTheFont) {
  settextstyle(3, HORIZ_DIR, 4);
  EXPECT_EQ(graphresult(), grInvalidFontNum);
  // The refused call changes neither font nor size: with the size of 4 taken over, the bitmap font
  // would be 32 high.
  EXPECT_EQ(textheight("A"), 8);
}

// ---------------------------------------------------------------- images

using GraphicsImage = GraphicsTest;

// Fills the screen with a repeatable pattern; the same seed gives the same picture. The unsigned
// arithmetic wraps by definition, and the colour comes from bits 16 to 19 because the lowest bits
// of such a generator repeat after a few steps.
void Scribble(unsigned seed) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      seed = seed * 1103515245u + 12345u;
      putpixel(x, y, static_cast<int>((seed >> 16) & 15));
    }
}

TEST_F(GraphicsImage, SizeCountsTheHeaderAndEveryPixelOfBothCorners) {
  EXPECT_EQ(imagesize(0, 0, 0, 0), 5u);
  // Four header bytes and one byte per pixel: columns 10..40 are 31 and rows 20..35 are 16, so 500
  // bytes.
  EXPECT_EQ(imagesize(10, 20, 40, 35), 4u + 31u * 16u);
  EXPECT_EQ(imagesize(40, 35, 10, 20), 4u + 31u * 16u);
  EXPECT_EQ(imagesize(0, 0, 639, 479), 4u + 640u * 480u);
  // The widest image possible: 65536 columns, stored in the header as width - 1 = 65535, the
  // largest 16-bit value.
  EXPECT_EQ(imagesize(-100, 0, 65435, 0), 4u + 65536u);
  // Too big for the 16-bit header or for an unsigned: no image at all.
  EXPECT_EQ(imagesize(0, 0, 65536, 0), 0u);
  EXPECT_EQ(imagesize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0u);
  // getimage isn't told how large the buffer is, so an area without a valid size has to be refused
  // before the first byte is written.
  uint8_t guard[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  getimage(INT_MIN, INT_MIN, INT_MAX, INT_MAX, guard);
  EXPECT_EQ(graphresult(), grError);
  EXPECT_EQ(guard[0], 1);
}

TEST_F(GraphicsImage, SavedAreaComesBackAfterDrawingOverIt) {
  Scribble(7);
  const std::vector<uint8_t> before = Snapshot();
  std::vector<uint8_t> image(imagesize(50, 60, 80, 75));
  getimage(80, 75, 50, 60, image.data());  // corners swapped: the same area
  // The header holds width - 1 and then height - 1, low byte first: 30 for 31 columns and 15 for
  // 16 rows.
  EXPECT_EQ(image[0] | (image[1] << 8), 30);
  EXPECT_EQ(image[2] | (image[3] << 8), 15);
  EXPECT_EQ(image[4], getpixel(50, 60));
  // The last byte, at offset 499, is the bottom-right pixel. With the first one checked above,
  // this shows that swapped corners don't turn the image round.
  EXPECT_EQ(image[4 + 31 * 16 - 1], getpixel(80, 75));
  setfillstyle(SOLID_FILL, WHITE);
  // Larger than the saved area on all sides, so the white pixels next to it show afterwards that
  // putimage wrote nothing beyond its rectangle.
  bar(40, 50, 100, 100);
  putimage(50, 60, image.data(), COPY_PUT);
  const std::vector<uint8_t> after = Snapshot();
  for (int y = 60; y <= 75; ++y)
    for (int x = 50; x <= 80; ++x)
      ASSERT_EQ(after[y * kScreenWidth + x], before[y * kScreenWidth + x]) << x << "," << y;
  EXPECT_EQ(getpixel(49, 60), WHITE);
  EXPECT_EQ(getpixel(81, 75), WHITE);
  EXPECT_EQ(getpixel(50, 59), WHITE);
  EXPECT_EQ(getpixel(50, 76), WHITE);
}

TEST_F(GraphicsImage, XorTwiceGivesBackThePicture) {
  Scribble(11);
  // The size depends only on the dimensions, so measuring at (0, 0) is enough for the 100 x 50
  // area taken at (300, 300).
  std::vector<uint8_t> image(imagesize(0, 0, 99, 49));
  getimage(300, 300, 399, 349, image.data());
  const std::vector<uint8_t> before = Snapshot();
  // Both values are read before the first putimage changes the screen: the pixel under the image's
  // top-left corner, and the image's own first pixel.
  const int a = getpixel(10, 20), b = image[4 + 0 * 100 + 0];
  putimage(10, 20, image.data(), XOR_PUT);
  EXPECT_EQ(getpixel(10, 20), a ^ b);
  putimage(10, 20, image.data(), XOR_PUT);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(GraphicsImage, PutimageIsClippedAtTheEdges) {
  Scribble(3);
  std::vector<uint8_t> image(imagesize(0, 0, 19, 19));
  getimage(100, 100, 119, 119, image.data());
  const std::vector<uint8_t> source = Snapshot();
  // Clears the screen but not the image, which lives in the test's own buffer.
  reset_machine();
  putimage(630, 470, image.data(), COPY_PUT);
  putimage(-10, -15, image.data(), COPY_PUT);
  putimage(INT_MAX - 5, INT_MIN + 5, image.data(), COPY_PUT);
  putimage(-20, 200, image.data(), COPY_PUT);  // just off the left edge
  const Box ink = Ink();
  EXPECT_EQ(ink.left, 0);
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.right, 639);
  EXPECT_EQ(ink.bottom, 479);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      int want = 0;
      // The first copy shows the top-left 10 x 10 pixels of the image, so screen (630, 470) comes
      // from source (100, 100). The second shows its last 10 columns and 5 rows, so screen (0, 0)
      // comes from (110, 115).
      if (x >= 630 && y >= 470) want = source[(100 + y - 470) * kScreenWidth + 100 + x - 630];
      if (x < 10 && y < 5) want = source[(100 + y + 15) * kScreenWidth + 100 + x + 10];
      ASSERT_EQ(getpixel(x, y), want) << x << "," << y;
    }
}

TEST_F(GraphicsImage, AnImageOfAnyBytesPutsPaletteIndices) {
  // Rows of 37 pixels holding every byte value: the copy takes the low four
  // bits of each, also in the pixels after the last whole run of sixteen.
  constexpr int kW = 37, kH = 7;
  std::vector<uint8_t> image(imagesize(0, 0, kW - 1, kH - 1));
  // The vector starts out zeroed, so the high bytes of both header fields are already 0 and only
  // the low ones need setting.
  image[0] = kW - 1;
  image[2] = kH - 1;
  // 97 is odd, so the first 256 of the 259 pixels take every byte value once. The third byte is 2
  // * 97 + 13 = 207, or 0xCF, and must arrive as colour 15.
  for (int i = 0; i < kW * kH; ++i) image[4 + i] = static_cast<uint8_t>(i * 97 + 13);
  setfillstyle(SOLID_FILL, YELLOW);
  bar(0, 0, 639, 479);
  putimage(101, 50, image.data(), COPY_PUT);
  // The loops run one pixel beyond the image on every side, where the yellow must have survived.
  for (int y = 49; y <= 50 + kH; ++y)
    for (int x = 100; x <= 101 + kW; ++x) {
      const bool inside = x > 100 && x <= 100 + kW && y >= 50 && y < 50 + kH;
      const int want = inside ? image[4 + (y - 50) * kW + (x - 101)] & 15 : YELLOW;
      ASSERT_EQ(getpixel(x, y), want) << x << "," << y;
    }
}

TEST_F(GraphicsImage, AreaOffTheScreenIsSavedAsBlack) {
  setfillstyle(SOLID_FILL, RED);
  bar(0, 0, 639, 479);
  std::vector<uint8_t> image(imagesize(-2, -1, 1, 0));
  getimage(-2, -1, 1, 0, image.data());
  // The area is 4 x 2 pixels. Row -1 lies wholly above the screen; in row 0 only columns 0 and 1
  // are on it, so just the last two bytes are red.
  const uint8_t want[] = {0, 0, 0, 0, 0, 0, RED, RED};
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 4, image.end()), std::vector<uint8_t>(want, want + 8));
}

}  // namespace
