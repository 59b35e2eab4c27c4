// The PNG reader: whatever the file holds, it is read as a palette picture of
// the size it says, or refused with a reason; never a crash or a huge
// allocation.
#include <string>
#include <vector>

#include "backends/png.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 65536) return 0;
  static const std::string path = fuzzsupport::ScratchDir() + "/in.png";
  fuzzsupport::WriteHostFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<uint8_t> pixels;
  int width = -1, height = -1;
  std::string error;
  if (backends::read_png_indexed(path, &pixels, &width, &height, &error)) {
    fuzzsupport::Check(width > 0 && height > 0, "a picture without a size");
    fuzzsupport::Check(pixels.size() == static_cast<std::size_t>(width) * height,
                       "the pixels do not fill the picture");
  } else {
    fuzzsupport::Check(!error.empty(), "a refused picture without a reason");
  }
  return 0;
}
