// The pictures of bands: whatever a file holds, it is read into rows of one
// size or refused; a picture that is read, joined from two bands of itself,
// reads back as the very same rows.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "host/bands.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  host::PictureRows p;
  std::string error;
  if (!host::read_picture_rows(bytes, &p, &error)) {
    Check(!error.empty(), "a picture refused without a reason");
    return 0;
  }
  Check(static_cast<int>(p.rows.size()) == p.height, "rows and height differ");
  for (const std::string& r : p.rows) Check(r.size() == p.rows[0].size(), "rows of two sizes");
  if (p.height < 2) return 0;
  const std::vector<host::RowBand> bands = {{0, p.height / 2}, {p.height / 2, p.height}};
  std::string joined;
  Check(host::join_band_bytes({bytes, bytes}, bands, &joined, &error),
        "a picture that was read cannot be joined with itself: " + error);
  host::PictureRows back;
  Check(host::read_picture_rows(joined, &back, &error), "the joined picture cannot be read: " + error);
  Check(back.width == p.width && back.height == p.height && back.rows == p.rows,
        "the joined picture's rows are not the picture's");
  return 0;
}
