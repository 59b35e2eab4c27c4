// The font readers: whatever a console font (psf) or a Hershey font (jhf)
// holds, it is read whole and within its bytes, or refused with a reason.
// The first byte says which reader gets the rest: even psf, odd jhf.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/fontread.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  std::string why;
  if ((data[0] & 1) == 0) {
    const std::vector<uint8_t> bytes(data + 1, data + size);
    fontread::BitmapFont font;
    if (!fontread::parse_psf(bytes, &font, &why)) {
      Check(!why.empty(), "a refused font without a reason");
      return 0;
    }
    Check(font.width > 0 && font.height > 0 && font.glyph_bytes > 0, "a font without glyphs");
    Check(font.glyphs.size() % font.glyph_bytes == 0, "a part of a glyph");
    for (const auto& [code, glyph] : font.unicode_to_glyph) {
      Check(glyph >= 0 && static_cast<std::size_t>(glyph) < font.count(),
            "a character shown by a glyph the font has not");
    }
    for (int rows : {8, 16}) {
      Check(fontread::cp437_glyphs(font, rows).size() == 256u * rows, "a short glyph table");
    }
  } else {
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<fontread::StrokedGlyph> glyphs;
    if (!fontread::parse_jhf(text, &glyphs, &why)) {
      Check(!why.empty(), "a refused font without a reason");
      return 0;
    }
    Check(glyphs.size() == 95, "not the 95 glyphs of ASCII");
    for (const fontread::StrokedGlyph& g : glyphs) {
      for (const auto& [x, y] : g.points) {
        Check(x == -128 || (x >= -50 && x <= 44 && y >= -50 && y <= 44), "a point off the font");
      }
    }
  }
  return 0;
}
