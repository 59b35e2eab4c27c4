// Turning the platform's screen into colours for a window or an image.
#pragma once

#include <cstdint>

#include "platform/console.h"
#include "platform/graphics.h"

namespace backends {

constexpr int kPresentWidth = 640;
constexpr int kPresentHeight = 480;

// The whole screen as 0xRRGGBB pixels (640 x 480, row-major). In graphics mode
// the framebuffer with the mouse pointer over it when it is shown; in text mode
// the 80 x 25 text screen in the 8 x 16 font, centred vertically.
void compose_rgb(uint32_t* out);
// The same for a part of the screen only (in text mode, the whole screen);
// the rest of `out` stays as it is.
void compose_rgb(uint32_t* out, const platform::ScreenRect& part);
// Where the mouse pointer covers the screen now; empty when it is hidden.
platform::ScreenRect pointer_rect();

// The colours of the text screen's attribute nibbles.
extern const uint32_t kTextPalette[16];

}  // namespace backends
