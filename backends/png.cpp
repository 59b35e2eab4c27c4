// Palette PNG files through libpng. libpng reports errors by longjmp, so the
// objects that live across setjmp are all made before it, and the cleanup runs
// on both paths.
#include "backends/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/wholefile.h"
#include "platform/graphics.h"

namespace backends {

namespace {

constexpr int64_t kMaxPixels = int64_t{1} << 26;  // far beyond any screen

struct ErrorText {
  char text[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
  auto* box = static_cast<ErrorText*>(png_get_error_ptr(png));
  if (box) std::snprintf(box->text, sizeof box->text, "%s", message ? message : "libpng error");
  png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

void set_error(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// libpng's output goes into the new file; a failed write is remembered there
// and makes its commit fail.
void write_to_file(png_structp png, png_bytep data, png_size_t length) {
  if (!static_cast<common::WholeFile*>(png_get_io_ptr(png))->write(data, length)) {
    png_error(png, std::strerror(errno));
  }
}
void flush_nothing(png_structp) {}

// The libpng steps of writing; false after a libpng error (reason in the
// error box). Nothing here lives across the setjmp but its arguments.
bool write_body(png_structp png, png_infop info, common::WholeFile* file, const uint8_t* pixels,
                int width, int height, bool clear, uint8_t* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_write_fn(png, file, write_to_file, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kClearIndex + 1] = {};
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(platform::kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(platform::kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(platform::kPalette[i]);
  }
  png_set_PLTE(png, info, palette, clear ? kClearIndex + 1 : 16);
  if (clear) {
    png_byte alpha[kClearIndex + 1];
    for (int i = 0; i < kClearIndex; ++i) alpha[i] = 255;
    alpha[kClearIndex] = 0;
    png_set_tRNS(png, info, alpha, kClearIndex + 1, nullptr);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * width;
    // Indices beyond the palette are invalid.
    for (int x = 0; x < width; ++x) row[x] = clear && src[x] == kClearIndex ? kClearIndex : src[x] & 15;
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

// The libpng steps of reading into `data` (resized here); false after a
// libpng error or for a kind of PNG that is not taken, reason in `box`.
bool read_body(png_structp png, png_infop info, std::FILE* file, ErrorText* box,
               std::vector<uint8_t>* data, std::vector<png_bytep>* rows, png_uint_32* w, png_uint_32* h) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  int bit_depth = 0, color_type = 0;
  png_get_IHDR(png, info, w, h, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  if (color_type != PNG_COLOR_TYPE_PALETTE) {
    std::snprintf(box->text, sizeof box->text, "not a palette PNG (colour type %d)", color_type);
    return false;
  }
  if (*w == 0 || *h == 0 || int64_t{*w} * *h > kMaxPixels) {
    std::snprintf(box->text, sizeof box->text, "unsupported size %u x %u", static_cast<unsigned>(*w),
                  static_cast<unsigned>(*h));
    return false;
  }
  if (bit_depth < 8) png_set_packing(png);  // one index per byte
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  data->resize(static_cast<size_t>(*w) * *h);
  rows->resize(*h);
  for (png_uint_32 y = 0; y < *h; ++y) (*rows)[y] = data->data() + static_cast<size_t>(y) * *w;
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool write_png_indexed(const std::string& path, const uint8_t* pixels, int width, int height,
                       std::string* error, bool clear) {
  if (!pixels || width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) {
    set_error(error, path + ": bad picture size " + std::to_string(width) + " x " + std::to_string(height));
    return false;
  }
  // A whole-file write: a failed one leaves an earlier picture of the same
  // name as it was.
  common::WholeFile file;
  if (!file.open(path)) {
    set_error(error, path + ": " + std::strerror(errno));
    return false;
  }
  ErrorText box;
  std::vector<uint8_t> row(static_cast<size_t>(width));
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &box, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) ok = write_body(png, info, &file, pixels, width, height, clear, row.data());
  else std::snprintf(box.text, sizeof box.text, "out of memory");
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  if (!ok) {
    file.discard();
  } else if (!file.commit()) {
    ok = false;
    std::snprintf(box.text, sizeof box.text, "%s", std::strerror(errno));
  }
  if (!ok) set_error(error, path + ": cannot write PNG: " + box.text);
  return ok;
}

bool read_png_indexed(const std::string& path, std::vector<uint8_t>* pixels, int* width,
                      int* height, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    set_error(error, path + ": " + std::strerror(errno));
    return false;
  }
  png_byte signature[8];
  if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    std::fclose(file);
    set_error(error, path + ": not a PNG file");
    return false;
  }
  ErrorText box;
  std::vector<uint8_t> data;
  std::vector<png_bytep> rows;
  png_uint_32 w = 0, h = 0;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &box, on_png_error, on_png_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) ok = read_body(png, info, file, &box, &data, &rows, &w, &h);
  else std::snprintf(box.text, sizeof box.text, "out of memory");
  png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
  std::fclose(file);
  if (!ok) {
    set_error(error, path + ": cannot read PNG: " + box.text);
    return false;
  }
  if (pixels) pixels->swap(data);
  if (width) *width = static_cast<int>(w);
  if (height) *height = static_cast<int>(h);
  return true;
}

}  // namespace backends
