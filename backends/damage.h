// What a frame shows again: the parts of the screen that changed since the
// last frame, for a presenter that copies only those.
#pragma once

#include "platform/graphics.h"

namespace backends {

constexpr int kMostFrameParts = 3;

// The whole screen as the one part; returns 1.
int whole_screen(platform::ScreenRect parts[kMostFrameParts]);
// The part drawn since the last frame, and, when the pointer moved or
// changed, where it was and where it is now; parts that overlap or touch
// are joined. Returns how many parts there are (0: nothing to show).
int changed_parts(const platform::ScreenRect& drawn, bool pointer_changed, const platform::ScreenRect& pointer_was,
                  const platform::ScreenRect& pointer_now, platform::ScreenRect parts[kMostFrameParts]);

}  // namespace backends
