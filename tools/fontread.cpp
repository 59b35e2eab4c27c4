// Readers of console fonts (psf) and Hershey stroked fonts (jhf).
#include "tools/fontread.h"

#include <cctype>

namespace fontread {

namespace {

// Look-alikes tried when a font has no glyph for the exact code point.
const std::pair<uint16_t, uint16_t> kAlternates[] = {
    {0x00DF, 0x03B2},  // sharp s / beta
    {0x00B5, 0x03BC},  // micro / mu
    {0x03A9, 0x2126},  // omega / ohm
    {0x03B5, 0x2208},  // epsilon / element of
    {0x03C6, 0x03D5},  // phi
    {0x03C6, 0x2205},  // phi / empty set
    {0x2219, 0x00B7},  // bullet operator / middle dot
    {0x2022, 0x00B7},  // bullet / middle dot
    {0x00A0, 0x0020},  // no-break space / space
    {0x25A0, 0x2588},  // small square / full block
    {0x25BA, 0x25B6},  // right-pointing pointer / triangle
    {0x25C4, 0x25C0},  // left-pointing pointer / triangle
};

// Does no bounds check, so at + 3 must lie inside d; parse_psf first makes sure of 32 bytes. The
// top byte is made unsigned before its shift, because a byte of 0x80 or more would not fit in an
// int once moved up 24 bits.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

// Decodes one UTF-8 character at d[*at] (advancing *at); 0xFFFFFFFF when malformed.
uint32_t utf8_next(const std::vector<uint8_t>& d, size_t* at, size_t end) {
  // This byte is read without a check, so *at must be below end. It is consumed even when
  // malformed, which keeps the caller's loop moving.
  uint8_t c = d[(*at)++];
  int more = 0;
  uint32_t cp = 0;
  if (c < 0x80) return c;
  if ((c & 0xE0) == 0xC0) {
    more = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    more = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    more = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFFFFFF;
  }
  for (int i = 0; i < more; ++i) {
    // An unexpected byte is left unread, so a 0xFE or 0xFF marker that cuts a character short is
    // still seen by parse_psf.
    if (*at >= end || (d[*at] & 0xC0) != 0x80) return 0xFFFFFFFF;
    // Each continuation byte adds six bits: E2 98 BA gives 0x02, then 0x98, then 0x263A.
    cp = (cp << 6) | (d[(*at)++] & 0x3F);
  }
  return cp;
}

}  // namespace

const uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Tells the two formats apart by their leading bytes. Pass a fresh font: the glyph bytes are
// replaced, but mappings are only added to the map. After a failure the font may be partly filled
// in.
bool parse_psf(const std::vector<uint8_t>& d, BitmapFont* font, std::string* why) {
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const int mode = d[2];
    font->width = 8;
    font->height = d[3];
    font->bytes_per_row = 1;
    font->glyph_bytes = font->height;
    const size_t count = (mode & 0x01) ? 512 : 256;
    // With 256 glyphs of height 16 this is 4096 bytes, so the file needs at least 4100 with its
    // 4-byte header. A height of 0 would pass that length test, hence its own check.
    const size_t size = count * font->glyph_bytes;
    if (font->height == 0 || d.size() < 4 + size) {
      *why = "truncated psf1 font";
      return false;
    }
    font->glyphs.assign(d.begin() + 4, d.begin() + 4 + size);
    if (mode & 0x06) {  // Unicode table: 16-bit little-endian entries
      size_t at = 4 + size;
      // A table that stops early is not an error; the glyphs left over simply get no mapping.
      for (size_t glyph = 0; glyph < count && at + 1 < d.size(); ++glyph) {
        bool in_sequence = false;
        while (at + 1 < d.size()) {
          uint16_t u = d[at] | (d[at + 1] << 8);
          at += 2;
          if (u == 0xFFFF) break;
          // Code points after 0xFFFE combine into one character, so mapping them singly would show
          // the wrong glyph. They are skipped until 0xFFFF. For a repeated code point, emplace
          // keeps the first glyph.
          if (u == 0xFFFE) in_sequence = true;
          else if (!in_sequence) font->unicode_to_glyph.emplace(u, static_cast<int>(glyph));
        }
      }
    }
    return true;
  }
  if (d.size() >= 32 && d[0] == 0x72 && d[1] == 0xb5 && d[2] == 0x4a && d[3] == 0x86) {
    const uint32_t header = le32(d, 8);
    const uint32_t flags = le32(d, 12);
    const uint32_t count = le32(d, 16);
    const uint32_t charsize = le32(d, 20);
    const uint32_t height = le32(d, 24);
    const uint32_t width = le32(d, 28);
    // The order matters: non-zero dimensions make charsize non-zero before the division, and
    // header is compared with the file size before the subtraction, which could otherwise wrap.
    // Dividing also avoids a 32-bit overflow in count * charsize. Rows are whole bytes, so a 9x16
    // glyph takes 32.
    if (width == 0 || width > 64 || height == 0 || height > 64 || count == 0 || count > 65536 ||
        charsize != height * ((width + 7) / 8) || header < 32 || header > d.size() ||
        (d.size() - header) / charsize < count) {
      *why = "malformed psf2 font";
      return false;
    }
    font->width = static_cast<int>(width);
    font->height = static_cast<int>(height);
    font->bytes_per_row = static_cast<int>((width + 7) / 8);
    font->glyph_bytes = static_cast<int>(charsize);
    font->glyphs.assign(d.begin() + header, d.begin() + header + static_cast<size_t>(count) * charsize);
    if (flags & 0x01) {  // Unicode table: UTF-8, 0xFE starts a sequence, 0xFF ends a glyph
      size_t at = header + static_cast<size_t>(count) * charsize;
      for (uint32_t glyph = 0; glyph < count && at < d.size(); ++glyph) {
        bool in_sequence = false;
        while (at < d.size()) {
          // 0xFE and 0xFF never occur in UTF-8, so the raw byte can be tested for them before
          // decoding.
          uint8_t c = d[at];
          if (c == 0xFF) {
            ++at;
            break;
          }
          if (c == 0xFE) {
            in_sequence = true;
            ++at;
            continue;
          }
          uint32_t u = utf8_next(d, &at, d.size());
          if (!in_sequence && u != 0xFFFFFFFF) font->unicode_to_glyph.emplace(u, static_cast<int>(glyph));
        }
      }
    }
    return true;
  }
  *why = "not a psf font";
  return false;
}

// The code must be 0..255, as it indexes kCp437 unchecked. An exact match wins over the
// look-alikes.
int glyph_for(const BitmapFont& font, int code) {
  if (font.unicode_to_glyph.empty()) return code < static_cast<int>(font.count()) ? code : -1;
  if (code == 0) return -1;
  const uint16_t u = kCp437[code];
  auto it = font.unicode_to_glyph.find(u);
  if (it != font.unicode_to_glyph.end()) return it->second;
  // Table order is the order of preference: 0x03C6 tries 0x03D5 first, then 0x2205.
  for (const auto& [from, to] : kAlternates) {
    if (from != u) continue;
    it = font.unicode_to_glyph.find(to);
    if (it != font.unicode_to_glyph.end()) return it->second;
  }
  return -1;
}


std::vector<uint8_t> cp437_glyphs(const BitmapFont& font, int rows) {
  std::vector<uint8_t> table(static_cast<size_t>(256) * rows, 0);
  // Height 16 to 8 rows gives 4, so source rows 4..11 are kept. Height 14 to 16 rows gives -1,
  // leaving output rows 0 and 15 blank.
  const int offset = (font.height - rows) / 2;  // source row of output row 0
  for (int code = 0; code < 256; ++code) {
    const int glyph = glyph_for(font, code);
    // The table starts zeroed, so a code without a glyph stays blank.
    if (glyph < 0) continue;
    const uint8_t* src = font.glyphs.data() + static_cast<size_t>(glyph) * font.glyph_bytes;
    for (int row = 0; row < rows; ++row) {
      const int from = row + offset;
      if (from < 0 || from >= font.height) continue;
      // Takes just the first byte of the row, so wider glyphs lose everything right of column 8.
      uint8_t bits = src[from * font.bytes_per_row];
      // Clears padding bits: width 6 gives the mask 0xFC.
      if (font.width < 8) bits &= static_cast<uint8_t>(0xFF << (8 - font.width));
      table[static_cast<size_t>(code) * rows + row] = bits;
    }
  }
  return table;
}

// Appends until the vector holds 95 glyphs, so it should start empty; text after the 95th is
// ignored. On failure the glyphs read so far remain in it.
bool parse_jhf(const std::string& text, std::vector<StrokedGlyph>* glyphs, std::string* why) {
  size_t at = 0;
  // Skipping line ends here lets a glyph's pairs run on over several lines.
  auto next_char = [&](char* c) {
    while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
    if (at >= text.size()) return false;
    *c = text[at++];
    return true;
  };
  while (glyphs->size() < 95) {
    // Skip line ends and blank lines; the glyph number is right-aligned in
    // its 5 columns, so a header may begin with spaces.
    for (;;) {
      while (at < text.size() && (text[at] == '\n' || text[at] == '\r')) ++at;
      size_t end = at;
      while (end < text.size() && text[end] == ' ') ++end;
      // Leaves at on the line's first column, not its first non-space, because the header fields
      // are found by column.
      if (end < text.size() && text[end] != '\n' && text[end] != '\r') break;
      at = end;
      if (at >= text.size()) break;
    }
    if (at + 8 > text.size()) break;
    const std::string count_field = text.substr(at + 5, 3);
    at += 8;
    int pairs = 0;
    for (char c : count_field) {
      if (c == ' ') continue;
      if (!std::isdigit(static_cast<unsigned char>(c))) {
        *why = "bad glyph header near byte " + std::to_string(at);
        return false;
      }
      // Spaces are skipped, so " 12" goes 1, then 12. A blank field stays 0 and is refused below.
      pairs = pairs * 10 + (c - '0');
    }
    if (pairs < 1) {
      *why = "glyph without bearings near byte " + std::to_string(at);
      return false;
    }
    StrokedGlyph glyph;
    for (int i = 0; i < pairs; ++i) {
      char cx, cy;
      if (!next_char(&cx) || !next_char(&cy)) {
        *why = "file ends inside a glyph";
        return false;
      }
      if (cx < ' ' || cx > '~' || cy < ' ' || cy > '~') {
        *why = "bad coordinate character near byte " + std::to_string(at);
        return false;
      }
      if (i == 0) {
        // A first pair of "MW" gives left -5 and right 5.
        glyph.left = cx - 'R';
        glyph.right = cy - 'R';
      } else if (cx == ' ' && cy == 'R') {
        // Accepted characters give coordinates from -50 to 44, so -128 cannot be mistaken for a
        // real point.
        glyph.points.emplace_back(-128, 0);
      } else {
        glyph.points.emplace_back(cx - 'R', cy - 'R');
      }
    }
    glyphs->push_back(std::move(glyph));
  }
  if (glyphs->size() < 95) {
    *why = "only " + std::to_string(glyphs->size()) + " glyphs, 95 needed for ASCII 32..126";
    return false;
  }
  return true;
}


}  // namespace fontread
