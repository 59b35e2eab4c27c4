// Font tables, generated at build time by tools/fontgen from a console font
// (psf) and a Hershey stroked font (jhf).
//
// Bitmap fonts are indexed by the IBM PC character code (code page 437); each
// glyph is one byte per row from the top, bit 7 the leftmost pixel. A code the
// source font has no glyph for is blank.
//
// The stroked font covers the printable ASCII characters 32..126. Coordinates
// are font units relative to the glyph's centre, x to the right and y
// downwards (capitals reach from y -12 to the baseline at y 9).
#pragma once

#include <cstdint>

namespace platform::fonts {

// 8 x 8 font (the graphics screen's default font).
extern const bool kHasFont8x8;  // false: the source font was missing (all blank)
extern const uint8_t kFont8x8[256][8];

// 8 x 16 font (the 80 x 25 text screen).
extern const bool kHasFont8x16;
extern const uint8_t kFont8x16[256][16];

// Stroked font.
constexpr int kStrokedFirst = 32;   // code of the first glyph
constexpr int kStrokedCount = 95;   // glyphs 32..126
constexpr int8_t kPenUp = -128;     // a point with x == kPenUp lifts the pen

struct StrokePoint {
  int8_t x;
  int8_t y;
};

struct StrokedGlyph {
  int8_t left;     // left bearing (negative: left of the centre)
  int8_t right;    // right bearing; the advance is right - left
  uint16_t first;  // first point in kStrokedPoints
  uint16_t count;  // number of points, pen-up markers included
};

extern const bool kHasStrokedFont;  // false: the tables below are empty glyphs
extern const StrokedGlyph kStrokedGlyphs[kStrokedCount];
extern const StrokePoint kStrokedPoints[];
extern const int kStrokedPointCount;

// The Unicode code point of each character code of code page 437 (the
// graphic symbols for the control codes 1..31 and 127).
extern const uint16_t kCp437Unicode[256];

}  // namespace platform::fonts
