// The parts of the screen a frame shows again.
#include "backends/damage.h"

#include <algorithm>

#include "backends/present.h"

namespace backends {

using namespace platform;  // the machine a backend presents

namespace {

// Adds r to the n parts: joined with the first part it overlaps or touches,
// else as a part of its own.
void add(const ScreenRect& r, ScreenRect parts[], int* n) {
  if (r.empty()) return;
  for (int i = 0; i < *n; ++i) {
    ScreenRect& p = parts[i];
    if (r.x1 <= p.x2 + 1 && p.x1 <= r.x2 + 1 && r.y1 <= p.y2 + 1 && p.y1 <= r.y2 + 1) {
      p = {std::min(p.x1, r.x1), std::min(p.y1, r.y1), std::max(p.x2, r.x2), std::max(p.y2, r.y2)};
      return;
    }
  }
  parts[(*n)++] = r;
}

}  // namespace

int whole_screen(ScreenRect parts[kMostFrameParts]) {
  parts[0] = ScreenRect{0, 0, kPresentWidth - 1, kPresentHeight - 1};
  return 1;
}

int changed_parts(const ScreenRect& drawn, bool pointer_changed, const ScreenRect& pointer_was,
                  const ScreenRect& pointer_now, ScreenRect parts[kMostFrameParts]) {
  int n = 0;
  add(drawn, parts, &n);
  if (pointer_changed) {
    add(pointer_was, parts, &n);
    add(pointer_now, parts, &n);
  }
  return n;
}

}  // namespace backends
