// The BGI-style graphics layer: one framebuffer of palette indices and the
// state the drawing calls share. Presenting the framebuffer is the backend's
// business (backends/present.h); nothing here talks to a window.
#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/backend.h"
#include "platform/machine_internal.h"
#include "platform/raster.h"

namespace platform {

// Keeps one byte per pixel in g.fb and gives programs calls to enter graphics mode, draw shapes,
// and save or stamp images. The drawing calls end up in fill_rect, draw_line, plot or direct byte
// copies, which store palette indices and report nothing themselves, so each public call also
// passes its box to changed(). That raises a generation counter and widens one damage box, which a
// presenter fetches and empties with framebuffer_take_damage(). Errors are left in g.result until
// graphresult() reads them. A first setgraphmode() needs an earlier successful initgraph().
const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Lines whose ends lie within this range are drawn pixel by pixel; longer ones
// are first cut down to it (their far parts could never reach the screen).
constexpr int64_t kLineRange = 1 << 15;

// The part of the machine every call here works on.
GraphicsState& g = machine().graphics;

}  // namespace

namespace raster {

// Takes corners in either order and in 64 bits, so callers can pass unclipped boxes. The counter
// rises even when the box lies wholly off the screen; only the damage box is left alone then.
void changed(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  ++g.generation;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, kScreenWidth - 1);
  y2 = std::min<int64_t>(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  ScreenRect& d = g.damage;
  // An empty box has x1 > x2 and must be replaced, not merged, or its default corner (0, 0) would
  // be pulled into the result. Otherwise the union is taken: (10, 10, 20, 20) with (30, 5, 40, 8)
  // gives (10, 5, 40, 20).
  if (d.empty()) {
    d = {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
    return;
  }
  d.x1 = std::min(d.x1, static_cast<int>(x1));
  d.y1 = std::min(d.y1, static_cast<int>(y1));
  d.x2 = std::max(d.x2, static_cast<int>(x2));
  d.y2 = std::max(d.y2, static_cast<int>(y2));
}
void changed() { changed(0, 0, kScreenWidth - 1, kScreenHeight - 1); }

namespace {


// The pointer is volatile, so it is loaded at each call and the compiler cannot assume it still
// means memset and put inline code in its place.
void* (*volatile fill_bytes)(void*, int, size_t) = std::memset;

}  // namespace

// Needs ordered corners: a reversed pair looks the same as an empty box after clipping and draws
// nothing. Clipping comes before any pointer is formed, so every store stays inside g.fb. The
// caller must report the change.
void fill_rect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c) {
  x1 = std::max<int64_t>(x1, 0);
  y1 = std::max<int64_t>(y1, 0);
  x2 = std::min<int64_t>(x2, kScreenWidth - 1);
  y2 = std::min<int64_t>(y2, kScreenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const size_t n = static_cast<size_t>(x2 - x1 + 1);
  uint8_t* p = &g.fb[y1 * kScreenWidth + x1];
  // A clipped width of 640 means the box starts at column 0, so its rows follow each other in
  // memory without gaps.
  if (n == kScreenWidth) {
    std::memset(p, c, n * static_cast<size_t>(y2 - y1 + 1));  // whole rows are one block
  } else if (n == 1) {
    for (int64_t y = y1; y <= y2; ++y, p += kScreenWidth) *p = c;
  } else if (n >= 64) {
    // Long rows go to the C library's fill, which uses the widest stores the
    // processor has (called, not expanded in place into a slow string fill).
    for (int64_t y = y1; y <= y2; ++y, p += kScreenWidth) fill_bytes(p, c, n);
  } else {
    // Short rows: plain 8-byte stores, without the start-up cost of a block
    // fill on every row.
    const uint64_t word = 0x0101010101010101ull * c;
    // A row of 20 pixels takes two 8-byte stores and four single bytes; the tail loop keeps the
    // store from running past the right edge of the box.
    for (int64_t y = y1; y <= y2; ++y, p += kScreenWidth) {
      uint8_t* q = p;
      size_t k = n;
      for (; k >= 8; k -= 8, q += 8) std::memcpy(q, &word, 8);
      for (; k > 0; --k) *q++ = c;
    }
  }
}

// Includes both end points. Level and upright lines go to fill_rect, which clips them at once;
// after these two cases both dx and dy are nonzero. The caller reports the change.
void draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c) {
  if (y1 == y2) {
    fill_rect(std::min(x1, x2), y1, std::max(x1, x2), y1, c);
    return;
  }
  if (x1 == x2) {
    fill_rect(x1, std::min(y1, y2), x1, std::max(y1, y2), c);
    return;
  }
  auto far = [](int64_t v) { return v < -kLineRange || v > kLineRange; };
  if (far(x1) || far(y1) || far(x2) || far(y2)) {
    // Cut the line to the box [-kLineRange, kLineRange]^2 (Liang-Barsky).
    const double dx = static_cast<double>(x2 - x1);
    const double dy = static_cast<double>(y2 - y1);
    double t0 = 0.0, t1 = 1.0;
    const double lo = -static_cast<double>(kLineRange), hi = static_cast<double>(kLineRange);
    // Each call tests one side of the box: p < 0 means the line enters there and raises t0, p > 0
    // means it leaves and lowers t1. False means no part is inside. For x from -65536 to 65536 the
    // left side gives t0 = 32768 / 131072 = 0.25 and the right side t1 = 0.75, so x is cut to
    // -32768..32768.
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      const double t = q / p;
      if (p < 0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
      return true;
    };
    if (!clip(-dx, static_cast<double>(x1) - lo) || !clip(dx, hi - static_cast<double>(x1)) ||
        !clip(-dy, static_cast<double>(y1) - lo) || !clip(dy, hi - static_cast<double>(y1)))
      return;
    // The new ends go to separate variables because all four are computed from the old x1 and y1.
    const int64_t nx1 = static_cast<int64_t>(static_cast<double>(x1) + t0 * dx);
    const int64_t ny1 = static_cast<int64_t>(static_cast<double>(y1) + t0 * dy);
    const int64_t nx2 = static_cast<int64_t>(static_cast<double>(x1) + t1 * dx);
    const int64_t ny2 = static_cast<int64_t>(static_cast<double>(y1) + t1 * dy);
    x1 = nx1;
    y1 = ny1;
    x2 = nx2;
    y2 = ny2;
  }
  // Bresenham.
  const int64_t dx = std::llabs(x2 - x1);
  // dy is kept negative, so err holds the sum of both axes' errors and one value decides both
  // steps. From (0, 0) to (3, 1), err starts at 3 - 1 = 2 and the pixels are (0, 0), (1, 0), (2,
  // 1), (3, 1).
  const int64_t dy = -std::llabs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int64_t err = dx + dy;
  int64_t x = x1, y = y1;
  for (;;) {
    // The walk may pass outside the screen, so each pixel is tested; the loop ends only on
    // reaching the exact end point.
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
      g.fb[y * kScreenWidth + x] = c;
    if (x == x2 && y == y2) break;
    const int64_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace raster

namespace {

using raster::changed;
using raster::draw_line;
using raster::fill_rect;
using raster::on_screen;
using raster::plot;

void set_drawing_defaults(GraphicsState& s) {
  s.color = WHITE;
  s.bkcolor = BLACK;
  s.fill_pattern = SOLID_FILL;
  s.fill_color = WHITE;
  s.cx = 0;
  s.cy = 0;
  s.font = DEFAULT_FONT;
  s.direction = HORIZ_DIR;
  s.charsize = 1;
  s.multx = s.divx = s.multy = s.divy = 1;
  s.horiz = LEFT_TEXT;
  s.vert = TOP_TEXT;
}

// Opens the screen through the backend; on success clears it and sets the
// defaults. Returns the result code.
int open_screen() {
  Backend* b = backend();
  std::string why;
  int code = grNotDetected;
  if (b) code = b->open_screen(&why);
  else why = "no display available";
  // On failure the mode flags, settings and pixels stay as they were. The code and reason are kept
  // apart from g.result, because graphresult() resets that before the program asks grapherrormsg()
  // for the text.
  if (code != grOk) {
    g.failed_code = code;
    g.failed_reason = why;
    g.result = code;
    return code;
  }
  g.in_graph_mode = true;
  g.initialized = true;
  set_drawing_defaults(g);
  std::memset(g.fb, 0, sizeof g.fb);
  changed();
  g.result = grOk;
  return grOk;
}

// Returns null for an unknown code, which makes grapherrormsg() build a text with the number in
// it.
const char* base_message(int code) {
  switch (code) {
    case grOk: return "No error";
    case grNoInitGraph: return "Graphics not initialized (use initgraph)";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case -6: return "Out of memory in scan fill";
    case -7: return "Out of memory in flood fill";
    case grFontNotFound: return "Font file not found";
    case -9: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case grIOerror: return "Graphics I/O error";
    case grInvalidFont: return "Invalid font file";
    case grInvalidFontNum: return "Invalid font number";
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------- mode

void initgraph(int* graphdriver, int* graphmode, const char* /*pathtodriver*/) {
  // A null driver pointer counts as DETECT and a null mode pointer as VGAHI. With DETECT the mode
  // passed in is ignored and replaced.
  int driver = graphdriver ? *graphdriver : DETECT;
  int mode = graphmode ? *graphmode : VGAHI;
  int code = grOk;
  if (driver == DETECT) {
    driver = VGA;
    mode = VGAHI;
  } else if (driver != VGA) {
    code = grInvalidDriver;
  } else if (mode != VGAHI) {
    code = grInvalidMode;
  }
  if (code == grOk) {
    // With the screen already open the backend is not asked again; only the settings and pixels
    // start afresh.
    if (g.in_graph_mode) {
      set_drawing_defaults(g);
      std::memset(g.fb, 0, sizeof g.fb);
      changed();
      g.result = grOk;
    } else {
      code = open_screen();
    }
  } else {
    // The reason is cleared so that an earlier backend failure's text is not attached to this
    // code.
    g.failed_code = code;
    g.failed_reason.clear();
    g.result = code;
  }
  if (code == grOk) {
    if (graphdriver) *graphdriver = driver;
    if (graphmode) *graphmode = mode;
  } else if (graphdriver) {
    *graphdriver = code;
  }
}

int graphresult() {
  const int r = g.result;
  g.result = grOk;
  return r;
}

const char* grapherrormsg(int errorcode) {
  // Four strings are used in turn, so a returned pointer keeps its text through the next three
  // calls and is overwritten by the fourth.
  std::string& text = g.messages[g.next_message++ % 4];
  const char* base = base_message(errorcode);
  if (base) text = base;
  else text = "Graphics error (" + std::to_string(errorcode) + ")";
  // The backend's reason is added only for the code that last failed, as in "Graphics hardware not
  // detected (no display available)".
  if (errorcode != grOk && errorcode == g.failed_code && !g.failed_reason.empty())
    text += " (" + g.failed_reason + ")";
  return text.c_str();
}

// Leaves g.initialized, the pixels and the settings alone, so setgraphmode() can open the screen
// again later.
void closegraph() {
  if (g.in_graph_mode) {
    if (Backend* b = backend()) b->close_screen();
  }
  g.in_graph_mode = false;
}

void restorecrtmode() { closegraph(); }

void setgraphmode(int mode) {
  if (!g.initialized) {
    g.result = grNoInitGraph;
    return;
  }
  if (mode != VGAHI) {
    g.result = grInvalidMode;
    return;
  }
  if (g.in_graph_mode) {
    set_drawing_defaults(g);
    std::memset(g.fb, 0, sizeof g.fb);
    changed();
    return;
  }
  open_screen();
}

bool ingraphmode() { return g.in_graph_mode; }

// ---------------------------------------------------------------- state

void setcolor(int color) { g.color = color & 15; }
int getcolor() { return g.color; }
// Pixels already drawn keep their index; the new colour shows in later cleardevice() calls and
// EMPTY_FILL bars. The mask wraps values into 0..15, so 16 becomes 0.
void setbkcolor(int color) { g.bkcolor = color & 15; }
int getbkcolor() { return g.bkcolor; }

// The pattern is stored unchecked; bar() treats every value but EMPTY_FILL as solid.
void setfillstyle(int pattern, int color) {
  g.fill_pattern = pattern;
  g.fill_color = color & 15;
}

void cleardevice() {
  std::memset(g.fb, g.bkcolor, sizeof g.fb);
  g.cx = 0;
  g.cy = 0;
  changed();
}

// ---------------------------------------------------------------- drawing

void putpixel(int x, int y, int color) {
  plot(x, y, static_cast<uint8_t>(color & 15));
  changed(x, y, x, y);
}

// Off the screen the result is 0, the same as a BLACK pixel.
int getpixel(int x, int y) { return on_screen(x, y) ? g.fb[y * kScreenWidth + x] : 0; }

void line(int x1, int y1, int x2, int y2) {
  draw_line(x1, y1, x2, y2, static_cast<uint8_t>(g.color));
  changed(x1, y1, x2, y2);
}

void rectangle(int left, int top, int right, int bottom) {
  const uint8_t c = static_cast<uint8_t>(g.color);
  draw_line(left, top, right, top, c);
  draw_line(right, top, right, bottom, c);
  draw_line(right, bottom, left, bottom, c);
  draw_line(left, bottom, left, top, c);
  // The corners are drawn twice, which does no harm with plain stores. The reported box includes
  // the untouched inside.
  changed(left, top, right, bottom);
}

void bar(int left, int top, int right, int bottom) {
  const uint8_t c = static_cast<uint8_t>(g.fill_pattern == EMPTY_FILL ? g.bkcolor : g.fill_color);
  // The corners are sorted here because fill_rect draws nothing for reversed ones.
  fill_rect(std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom), c);
  changed(left, top, right, bottom);
}

// ---------------------------------------------------------------- images

namespace {

// Size of an image of the rectangle, 0 when it cannot be stored (a side longer
// than 65536 pixels or more bytes than an unsigned holds).
uint64_t image_bytes(int left, int top, int right, int bottom, int64_t* w, int64_t* h) {
  *w = std::llabs(int64_t{right} - left) + 1;
  *h = std::llabs(int64_t{bottom} - top) + 1;
  // The header stores each side less one in 16 bits, so 65536 is the longest side it can express.
  if (*w > 65536 || *h > 65536) return 0;
  const uint64_t bytes = 4 + static_cast<uint64_t>(*w) * static_cast<uint64_t>(*h);
  // Two sides of 65536 pass the test above but need 4294967300 bytes, more than a 32-bit unsigned
  // holds.
  if (bytes > std::numeric_limits<unsigned>::max()) return 0;
  return bytes;
}

// Rows of the screen go into an image through the C library's copy, which uses
// the widest loads and stores the processor has (called, not expanded in
// place into a string copy that starts slowly on every row).
void* (*volatile copy_bytes)(void*, const void*, size_t) = std::memcpy;

// Copies n pixels of an image onto the screen, each as its palette index (its
// low four bits). Sixteen at a time in a vector the compiler keeps in one
// register at every optimisation level (a plain loop of bytes is left
// unvectorised at -O2).
void copy_pixels(uint8_t* d, const uint8_t* s, size_t n) {
  using Pixels16 = uint8_t __attribute__((vector_size(16)));
  constexpr Pixels16 kIndexBits = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15};
  size_t i = 0;
  for (; i + sizeof(Pixels16) <= n; i += sizeof(Pixels16)) {
    Pixels16 v;
    std::memcpy(&v, s + i, sizeof v);
    v &= kIndexBits;
    std::memcpy(d + i, &v, sizeof v);
  }
  for (; i < n; ++i) d[i] = static_cast<uint8_t>(s[i] & 15);
}

}  // namespace

// A 10 x 10 area gives 4 + 100 = 104. A result of 0 means getimage() will refuse the same
// rectangle.
unsigned imagesize(int left, int top, int right, int bottom) {
  int64_t w, h;
  return static_cast<unsigned>(image_bytes(left, top, right, bottom, &w, &h));
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  int64_t w, h;
  if (!bitmap || image_bytes(left, top, right, bottom, &w, &h) == 0) {
    g.result = grError;
    return;
  }
  const int x0 = std::min(left, right);
  const int y0 = std::min(top, bottom);
  auto* out = static_cast<uint8_t*>(bitmap);
  const uint16_t wm1 = static_cast<uint16_t>(w - 1);
  const uint16_t hm1 = static_cast<uint16_t>(h - 1);
  std::memcpy(out, &wm1, 2);
  std::memcpy(out + 2, &hm1, 2);
  uint8_t* dst = out + 4;
  for (int64_t row = 0; row < h; ++row) {
    const int64_t y = y0 + row;
    uint8_t* line_out = dst + row * w;
    if (y < 0 || y >= kScreenHeight) {
      std::memset(line_out, 0, static_cast<size_t>(w));
      continue;
    }
    // The part of the row on the screen is copied, the rest is 0.
    const int64_t from = std::max<int64_t>(x0, 0);
    const int64_t to = std::min<int64_t>(x0 + w - 1, kScreenWidth - 1);
    if (from > to) {
      std::memset(line_out, 0, static_cast<size_t>(w));
      continue;
    }
    std::memset(line_out, 0, static_cast<size_t>(from - x0));
    copy_bytes(line_out + (from - x0), &g.fb[y * kScreenWidth + from],
               static_cast<size_t>(to - from + 1));
    std::memset(line_out + (to - x0 + 1), 0, static_cast<size_t>(x0 + w - 1 - to));
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  if (!bitmap) return;
  const auto* in = static_cast<const uint8_t*>(bitmap);
  uint16_t wm1, hm1;
  std::memcpy(&wm1, in, 2);
  std::memcpy(&hm1, in + 2, 2);
  const int64_t w = int64_t{wm1} + 1;
  const int64_t h = int64_t{hm1} + 1;
  const uint8_t* src = in + 4;
  const int64_t from = std::max<int64_t>(left, 0);
  const int64_t to = std::min<int64_t>(int64_t{left} + w - 1, kScreenWidth - 1);
  changed(left, top, int64_t{left} + w - 1, int64_t{top} + h - 1);
  if (from > to) return;
  for (int64_t row = 0; row < h; ++row) {
    const int64_t y = int64_t{top} + row;
    if (y < 0) continue;
    if (y >= kScreenHeight) break;
    const uint8_t* s = src + row * w + (from - left);
    uint8_t* d = &g.fb[y * kScreenWidth + from];
    const int64_t n = to - from + 1;
    switch (op) {
      case XOR_PUT:
        for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((d[i] ^ s[i]) & 15);
        break;
      case OR_PUT:
        for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>((d[i] | s[i]) & 15);
        break;
      case AND_PUT:
        for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(d[i] & s[i] & 15);
        break;
      case NOT_PUT:
        for (int64_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(~s[i] & 15);
        break;
      default:  // COPY_PUT
        copy_pixels(d, s, static_cast<size_t>(n));
        break;
    }
  }
}

// ---------------------------------------------------------------- presenters

const uint8_t* framebuffer() { return g.fb; }
// Taking the box empties it, so a second caller sees only later changes; the generation counter is
// not affected.
ScreenRect framebuffer_take_damage() {
  const ScreenRect d = g.damage;
  g.damage = {};
  return d;
}
uint64_t framebuffergeneration() { return g.generation; }

void GraphicsState::reset() {
  std::memset(fb, 0, sizeof fb);
  ++generation;  // presenters must redraw
  // The box is set on this object directly, since changed() works on g. The backend is not told to
  // close its screen here.
  damage = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
  in_graph_mode = false;
  initialized = false;
  result = grOk;
  failed_code = grOk;
  failed_reason.clear();
  stroked_enabled = true;
  set_drawing_defaults(*this);
}

}  // namespace platform
