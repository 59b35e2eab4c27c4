#include "screen/tdisplay.h"

#include <cstdlib>
#include <cstring>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/places.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"

using namespace platform;

TDisplay::TDisplay()
    : TextBuffer{},
      IncludeFileList(nullptr),
      NumOfIncludeFiles(0),
      Shadow(0) {
  StartColors();
  // The 1000 bytes must agree with kListBytes in includes.cpp, the limit FindIncludes checks
  // before it appends an entry. The destructor gives the buffer back with free.
  IncludeFileList = filework::TakeBuffer(1000, [] { Display.MallocError(); });
}

TDisplay::~TDisplay() { std::free(IncludeFileList); }

void TDisplay::StartDisplayMode() {
  int gdriver = VGA;
  int gmode = VGAHI;
  initgraph(&gdriver, &gmode, "C:\\tc\\bgi");
  // The BGI clears its error code once graphresult has read it, so the code is kept for both the
  // message and the exit status.
  int errorcode = graphresult();
  if (errorcode != grOk) {
    cprintf_text("BGI error: %s\n", grapherrormsg(errorcode));
    dos_exit(errorcode);
  }
}

void TDisplay::BorderBox(int x, int y, int xx, int yy, int c1, int c2) {
  PointerHidden hidden;
  // The whole two-pixel frame is drawn in c1 first, then its right and bottom sides again in c2.
  // Those lines start one pixel further in on the outer ring and two on the inner one, so the
  // bottom-left and top-right corners are cut diagonally: for (0, 0)-(639, 479), pixel (0, 479)
  // stays c1 and c2 starts at (1, 479).
  setcolor(c1);
  rectangle(x, y, xx, yy);
  rectangle(x + 1, y + 1, xx - 1, yy - 1);
  setcolor(c2);
  line(x + 1, yy, xx, yy);
  line(x + 2, yy - 1, xx, yy - 1);
  line(xx, y + 1, xx, yy);
  line(xx - 1, y + 2, xx - 1, yy);
}

void TDisplay::LineBox(int x, int y, int xx, int yy, int c1, int c2) {
  PointerHidden hidden;
  // The one-pixel form of BorderBox, with the same split of the corners between c1 and c2.
  setcolor(c1);
  rectangle(x, y, xx, yy);
  setcolor(c2);
  line(x + 1, yy, xx, yy);
  line(xx, y + 1, xx, yy);
}

namespace {

// The raised face shared by both button looks: steps 1 to 3 of a button.
void ButtonFace(TDisplay& d, int x, int y, int xx, int yy) {
  // Here xx and yy are a width and a height, while BorderBox and LineBox take the opposite corner.
  // LineBox repaints only the outer ring, so the inner ring keeps MColor3 and MColor4, and the bar
  // starts two pixels in to spare both. The pointer is left hidden on return: the caller draws the
  // title and then calls mouse.Show.
  int X = x + xx;
  int Y = y + yy;
  d.BorderBox(x, y, X, Y, d.MColor3, d.MColor4);
  d.LineBox(x, y, X, Y, 15, 7);
  mouse.Hide();
  setfillstyle(SOLID_FILL, 8);
  bar(x + 2, y + 2, X - 2, Y - 2);
}

}  // namespace

void TDisplay::ShowButton(int x, int y, int xx, int yy, const char* Title) {
  ButtonFace(*this, x, y, xx, yy);
  // The title is centred by its measured size. "O.K." in the 8 x 8 font is 32 by 8, so on a 50 x
  // 20 button it lands at x + 4 + (50 - 8 - 32) / 2 = x + 9 and y + 3 + (20 - 4 - 8) / 2 = y + 7,
  // with the shadow two pixels right and down.
  int tw = textwidth(Title);
  int th = textheight(Title);
  setcolor(Shadow);
  outtextxy(x + 6 + (xx - 8 - tw) / 2, y + 5 + (yy - 4 - th) / 2, Title);
  setcolor(MColor1);
  outtextxy(x + 4 + (xx - 8 - tw) / 2, y + 3 + (yy - 4 - th) / 2, Title);
  mouse.Show();
}

void TDisplay::PushButton(int x, int y, int xx, int yy, const char* Title) {
  ButtonFace(*this, x, y, xx, yy);
  int tw = textwidth(Title);
  int th = textheight(Title);
  // The title goes where ShowButton puts the shadow, and no shadow is drawn, so the text seems to
  // sink by two pixels.
  setcolor(MColor1);
  outtextxy(x + 6 + (xx - 8 - tw) / 2, y + 5 + (yy - 4 - th) / 2, Title);
  mouse.Show();
  // The caller is held up for this long; afterwards the button is drawn in its normal look again.
  delay(250);
  ShowButton(x, y, xx, yy, Title);
}

void TDisplay::EraseStatusLine() {
  // The box stays one pixel inside the lines Screen draws at x 113 and 629 and at y 448 and 468,
  // so erasing leaves the frame whole.
  formkit::FillBox(114, 449, 628, 467, MColor2);
}

void TDisplay::StatusLine(const char* Stuff) {
  // Text is drawn without its background, so the old message has to go first. From 117 to 628
  // there is room for 64 characters of 8 pixels; nothing here cuts a longer one.
  EraseStatusLine();
  PointerHidden hidden;
  setcolor(MColor5);
  outtextxy(117, 455, Stuff);
}

void TDisplay::MallocError() {
  // Graphics mode is left first so that the message appears on the text screen. The directory is
  // then set to VexdralPath before the program ends with status 1.
  closegraph();
  cputs_text("Malloc Memory Error!");
  dos_chdir(FileMan.VexdralPath);
  dos_exit(1);
}

namespace {

struct Rect {
  int l, t, r, b;
};
struct Line {
  int x1, y1, x2, y2;
};
struct Label {
  const char* text;
  int x, y;
  bool version2;  // an option that exists only for POV-Ray 2.0
};

// Does not hide the pointer itself; Screen keeps it hidden around these calls.
void Lines(int color, const Line* lines, std::size_t n) {
  setcolor(color);
  for (std::size_t i = 0; i < n; i++) line(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
}

// Takes the count from the table's type, so adding a line to a table needs no other change.
template <std::size_t N>
void Lines(int color, const Line (&lines)[N]) {
  Lines(color, lines, N);
}

// What the main screen's face is drawn from. Screen() reads the colour scheme
// (the whole scheme is here, not only the colours it uses today), the POV-Ray
// version (the labels of options only POV-Ray 2.0 has are grey for version 1),
// whether the stroked font is there (without it the title is in the bitmap
// font) and the text justification in force when it starts (it places every
// text it draws by it). Everything else it draws comes from constant tables,
// and each of its settings it sets itself before it draws with it. A change
// to Screen() that draws from anything more must add it here; the tests that
// change each of these in turn and compare the kept face with a full draw
// are the guard.
TDisplay::ScreenFaceKey ScreenFaceNow(const TDisplay& d) {
  textsettingstype text;
  gettextsettings(&text);
  return {{d.FColor1, d.FColor2, d.FColor3, d.FColor4, d.FColor5, d.FColor6},
          {d.MColor1, d.MColor2, d.MColor3, d.MColor4, d.MColor5, d.MColor6},
          {d.CColor1, d.CColor2, d.CColor3, d.CColor4, d.CColor5, d.CColor6},
          d.Shadow,
          Command.VersionNum,
          strokedfontavailable(),
          text.horiz,
          text.vert};
}

// The settings a full draw of the main screen leaves, set again whichever way
// the screen was made: the title's style (with the error of a missing stroked
// font) and then the default font, the black background, and the dark grey of
// the last button face and value box frame.
void LeaveScreenSettings() {
  settextstyle(COMPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setusercharsize(1, 2, 1, 2);
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
  setbkcolor(0);
  setfillstyle(SOLID_FILL, 8);
  setcolor(8);
}

}  // namespace

void TDisplay::Screen() {
  mouse.SetGraphicsCursor(hourglass);
  mouse.Hide();
  const ScreenFaceKey key = ScreenFaceNow(*this);
  if (FaceKept() && key == KeptFaceKey) {
    putimage(0, 0, KeptFace.data(), COPY_PUT);
    mouse.Show();
  } else {
    DrawScreen();
    KeptFace.resize(imagesize(0, 0, kScreenWidth - 1, kScreenHeight - 1));
    getimage(0, 0, kScreenWidth - 1, kScreenHeight - 1, KeptFace.data());
    KeptFaceKey = key;
  }
  LeaveScreenSettings();
  mouse.SetGraphicsCursor(gdef);
}

void TDisplay::ForgetScreenFace() { KeptFace.clear(); }

// Draws every pixel of the main screen; the pointer is hidden when it starts
// and shown when it ends.
void TDisplay::DrawScreen() {
  // Background and faces. Each pixel is filled once: the black background
  // only between the faces, the file window's face only around its list.
  setbkcolor(0);
  const struct {
    Rect r;
    int color;
  } faces[] = {
      {{0, 0, 639, 8}, 0},            {{0, 30, 639, 32}, 0},
      {{0, 54, 639, 59}, 0},          {{0, 441, 639, 446}, 0},
      {{0, 470, 639, 479}, 0},        {{0, 9, 8, 469}, 0},
      {{631, 9, 639, 469}, 0},        {{251, 60, 254, 440}, 0},
      {{9, 9, 630, 29}, MColor2},     {{9, 33, 630, 53}, MColor2},
      {{9, 447, 630, 469}, MColor2},  {{255, 60, 630, 440}, CColor2},
      {{9, 60, 250, 87}, FColor2},    {{9, 398, 250, 440}, FColor2},
      {{9, 88, 11, 397}, FColor2},    {{248, 88, 250, 397}, FColor2},
      {{12, 88, 247, 397}, 0},
  };
  for (const auto& f : faces) {
    setfillstyle(SOLID_FILL, f.color);
    bar(f.r.l, f.r.t, f.r.r, f.r.b);
  }

  // Edges and rulings.
  static const Line fileLight[] = {{10, 61, 249, 61}, {10, 61, 10, 439}};
  static const Line fileDark[] = {{249, 61, 249, 439}, {10, 439, 249, 439}, {10, 75, 249, 75},
                                  {10, 87, 249, 87},   {11, 418, 249, 418}, {11, 398, 249, 398},
                                  {71, 398, 71, 438},  {130, 398, 130, 438}, {189, 398, 189, 438}};
  static const Line barLight[] = {{10, 10, 629, 10},   {10, 10, 10, 28},   {10, 34, 629, 34},
                                  {10, 34, 10, 52},    {10, 448, 629, 448}, {10, 448, 10, 468},
                                  {256, 61, 629, 61},  {256, 61, 256, 439}};
  static const Line barDark[] = {{113, 449, 113, 467}, {10, 28, 629, 28},   {629, 10, 629, 28},
                                 {10, 52, 629, 52},    {629, 34, 629, 52},  {10, 468, 629, 468},
                                 {629, 448, 629, 468}};
  static const Line formDark[] = {{256, 439, 629, 439}, {629, 61, 629, 439}, {447, 86, 447, 439},
                                  {394, 62, 394, 85},   {515, 62, 515, 85},  {257, 86, 628, 86},
                                  {257, 196, 447, 196}, {257, 275, 628, 275}, {447, 301, 628, 301},
                                  {447, 327, 628, 327}, {447, 355, 628, 355}, {447, 383, 628, 383},
                                  {447, 411, 628, 411}};
  Lines(FColor3, fileLight);
  Lines(FColor4, fileDark);
  Lines(MColor3, barLight);
  Lines(MColor4, barDark);
  Lines(CColor4, formDark);

  // Title in the stroked font at half size.
  settextstyle(COMPLEX_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setusercharsize(1, 2, 1, 2);
  setcolor(Shadow);
  outtextxy(248, 9, "VEXDRAL");
  setcolor(MColor1);
  outtextxy(245, 6, "VEXDRAL");
  settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);

  // Labels of the option form, each over its shadow.
  static const Label labels[] = {
      {"WIDTH: ", 397, 70, false},          {"HEIGHT:", 517, 70, false},
      {"DISPLAY", 288, 95, false},          {"STATISTIC DISPLAY", 288, 110, false},
      {"ABORT WITH KEYPRESS", 288, 130, false}, {"CONT. ABORTED IMAGE", 288, 145, false},
      {"PAUSE AFTER TRACE", 288, 160, false}, {"CLOCK VALUE", 288, 180, true},
      {"INPUT  FILE", 288, 200, false},     {"OUTPUT FILE", 288, 229, false},
      {"  LIBRARY PATHS", 288, 284, false}, {"RENDER QUALITY", 479, 95, false},
      {"ANTI-ALIAS", 479, 115, false},      {"NUMBER OF RAYS", 479, 130, true},
      {"JITTER", 479, 145, true},           {"BOUNDINGS", 479, 160, true},
      {"START LINE", 479, 180, false},      {"END   LINE", 479, 195, false},
      {"START ROW", 479, 215, true},        {"END   ROW", 479, 230, true},
      {"START COL", 479, 245, true},        {"END   COL", 479, 260, true},
  };
  for (const Label& l : labels) {
    setcolor(Shadow);
    if (std::strcmp(l.text, "HEIGHT:") == 0)
      outtextxy(519, 72, "HEIGHT: ");
    else
      outtextxy(l.x + 2, l.y + 2, l.text);
    setcolor(l.version2 && Command.VersionNum == 1 ? 8 : CColor1);
    outtextxy(l.x, l.y, l.text);
  }

  mouse.Show();

  // The outer frame and the button grid.
  BorderBox(0, 0, 639, 479, MColor4, MColor2);
  static const struct {
    const char* title;
    int x, y, w, h;
  } buttons[] = {
      {"NEW", 11, 399, 59, 20},  {"LOAD", 11, 419, 59, 20},    {"SAVE", 71, 399, 60, 20},
      {"SAVE AS", 71, 419, 60, 20}, {"EDIT", 130, 399, 60, 20}, {"RUN POV", 130, 419, 60, 20},
      {"HELP", 190, 399, 59, 20}, {"EXIT", 190, 419, 59, 20},
  };
  for (const auto& b : buttons) ShowButton(b.x, b.y, b.w, b.h, b.title);

  // Group frames of the check-box columns.
  LineBox(263, 90, 279, 123, CColor3, CColor4);
  LineBox(454, 113, 470, 155, CColor3, CColor4);
  LineBox(454, 178, 470, 270, CColor3, CColor4);

  // Value boxes; the option set paints its values into them.
  for (const places::ValueBox* box : places::kEveryValueBox) {
    const places::Box& f = box->frame;
    BorderBox(f.left, f.top, f.right, f.bottom, 7, 8);
  }
}

// --- Message boxes ---

void TDisplay::Found(const char* Name) {
  // A 12-character name is 96 pixels wide and ends at 386, inside the window's right edge at 235 +
  // 170 = 405.
  MessageBox({235, 217, 170, 68}, {{238, 237, 403}},
             {{300, 224, "SEARCH", MColor1}, {240, 245, "FOUND:", MColor1}, {290, 245, Name, MColor1}},
             {295, 260, 50, 20, "O.K."}, kRightCancels);
}

void TDisplay::NotFound(const char* Name) {
  // The caption is 15 characters, 120 pixels, and ends at 345; the name follows one blank later at
  // 353.
  MessageBox({220, 217, 243, 68}, {{223, 237, 459}},
             {{320, 224, "SEARCH", MColor1},
              {225, 245, "COULD NOT FIND:", MColor1},
              {353, 245, Name, MColor1}},
             {320, 260, 50, 20, "O.K."}, kRightCancels);
}

void TDisplay::About() {
  // The second ruling sets the button apart from the text. A right press closes the box as well.
  MessageBox({220, 217, 243, 175}, {{223, 237, 459}, {223, 348, 459}},
             {{270, 224, "  VEXDRAL", MColor1},
              {245, 255, "A MOUSE-DRIVEN FRONT-END", MColor1},
              {253, 270, "FOR THE POV-RAY TRACER", MColor1},
              {225, 305, "VERSION 1.3", MColor1}},
             {300, 360, 80, 20, "O.K."}, kRightCancels);
}
