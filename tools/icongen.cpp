// Writes VEXDRAL's icon as PNG files: icongen DIR SIZE... writes
// DIR/vexdral-SIZE.png for each size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backends/icon.h"
#include "backends/png.h"

// Sizes are handled in order and the first failure stops the run, so icons already written stay.
// Returns 2 for bad arguments and 1 for a failed write.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icongen DIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    // Text that isn't a number gives 0, which the range test below refuses.
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "icongen: a size from 8 to 1024, not '%s'\n", argv[i]);
      return 2;
    }
    const std::string path = std::string(argv[1]) + "/vexdral-" + argv[i] + ".png";
    std::string why;
    if (!backends::write_png_indexed(path, backends::draw_icon(size).data(), size, size, &why,
                                     true)) {
      std::fprintf(stderr, "icongen: %s\n", why.c_str());
      return 1;
    }
  }
  return 0;
}
