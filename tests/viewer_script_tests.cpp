// The include-chain viewer, the colour scheme and the help mode met as a user
// meets them, through the headless program and a script: the chain of a scene
// over POV-Ray's own include files, a colour scheme saved in the
// configuration that paints the next start, a help topic from the "HELP"
// button.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/png.h"
#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/includes.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::ShowsText;
using testsupport::WriteFile;

constexpr const char* kPovIncludes = "/usr/share/povray-3.7/include";

// The first start of a new home: the program locations confirmed, POV-Ray
// typed in.
constexpr const char* kFirstUse =
    "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 500\n";

std::vector<uint8_t> LoadShot(const std::string& path) {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  std::string error;
  EXPECT_TRUE(backends::read_png_indexed(path, &px, &w, &h, &error)) << error;
  if (w != 640 || h != 480) px.assign(640 * 480, 0xff);
  return px;
}

std::vector<uint8_t> Region(const std::vector<uint8_t>& px, int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = t; y <= b; y++)
    out.insert(out.end(), px.begin() + y * 640 + l, px.begin() + y * 640 + r + 1);
  return out;
}

class ViewerScriptTest : public testsupport::SystemTest {
 protected:
  int Run(const std::string& name, const std::string& script) {
    WriteFile(tmp_.file(name), script);
    return RunProgram({VEXDRAL_BINARY, "--headless", "--home", home_dir(), "--script", tmp_.file(name)});
  }
  std::string home_dir() const { return tmp_.file("home"); }
  std::string Snap(const std::string& name) const { return "snap " + tmp_.file(name) + "\n"; }
  // This process on the same home, in the system's own directory.
  void Enter() {
    ASSERT_TRUE(platform::dos_mount_table(home_dir()));
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  }
  testsupport::TempDir tmp_;
};

TEST_F(ViewerScriptTest, TheChainOfASceneRunsThroughPovRaysOwnIncludeFiles) {
  if (!std::filesystem::exists(std::string(kPovIncludes) + "/stdinc.inc"))
    GTEST_SKIP() << "POV-Ray 3.7's include files are not installed";
  ASSERT_EQ(Run("first", kFirstUse), 3);
  const std::string pov = home_dir() + "/drive_c/POV/";
  WriteFile(pov + "CHAIN.POV", "#include \"stdinc.inc\"\r\nsphere { 0, 1 pigment { Red } }\r\n");
  std::string def =
      " +MV2.0 +IC:\\POV\\CHAIN.POV +FT +ODATA.TGA +W320 +H200 -V +D03 -C +P -X +Q9 -A -MB"
      " +MS1000  \r\n +LC:\\POV\\INCLUDE  \r\n";
  for (int i = 0; i < 9; i++) def += "  \r\n";
  WriteFile(pov + "CHAIN.DEF", def);
  WriteFile(home_dir() + "/drive_c/VEXDRAL/SL.FL", "CHAIN.DEF\r\n\r\n\r\n\r\n\r\n");

  ASSERT_EQ(Run("view",
                "wait 300\n" + Snap("before.png") +                    //
                    "click 500 287\nwait 500\n" + Snap("page0.png") +  // VIEW INCLUDE CHAIN
                    "click 420 347\nwait 500\n" + Snap("page1.png") +  // DOWN
                    "click 420 347\nwait 500\n" + Snap("page1again.png") +
                    "click 210 347\nwait 500\n" + Snap("after.png")),  // O.K.
            3);

  // The same scan in this process gives the lines the pages must show.
  Enter();
  Command.RealVersion = 2;
  Command.SetDefaults();
  Command.LibraryPath1 = "C:\\POV\\INCLUDE";
  FileMan.POVExePath = "C:\\POV";
  Display.FindIncludes("CHAIN.POV", 0);
  auto dos = [](const char* host) {
    for (const platform::DosName& e : platform::dos_names(kPovIncludes))
      if (e.host == host) return std::string("C:\\POV\\INCLUDE\\") + e.dos;
    return std::string("?");
  };
  const std::string inc = "C:\\POV\\INCLUDE\\";
  const std::string transforms = dos("transforms.inc"), functions = dos("functions.inc");
  const std::vector<std::string> want = {
      "C:\\POV\\CHAIN.POV",
      "  " + inc + "STDINC.INC",
      "    " + inc + "COLORS.INC",
      "    " + inc + "SHAPES.INC",
      "      " + dos("shapes_old.inc"),
      "      " + inc + "CONSTS.INC",
      "      " + transforms,
      "        " + inc + "MATH.INC",
      "          " + functions,
      "      " + inc + "STRINGS.INC",
      "        NOT IN LIB PAT...\\PARSE_STRING",
      "      " + inc + "MATH.INC",
      "        " + functions,
      "    " + transforms,
      "      " + inc + "MATH.INC",
      "        " + functions,
      "    " + inc + "CONSTS.INC",
      "    " + functions,
      "    " + inc + "MATH.INC",
      "      " + functions,
      "    " + inc + "RAND.INC",
      "      " + inc + "CONSTS.INC",
  };
  std::vector<std::string> lines = includes::PageLines(0);
  ASSERT_EQ(lines.size(), 18u);
  for (const std::string& l : includes::PageLines(1)) lines.push_back(l);
  lines.erase(lines.begin() + 18);  // page 1 repeats the last entry of page 0
  EXPECT_EQ(lines, want);
  EXPECT_EQ(Display.NumOfIncludeFiles, 21);
  EXPECT_EQ(transforms, inc + "TRANSF~1.INC");

  // The viewer showed both pages, stopped at the last, and left the screen
  // as it was.
  const std::vector<uint8_t> page0 = LoadShot(tmp_.file("page0.png"));
  const std::vector<uint8_t> page1 = LoadShot(tmp_.file("page1.png"));
  EXPECT_TRUE(ShowsText(page0, 250, 127, "VIEW INCLUDE CHAIN", Display.MColor5));
  Display.ShowPage(0);
  EXPECT_TRUE(Region(page0, 153, 141, 485, 329) == Region(testsupport::Pixels(), 153, 141, 485, 329));
  Display.ShowPage(1);
  EXPECT_TRUE(Region(page1, 153, 141, 485, 329) == Region(testsupport::Pixels(), 153, 141, 485, 329));
  EXPECT_TRUE(LoadShot(tmp_.file("page1again.png")) == page1);
  EXPECT_TRUE(Region(LoadShot(tmp_.file("after.png")), 0, 0, 639, 440) ==
              Region(LoadShot(tmp_.file("before.png")), 0, 0, 639, 440))
      << "the viewer's window stayed";
}

TEST_F(ViewerScriptTest, AColourSchemeSavedInTheConfigurationPaintsTheNextStart) {
  ASSERT_EQ(Run("first", kFirstUse), 3);
  // CONFIG, COLORS: the sets 3, 6 and 8, O.K.; the whole screen takes the
  // new colours at once. Then CONFIG, SAVE CONFIGURATION.
  ASSERT_EQ(Run("colours", "wait 300\n" + Snap("before.png") +
                               "click 160 43\nclick 180 149\nwait 300\n" + Snap("dialog.png") +
                               "click 375 247\nclick 420 262\nclick 450 277\nwait 300\n" +
                               Snap("picked.png") + "click 290 301\nwait 500\n" + Snap("ok.png") +
                               "click 160 43\nclick 180 84\nwait 500\n"),
            3);
  const std::vector<std::string> cfg = [&] {
    std::vector<std::string> lines;
    std::string text = ReadFile(home_dir() + "/drive_c/VEXDRAL/VEXDRAL.CFG"), line;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    return lines;
  }();
  ASSERT_EQ(cfg.size(), 99u);
  EXPECT_EQ(std::vector<std::string>(cfg.begin() + 78, cfg.begin() + 96),
            (std::vector<std::string>{"12", "4", "13", "5", "15", "14",  // menus: set 3
                                      "3", "14", "13", "5", "9", "1",    // files: set 6
                                      "12", "15", "7", "8", "13", "5"}));  // commands: set 8

  // Before O.K. the screen keeps its colours; the dialog marks the picks.
  const std::vector<uint8_t> picked = LoadShot(tmp_.file("picked.png"));
  EXPECT_EQ(picked[20 * 640 + 20], 1);
  EXPECT_EQ(picked[241 * 640 + 323 + 15 * 3], 15);
  EXPECT_EQ(picked[256 * 640 + 323 + 15 * 6], 15);
  EXPECT_EQ(picked[271 * 640 + 323 + 15 * 8], 15);
  EXPECT_EQ(picked[241 * 640 + 323 + 15 * 1], 0) << "the old mark stayed";

  ASSERT_EQ(Run("next", "wait 300\n" + Snap("next.png")), 3);
  const std::vector<uint8_t> before = LoadShot(tmp_.file("before.png"));
  const std::vector<uint8_t> ok = LoadShot(tmp_.file("ok.png"));
  const std::vector<uint8_t> next = LoadShot(tmp_.file("next.png"));
  const struct {
    int x, y;
    int was, now;
  } places[] = {
      {20, 20, 1, 4},      // the title bar's face: MColor2
      {300, 450, 1, 4},    // the status bar's face
      {10, 20, 3, 13},     // a light edge of the title bar: MColor3
      {100, 70, 5, 14},    // the file side's face, in the drive row: FColor2
      {400, 320, 1, 15},   // the option form's face: CColor2
      {629, 200, 9, 8},    // the form's dark edge: CColor4
  };
  for (const auto& p : places) {
    SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
    EXPECT_EQ(before[p.y * 640 + p.x], p.was);
    EXPECT_EQ(next[p.y * 640 + p.x], p.now);
  }
  // O.K. painted the whole screen as the next start paints it.
  EXPECT_TRUE(Region(ok, 0, 0, 639, 440) == Region(next, 0, 0, 639, 440));
}

TEST_F(ViewerScriptTest, TheHelpButtonExplainsTheElementClickedOn) {
  ASSERT_EQ(Run("first", kFirstUse), 3);
  ASSERT_EQ(Run("help",
                "wait 300\n" + Snap("before.png") +  //
                    "click 220 408\nwait 300\n"       // HELP
                "click 550 100\nwait 500\n" + Snap("topic.png") +  // the render quality
                    "rclick 550 100\n"  // does not close the window
                    "click 321 372\nwait 500\n"  // O.K.
                    "rclick 300 300\nwait 500\n" + Snap("after.png")),
            3);
  const std::vector<uint8_t> topic = LoadShot(tmp_.file("topic.png"));
  EXPECT_TRUE(ShowsText(topic, 200, 138, "ON-LINE HELP FOR VEXDRAL", 12));
  EXPECT_TRUE(ShowsText(topic, 128, 168, "RENDER QUALITY", 11));
  EXPECT_TRUE(ShowsText(topic, 128, 188, "   THIS IS WHERE YOU ENTER THE QUALITY FOR YOUR", 11));
  EXPECT_TRUE(ShowsText(topic, 128, 203, "PICTURE. 9 IS THE BEST.", 11));
  // Above the button grid: the "HELP" button's pressed look is redrawn over
  // the top edge of "EXIT" below it.
  EXPECT_TRUE(Region(LoadShot(tmp_.file("after.png")), 0, 0, 639, 398) ==
              Region(LoadShot(tmp_.file("before.png")), 0, 0, 639, 398))
      << "the help window stayed";
}

}  // namespace
