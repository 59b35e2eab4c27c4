// The drawing primitives the graphics calls share among their source files
// (graphics.cpp, graphics_text.cpp): pixels into the machine's framebuffer,
// clipped, and the note of what changed for the presenters. Not for the
// system.
#pragma once

#include <cstdint>

#include "platform/graphics.h"
#include "platform/machine_internal.h"

namespace platform::raster {

// The framebuffer changed within (x1, y1)-(x2, y2) (any order, any place):
// presenters see a new generation and the part to show again.
void changed(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
// The whole screen changed.
void changed();

// Fills the rectangle (x1, y1)-(x2, y2), corners included and in order, clipped.
void fill_rect(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c);
// A one-pixel line including both ends, clipped to the screen.
void draw_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint8_t c);

inline bool on_screen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

inline void plot(int x, int y, uint8_t c) {
  if (on_screen(x, y)) machine().graphics.fb[y * kScreenWidth + x] = c;
}

}  // namespace platform::raster
