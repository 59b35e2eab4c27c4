// Renders with the real POV-Ray 3.7: one render through the whole program
// ("RUN POV", POV-Ray, the system back with the same option file), and
// an option set that uses every switch the platform translates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "backends/png.h"
#include "host/home.h"
#include "host/povray.h"
#include "host/programs.h"
#include "host/sandbox.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::DirOutsideTmp;
using testsupport::RunQuietly;
using testsupport::TargaSize;
using testsupport::TwoBlankLines;
using testsupport::WindowListing;
using testsupport::WriteFile;

bool PovRayInstalled() { return !host::find_program("povray").empty(); }

// The region (l, t)-(r, b) of a 640-wide picture.
std::vector<uint8_t> Region(const std::vector<uint8_t>& px, int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = t; y <= b; ++y)
    out.insert(out.end(), px.begin() + y * 640 + l, px.begin() + y * 640 + r + 1);
  return out;
}

class RenderCycleTest : public testsupport::SystemTest {
 protected:
  testsupport::TempDir tmp_;
};

TEST_F(RenderCycleTest, RunPovRendersThePictureAndTheSystemComesBackWithTheSameOptionFile) {
  if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  const std::string home = tmp_.file("home");
  const std::string pov = home + "/drive_c/POV/";
  const std::string own = home + "/drive_c/VEXDRAL/";
  WriteFile(tmp_.file("first"),
            "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
  ASSERT_EQ(
      RunQuietly({VEXDRAL_BINARY, "--headless", "--home", home, "--script", tmp_.file("first")},
                 tmp_.file("out0"), tmp_.file("err0")),
      3);
  WriteFile(
      pov + "SCENE.DEF",
      " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV +FT +ODATA.TGA +W32 +H24 -V +D03 -C +P -X +Q9 -A -MB"
      " +MS1000  \r\n" +
          TwoBlankLines(10));
  WriteFile(own + "SL.FL", "SCENE.DEF\r\nOTHER.DEF\r\n\r\n\r\n\r\n");

  const std::string snap = tmp_.file("back.png");
  WriteFile(tmp_.file("run"), "click 160 428\nwait 2000\nsnap " + snap + "\n");
  EXPECT_EQ(RunQuietly({VEXDRAL_BINARY, "--headless", "--home", home, "--script", tmp_.file("run")},
                       tmp_.file("out"), tmp_.file("err")),
            3)
      << ReadFile(tmp_.file("err"));

  // The picture, in POV-Ray's directory under the name the form shows, at
  // the size of the option set; nothing left over.
  const std::string picture = ReadFile(pov + "DATA.TGA");
  EXPECT_EQ(TargaSize(picture), std::make_pair(32, 24)) << ReadFile(tmp_.file("out"));
  for (const auto& e : fs::directory_iterator(pov)) {
    EXPECT_EQ(e.path().filename().string().rfind(".vexdral-", 0), std::string::npos) << e.path();
  }
  EXPECT_EQ(ReadFile(own + "SL.FL"), "SCENE.DEF\r\nOTHER.DEF\r\n\r\n\r\n\r\n");

  // POV-Ray's report: on the terminal, and its closing lines in the text
  // screen that the next start of the system copies.
  const std::string terminal = ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));
  EXPECT_NE(terminal.find("Render Statistics"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("POVRAY.EXE: +MS1000 left out"), std::string::npos) << terminal;
  const std::string screen = ReadFile(home + "/textscreen");
  EXPECT_NE(screen.find("Trace Time:"), std::string::npos) << screen;
  EXPECT_NE(screen.find("POV-Ray finished\n"), std::string::npos) << screen;
  EXPECT_LE(std::count(screen.begin(), screen.end(), '\n'), 25);

  // The screen after the restart is the one the same home paints with the
  // option file loaded again.
  std::vector<uint8_t> shot;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(backends::read_png_indexed(snap, &shot, &w, &h, &error)) << error;
  ASSERT_TRUE(platform::dos_mount_table(home));
  platform::setdisk(2);
  ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  Command.RealVersion = 2;
  Command.SetDefaults();
  FileMan.LoadCFG();
  EXPECT_STREQ(Command.DefFileName.c_str(), "SCENE.DEF");
  EXPECT_EQ(Command.Width, 32);
  EXPECT_EQ(Command.Height, 24);
  const std::vector<uint8_t> here = testsupport::Pixels();
  EXPECT_TRUE(Region(shot, 255, 60, 630, 440) == Region(here, 255, 60, 630, 440))
      << "the option form after the restart";
  EXPECT_TRUE(Region(shot, 9, 447, 112, 469) == Region(here, 9, 447, 112, 469))
      << "the option file's name in the status bar";
}

// --- Programs of this machine on a user button, and the batch runner. ---

// A home past its first use, with the script of a run in tmp.
class ProgramCycleTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    WriteFile(tmp_.file("first"),
              "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
    ASSERT_EQ(Vexdral("first"), 3) << ReadFile(tmp_.file("err"));
  }
  int Vexdral(const std::string& script) {
    return RunQuietly({VEXDRAL_BINARY, "--headless", "--home", home_, "--script", tmp_.file(script)},
                      tmp_.file("out"), tmp_.file("err"));
  }
  // Where the file window lists a name of a DOS directory: directories
  // first, then files, each in the order of the directory search.
  int Listed(const std::string& dir, const std::string& name) {
    platform::dos_unmount_all();
    if (!platform::dos_mount_table(home_)) return -1;
    const std::string mask = dir + "\\*.*";
    std::vector<std::string> dirs, files;
    platform::ffblk ff;
    for (int done = platform::dos_findfirst(mask.c_str(), &ff, platform::FA_DIREC); done == 0;
         done = platform::dos_findnext(&ff)) {
      (ff.ff_attrib & platform::FA_DIREC ? dirs : files).push_back(ff.ff_name);
    }
    dirs.insert(dirs.end(), files.begin(), files.end());
    const auto at = std::find(dirs.begin(), dirs.end(), name);
    return at == dirs.end() ? -1 : static_cast<int>(at - dirs.begin());
  }
  // The place of entry i of the file window.
  static std::string Entry(int i) {
    return std::to_string(i < 24 ? 40 : 160) + " " + std::to_string(97 + 12 * (i % 24));
  }
  static std::string Scene(const std::string& text) {
    return text + "#include \"colors.inc\"\r\ncamera { location <0, 0, -3> look_at 0 }\r\n"
                  "light_source { <2, 4, -3> White }\r\nsphere { 0, 1 pigment { Red } }\r\n";
  }
  testsupport::TempDir tmp_;
  std::string home_ = tmp_.file("home");
  std::string pov_ = home_ + "/drive_c/POV/";
  std::string own_ = home_ + "/drive_c/VEXDRAL/";
};

TEST_F(ProgramCycleTest, AProgramOfThisMachineOnAUserButtonGetsTheSceneFile) {
  const std::string tools = home_ + "/drive_c/TOOLS";
  fs::create_directories(tools);
  WriteFile(tools + "/viewer", "#!/bin/sh\nprintf '%s\\n' \"$@\" > ./args.txt\n");
  fs::permissions(tools + "/viewer", fs::perms::owner_all);
  WriteFile(pov_ + "SCENE.DEF", " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV +FT +W32 +H24  \r\n" +
                                    TwoBlankLines(10));
  WriteFile(own_ + "SL.FL", "SCENE.DEF\r\n\r\n\r\n\r\n\r\n");
  const int up = Listed("C:\\POV", "..");
  const int into = Listed("C:\\", "TOOLS");
  // The executable file "viewer" without extension is the program VIEWER.EXE.
  const int viewer = Listed("C:\\TOOLS", "VIEWER.EXE");
  ASSERT_GE(viewer, 0);
  ASSERT_GE(up, 0);
  ASSERT_GE(into, 0);
  const std::string snap = tmp_.file("back.png");
  // Up to C:\, into C:\TOOLS, the program onto button 2, its title and
  // parameters, O.K.; then the button, whose launch asks to save the changed
  // configuration: YES.
  WriteFile(tmp_.file("run"), "dclick " + Entry(up) + "\ndclick " + Entry(into) + "\ndrag " +
                                  Entry(viewer) + " 530 368\nclick 300 253\ntype SHOW SCENE\n"
                                  "key Enter\nclick 300 270\ntype -i@POV\nkey Enter\n"
                                  "click 240 295\nclick 530 368\nclick 260 270\nwait 2000\n"
                                  "snap " + snap + "\n");
  EXPECT_EQ(Vexdral("run"), 3) << ReadFile(tmp_.file("err"));
  EXPECT_EQ(ReadFile(tools + "/args.txt"), "-i" + pov_ + "SCENES/SPHERE.POV\n")
      << ReadFile(tmp_.file("out"));
  EXPECT_EQ(ReadFile(own_ + "E.BAT"),
            "C:\r\ncd\\TOOLS\r\nVIEWER.EXE -iC:\\POV\\SCENES\\SPHERE.POV\r\nC:\r\ncd\\VEXDRAL\r\n"
            "START.BAT\r\n");

  // Back: button 2 with its title.
  std::vector<uint8_t> shot;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(backends::read_png_indexed(snap, &shot, &w, &h, &error)) << error;
  Display.ShowButton(448, 356, 179, 24, "SHOW SCENE");
  const std::vector<uint8_t> here = testsupport::Pixels();
  EXPECT_TRUE(Region(shot, 448, 356, 627, 380) == Region(here, 448, 356, 627, 380))
      << "button 2 with its title after the restart";
}

TEST_F(ProgramCycleTest, TheBatchRunnerRendersItsListInOrderAndTheSystemComesBack) {
  if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  const int sizes[3][2] = {{16, 12}, {24, 18}, {40, 30}};
  for (int n = 1; n <= 3; ++n) {
    const std::string name = "BATCH" + std::to_string(n);
    WriteFile(pov_ + "SCENES/" + name + ".POV",
              Scene("#debug \"RENDERING SCENE " + std::to_string(n) + "\\n\"\r\n"));
    WriteFile(pov_ + name + ".DEF", " +MV2.0 +IC:\\POV\\SCENES\\" + name + ".POV +FT +O" + name +
                                        ".TGA +W" + std::to_string(sizes[n - 1][0]) + " +H" +
                                        std::to_string(sizes[n - 1][1]) +
                                        " -D -C -P -X +Q9 -A  \r\n" + TwoBlankLines(10));
  }
  int at[4];
  for (int n = 1; n <= 3; ++n) {
    at[n] = Listed("C:\\POV", "BATCH" + std::to_string(n) + ".DEF");
    ASSERT_GE(at[n], 0);
  }
  const std::string snap = tmp_.file("back.png");
  // BATCH3 onto slot 1, BATCH1 before it, BATCH2 onto slot 2: 1 2 3; then
  // BATCH1 dragged onto slot 3, after the others: 2 3 1. RUN POV; the
  // changed configuration is not saved.
  WriteFile(tmp_.file("run"), "click 530 313\ndrag " + Entry(at[3]) + " 300 86\ndrag " +
                                  Entry(at[1]) + " 300 86\ndrag " + Entry(at[2]) +
                                  " 300 98\ndrag 300 86 300 110\nclick 445 420\nclick 345 270\n"
                                  "wait 2000\nsnap " + snap + "\n");
  EXPECT_EQ(Vexdral("run"), 3) << ReadFile(tmp_.file("err"));
  EXPECT_EQ(ReadFile(own_ + "E.BAT"),
            "C:\r\ncd\\POV\r\nPOVRAY.EXE BATCH2.DEF\r\nPOVRAY.EXE BATCH3.DEF\r\n"
            "POVRAY.EXE BATCH1.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
  const std::string said = ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));
  const std::size_t first = said.find("RENDERING SCENE 2");
  const std::size_t second = said.find("RENDERING SCENE 3");
  const std::size_t third = said.find("RENDERING SCENE 1");
  ASSERT_NE(third, std::string::npos) << said;
  EXPECT_LT(first, second) << said;
  EXPECT_LT(second, third) << said;
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(TargaSize(ReadFile(pov_ + "BATCH" + std::to_string(n) + ".TGA")),
              std::make_pair(sizes[n - 1][0], sizes[n - 1][1]))
        << n;
  }
  EXPECT_TRUE(fs::exists(snap)) << "the system came back after the renders";
}

// --- A scene pack that writes where it may not. ---

// A home outside /tmp and outside the user's home, and a user whose POV-Ray
// file-access policy is restricted, as Debian's: nothing of the home is
// readable to POV-Ray but what VEXDRAL's sandbox of a render lets it read.
class PolicyRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
    ASSERT_FALSE(base_.path().empty()) << "no directory can be made in /var/tmp";
    home_ = base_.path() + "/home";
    user_ = base_.path() + "/user";
    // The user's own policy, as Debian's: read in the home, read and write in
    // "." and /tmp.
    fs::create_directories(user_ + "/.povray/3.7");
    WriteFile(user_ + "/.povray/3.7/povray.conf",
              "[File I/O Security]\nrestricted\n[Permitted Paths]\n"
              "read* = %INSTALLDIR%/include\nread* = %HOME%\nread+write* = /tmp\n"
              "read+write = .\n");
    WriteFile(user_ + "/.bashrc", "# the user's own\n");
    WriteFile(tmp_.file("first"),
              "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
    ASSERT_EQ(Vexdral("first"), 3) << ReadFile(tmp_.file("err"));
  }
  int Vexdral(const std::string& script) {
    testsupport::EnvAs home("HOME", user_.c_str());
    return RunQuietly({VEXDRAL_BINARY, "--headless", "--home", home_, "--script", tmp_.file(script)},
                      tmp_.file("out"), tmp_.file("err"));
  }
  testsupport::TempDir tmp_;
  DirOutsideTmp base_;
  std::string home_, user_;
};

// RUN POV renders a scene under the user's POV-Ray file-access policy,
// enforced by the kernel: the scene writes in POV-Ray's own directory and in
// /tmp, and nowhere else, however the option file names its picture.
class SandboxedRenderTest : public PolicyRenderTest {
 protected:
  void SetUp() override {
    if (host::landlock_abi() <= 0) {
      GTEST_SKIP() << "this kernel has no Landlock (landlock_create_ruleset offers no ABI): "
                      "POV-Ray's file-access rules cannot be enforced here";
    }
    PolicyRenderTest::SetUp();
  }
  // RUN POV on an option file for the scene; what POV-Ray and VEXDRAL said.
  std::string RunPov(const std::string& scene, const std::string& output) {
    const std::string pov = home_ + "/drive_c/POV/";
    WriteFile(pov + "SCENES/ESCAPE.POV", scene);
    WriteFile(pov + "ESCAPE.DEF", " +MV2.0 +IC:\\POV\\SCENES\\ESCAPE.POV +FT +O" + output +
                                      " +W16 +H12 -V -D -C -P -X +Q9 -A -MB  \r\n" +
                                      TwoBlankLines(10));
    WriteFile(home_ + "/drive_c/VEXDRAL/SL.FL", "ESCAPE.DEF\r\n\r\n\r\n\r\n\r\n");
    WriteFile(tmp_.file("run"), "click 160 428\nwait 2000\n");
    EXPECT_EQ(Vexdral("run"), 3) << ReadFile(tmp_.file("err"));
    return ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));
  }
  static std::string Write(const std::string& path, const char* mode = "write") {
    return "#fopen F \"" + path + "\" " + mode + "\r\n#write (F, \"escaped\\n\")\r\n#fclose F\r\n";
  }
  static std::string Picture() {
    return "#include \"colors.inc\"\r\ncamera { location <0, 0, -3> look_at 0 }\r\n"
           "light_source { <2, 4, -3> White }\r\nsphere { 0, 1 pigment { Red } }\r\n";
  }
};

TEST_F(SandboxedRenderTest, TheSceneWritesInPovRaysDirectoryAndTmpAndThePictureGoesWhereTheFormSays) {
  const std::string in_tmp = tmp_.file("written-by-the-scene.txt");
  // "+OD:\PIC.TGA": D: is the user's home; POV-Ray works in its own
  // directory C:\POV, where the scene's relative files land, ".bashrc" too.
  const std::string said =
      RunPov(Write("probe.txt") + Write(in_tmp) + Write(".bashrc", "append") + Picture(),
             "D:\\PIC.TGA");
  EXPECT_EQ(ReadFile(home_ + "/drive_c/POV/probe.txt"), "escaped\n") << said;
  EXPECT_EQ(ReadFile(home_ + "/drive_c/POV/.bashrc"), "escaped\n") << said;
  EXPECT_EQ(ReadFile(in_tmp), "escaped\n") << said << ": the user's policy grants /tmp";
  EXPECT_EQ(ReadFile(user_ + "/.bashrc"), "# the user's own\n");
  EXPECT_EQ(TargaSize(ReadFile(user_ + "/PIC.TGA")), std::make_pair(16, 12)) << said;
  // Nothing of the render is left in the home but the render directory.
  EXPECT_TRUE(fs::is_empty(home_ + "/render")) << said;
}

TEST_F(SandboxedRenderTest, AWriteOutsideWhatThePolicyPermitsFails) {
  const std::vector<std::string> forbidden = {
      home_ + "/drive_c/VEXDRAL/STOLEN.TXT",  // no rule at all
      user_ + "/.bashrc",                     // a directory the policy lets POV-Ray only read
  };
  for (const std::string& path : forbidden) {
    const std::string said = RunPov(Write(path, "append") + Picture(), "ESCAPE.TGA");
    EXPECT_NE(said.find("POV-Ray ran under the file-access rules of " + user_ +
                        "/.povray/3.7/povray.conf"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("POV-Ray stopped with an error (exit status 1)."), std::string::npos)
        << said;
  }
  EXPECT_FALSE(fs::exists(home_ + "/drive_c/VEXDRAL/STOLEN.TXT"));
  EXPECT_EQ(ReadFile(user_ + "/.bashrc"), "# the user's own\n");
}

TEST_F(SandboxedRenderTest, APictureNamingADirectoryIsRefused) {
  const std::string said = RunPov(Picture(), "C:\\");
  EXPECT_NE(said.find("POVRAY.EXE: the picture C:\\ names a directory, not a file; nothing is "
                      "rendered."),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("Render Statistics"), std::string::npos) << said;
}

// --- vexdral --render: one option file, no window, a status to rely on. ---

// `vexdral --render` as a script runs it, with the user's policy.
class RenderCommandTest : public PolicyRenderTest {
 protected:
  int Render(const std::vector<std::string>& more) {
    testsupport::EnvAs home("HOME", user_.c_str());
    std::vector<std::string> args = {VEXDRAL_BINARY, "--render"};
    args.insert(args.end(), more.begin(), more.end());
    return RunQuietly(args, tmp_.file("out"), tmp_.file("err"));
  }
  std::string Said() const { return ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err")); }
  void Def(const std::string& name, const std::string& scene, const std::string& output) {
    WriteFile(Pov() + name + ".DEF", " +MV2.0 +IC:\\POV\\SCENES\\" + scene + " +FT +O" + output +
                                         " +W24 +H18 -V -D -C -P -X +Q9 -A  \r\n" + TwoBlankLines(10));
  }
  std::string Pov() const { return home_ + "/drive_c/POV/"; }
};

TEST_F(RenderCommandTest, ThePictureIsInPlaceWithStatusZeroBesideARunningVexdral) {
  Def("RND", "SPHERE.POV", "RND.TGA");
  // A VEXDRAL runs on the home meanwhile; its text screen stays its own.
  host::HomeLock lock;
  bool busy = false;
  std::string error;
  ASSERT_TRUE(lock.take(home_, &busy, &error)) << error;
  const std::string screen = ReadFile(home_ + "/textscreen");
  ASSERT_EQ(Render({"C:\\POV\\RND.DEF", "--home", home_}), 0) << Said();
  EXPECT_EQ(TargaSize(ReadFile(Pov() + "RND.TGA")), std::make_pair(24, 18));
  // POV-Ray's report on standard error.
  EXPECT_NE(ReadFile(tmp_.file("err")).find("POV-Ray finished"), std::string::npos) << Said();
  EXPECT_EQ(ReadFile(home_ + "/textscreen"), screen);
  // Named by its host path, it renders anew.
  fs::remove(Pov() + "RND.TGA");
  ASSERT_EQ(Render({Pov() + "RND.DEF", "--home", home_}), 0) << Said();
  EXPECT_EQ(TargaSize(ReadFile(Pov() + "RND.TGA")), std::make_pair(24, 18));
}

TEST_F(RenderCommandTest, WhatIsWrongIsSaidAndTheStatusIsNotZero) {
  WriteFile(Pov() + "SCENES/BROKEN.POV", "sphere { <0, 1, 0>, \r\n");
  Def("BROKEN", "BROKEN.POV", "BROKEN.TGA");
  Def("INDIR", "SPHERE.POV", "C:\\");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string said;
  };
  const std::vector<Case> cases = {
      {{"C:\\POV\\NONE.DEF", "--home", home_}, 1, "vexdral --render: no option file C:\\POV\\NONE.DEF"},
      {{"C:\\POV\\BROKEN.DEF", "--home", home_}, 1,
       "vexdral --render: C:\\POV> POVRAY.EXE BROKEN.DEF: nothing is rendered (POV-Ray's exit status 1)"},
      {{"C:\\POV\\INDIR.DEF", "--home", home_}, 1,
       "POVRAY.EXE: the picture C:\\ names a directory, not a file; nothing is rendered."},
      {{"C:\\POV\\RND.DEF", "--home", tmp_.file("nohome")}, 1,
       "vexdral --render: the VEXDRAL home " + tmp_.file("nohome") + " has no mount table"},
      {{"C:\\POV\\RND.DEF", "--headless"}, 2, "--render renders one option file here: it takes only --home"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Render(c.args), c.status) << c.args[0] << "\n" << Said();
    EXPECT_NE(Said().find(c.said), std::string::npos) << c.args[0] << "\n" << Said();
  }
  EXPECT_FALSE(fs::exists(Pov() + "BROKEN.TGA"));
}

TEST_F(SandboxedRenderTest, VexdralRenderConfinesTheSceneAsRunPovDoes) {
  const std::string pov = home_ + "/drive_c/POV/";
  const std::string stolen = home_ + "/drive_c/VEXDRAL/STOLEN.TXT";  // no rule at all
  WriteFile(pov + "SCENES/ESCAPE.POV", Write(stolen) + Picture());
  WriteFile(pov + "SCENES/INSIDE.POV", Write("probe.txt") + Picture());
  for (const char* scene : {"ESCAPE", "INSIDE"}) {
    WriteFile(pov + scene + ".DEF", std::string(" +MV2.0 +IC:\\POV\\SCENES\\") + scene +
                                        ".POV +FT +O" + scene + ".TGA +W16 +H12 -V -D -C -P -X -A  \r\n" +
                                        TwoBlankLines(10));
  }
  testsupport::EnvAs home("HOME", user_.c_str());
  EXPECT_EQ(RunQuietly({VEXDRAL_BINARY, "--render", "C:\\POV\\ESCAPE.DEF", "--home", home_},
                       tmp_.file("out"), tmp_.file("err")),
            1);
  const std::string said = ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));
  EXPECT_NE(said.find("POV-Ray ran under the file-access rules of " + user_ +
                      "/.povray/3.7/povray.conf"),
            std::string::npos)
      << said;
  EXPECT_FALSE(fs::exists(stolen));
  EXPECT_FALSE(fs::exists(pov + "ESCAPE.TGA"));
  // Where the policy lets it write (POV-Ray's directory, the option file's),
  // it does, and the picture is in place.
  EXPECT_EQ(RunQuietly({VEXDRAL_BINARY, "--render", "C:\\POV\\INSIDE.DEF", "--home", home_},
                       tmp_.file("out"), tmp_.file("err")),
            0)
      << ReadFile(tmp_.file("err"));
  EXPECT_EQ(ReadFile(pov + "probe.txt"), "escaped\n");
  EXPECT_EQ(TargaSize(ReadFile(pov + "INSIDE.TGA")), std::make_pair(16, 12));
}

// --- A render chosen in the file window. ---

// Where the file window draws an entry of its first page: "X Y" for a script.
std::string EntryPlace(const std::vector<std::string>& listing, const std::string& entry) {
  const auto it = std::find(listing.begin(), listing.end(), entry);
  EXPECT_NE(it, listing.end()) << entry;
  const int i = static_cast<int>(it - listing.begin());
  EXPECT_LT(i, 48) << entry;
  return std::to_string(i < 24 ? 20 : 140) + " " + std::to_string(97 + 12 * (i % 24));
}

// The user chooses the scene and a library directory in the file window,
// saves and runs POV-Ray; the scene's include file is found only through
// the library path, a directory whose host name is no DOS name, which POV-Ray
// may read only because the sandbox of the render lets it read the library
// paths.
TEST_F(PolicyRenderTest, ASceneAndALibraryDirectoryChosenInTheFileWindowRenderAndComeBack) {
  const std::string scenes = home_ + "/drive_c/POV/SCENES/";
  fs::create_directory(scenes + "scene includes");
  WriteFile(scenes + "scene includes/probe.inc", "#declare ProbeColour = rgb <1, 0, 0>;\r\n");
  WriteFile(scenes + "LIBTEST.POV",
            "#include \"probe.inc\"\r\ncamera { location <0, 0, -3> look_at 0 }\r\n"
            "light_source { <2, 4, -3> rgb 1 }\r\n"
            "sphere { 0, 1 pigment { color ProbeColour } finish { ambient 0.4 } }\r\n");

  // Where the entries are, as the system's own DOS view of the home gives them.
  testsupport::FreshMachine();
  ASSERT_TRUE(platform::dos_mount_table(home_));
  std::string alias;
  for (const platform::DosName& n : platform::dos_names(scenes + "")) {
    if (n.host == "scene includes") alias = n.dos;
  }
  ASSERT_FALSE(alias.empty());
  ASSERT_NE(alias, "SCENE INCLUDES");
  const std::vector<std::string> pov = WindowListing("C:\\POV");
  const std::vector<std::string> inScenes = WindowListing("C:\\POV\\SCENES");
  testsupport::FreshMachine();

  const std::string before = tmp_.file("before.png"), back = tmp_.file("back.png");
  WriteFile(tmp_.file("run"),
            "dclick " + EntryPlace(pov, "<SCENES>") + "\n" +
            "drag " + EntryPlace(inScenes, "LIBTEST.POV") + " 300 218\n" +
            "drag " + EntryPlace(inScenes, "<" + alias + ">") + " 300 305\n" +
            "click 100 408\n"   // SAVE
            "snap " + before + "\n" +
            "click 160 428\n"   // RUN POV
            "wait 2000\nsnap " + back + "\n");
  ASSERT_EQ(Vexdral("run"), 3) << ReadFile(tmp_.file("err"));
  const std::string said = ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));

  // The option file holds the scene and the library path as the form has
  // them, in DOS form.
  const std::string def = ReadFile(home_ + "/drive_c/POV/DEFAULT.DEF");
  EXPECT_NE(def.find(" +IC:\\POV\\SCENES\\LIBTEST.POV "), std::string::npos) << def;
  EXPECT_NE(def.find("\r\n +LC:\\POV\\SCENES\\" + alias + "  \r\n"), std::string::npos) << def;

  // POV-Ray found the include file: the picture is there, red in the middle.
  const std::string picture = ReadFile(home_ + "/drive_c/POV/DATA.TGA");
  ASSERT_EQ(TargaSize(picture), std::make_pair(640, 480)) << said;
  ASSERT_EQ(picture[2], 2) << "an uncompressed true-colour Targa";
  const std::size_t middle = 18 + static_cast<unsigned char>(picture[0]) + (240 * 640 + 320) * 3;
  const int blue = static_cast<unsigned char>(picture[middle]);
  const int green = static_cast<unsigned char>(picture[middle + 1]);
  const int red = static_cast<unsigned char>(picture[middle + 2]);
  EXPECT_GT(red, 100) << said;
  EXPECT_LT(green, 30);
  EXPECT_LT(blue, 30);

  // The system came back with the same form: the scene in the input file
  // field, the directory in library slot 1.
  std::vector<uint8_t> shotBefore, shotBack;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(backends::read_png_indexed(before, &shotBefore, &w, &h, &error)) << error;
  ASSERT_TRUE(backends::read_png_indexed(back, &shotBack, &w, &h, &error)) << error;
  EXPECT_TRUE(Region(shotBefore, 255, 60, 630, 440) == Region(shotBack, 255, 60, 630, 440))
      << "the option form after the restart";
  EXPECT_TRUE(Region(shotBefore, 9, 447, 112, 469) == Region(shotBack, 9, 447, 112, 469));
  auto lit = [&](int l, int t, int r, int b) {
    const std::vector<uint8_t> field = Region(shotBack, l, t, r, b);
    return std::count(field.begin(), field.end(), 13);  // FColor1, the text of the fields
  };
  EXPECT_GT(lit(286, 213, 392, 223), 0) << "the input file field";
  EXPECT_GT(lit(285, 303, 440, 311), 0) << "library slot 1";
  EXPECT_EQ(lit(285, 316, 440, 324), 0) << "library slot 2";
}

// --- Every translated switch, given to POV-Ray 3.7 in one render. ---

class PovRenderTest : public testsupport::HomeDriveTest {
 protected:
  void SetUp() override {
    if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
    HomeDriveTest::SetUp();
    for (const char* dir : {"C:\\POV\\SCENES", "C:\\LIB"}) {
      ASSERT_EQ(platform::dos_mkdir(dir), 0) << dir;
    }
    WriteFile(home_.file("POV/SCENES/PROBE.POV"),
              "#debug concat(\"PROBE CLOCK=\", str(clock, 0, 3), \" VERSION=\", str(version, 0, "
              "1), \"\\n\")\r\n"
              "#include \"colors.inc\"\r\n"
              "#include \"PROBE.INC\"\r\n"
              "camera { location <0, 2, -5> look_at <0, 1, 0> }\r\n"
              "light_source { <4, 6, -4> color White }\r\n"
              "sphere { <0, 1, 0>, 1 pigment { color ProbeColour } }\r\n");
    WriteFile(home_.file("LIB/PROBE.INC"), "#declare ProbeColour = Red;\r\n");
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  }
  // Runs "POVRAY.EXE SCENE.DEF" with the given option line; POV-Ray's exit
  // status, its report in report_, our lines in said_.
  int Render(const std::string& options) {
    def_ = " " + options + "  \r\n +LC:\\LIB  \r\n" + TwoBlankLines(9);
    WriteFile(home_.file("POV/SCENE.DEF"), def_);
    return RunPovRay(home_.path());
  }
  // Runs "POVRAY.EXE SCENE.DEF" in the current directory, with the settings
  // file in the host directory `dir`; as Render.
  int RunPovRay(const std::string& dir) {
    host::PovrayRun run;
    run.ini_path = dir + "/povray.ini";
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = host::run_povray("SCENE.DEF", run);
    said_ = ::testing::internal::GetCapturedStdout();
    report_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // The last line of the text screen that holds anything.
  static std::string LastLine() {
    std::vector<std::string> lines = platform::textscreen_lines();
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines.empty() ? "" : lines.back();
  }
  bool Reported(const std::string& text) const { return report_.find(text) != std::string::npos; }
  bool Said(const std::string& text) const {
    return said_.find("POVRAY.EXE: " + text) != std::string::npos;
  }
  std::string def_, said_, report_;
};

TEST_F(PovRenderTest, PovRayTakesEveryTranslatedSwitch) {
  ASSERT_EQ(
      Render("+MV2.0 +IC:\\POV\\SCENES\\PROBE.POV +FD +ODATA.DMP +W32 +H24 -D +V -V +D03 +C +P +X"
             " +Q9 +A.3000000 +J.5000000 +R3 +MB25 +S2 +E20 +SR3 +SC0 +ER22 +EC1 +K.5000000"
             " +MS1000 +B30"),
      0)
      << said_ << report_;
  EXPECT_FALSE(Reported("Problem with option setting")) << report_;
  // Each switch as POV-Ray 3.7 understood it.
  EXPECT_TRUE(Reported("PROBE CLOCK=0.500 VERSION=2.0")) << report_;  // +K, +MV, +I, +L
  EXPECT_TRUE(Reported("Image resolution.....32 by 24 (rows 4 to 22, columns 1 to 1).")) << report_;
  EXPECT_TRUE(Reported("Continued trace......On")) << report_;
  EXPECT_TRUE(Reported("Quality:  9")) << report_;
  EXPECT_TRUE(Reported("Bounding threshold: 25")) << report_;
  EXPECT_TRUE(Reported("Threshold 0.300, Depth 3, Jitter 0.50")) << report_;
  EXPECT_TRUE(Reported("Graphic display......Off")) << report_;
  // And what was said about them.
  for (const char* s :
       {"+FD is now +FP", "+D03 is now -D", "+P is now -P", "+A.3000000 is now +A0.3000000",
        "+S2 is now +SR3", "+E20 is now +ER20", "+SR3 is now +SR4", "+SC0 is now +SC1",
        "+EC1 is now +EC0.046875", "+MS1000 left out", "+B30 left out"}) {
    EXPECT_TRUE(Said(s)) << s << "\n" << said_;
  }
  // The picture under the name the form shows, the option file as it was.
  const std::string picture = ReadFile(home_.file("POV/DATA.DMP"));
  EXPECT_EQ(picture.rfind("P6\n", 0), 0u);
  EXPECT_NE(picture.find("\n32 24\n"), std::string::npos);
  EXPECT_EQ(ReadFile(home_.file("POV/SCENE.DEF")), def_);
  EXPECT_FALSE(fs::exists(home_.file("POV/DATA.DMP.ppm")));
  EXPECT_EQ(LastLine(), "POV-Ray finished");
}

TEST_F(PovRenderTest, TheFirstRowAndTheLastColumnAreWindowsOfTheirOwn) {
  ASSERT_EQ(Render("+IC:\\POV\\SCENES\\PROBE.POV -F +W32 +H24 -D -P +S0 +E1 +SC31 +EC32"), 0)
      << report_;
  EXPECT_TRUE(Reported("(rows 1 to 1, columns 32 to 32).")) << report_;
}

TEST_F(PovRenderTest, HostDirectoriesWithBlanksAndSignsReachPovRay) {
  const std::string odd = home_.file("my drive; #1");
  fs::create_directories(odd + "/POV");
  fs::copy(home_.file("LIB"), odd + "/LIB");
  fs::copy_file(home_.file("POV/SCENES/PROBE.POV"), odd + "/POV/PROBE.POV");
  platform::dos_unmount_all();
  platform::dos_mount('C', odd);
  platform::setdisk(2);
  ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  WriteFile(odd + "/POV/SCENE.DEF",
            " +IC:\\POV\\PROBE.POV +FT +OC:\\LIB\\PIC.TGA +W16 +H12 -D -P  \r\n +LC:\\LIB  \r\n");
  const int status = RunPovRay(odd);
  ASSERT_EQ(status, 0) << said_ << report_;
  EXPECT_EQ(TargaSize(ReadFile(odd + "/LIB/PIC.TGA")), std::make_pair(16, 12));
}

// Someone sees POV-Ray's window: +D stays, but display codes POV-Ray 3.7
// refuses are left out of it, and the render happens. (Without a display
// POV-Ray reads the switch and renders without its window.)
class SeenWindowBackend : public testsupport::QuietBackend {
 public:
  bool interactive() const override { return true; }
  bool can_show_window() const override { return true; }
};

TEST_F(PovRenderTest, DisplayCodesPovRay37RefusesDoNotStopTheRender) {
  testsupport::EnvAs no_display("DISPLAY", nullptr);
  testsupport::EnvAs no_wayland("WAYLAND_DISPLAY", nullptr);
  platform::set_backend(std::make_unique<SeenWindowBackend>());
  for (const char* code : {"+D#", "+D;T", "+D=", "+D[", "+D0\""}) {
    EXPECT_EQ(Render(std::string("+IC:\\POV\\SCENES\\PROBE.POV -F +W8 +H6 -P ") + code), 0)
        << code << "\n" << said_ << report_;
    EXPECT_FALSE(Reported("Problem with option setting")) << code << "\n" << report_;
    EXPECT_TRUE(Said(std::string(code) + " is now +D")) << code << "\n" << said_;
  }
  platform::set_backend(nullptr);
}

TEST_F(PovRenderTest, AFailedRenderIsReportedOnTheTextScreen) {
  WriteFile(home_.file("POV/SCENES/BROKEN.POV"), "sphere { <0, 1, 0>, \r\n");
  EXPECT_EQ(Render("+IC:\\POV\\SCENES\\BROKEN.POV -F +W32 +H24 -D -P"), 1);
  EXPECT_EQ(LastLine(), "POV-Ray stopped with an error (exit status 1).");
}

}  // namespace
