// Screen snapshots as 8-bit palette PNG files whose palette is the 16 colours
// of kPalette, so that a pixel's value is its colour index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace backends {

// Writes width x height palette indices (row-major, values 0-15) to path.
// On failure returns false with a readable reason in *error (if given).
// With `clear` set, the value kClearIndex is a further palette entry that is
// fully transparent (icons).
constexpr uint8_t kClearIndex = 16;
bool write_png_indexed(const std::string& path, const uint8_t* pixels, int width, int height,
                       std::string* error, bool clear = false);

// Reads an 8-bit palette PNG back into its indices. Other kinds of PNG (grey,
// RGB, fewer bits per pixel, interlaced) are rejected with a reason.
bool read_png_indexed(const std::string& path, std::vector<uint8_t>* pixels, int* width,
                      int* height, std::string* error);

}  // namespace backends
