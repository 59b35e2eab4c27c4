// Text in the graphics modes: the 8 x 8 bitmap font at whole sizes and the
// stroked font at any scale, in both directions and justified; the text
// settings and the measures of a text.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/machine_internal.h"
#include "platform/raster.h"

namespace platform {

namespace {

using raster::changed;
using raster::draw_line;
using raster::fill_rect;
using raster::plot;

// The part of the machine every call here works on.
GraphicsState& g = machine().graphics;

// Stroked font metrics in font units: the character cell reaches from 9 units
// above the capitals (y -12) down to the lowest descender (y 16), both rows
// included. At size 4 a font unit is 4/3 pixel, so that half size gives
// capitals about 14 pixels high with 6 pixels of cell above them.
constexpr int kStrokedCellTop = -21;
constexpr int kStrokedCellBottom = 16;
constexpr int kStrokedCellHeight = kStrokedCellBottom - kStrokedCellTop;
constexpr int kStrokedNativeNum = 4;  // pixels per unit at size 4 = 4/3
constexpr int kStrokedNativeDen = 3;

// num / den rounded down and up, for den > 0.
inline int64_t floor_div(int64_t num, int64_t den) {
  int64_t q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}
inline int64_t ceil_div(int64_t num, int64_t den) { return -floor_div(-num, den); }

bool using_stroked() { return g.font == COMPLEX_FONT && strokedfontavailable(); }

// Scale of the stroked font as two fractions (pixels per font unit).
void stroked_scale(int64_t* nx, int64_t* dx, int64_t* ny, int64_t* dy) {
  if (g.charsize == USER_CHAR_SIZE) {
    *nx = int64_t{kStrokedNativeNum} * g.multx;
    *dx = int64_t{kStrokedNativeDen} * g.divx;
    *ny = int64_t{kStrokedNativeNum} * g.multy;
    *dy = int64_t{kStrokedNativeDen} * g.divy;
  } else {
    // Size n is n/4 of the native size.
    *nx = *ny = int64_t{kStrokedNativeNum} * g.charsize;
    *dx = *dy = int64_t{kStrokedNativeDen} * 4;
  }
}

const fonts::StrokedGlyph& stroked_glyph(unsigned char ch) {
  int index = ch - fonts::kStrokedFirst;
  if (index < 0 || index >= fonts::kStrokedCount) index = 0;  // unknown: a space
  return fonts::kStrokedGlyphs[index];
}

int64_t stroked_units(const char* text) {
  int64_t units = 0;
  for (const char* p = text; *p; ++p) {
    const auto& glyph = stroked_glyph(static_cast<unsigned char>(*p));
    units += glyph.right - glyph.left;
  }
  return units;
}

int bitmap_size() { return g.charsize < 1 ? 1 : g.charsize; }

int64_t text_width64(const char* text) {
  if (!text) return 0;
  if (using_stroked()) {
    int64_t nx, dx, ny, dy;
    stroked_scale(&nx, &dx, &ny, &dy);
    // Strokes lie between their glyph's bearings and points are placed
    // rounding down, so the ink stays inside this width (only a stroke that
    // touches the last glyph's right bearing, as in '\' and '_', can reach
    // one pixel further).
    return ceil_div(stroked_units(text) * nx, dx);
  }
  return int64_t{8} * bitmap_size() * static_cast<int64_t>(std::strlen(text));
}

int64_t text_height64() {
  if (using_stroked()) {
    int64_t nx, dx, ny, dy;
    stroked_scale(&nx, &dx, &ny, &dy);
    return floor_div(int64_t{kStrokedCellHeight} * ny, dy) + 1;  // rows of the cell
  }
  return int64_t{8} * bitmap_size();
}

int clamp_int(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

// Places a text box of `along` pixels in the reading direction and `across`
// pixels across it by the justification; gives its top-left corner on screen.
void place_text(int x, int y, int64_t along, int64_t across, int64_t* left, int64_t* top) {
  const bool vertical = g.direction == VERT_DIR;
  const int64_t w = vertical ? across : along;
  const int64_t h = vertical ? along : across;
  *left = x;
  *top = y;
  if (g.horiz == CENTER_TEXT) *left -= w / 2;
  else if (g.horiz == RIGHT_TEXT) *left -= w;
  if (g.vert == CENTER_TEXT) *top -= h / 2;
  else if (g.vert == BOTTOM_TEXT) *top -= h;
}

// Maps a point of the text (u along the reading direction, v across it, both
// from the text's start corner) to the screen. Vertical text reads upwards.
struct TextFrame {
  int64_t left, top, along;
  bool vertical;
  void map(int64_t u, int64_t v, int64_t* x, int64_t* y) const {
    if (vertical) {
      *x = left + v;
      *y = top + along - 1 - u;
    } else {
      *x = left + u;
      *y = top + v;
    }
  }
};

// The bytes of an 8-pixel row, in memory order, that a glyph row's bits set
// (bit 7 is the leftmost pixel): 0xff where the bit is set.
uint64_t glyph_row_mask(uint8_t bits) {
  static const auto table = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      uint8_t bytes[8];
      for (int col = 0; col < 8; ++col) bytes[col] = (b & (0x80 >> col)) ? 0xff : 0;
      std::memcpy(&t[static_cast<size_t>(b)], bytes, 8);
    }
    return t;
  }();
  return table[bits];
}

void draw_bitmap_text(int x, int y, const char* text, uint8_t c) {
  const int n = bitmap_size();
  const int64_t along = text_width64(text);
  const int64_t across = int64_t{8} * n;
  int64_t left, top;
  place_text(x, y, along, across, &left, &top);
  const bool vertical = g.direction == VERT_DIR;
  if (vertical) changed(left, top, left + across - 1, top + along - 1);
  else changed(left, top, left + along - 1, top + across - 1);
  if (n == 1 && !vertical && left >= 0 && top >= 0 && left + along <= kScreenWidth &&
      top + 8 <= kScreenHeight) {
    // The whole string is on the screen: each glyph row goes straight in as
    // one 8-byte word, its set bits taking the colour.
    const uint64_t ink = 0x0101010101010101ull * c;
    uint8_t* origin = &g.fb[top * kScreenWidth + left];
    for (const char* p = text; *p; ++p, origin += 8) {
      const uint8_t* rows = fonts::kFont8x8[static_cast<unsigned char>(*p)];
      uint8_t* dst = origin;
      for (int r = 0; r < 8; ++r, dst += kScreenWidth) {
        const uint8_t bits = rows[r];
        if (!bits) continue;
        const uint64_t mask = glyph_row_mask(bits);
        uint64_t word;
        std::memcpy(&word, dst, 8);
        word = (word & ~mask) | (ink & mask);
        std::memcpy(dst, &word, 8);
      }
    }
    return;
  }
  const TextFrame frame{left, top, along, vertical};
  int64_t u0 = 0;
  for (const char* p = text; *p; ++p, u0 += 8 * n) {
    const uint8_t* rows = fonts::kFont8x8[static_cast<unsigned char>(*p)];
    for (int r = 0; r < 8; ++r) {
      const uint8_t bits = rows[r];
      if (!bits) continue;
      for (int col = 0; col < 8; ++col) {
        if (!(bits & (0x80 >> col))) continue;
        if (n == 1) {
          int64_t px, py;
          frame.map(u0 + col, r, &px, &py);
          if (px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight)
            g.fb[py * kScreenWidth + px] = c;
        } else {
          int64_t ax, ay, bx, by;
          frame.map(u0 + int64_t{col} * n, int64_t{r} * n, &ax, &ay);
          frame.map(u0 + int64_t{col} * n + n - 1, int64_t{r} * n + n - 1, &bx, &by);
          fill_rect(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), c);
        }
      }
    }
  }
}

void draw_stroked_text(int x, int y, const char* text, uint8_t c) {
  int64_t nx, dx, ny, dy;
  stroked_scale(&nx, &dx, &ny, &dy);
  const int64_t along = text_width64(text);
  const int64_t across = text_height64();
  int64_t left, top;
  place_text(x, y, along, across, &left, &top);
  const TextFrame frame{left, top, along, g.direction == VERT_DIR};
  int64_t pen = 0;  // advance so far, in font units
  for (const char* p = text; *p; ++p) {
    const auto& glyph = stroked_glyph(static_cast<unsigned char>(*p));
    const int64_t centre = pen - glyph.left;
    bool have_last = false;
    int64_t lx = 0, ly = 0;
    for (int i = 0; i < glyph.count; ++i) {
      const fonts::StrokePoint& point = fonts::kStrokedPoints[glyph.first + i];
      if (point.x == fonts::kPenUp) {
        have_last = false;
        continue;
      }
      const int64_t u = floor_div((centre + point.x) * nx, dx);
      const int64_t v = floor_div((int64_t{point.y} - kStrokedCellTop) * ny, dy);
      int64_t sx, sy;
      frame.map(u, v, &sx, &sy);
      if (have_last) draw_line(lx, ly, sx, sy, c);
      else if (glyph.count == 1) plot(clamp_int(sx), clamp_int(sy), c);
      lx = sx;
      ly = sy;
      have_last = true;
    }
    pen += glyph.right - glyph.left;
  }
}

void draw_text(int x, int y, const char* text) {
  if (!text || !*text) return;
  const uint8_t c = static_cast<uint8_t>(g.color);
  if (using_stroked()) {
    changed();  // strokes may reach a little past the text's box
    draw_stroked_text(x, y, text, c);
  } else {
    draw_bitmap_text(x, y, text, c);
  }
}

}  // namespace

void moveto(int x, int y) {
  g.cx = x;
  g.cy = y;
}
int getx() { return g.cx; }
int gety() { return g.cy; }

void outtext(const char* text) {
  if (!text) return;
  draw_text(g.cx, g.cy, text);
  if (g.direction == HORIZ_DIR && g.horiz == LEFT_TEXT) g.cx = clamp_int(g.cx + text_width64(text));
}

void outtextxy(int x, int y, const char* text) { draw_text(x, y, text); }

void settextjustify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    g.result = grError;
    return;
  }
  g.horiz = horiz;
  g.vert = vert;
}

void gettextsettings(textsettingstype* texttypeinfo) {
  if (!texttypeinfo) return;
  *texttypeinfo = {g.font, g.direction, g.charsize, g.horiz, g.vert};
}

void settextstyle(int font, int direction, int charsize) {
  if (font != DEFAULT_FONT && font != COMPLEX_FONT) {
    g.result = grInvalidFontNum;
    return;
  }
  g.direction = direction == VERT_DIR ? VERT_DIR : HORIZ_DIR;
  charsize = std::clamp(charsize, 0, 10);
  if (font == COMPLEX_FONT && !strokedfontavailable()) {
    // As with a missing font file: keep to the bitmap font.
    g.result = grFontNotFound;
    font = DEFAULT_FONT;
  }
  if (font == DEFAULT_FONT && charsize == USER_CHAR_SIZE) charsize = 1;
  g.font = font;
  g.charsize = charsize;
}

void setusercharsize(int multx, int divx, int multy, int divy) {
  if (multx <= 0 || divx <= 0 || multy <= 0 || divy <= 0) {
    g.result = grError;
    return;
  }
  g.multx = multx;
  g.divx = divx;
  g.multy = multy;
  g.divy = divy;
}

int textwidth(const char* text) { return clamp_int(text_width64(text)); }
int textheight(const char* /*text*/) { return clamp_int(text_height64()); }

bool strokedfontavailable() { return fonts::kHasStrokedFont && g.stroked_enabled; }

void setstrokedfontenabled(bool enabled) {
  g.stroked_enabled = enabled;
  if (!strokedfontavailable() && g.font == COMPLEX_FONT) {
    g.font = DEFAULT_FONT;
    if (g.charsize == USER_CHAR_SIZE) g.charsize = 1;
  }
}

}  // namespace platform
