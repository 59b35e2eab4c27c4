// The colour scheme: the eight colour sets of the "CHANGE COLOR SCHEME"
// dialog, its marks, O.K. and CANCEL, and the colours in "VEXDRAL.CFG".
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using testsupport::PixelAt;
using Six = std::array<int, 6>;

struct Scheme {
  Six m, f, c;
  bool operator==(const Scheme&) const = default;
};

Scheme Current() {
  const TDisplay& d = Display;
  return {{d.MColor1, d.MColor2, d.MColor3, d.MColor4, d.MColor5, d.MColor6},
          {d.FColor1, d.FColor2, d.FColor3, d.FColor4, d.FColor5, d.FColor6},
          {d.CColor1, d.CColor2, d.CColor3, d.CColor4, d.CColor5, d.CColor6}};
}

std::ostream& operator<<(std::ostream& o, const Scheme& s) {
  auto six = [&o](const Six& v) {
    for (int x : v) o << x << " ";
    o << "| ";
  };
  six(s.m);
  six(s.f);
  six(s.c);
  return o;
}

const Scheme kStart = {{11, 1, 3, 9, 12, 4}, {13, 5, 7, 13, 14, 6}, {11, 1, 3, 9, 12, 4}};

// The rows of the dialog and the places to click.
constexpr int kRowTop[3] = {241, 256, 271};
constexpr int kOkX = 290, kCancelX = 400, kButtonY = 301;
int SwatchX(int k) { return 330 + 15 * k; }

class ColorTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.ConfigChangesMade = 0;
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    FileMan.NDrives = static_cast<uint16_t>(platform::dos_logical_drives());
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    PaintAll();
    backend_->StartSteps(backend_->clock + 300);
  }
  static void PaintAll() {
    Display.Screen();
    FileMan.PaintFileWindow();
    Command.ShowMenu();
  }
  void Click(int x, int y, int button = 0) { backend_->ClickStep(x, y, button); }
  void Swatch(int row, int k) { Click(SwatchX(k), kRowTop[row] + 6); }
};

TEST_F(ColorTest, EachSetGivesEachGroupItsSixColours) {
  const struct {
    Scheme want;
  } sets[8] = {
      {{{11, 1, 3, 9, 12, 4}, {11, 1, 3, 9, 12, 4}, {11, 1, 3, 9, 12, 4}}},
      {{{10, 2, 13, 5, 12, 4}, {10, 2, 13, 5, 12, 4}, {10, 2, 13, 5, 12, 4}}},
      {{{12, 4, 13, 5, 15, 14}, {12, 4, 13, 5, 15, 14}, {12, 4, 13, 5, 15, 14}}},
      {{{13, 5, 9, 1, 15, 14}, {13, 5, 12, 4, 15, 14}, {13, 5, 12, 4, 15, 14}}},
      {{{7, 8, 14, 6, 12, 4}, {7, 8, 14, 6, 12, 4}, {7, 8, 14, 6, 12, 4}}},
      {{{3, 14, 13, 5, 9, 1}, {3, 14, 13, 5, 9, 1}, {3, 14, 13, 5, 13, 5}}},
      {{{1, 3, 11, 1, 12, 4}, {1, 3, 11, 1, 12, 4}, {1, 3, 11, 1, 12, 4}}},
      {{{12, 15, 7, 8, 13, 5}, {12, 15, 7, 8, 13, 5}, {12, 15, 7, 8, 13, 5}}},
  };
  for (int k = 1; k <= 8; k++) {
    SCOPED_TRACE("set " + std::to_string(k));
    FreshSystem();
    for (int row = 0; row < 3; row++) Swatch(row, k);
    Click(kOkX, kButtonY);
    Display.ChangeColor();
    EXPECT_EQ(Current(), sets[k - 1].want);
    EXPECT_EQ(Display.Shadow, 0);
    EXPECT_EQ(Command.ConfigChangesMade, 1);
    // The whole screen is painted anew in the new colours.
    const std::vector<uint8_t> shown = testsupport::Pixels();
    PaintAll();
    EXPECT_TRUE(testsupport::Pixels() == shown);
    EXPECT_EQ(PixelAt(20, 20), Display.MColor2);   // the title bar
    EXPECT_EQ(PixelAt(100, 70), Display.FColor2);  // the drive row
    EXPECT_EQ(PixelAt(400, 320), Display.CColor2);  // the form
  }
}

TEST_F(ColorTest, TheNewSchemeIsPaintedAsAFullDrawPaintsIt) {
  // The main screen was painted in the start colours and its face kept; after
  // O.K. it shows what a draw with nothing kept gives.
  const struct { int row, set; } picks[] = {{0, 5}, {1, 2}, {2, 8}, {0, 1}};
  for (const auto& pick : picks) {
    SCOPED_TRACE("row " + std::to_string(pick.row) + ", set " + std::to_string(pick.set));
    FreshSystem();
    Swatch(pick.row, pick.set);
    Click(kOkX, kButtonY);
    Display.ChangeColor();
    const std::vector<uint8_t> shown = testsupport::Pixels();
    Display.ForgetScreenFace();
    PaintAll();
    EXPECT_TRUE(testsupport::Pixels() == shown);
  }
}

TEST_F(ColorTest, APickChangesOnlyItsRow) {
  Swatch(1, 2);  // the file side takes set 2
  Click(kOkX, kButtonY);
  Display.ChangeColor();
  EXPECT_EQ(Current(), (Scheme{kStart.m, {10, 2, 13, 5, 12, 4}, kStart.c}));
}

TEST_F(ColorTest, TheDialogMarksTheSetOfEachRowByItsFaceColour) {
  // The marks as the dialog shows them, read from the screen: for each row
  // the sets whose box is drawn (white at its top-left corner).
  auto marks = [] {
    std::array<std::vector<int>, 3> out;
    for (int row = 0; row < 3; row++)
      for (int k = 1; k <= 8; k++)
        if (PixelAt(323 + 15 * k, kRowTop[row]) == 15) out[row].push_back(k);
    return out;
  };
  std::vector<std::array<std::vector<int>, 3>> seen;
  const uint64_t t = backend_->clock + 300;
  backend_->At(t - 100, [&] { seen.push_back(marks()); });
  Swatch(0, 5);  // menus: set 5, face 8, swatch 7
  backend_->At(t + 390, [&] { seen.push_back(marks()); });
  Swatch(0, 8);
  backend_->At(t + 790, [&] { seen.push_back(marks()); });
  Click(kCancelX, kButtonY);
  Display.ChangeColor();
  ASSERT_EQ(seen.size(), 3u);
  // The start colours: menus and form set 1; the file side's face 5 is set 4's.
  EXPECT_EQ(seen[0], (std::array<std::vector<int>, 3>{{{1}, {4}, {1}}}));
  EXPECT_EQ(seen[1], (std::array<std::vector<int>, 3>{{{5}, {4}, {1}}}));
  EXPECT_EQ(seen[2], (std::array<std::vector<int>, 3>{{{8}, {4}, {1}}}));

  // A face colour of no set leaves its row without a mark; the swatches show
  // their own colours (set 5: light grey for a dark grey face).
  Display.FColor2 = 6;
  seen.clear();
  backend_->StartSteps(backend_->clock + 300);
  backend_->At(backend_->clock + 200, [&] { seen.push_back(marks()); });
  std::vector<int> swatches;
  backend_->At(backend_->clock + 210, [&] {
    for (int k = 1; k <= 8; k++) swatches.push_back(PixelAt(SwatchX(k), 247));
  });
  Click(kCancelX, kButtonY);
  Display.ChangeColor();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::array<std::vector<int>, 3>{{{1}, {}, {1}}}));
  EXPECT_EQ(swatches, (std::vector<int>{1, 2, 4, 5, 7, 14, 3, 15}));
}

TEST_F(ColorTest, CancelPutsEverythingBack) {
  Display.Shadow = 0;
  const std::vector<uint8_t> before = testsupport::Pixels();
  Swatch(0, 3);
  Swatch(1, 6);
  Swatch(2, 8);
  Swatch(2, 2);
  Click(kCancelX, kButtonY);
  Display.ChangeColor();
  EXPECT_EQ(Current(), kStart);
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  Display.EraseStatusLine();
  EXPECT_TRUE(testsupport::Pixels() == before);
}

TEST_F(ColorTest, OkWithoutAPickStillCountsAsAChange) {
  const std::vector<uint8_t> before = testsupport::Pixels();
  Click(kOkX, kButtonY);
  Display.ChangeColor();
  EXPECT_EQ(Current(), kStart);
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_TRUE(testsupport::Pixels() == before);
}

TEST_F(ColorTest, PressesBesideTheSwatchesDoNothingAndARightPressIsUsedUp) {
  Click(240, 245);            // a row label
  Click(SwatchX(3), 254);     // between two rows
  Click(SwatchX(9) + 2, 247);  // right of the last swatch
  Click(SwatchX(2), 247, 1);  // the right button on a swatch
  Click(kOkX, kButtonY);
  Display.ChangeColor();
  EXPECT_EQ(Current(), kStart);
  EXPECT_EQ(mouse.Pressed(1), 0) << "the right press acts after the dialog";
}

// The lines of "VEXDRAL.CFG", without their ends.
std::vector<std::string> CfgLines(const std::string& path) {
  std::istringstream in(testsupport::ReadFile(path));
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

TEST_F(ColorTest, ChosenColoursGoThroughTheConfigurationFile) {
  Swatch(0, 6);
  Swatch(1, 2);
  Swatch(2, 6);
  Click(kOkX, kButtonY);
  Display.ChangeColor();
  const Scheme chosen = Current();
  FileMan.SaveCFG();
  const std::vector<std::string> lines = CfgLines(home_.file("VEXDRAL/VEXDRAL.CFG"));
  ASSERT_EQ(lines.size(), 99u);
  const std::vector<std::string> colours(lines.begin() + 78, lines.begin() + 96);
  EXPECT_EQ(colours, (std::vector<std::string>{"3", "14", "13", "5", "9", "1",     //
                                                "10", "2", "13", "5", "12", "4",   //
                                                "3", "14", "13", "5", "13", "5"}));

  Display.StartColors();  // as the next start begins
  ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  FileMan.LoadCFG1();
  EXPECT_EQ(Current(), chosen);
}

TEST_F(ColorTest, ColoursOutsideThePaletteLoadAsWrittenAndPaintWithinIt) {
  FileMan.SaveCFG();
  const std::string path = home_.file("VEXDRAL/VEXDRAL.CFG");
  std::vector<std::string> lines = CfgLines(path);
  ASSERT_EQ(lines.size(), 99u);
  lines[78 + 1] = "17";     // the menus' face
  lines[84 + 1] = "-1";     // the file side's face
  lines[90 + 2] = "300";    // a light edge of the form
  lines[90 + 3] = "99999";  // beyond what the member holds
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  testsupport::WriteFile(path, text);

  ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  FileMan.LoadCFG1();
  const Scheme loaded = Current();
  EXPECT_EQ(loaded.m[1], 17);
  EXPECT_EQ(loaded.f[1], -1);
  EXPECT_EQ(loaded.c[2], 300);

  // The whole screen paints in palette colours.
  PaintAll();
  for (const uint8_t p : testsupport::Pixels()) ASSERT_LE(p, 15);

  // The dialog marks no set for a face of no set; CANCEL keeps the colours as
  // they were loaded, and a pick puts its group back in the palette.
  std::vector<int> menuMarks, fileMarks;
  backend_->At(backend_->clock + 200, [&] {
    for (int k = 1; k <= 8; k++) {
      if (PixelAt(323 + 15 * k, kRowTop[0]) == 15) menuMarks.push_back(k);
      if (PixelAt(323 + 15 * k, kRowTop[1]) == 15) fileMarks.push_back(k);
    }
  });
  Swatch(0, 2);
  Click(kCancelX, kButtonY);
  Display.ChangeColor();
  EXPECT_TRUE(menuMarks.empty());
  EXPECT_TRUE(fileMarks.empty());
  EXPECT_EQ(Current(), loaded);

  backend_->StartSteps(backend_->clock + 300);
  Swatch(0, 2);
  Click(kOkX, kButtonY);
  Display.ChangeColor();
  EXPECT_EQ(Current(), (Scheme{{10, 2, 13, 5, 12, 4}, loaded.f, loaded.c}));
  for (const uint8_t p : testsupport::Pixels()) ASSERT_LE(p, 15);
}

}  // namespace
