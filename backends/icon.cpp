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

// How far the pixel centre (cx, cy) lies inside the rounded square of side
// n with corners of radius `corner`; negative outside it.
double inside_square(double cx, double cy, int n, double corner) {
  const double ex = std::max({0.0, corner - cx, cx - (n - corner)});
  const double ey = std::max({0.0, corner - cy, cy - (n - corner)});
  if (ex > 0 && ey > 0) return corner - std::sqrt(ex * ex + ey * ey);
  return std::min({cx, cy, n - cx, n - cy});
}

// The sphere: centre and radius in units of the icon's size; the light comes
// from the upper left, in front.
constexpr double kSphereX = 0.50, kSphereY = 0.50, kSphereR = 0.27;
constexpr double kLightX = -0.45, kLightY = -0.60, kLightZ = 0.66;
constexpr double kHorizon = 0.60;

// The sphere's colour at (u, v) in units of the icon's size, shaded and
// dithered at pixel (x, y); false outside the sphere.
bool sphere_at(double u, double v, int x, int y, uint8_t* out) {
  static const uint8_t ball[] = {kBlack, kRed, kLightRed, kYellow};
  const double du = (u - kSphereX) / kSphereR, dv = (v - kSphereY) / kSphereR;
  const double r2 = du * du + dv * dv;
  if (r2 > 1.0) return false;
  const double nz = std::sqrt(1.0 - r2);
  const double diffuse = std::max(0.0, du * kLightX + dv * kLightY + nz * kLightZ);
  // The highlight: the light's reflection towards the viewer.
  const double rz = 2 * diffuse * nz - kLightZ;
  const double shine = std::pow(std::max(0.0, rz), 24);
  const double threshold = (kBayer[y & 3][x & 3] + 0.5) / 16.0;
  *out = shine > threshold ? kWhite : ramp(ball, 4, 0.12 + 0.85 * diffuse, x, y);
  return true;
}

// The floor in perspective below the horizon: squares shrink towards it, and
// the sphere casts its shadow down and to the right.
uint8_t floor_at(double u, double v) {
  const double depth = 0.12 / (v - kHorizon + 0.02);
  const double fu = (u - 0.5) * depth * 4.0;
  const double fv = depth * 3.0;
  const bool light = ((static_cast<int>(std::floor(fu)) + static_cast<int>(std::floor(fv))) & 1) != 0;
  const double hu = (u - 0.57) / 0.24, hv = (v - 0.795) / 0.045;
  const bool shade = hu * hu + hv * hv <= 1.0;
  if (depth > 2.2) return shade ? kDarkGrey : kLightGrey;  // far away the squares blur
  if (light) return shade ? kLightGrey : kWhite;
  return shade ? kBlack : kDarkGrey;
}

// The picture inside the frame at pixel (x, y) of an icon of side n.
uint8_t scene_at(int x, int y, int n) {
  static const uint8_t sky[] = {kBlue, kLightBlue};
  const double u = (x + 0.5) / n, v = (y + 0.5) / n;
  uint8_t c = 0;
  if (sphere_at(u, v, x, y, &c)) return c;
  if (v < kHorizon) return ramp(sky, 2, v / kHorizon, x, y);
  return floor_at(u, v);
}

}  // namespace

std::vector<uint8_t> draw_icon(int n) {
  std::vector<uint8_t> px(static_cast<size_t>(std::max(n, 0)) * std::max(n, 0), kIconClear);
  if (n <= 0) return px;
  const double corner = n * 0.14;
  const double frame = std::max(1.0, n / 24.0);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const double edge = inside_square(cx, cy, n, corner);
      if (edge < 0) continue;
      uint8_t& out = px[static_cast<size_t>(y) * n + x];
      // The raised frame: light above and left, dark below and right.
      if (edge < frame) out = cx + cy < n ? kWhite : kDarkGrey;
      else out = scene_at(x, y, n);
    }
  }
  return px;
}

}  // namespace backends
