// Drawing the icon: each pixel is worked out from its place, and the shades
// between two palette colours are an ordered dither, as 16-colour pictures
// were made.
#include "backends/icon.h"

#include <algorithm>
#include <cmath>

namespace backends {

namespace {

// Palette indices of the standard 16 colours used here.
constexpr uint8_t kBlack = 0, kBlue = 1, kRed = 4, kLightGrey = 7, kDarkGrey = 8;
constexpr uint8_t kLightBlue = 9, kLightRed = 12, kYellow = 14, kWhite = 15;

// 4 x 4 ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// One of the colours of a ramp for a shade from 0 to 1, dithered at (x, y).
uint8_t ramp(const uint8_t* colours, int count, double shade, int x, int y) {
  const double at = std::clamp(shade, 0.0, 1.0) * (count - 1);
  const int low = std::min(count - 2, static_cast<int>(at));
  const double between = at - low;
  const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
  return colours[between > threshold ? low + 1 : low];
}

}  // namespace

std::vector<uint8_t> draw_icon(int n) {
  std::vector<uint8_t> px(static_cast<size_t>(std::max(n, 0)) * std::max(n, 0), kIconClear);
  if (n <= 0) return px;
  const double corner = n * 0.14;
  const double frame = std::max(1.0, n / 24.0);
  const double horizon = 0.60;
  // The sphere: centre and radius in units of the icon's size; the light
  // comes from the upper left, in front.
  const double sx = 0.50, sy = 0.50, sr = 0.27;
  const double lx = -0.45, ly = -0.60, lz = 0.66;
  const uint8_t sky[] = {kBlue, kLightBlue};
  const uint8_t ball[] = {kBlack, kRed, kLightRed, kYellow};

  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Inside the rounded square, and how far from its edge.
      const double ex = std::max({0.0, corner - cx, cx - (n - corner)});
      const double ey = std::max({0.0, corner - cy, cy - (n - corner)});
      double edge;
      if (ex > 0 && ey > 0) {
        const double d = std::sqrt(ex * ex + ey * ey);
        if (d > corner) continue;
        edge = corner - d;
      } else {
        edge = std::min({cx, cy, n - cx, n - cy});
      }
      uint8_t& out = px[static_cast<size_t>(y) * n + x];
      if (edge < frame) {  // the raised frame: light above and left, dark below and right
        out = cx + cy < n ? kWhite : kDarkGrey;
        continue;
      }
      const double u = cx / n, v = cy / n;
      const double du = (u - sx) / sr, dv = (v - sy) / sr;
      const double r2 = du * du + dv * dv;
      if (r2 <= 1.0) {
        const double nz = std::sqrt(1.0 - r2);
        const double diffuse = std::max(0.0, du * lx + dv * ly + nz * lz);
        // The highlight: the light's reflection towards the viewer.
        const double rz = 2 * diffuse * nz - lz;
        const double shine = std::pow(std::max(0.0, rz), 24);
        const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
        out = shine > threshold ? kWhite : ramp(ball, 4, 0.12 + 0.85 * diffuse, x, y);
        continue;
      }
      if (v < horizon) {
        out = ramp(sky, 2, v / horizon, x, y);
        continue;
      }
      // The floor in perspective: squares shrink towards the horizon.
      const double depth = 0.12 / (v - horizon + 0.02);
      const double fu = (u - 0.5) * depth * 4.0;
      const double fv = depth * 3.0;
      const bool light = ((static_cast<int>(std::floor(fu)) + static_cast<int>(std::floor(fv))) & 1) != 0;
      // The sphere's shadow, cast down and to the right.
      const double hu = (u - 0.57) / 0.24, hv = (v - 0.795) / 0.045;
      const bool shade = hu * hu + hv * hv <= 1.0;
      if (depth > 2.2) {
        out = shade ? kDarkGrey : kLightGrey;  // far away the squares blur
      } else if (light) {
        out = shade ? kLightGrey : kWhite;
      } else {
        out = shade ? kBlack : kDarkGrey;
      }
    }
  }
  return px;
}

}  // namespace backends
