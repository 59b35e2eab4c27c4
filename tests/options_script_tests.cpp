// The option form driven as a user does, through the headless program and a
// script: first use, height 200, anti-aliasing on, "SAVE"; a height of 40000;
// "NEW" with changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "options/tcommand.h"
#include "backends/png.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

struct Shot {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
};

Shot Load(const std::string& path) {
  Shot s;
  std::string error;
  EXPECT_TRUE(backends::read_png_indexed(path, &s.pixels, &s.width, &s.height, &error)) << error;
  return s;
}

std::vector<uint8_t> Region(const Shot& s, int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  if (s.width != 640 || s.height != 480) return out;
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++) out.push_back(s.pixels[y * 640 + x]);
  return out;
}

std::vector<uint8_t> Region(int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++) out.push_back(static_cast<uint8_t>(testsupport::PixelAt(x, y)));
  return out;
}

class OptionsScriptTest : public testsupport::SystemTest {
 protected:
  // The window of a modal box as this build draws it: shown, captured, and
  // closed with a click at (x, y).
  std::vector<uint8_t> Reference(void (TCommand::*box)(), int l, int t, int r, int b, int x,
                                 int y) {
    Display.Screen();
    std::vector<uint8_t> shot;
    const uint64_t now = backend_->clock;
    backend_->At(now + 100, [&] { shot = Region(l, t, r, b); });
    backend_->Click(now + 200, x, y);
    (Command.*box)();
    return shot;
  }
};

TEST_F(OptionsScriptTest, HeightAntiAliasSaveRangeBoxAndNew) {
  const std::vector<uint8_t> rangeBox =
      Reference(&TCommand::EntryError32767, 200, 130, 439, 244, 320, 228);
  Command.CommandChangesMade = 0;  // "NO" of the prompt below changes nothing else
  const std::vector<uint8_t> savePrompt =
      Reference(&TCommand::DefSaveYNC, 215, 217, 474, 291, 368, 270);

  testsupport::TempDir dir;
  const std::string home = dir.file("home");
  const std::string script = dir.file("form.txt");
  testsupport::WriteFile(script,
                         "# first use: VEXDRAL.EXE found, POV-Ray typed in\n"
                         "click 320 270\n"
                         "click 300 147\n"
                         "type C:\\POV\n"
                         "key Enter\n"
                         "click 230 216\n"
                         "wait 500\n"
                         "# height 200, anti-aliasing on, SAVE\n"
                         "click 600 72\n"
                         "type 200\n"
                         "key Enter\n"
                         "click 461 134\n"
                         "click 100 408\n"
                         "wait 300\n"
                         "snap " + dir.file("saved.png") + "\n"
                         "# a height out of range\n"
                         "click 600 72\n"
                         "type 40000\n"
                         "wait 300\n"
                         "snap " + dir.file("range.png") + "\n"
                         "click 320 228\n"
                         "wait 500\n"
                         "type 300\n"
                         "key Enter\n"
                         "wait 300\n"
                         "snap " + dir.file("entry.png") + "\n"
                         "# NEW with changes\n"
                         "click 40 408\n"
                         "wait 300\n"
                         "snap " + dir.file("prompt.png") + "\n"
                         "click 368 270\n"
                         "wait 500\n"
                         "snap " + dir.file("new.png") + "\n");
  const int status = testsupport::RunProgram({VEXDRAL_BINARY, "--headless", "--home", home, "--script", script});
  EXPECT_EQ(status, 3);  // the script ran out while the system waited for input

  std::string want =
      " +MV2.0 +I\\OBJECT.POV +FT +ODATA.TGA +W640 +H200 -V +D03 -C +P +X +Q9"
      " +A.3000000 +J1.000000 +R3 -MB +MS1000  \r\n";
  for (int i = 0; i < 10; i++) want += "  \r\n";
  EXPECT_EQ(testsupport::ReadFile(home + "/drive_c/POV/DEFAULT.DEF"), want);

  EXPECT_TRUE(Region(Load(dir.file("range.png")), 200, 130, 439, 244) == rangeBox)
      << "no \"ENTRY MUST BE BETWEEN\" box after 40000";
  // After the box the same field takes the next value without a new click:
  // the prompt of "NEW" asks to save it, and "NO" resets the set.
  EXPECT_TRUE(Region(Load(dir.file("prompt.png")), 215, 217, 474, 291) == savePrompt)
      << "no \"SAVE DEF FILE?\" prompt";
  const Shot entry = Load(dir.file("entry.png"));
  const Shot after = Load(dir.file("new.png"));
  EXPECT_FALSE(Region(entry, 574, 66, 623, 80) == Region(after, 574, 66, 623, 80))
      << "the height field did not change from 300 back to 480";
}

}  // namespace
