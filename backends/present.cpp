// Composing what a person sees: the framebuffer through the palette with the
// mouse pointer over it, or the text screen in its font.
#include "backends/present.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"

namespace backends {

using namespace platform;  // the machine a backend presents

// 0xRRGGBB values, indexed by the colour bits of a text cell's attribute; the graphics screen goes
// through kPalette instead.
const uint32_t kTextPalette[16] = {
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
};

namespace {

// Also the row stride of both the framebuffer and the output.
constexpr int W = kPresentWidth;
constexpr int H = kPresentHeight;
constexpr int kCellW = 8;
constexpr int kCellH = 16;
constexpr int kTextTop = (H - kTextRows * kCellH) / 2;  // 40

// Both corners of r are inclusive and are not clipped here, so r must lie on the screen. out is a
// whole-screen buffer even when r is small; pixels outside r keep their values.
void compose_graphics(uint32_t* out, const ScreenRect& r) {
  const uint8_t* fb = framebuffer();
  for (int y = r.y1; y <= r.y2; ++y) {
    const uint8_t* src = fb + y * W;
    uint32_t* dst = out + y * W;
    for (int x = r.x1; x <= r.x2; ++x) dst[x] = kPalette[src[x] & 15];
  }
  if (!mouse_pointer_visible()) return;

  // The pointer works on palette indices, as a 16-colour driver does: the
  // screen mask clears, the pointer mask inverts.
  const uint16_t* image = mouse_pointer_image();
  int px, py, hx, hy;
  mouse_pointer_position(&px, &py);
  mouse_pointer_hotspot(&hx, &hy);
  // May be negative near the top or left edge; the tests against r skip what lies outside.
  int left = px - hx, top = py - hy;
  for (int row = 0; row < 16; ++row) {
    int y = top + row;
    if (y < r.y1 || y > r.y2) continue;
    // The image is 32 words: 16 rows of screen mask, then 16 of pointer mask, with the top bit
    // leftmost.
    uint16_t screen = image[row], pointer = image[16 + row];
    for (int col = 0; col < 16; ++col) {
      int x = left + col;
      if (x < r.x1 || x > r.x2) continue;
      uint16_t bit = static_cast<uint16_t>(0x8000u >> col);
      uint8_t index = fb[y * W + x] & 15;
      // Clearing must precede inverting: a cleared pixel with its pointer bit set becomes 0 ^ 15 =
      // 15, while an uncleared one of index 1 becomes 14.
      if (!(screen & bit)) index = 0;
      if (pointer & bit) index ^= 15;
      out[y * W + x] = kPalette[index];
    }
  }
}

void compose_text(uint32_t* out) {
  std::fill(out, out + W * H, kTextPalette[0]);
  const uint8_t* cells = textscreen_cells();
  for (int r = 0; r < kTextRows; ++r) {
    for (int c = 0; c < kTextCols; ++c) {
      // Two bytes a cell, character then attribute: 0x1f means foreground 15 on background 1.
      uint8_t ch = cells[(r * kTextCols + c) * 2];
      uint8_t attr = cells[(r * kTextCols + c) * 2 + 1];
      uint32_t fg = kTextPalette[attr & 15];
      uint32_t bg = kTextPalette[(attr >> 4) & 7];  // bit 7 is blink, not shown
      const uint8_t* glyph = fonts::kFont8x16[ch];
      for (int gy = 0; gy < kCellH; ++gy) {
        uint32_t* dst = out + (kTextTop + r * kCellH + gy) * W + c * kCellW;
        uint8_t bits = glyph[gy];
        for (int gx = 0; gx < kCellW; ++gx) dst[gx] = (bits & (0x80 >> gx)) ? fg : bg;
      }
    }
  }
  // The cursor: an underline in the colour of its cell.
  int col, row;
  textscreen_cursor(&col, &row);
  // This also guards the read from cells; a cursor off the screen is not drawn.
  if (col >= 0 && col < kTextCols && row >= 0 && row < kTextRows) {
    uint32_t fg = kTextPalette[cells[(row * kTextCols + col) * 2 + 1] & 15];
    for (int gy = kCellH - 2; gy < kCellH; ++gy) {
      uint32_t* dst = out + (kTextTop + row * kCellH + gy) * W + col * kCellW;
      std::fill(dst, dst + kCellW, fg);
    }
  }
}

}  // namespace

void compose_rgb(uint32_t* out) {
  if (!out) return;
  if (ingraphmode())
    compose_graphics(out, ScreenRect{0, 0, W - 1, H - 1});
  else
    compose_text(out);
}

// Text mode ignores part and redraws everything, so out must always have room for the whole
// screen.
void compose_rgb(uint32_t* out, const ScreenRect& part) {
  if (!out || part.empty()) return;
  if (ingraphmode())
    compose_graphics(out, part);
  else
    compose_text(out);
}

ScreenRect pointer_rect() {
  if (!ingraphmode() || !mouse_pointer_visible()) return {};
  int px, py, hx, hy;
  mouse_pointer_position(&px, &py);
  mouse_pointer_hotspot(&hx, &hy);
  // Clipped because compose_graphics does not clip: with px - hx = -2 the columns are 0 to 13.
  ScreenRect r{std::max(px - hx, 0), std::max(py - hy, 0), std::min(px - hx + 15, W - 1),
               std::min(py - hy + 15, H - 1)};
  // A pointer wholly off the screen ends up with its corners crossed: px - hx = -20 gives x1 = 0
  // and x2 = -5.
  if (r.empty()) return {};
  return r;
}

}  // namespace backends
