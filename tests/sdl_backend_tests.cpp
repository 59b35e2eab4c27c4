// The window's pieces that need no display: text input to DOS codes, the
// picture's place in a window of any size, and the window file of the home.
#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "backends/sdl_backend.h"
#include "backends/sdl_keys.h"
#include "host/home_files.h"
#include "tests/support.h"

namespace {

using backends::PictureFit;
using backends::SdlBackend;

TEST(ConsoleSdlText, TextInputGivesTheDosCodesOfItsCharacters) {
  const struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"C:\\POV", {'C', ':', '\\', 'P', 'O', 'V'}},
      {"a", {'a'}},
      {" ", {' '}},
      {"~@|{}", {'~', '@', '|', '{', '}'}},
      // Letters of code page 437, as a German or French keyboard types them.
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", {0x84, 0x94, 0x81, 0xe1}},  // ä ö ü ß
      {"\xc3\xa9\xc3\xa8\xc3\xa7", {0x82, 0x8a, 0x87}},                // é è ç
      {"\xc2\xa3\xc2\xb0", {0x9c, 0xf8}},                              // £ °
      // What DOS cannot show is dropped, and so are control characters.
      {"\xe2\x82\xac", {}},                        // €
      {"x\xf0\x9f\x99\x82y", {'x', 'y'}},          // an emoji between two letters
      {"\t\r\n\x7f\x1b", {}},
      {"\xc3", {}},                                // cut short
      {"\x80" "a\xc3(", {'a', '('}},               // stray and broken sequences
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backends::sdl_keys::dos_text_codes(c.text), c.codes) << c.text;
  }
  EXPECT_TRUE(backends::sdl_keys::dos_text_codes(nullptr).empty());
}

TEST(ConsoleSdlText, NoKeyThatGivesTextGivesAKeyCodeToo) {
  // Every key of the main block, under every modifier that still types text:
  // its character comes from the text input alone.
  const int text_mods[] = {0, KMOD_LSHIFT, KMOD_RSHIFT, KMOD_CAPS, KMOD_MODE, KMOD_RALT,
                           KMOD_LCTRL | KMOD_RALT, KMOD_NUM, KMOD_LSHIFT | KMOD_MODE};
  for (int key = 32; key < 127; ++key) {
    for (int mods : text_mods) {
      EXPECT_EQ(backends::sdl_keys::dos_key_code(key, mods), 0) << "key " << key << " mods " << mods;
    }
  }
  for (int key : {SDLK_KP_0, SDLK_KP_1, SDLK_KP_9, SDLK_KP_PERIOD, SDLK_KP_DIVIDE,
                  SDLK_KP_MULTIPLY, SDLK_KP_MINUS, SDLK_KP_PLUS}) {
    EXPECT_EQ(backends::sdl_keys::dos_key_code(key, KMOD_NUM), 0) << SDL_GetKeyName(key);
  }
}

TEST(WindowFit, ThePictureIsScaledByTheLargestWholeNumberAndCentred) {
  const struct {
    int w, h;
    PictureFit fit;
  } cases[] = {
      {640, 480, {1, 0, 0}},       {1280, 960, {2, 0, 0}},      {1920, 1080, {2, 320, 60}},
      {1000, 700, {1, 180, 110}},  {1300, 1000, {2, 10, 20}},   {2560, 1440, {3, 320, 0}},
      {639, 479, {1, 0, 0}},       {1280, 959, {1, 320, 239}},  {3840, 2160, {4, 640, 120}},
  };
  for (const auto& c : cases) {
    const PictureFit f = SdlBackend::fit_picture(c.w, c.h);
    EXPECT_EQ(f.scale, c.fit.scale) << c.w << " x " << c.h;
    EXPECT_EQ(f.left, c.fit.left) << c.w << " x " << c.h;
    EXPECT_EQ(f.top, c.fit.top) << c.w << " x " << c.h;
  }
}

TEST(WindowFit, TheMouseGoesThroughTheSameTransformAndStaysOnThePicture) {
  const PictureFit fit = SdlBackend::fit_picture(1920, 1080);  // scale 2 at (320, 60)
  const struct {
    int wx, wy, x, y;
  } cases[] = {
      {320, 60, 0, 0},       {321, 61, 0, 0},      {322, 62, 1, 1},      {959, 539, 319, 239},
      {1599, 1019, 639, 479}, {0, 0, 0, 0},        {1919, 1079, 639, 479}, {319, 500, 0, 220},
      {1600, 59, 639, 0},    {-5, 2000, 0, 479},
  };
  for (const auto& c : cases) {
    int x = -1, y = -1;
    SdlBackend::window_to_picture(fit, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x) << c.wx << ", " << c.wy;
    EXPECT_EQ(y, c.y) << c.wx << ", " << c.wy;
  }
}

TEST(WindowFile, TheWindowIsKeptAsItWasLeftAndABadFileGivesTheDefaults) {
  testsupport::TempDir dir;
  const std::string file = dir.file("window");
  backends::WindowSettings s = host::window_settings_read(file);  // none yet
  EXPECT_EQ(s.scale, 0);
  EXPECT_FALSE(s.fullscreen);

  ASSERT_TRUE(host::window_settings_write(file, {3, true}));
  s = host::window_settings_read(file);
  EXPECT_EQ(s.scale, 3);
  EXPECT_TRUE(s.fullscreen);

  const struct {
    const char* text;
    int scale;
    bool fullscreen;
  } cases[] = {
      {"scale 2\nfullscreen no\n", 2, false},
      {"scale 2\r\nfullscreen yes\r\n", 2, true},
      {"# comment\nscale 0\nfullscreen maybe\n", 0, false},
      {"scale 17\n", 0, false},
      {"scale -1\nscale 2x\n", 0, false},
      {"scale\nfullscreen\n", 0, false},
      {"\x01\x02 garbage\n\n", 0, false},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(file, c.text);
    s = host::window_settings_read(file);
    EXPECT_EQ(s.scale, c.scale) << c.text;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.text;
  }

  // A FIFO in its place is not waited on: the defaults, at once. (A reader
  // that waits on it gets settings after two seconds, so that the test ends.)
  std::filesystem::remove(file);
  ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
  std::thread writer([&file] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int fd = open(file.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;  // nobody waits on it
    const char text[] = "scale 3\n";
    if (write(fd, text, sizeof text - 1) < 0) return;
    close(fd);
  });
  ::testing::internal::CaptureStderr();
  s = host::window_settings_read(file);
  writer.join();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("it is not a regular file"),
            std::string::npos);
  EXPECT_EQ(s.scale, 0);
  EXPECT_FALSE(s.fullscreen);
}

// The start file names the START.BAT the system wrote last: only a full DOS
// path on its first line counts.
TEST(StartFile, OnlyAFullDosPathOnTheFirstLineIsTaken) {
  testsupport::TempDir dir;
  const std::string file = dir.file("start");
  EXPECT_EQ(host::start_batch_read(file), "");  // none yet
  ASSERT_TRUE(host::start_batch_write(file, "D:\\VX\\START.BAT"));
  EXPECT_EQ(host::start_batch_read(file), "D:\\VX\\START.BAT");
  const struct {
    std::string text;
    const char* path;
  } cases[] = {
      {"C:\\VEXDRAL\\START.BAT\r\nD:\\OTHER.BAT\n", "C:\\VEXDRAL\\START.BAT"},
      {"START.BAT\n", ""},
      {"C:START.BAT\n", ""},
      {"1:\\START.BAT\n", ""},
      {std::string("C:\\VEXDRAL\\ST\0ART.BAT\n", 22), ""},
      {"C:\\VEXDRAL\\ST\x01" "ART.BAT\n", ""},
      {"C:\\" + std::string(100, 'X') + "\n", ""},
  };
  for (const auto& c : cases) {
    testsupport::WriteFile(file, c.text);
    EXPECT_EQ(host::start_batch_read(file), c.path) << c.text;
  }
}

}  // namespace
