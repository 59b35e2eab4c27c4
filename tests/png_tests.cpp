// Palette PNG snapshots: what is written reads back the same, with the
// system's 16 colours as its palette; bad files give reasons, not crashes.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/machine.h"
#include "backends/png.h"
#include "tests/support.h"

namespace {

using backends::read_png_indexed;
using backends::write_png_indexed;

// googletest builds a fresh fixture object for each test, so each one gets its own TempDir and
// files of the same name cannot meet. The tests use it through the alias PngFile, which is also
// the suite name they are reported under.
class PngTest : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.file(name); }
  testsupport::TempDir dir_;
};

using PngFile = PngTest;

// Fills the pixels row by row with values in 0..15, so nothing is cut to the palette on writing.
// At x = 5, y = 1 the sum is 35 + 3 + 1 = 39, and 39 % 16 = 7. The x / 5 term keeps a row from
// repeating every 16 pixels, and y * 3 makes neighbouring rows differ, so shifted or swapped rows
// show up.
std::vector<uint8_t> Pattern(int w, int h) {
  // The cast comes before the multiplication, so the product is formed in size_t and not in int.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((x * 7 + y * 3 + x / 5) % 16);
  return pixels;
}

TEST_F(PngFile, WrittenPixelsReadBackTheSame) {
  // The full screen, the smallest picture, an odd width and a tall narrow one. Where width and
  // height differ, a mix-up of the two cannot pass unnoticed.
  const int sizes[][2] = {{640, 480}, {1, 1}, {17, 3}, {3, 200}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    const std::vector<uint8_t> pixels = Pattern(w, h);
    const std::string path = File("p" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    std::string error;
    // A fatal check, because reading back makes no sense without a written file.
    ASSERT_TRUE(write_png_indexed(path, pixels.data(), w, h, &error)) << error;
    std::vector<uint8_t> back;
    int bw = 0, bh = 0;
    ASSERT_TRUE(read_png_indexed(path, &back, &bw, &bh, &error)) << error;
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    EXPECT_EQ(back, pixels) << w << " x " << h;
  }
}

TEST_F(PngFile, FramebufferSnapshotRoundTrips) {
  // The drawing goes into machine state that outlives this test, so it is reset before drawing and
  // again at the end.
  platform::reset_machine();
  platform::setfillstyle(platform::SOLID_FILL, platform::LIGHTMAGENTA);
  platform::bar(9, 9, 630, 29);
  platform::setcolor(platform::YELLOW);
  platform::line(0, 479, 639, 0);
  const std::string path = File("screen.png");
  std::string error;
  ASSERT_TRUE(write_png_indexed(path, platform::framebuffer(), platform::kScreenWidth,
                                platform::kScreenHeight, &error))
      << error;
  std::vector<uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png_indexed(path, &back, &w, &h, &error)) << error;
  // The framebuffer holds one byte per pixel without gaps between rows, so the whole screen
  // compares as one run of width * height bytes.
  EXPECT_EQ(back, std::vector<uint8_t>(platform::framebuffer(),
                                       platform::framebuffer() + platform::kScreenWidth * platform::kScreenHeight));
  platform::reset_machine();
}

TEST_F(PngFile, FileIsAnEightBitPaletteImageWithTheSixteenColours) {
  const std::vector<uint8_t> pixels = Pattern(16, 2);
  const std::string path = File("palette.png");
  std::string error;
  ASSERT_TRUE(write_png_indexed(path, pixels.data(), 16, 2, &error)) << error;

  // Read the header and palette with libpng itself.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // No error handlers were given, so libpng reports an error by jumping back to this point with a
  // value other than 0, which fails the assertion. It has to stand before the first call that
  // reads the file.
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_read_info(png, info);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png_get_bit_depth(png, info), 8);
  EXPECT_EQ(png_get_interlace_type(png, info), PNG_INTERLACE_NONE);
  // libpng lends out its own palette array here. The entries must be compared before
  // png_destroy_read_struct frees it.
  png_colorp palette = nullptr;
  int entries = 0;
  ASSERT_EQ(png_get_PLTE(png, info, &palette, &entries), PNG_INFO_PLTE);
  ASSERT_EQ(entries, 16);
  for (int i = 0; i < 16; ++i) {
    // Packs the entry as 0xRRGGBB, the form of kPalette: red AA, green 55, blue 00 become
    // 0xAA5500.
    const uint32_t rgb = (uint32_t{palette[i].red} << 16) | (palette[i].green << 8) | palette[i].blue;
    EXPECT_EQ(rgb, platform::kPalette[i]) << "entry " << i;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);

  // The standard EGA colours, spot-checked.
  EXPECT_EQ(platform::kPalette[platform::BLACK], 0x000000u);
  // Brown is the odd one out of the EGA colours: its green is halved to 55, where plain dark
  // yellow would be 0xAAAA00.
  EXPECT_EQ(platform::kPalette[platform::BROWN], 0xAA5500u);
  EXPECT_EQ(platform::kPalette[platform::DARKGRAY], 0x555555u);
  EXPECT_EQ(platform::kPalette[platform::YELLOW], 0xFFFF55u);
  EXPECT_EQ(platform::kPalette[platform::WHITE], 0xFFFFFFu);
}

TEST_F(PngFile, IndicesBeyondThePaletteAreCutToIt) {
  // The low four bits survive: 0x10 becomes 0, 0x1F and 0xFF become 15, and 7 stays. Limiting to
  // the largest index instead would turn 0x10 into 15, so the first pixel tells the two apart.
  const uint8_t pixels[] = {0x10, 0x1F, 0xFF, 7};
  const std::string path = File("masked.png");
  std::string error;
  ASSERT_TRUE(write_png_indexed(path, pixels, 4, 1, &error)) << error;
  std::vector<uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png_indexed(path, &back, &w, &h, &error)) << error;
  EXPECT_EQ(back, (std::vector<uint8_t>{0, 15, 15, 7}));
}

TEST_F(PngFile, WritingFailuresAreReported) {
  const uint8_t pixel = 1;
  std::string error;
  EXPECT_FALSE(write_png_indexed(File("no/such/dir/x.png"), &pixel, 1, 1, &error));
  EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos) << error;
  // Cleared so that the text checked next can come from the second call alone.
  error.clear();
  // A width of 0 is refused before a file is made; the last check of this test looks for a
  // left-over empty.png.
  EXPECT_FALSE(write_png_indexed(File("empty.png"), &pixel, 0, 1, &error));
  EXPECT_FALSE(error.empty());
  // Null pixels fail, and a null error pointer must be accepted by a caller that wants no reason.
  EXPECT_FALSE(write_png_indexed(File("null.png"), nullptr, 1, 1, nullptr));
  EXPECT_FALSE(std::filesystem::exists(File("empty.png")));
}

// Writes an 8-bit RGB PNG with libpng.
void WriteRgbPng(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Two pixels of three bytes each, matching the 2 x 1 RGB header above.
  png_byte row[6] = {1, 2, 3, 4, 5, 6};
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

TEST_F(PngFile, ReadingRejectsWhatIsNotAPalettePng) {
  // Marker values that no successful read here would give; they are compared at the end, after all
  // the failed reads.
  std::vector<uint8_t> pixels{9};
  int w = -1, h = -1;
  std::string error;

  EXPECT_FALSE(read_png_indexed(File("missing.png"), &pixels, &w, &h, &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;

  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // read.
  std::ofstream(File("text.png")) << "this is not a picture\n";
  EXPECT_FALSE(read_png_indexed(File("text.png"), &pixels, &w, &h, &error));
  EXPECT_NE(error.find("not a PNG"), std::string::npos) << error;

  WriteRgbPng(File("rgb.png"));
  EXPECT_FALSE(read_png_indexed(File("rgb.png"), &pixels, &w, &h, &error));
  EXPECT_NE(error.find("palette"), std::string::npos) << error;

  // A good file cut short.
  const std::vector<uint8_t> good = Pattern(64, 64);
  ASSERT_TRUE(write_png_indexed(File("cut.png"), good.data(), 64, 64, &error)) << error;
  // The remaining half still begins with the PNG signature, so the failure has to come from the
  // missing rest.
  std::filesystem::resize_file(File("cut.png"), std::filesystem::file_size(File("cut.png")) / 2);
  EXPECT_FALSE(read_png_indexed(File("cut.png"), &pixels, &w, &h, &error));

  // Failures leave the outputs alone.
  EXPECT_EQ(pixels, std::vector<uint8_t>{9});
  EXPECT_EQ(w, -1);
  EXPECT_EQ(h, -1);
}

}  // namespace

TEST_F(PngFile, AFailedWriteKeepsTheEarlierPicture) {
  const auto small = Pattern(8, 8);
  std::string error;
  ASSERT_TRUE(write_png_indexed(File("snap.png"), small.data(), 8, 8, &error)) << error;
  const auto big = Pattern(640, 480);
  // Starts as true, so the check below passes only if the call really returned false.
  bool written = true;
  {
    // The shortage lasts until the end of this block. The result is carried out of it, and reading
    // back happens when the disk object is gone.
    testsupport::FullDisk disk;
    disk.Fill(2000);
    written = write_png_indexed(File("snap.png"), big.data(), 640, 480, &error);
  }
  EXPECT_FALSE(written);
  std::vector<uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png_indexed(File("snap.png"), &back, &w, &h, &error)) << error;
  EXPECT_EQ(w, 8);
  EXPECT_EQ(back, small);
  EXPECT_FALSE(std::filesystem::exists(File("snap.png.new")));
  // Walks the whole directory, so a temporary file left under some other name than snap.png.new is
  // caught too.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(e.path().filename(), "snap.png") << "the new file went with the failed write";
  }
}
