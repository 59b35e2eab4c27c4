// Turning the platform's screen into colours for a window or an image.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kPresentWidth = 640;
constexpr int kPresentHeight = 480;

// The whole screen as 0xRRGGBB pixels (640 x 480, row-major). In graphics mode
// the framebuffer with the mouse pointer over it when it is shown; in text mode
// the 80 x 25 text screen in the 8 x 16 font, centred vertically.
void compose_rgb(uint32_t* out);

// The colours of the text screen's attribute nibbles.
extern const uint32_t kTextPalette[16];

// Changes a presenter looks for: the text screen moves this counter whenever a
// cell or the cursor may have changed.
uint64_t textscreen_generation();
// The text cursor, 0-based.
void textscreen_cursor(int* col, int* row);

}  // namespace platform
