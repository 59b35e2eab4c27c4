// Readers of the font files the build turns into the tables of
// platform/fonts.h: console fonts (psf 1 and 2) and Hershey stroked fonts
// (.jhf). They read bytes from anywhere: a malformed file is refused with a
// reason, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fontread {

// Unicode code points of the IBM PC character set (code page 437), with the
// graphic symbols for the control codes 1..31 and 127.
extern const uint16_t kCp437[256];

struct BitmapFont {
  int width = 0;
  int height = 0;
  int bytes_per_row = 0;
  int glyph_bytes = 0;
  std::vector<uint8_t> glyphs;              // all glyphs, glyph_bytes each
  std::map<uint32_t, int> unicode_to_glyph;  // empty: glyph index = CP437 code
  size_t count() const { return glyph_bytes ? glyphs.size() / glyph_bytes : 0; }
};

struct StrokedGlyph {
  int left = 0;
  int right = 0;
  std::vector<std::pair<int, int>> points;  // x == -128: pen up
};

// Reads a psf 1 or psf 2 console font (not compressed).
bool parse_psf(const std::vector<uint8_t>& d, BitmapFont* font, std::string* why);

// Finds the glyph that shows CP437 code `code`, -1 if the font has none.
int glyph_for(const BitmapFont& font, int code);

// The 256 CP437 glyphs of a font, `rows` rows of 8 pixels each (bit 7
// leftmost). A font of a different height is centred vertically (cropped or
// padded).
std::vector<uint8_t> cp437_glyphs(const BitmapFont& font, int rows);

// Reads the text of a Hershey .jhf file: per glyph a 5-character number, a
// 3-character count of coordinate pairs, then the pairs (the first is the
// left and right bearing, " R" lifts the pen), each coordinate a character
// minus 'R'. Long glyphs may continue on following lines. The 95 glyphs of
// ASCII 32..126 are needed.
bool parse_jhf(const std::string& text, std::vector<StrokedGlyph>* glyphs, std::string* why);

}  // namespace fontread
