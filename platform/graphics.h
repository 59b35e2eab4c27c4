// BGI-style graphics over one 640 x 480 framebuffer of palette indices 0-15.
//
// Everything draws into the framebuffer; presenting it (a window, a PNG) is the
// backend's business and happens separately. Rectangles include both corners.
// Coordinates outside the screen are clipped, never written.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

// Drivers and modes.
constexpr int DETECT = 0;
constexpr int VGA = 9;
constexpr int VGAHI = 2;

// Error codes of initgraph / graphresult.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grNoLoadMem = -5;
constexpr int grFontNotFound = -8;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;
constexpr int grIOerror = -12;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;

// Colours of the standard EGA/VGA palette.
enum Colors {
  BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LIGHTGRAY,
  DARKGRAY, LIGHTBLUE, LIGHTGREEN, LIGHTCYAN, LIGHTRED, LIGHTMAGENTA, YELLOW, WHITE
};

// Fill patterns: only the two plain ones are drawn.
constexpr int EMPTY_FILL = 0;  // fill in the background colour
constexpr int SOLID_FILL = 1;

// Fonts, directions, sizes.
constexpr int DEFAULT_FONT = 0;
constexpr int COMPLEX_FONT = 8;
constexpr int HORIZ_DIR = 0;
constexpr int VERT_DIR = 1;
constexpr int USER_CHAR_SIZE = 0;

// Text justification.
constexpr int LEFT_TEXT = 0;
constexpr int CENTER_TEXT = 1;
constexpr int RIGHT_TEXT = 2;
constexpr int BOTTOM_TEXT = 0;
constexpr int TOP_TEXT = 2;

// putimage operations.
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;  // copies the inverted colours

// Mode. initgraph asks the backend for a screen; on failure graphresult() tells
// why and grapherrormsg() gives a readable text (with the backend's reason).
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
int graphresult();  // last error, reset to grOk by the call
const char* grapherrormsg(int errorcode);
void closegraph();       // leave graphics mode (back to the text screen)
void restorecrtmode();   // leave graphics mode, keeping the settings
void setgraphmode(int mode);  // re-enter graphics mode (cleared screen, defaults)
bool ingraphmode();

// State.
void setcolor(int color);
int getcolor();
void setbkcolor(int color);
int getbkcolor();
void setfillstyle(int pattern, int color);
void cleardevice();  // whole screen in the background colour, position (0, 0)

// Drawing. All rectangles include both corners.
void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);

// Current position and text.
void moveto(int x, int y);
int getx();
int gety();
void outtext(const char* text);  // advances the position for LEFT_TEXT horizontal text
void outtextxy(int x, int y, const char* text);
void settextjustify(int horiz, int vert);
// The text settings in force: font, direction, size (USER_CHAR_SIZE when the
// user's size is in force) and justification.
struct textsettingstype {
  int font;
  int direction;
  int charsize;
  int horiz;
  int vert;
};
void gettextsettings(textsettingstype* texttypeinfo);
void settextstyle(int font, int direction, int charsize);
void setusercharsize(int multx, int divx, int multy, int divy);
int textwidth(const char* text);
int textheight(const char* text);
bool strokedfontavailable();
// Tests: act as if the stroked font had not been found (until reset_machine).
void setstrokedfontenabled(bool enabled);

// Images: a 4-byte header (width - 1, height - 1 as 16-bit words) then one
// byte per pixel, row by row.
unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);

// For presenters and tests: the pixels (row-major, 640 x 480 palette indices)
// and a counter that moves whenever a pixel may have changed.
const uint8_t* framebuffer();
// A rectangle of the screen, corners included; empty when x1 > x2.
struct ScreenRect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool empty() const { return x1 > x2 || y1 > y2; }
};
// The part of the framebuffer that changed since the last call (one box
// around all changes), for a presenter that shows only what changed.
ScreenRect framebuffer_take_damage();
uint64_t framebuffergeneration();
// The 16 palette colours as 0xRRGGBB.
extern const uint32_t kPalette[16];

}  // namespace platform
