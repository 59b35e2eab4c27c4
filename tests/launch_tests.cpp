// Launching: "E.BAT" for "RUN POV", "EDIT" and the user buttons,
// "START.BAT", the history of the last option files ("SL.FL"), and the cycle
// of batch files that the `vexdral` command runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "screen/tdisplay.h"
#include "common/wholefile.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "host/launcher.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Cwd;
using testsupport::ReadFile;
using testsupport::WriteFile;

class LaunchTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    platform::dos_mount('D', d_.path());
    ASSERT_EQ(platform::dos_mkdir("D:\\SCENES"), 0);
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    Command.SetDefaults();
    Command.RealVersion = 2;
    Command.DefFileName = "SCENE.DEF";
    Command.InputFileNamePath = "D:\\SCENES";
    Command.InputFileName = "OBJECT.POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    std::strcpy(FileMan.CurrentPath, "C:\\POV");
  }
  std::string EBat() { return ReadFile(home_.file("VEXDRAL/E.BAT")); }
  testsupport::TempDir d_;
};

TEST_F(LaunchTest, RunPovSavesTheOptionFileWritesEBatAndEndsTheSystem) {
  WriteFile(home_.file("VEXDRAL/E.BAT"), "an older and much longer E.BAT that must go whole\r\n\r\n");
  FileMan.RunPOV();
  EXPECT_EQ(EBat(), "C:\r\ncd\\POV\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
  EXPECT_EQ(ReadFile(home_.file("POV/SCENE.DEF")).rfind(" +MV2.0 +ID:\\SCENES\\OBJECT.POV ", 0), 0u);
  EXPECT_EQ(Command.CommandChangesMade, 0);
  EXPECT_EQ(Quit, 1);
  EXPECT_EQ(TrueExit, 0);
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL") << "the system ends in its own directory";
}

struct FrameCase {
  const char* what;
  const char* vexdral;
  const char* work;  // POVExePath for RunPOV, InputFileNamePath for Edit
  bool edit;
  std::string ebat;
};

TEST_F(LaunchTest, EveryLaunchWritesTheFrameWithDriveAndCdLines) {
  const std::vector<FrameCase> cases = {
      {"RUN POV from C:\\VEXDRAL", "C:\\VEXDRAL", "C:\\POV", false,
       "C:\r\ncd\\POV\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"EDIT a scene in D:\\SCENES", "C:\\VEXDRAL", "D:\\SCENES", true,
       "D:\r\ncd\\SCENES\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"the root of a drive gives cd\\", "C:\\", "C:\\POV", false,
       "C:\r\ncd\\POV\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\\r\nSTART.BAT\r\n"},
      {"a drive alone is its current directory, here the root", "C:\\VEXDRAL", "D:", false,
       "D:\r\ncd\\\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"EDIT of a scene in C: alone, whose current directory is C:\\POV", "C:\\VEXDRAL", "C:",
       true, "C:\r\ncd\\POV\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"a directory as written, small letters and all", "C:\\VEXDRAL", "d:\\scenes", true,
       "d:\r\ncd\\scenes\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"a directory without a drive: the command runs in the system's own", "C:\\VEXDRAL", "", true,
       "Edit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
  };
  for (const FrameCase& c : cases) {
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);  // a launch leaves C: elsewhere
    FileMan.VexdralPath = c.vexdral;
    Quit = 0;
    TrueExit = 1;
    if (c.edit) {
      Command.InputFileNamePath = c.work;
      FileMan.Edit();
    } else {
      FileMan.POVExePath = c.work;
      FileMan.RunPOV();
    }
    const std::string host = c.vexdral == std::string("C:\\") ? ReadFile(home_.file("E.BAT")) : EBat();
    EXPECT_EQ(host, c.ebat) << c.what;
    EXPECT_EQ(Quit, 1) << c.what;
    EXPECT_EQ(TrueExit, 0) << c.what;
  }
}

// A directory without a backslash after the drive is taken from the drive's
// current directory: the cd line is always rooted, never "cdPACK\RUN", which
// the batch processor would run as a program.
TEST_F(LaunchTest, ARootlessDirectoryIsTakenFromItsDrivesCurrentDirectory) {
  ASSERT_EQ(platform::dos_mkdir("D:\\SCENES\\PACK"), 0);
  ASSERT_EQ(platform::dos_mkdir("D:\\SCENES\\PACK\\RUN"), 0);
  struct Case {
    const char* d_current;  // the current directory of D:
    const char* work;
    const char* cd;
  };
  const Case cases[] = {
      {"D:\\SCENES", "D:PACK\\RUN", "cd\\SCENES\\PACK\\RUN"},
      {"D:\\SCENES", "D:", "cd\\SCENES"},
      {"D:\\", "D:SCENES\\PACK", "cd\\SCENES\\PACK"},
      {"D:\\SCENES", "D:\\SCENES\\PACK", "cd\\SCENES\\PACK"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(platform::dos_chdir(c.d_current), 0) << c.d_current;
    Command.InputFileNamePath = c.work;
    FileMan.Edit();
    EXPECT_EQ(EBat(), std::string("D:\r\n") + c.cd +
                          "\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n")
        << c.work << " with D: in " << c.d_current;
  }
}

// The old E.BAT would run the launch before this one: the user stays in the
// system instead, told by the message box.
TEST_F(LaunchTest, WhenEBatCannotBeWrittenTheSystemRunsOn) {
  WriteFile(home_.file("VEXDRAL/E.BAT"), "C:\r\nOLD.EXE\r\n");
  FileMan.VexdralPath = "C:\\GONE";
  int boxColour = -1;
  backend_->At(backend_->clock + 100, [&] { boxColour = testsupport::PixelAt(230, 233); });
  backend_->Click(backend_->clock + 200, 345, 270);  // the box's "O.K."
  FileMan.RunPOV();
  EXPECT_EQ(boxColour, Display.MColor2) << "the message box was up";
  EXPECT_EQ(EBat(), "C:\r\nOLD.EXE\r\n");
  EXPECT_FALSE(fs::exists(home_.file("POV/E.BAT")));
  EXPECT_FALSE(fs::exists(home_.file("E.BAT")));
  EXPECT_EQ(Quit, 0);
  EXPECT_EQ(TrueExit, 1);
  EXPECT_EQ(Cwd(), "C:\\POV");
}

TEST_F(LaunchTest, AChangedConfigurationIsOfferedForSavingBeforeTheLaunch) {
  struct Answer {
    const char* name;
    int x;
    bool saved;
  };
  for (const Answer& a : {Answer{"YES", 260, true}, Answer{"NO", 345, false}}) {
    fs::remove(home_.file("VEXDRAL/VEXDRAL.CFG"));
    Command.ConfigChangesMade = 1;
    backend_->Click(backend_->clock + 300, a.x, 270);
    FileMan.Edit();
    EXPECT_EQ(Command.ConfigChangesMade, 0) << a.name;
    EXPECT_EQ(fs::exists(home_.file("VEXDRAL/VEXDRAL.CFG")), a.saved) << a.name;
    EXPECT_EQ(EBat(), "D:\r\ncd\\SCENES\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n")
        << a.name;
  }
}

TEST_F(LaunchTest, StartBatStartsTheSystemInItsOwnDirectoryAndHandsOverToEBat) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"C:\\VEXDRAL", "@ECHO OFF\r\nC:\r\ncd\\VEXDRAL\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n"},
      {"C:\\", "@ECHO OFF\r\nC:\r\ncd\\\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n"},
  };
  for (const auto& [path, want] : cases) {
    FileMan.VexdralPath = path;
    FileMan.SaveStartBat();
    const std::string host =
        path == std::string("C:\\") ? home_.file("START.BAT") : home_.file("VEXDRAL/START.BAT");
    EXPECT_EQ(ReadFile(host), want) << path;
    EXPECT_EQ(Cwd(), "C:\\POV") << path;
  }
}

// --- The history of the last option files. ---

struct History {
  std::string l1, l2, l3, l4, l5;
  bool operator==(const History&) const = default;
};

void PrintTo(const History& h, std::ostream* os) {
  *os << "{" << h.l1 << "," << h.l2 << "," << h.l3 << "," << h.l4 << "," << h.l5 << "}";
}

History Now() {
  return {FileMan.Last1.c_str(), FileMan.Last2.c_str(), FileMan.Last3.c_str(),
          FileMan.Last4.c_str(), FileMan.Last5.c_str()};
}

void Set(const History& h) {
  FileMan.Last1 = h.l1.c_str();
  FileMan.Last2 = h.l2.c_str();
  FileMan.Last3 = h.l3.c_str();
  FileMan.Last4 = h.l4.c_str();
  FileMan.Last5 = h.l5.c_str();
}

TEST_F(LaunchTest, AdjustLastMovesANameToTheHeadAndDropsTheOldest) {
  const History full = {"A.DEF", "B.DEF", "C.DEF", "D.DEF", "E.DEF"};
  struct Case {
    const char* name;
    History before, after;
  };
  const std::vector<Case> cases = {
      {"A.DEF", full, full},
      {"B.DEF", full, {"B.DEF", "A.DEF", "C.DEF", "D.DEF", "E.DEF"}},
      {"C.DEF", full, {"C.DEF", "A.DEF", "B.DEF", "D.DEF", "E.DEF"}},
      {"D.DEF", full, {"D.DEF", "A.DEF", "B.DEF", "C.DEF", "E.DEF"}},
      {"E.DEF", full, {"E.DEF", "A.DEF", "B.DEF", "C.DEF", "D.DEF"}},
      {"NEW.DEF", full, {"NEW.DEF", "A.DEF", "B.DEF", "C.DEF", "D.DEF"}},
      {"c.def", full, {"c.def", "A.DEF", "B.DEF", "D.DEF", "E.DEF"}},
      {"a.Def", full, full},
      {"A.DEF", {"", "", "", "", ""}, {"A.DEF", "", "", "", ""}},
      {"B.DEF", {"A.DEF", "", "", "", ""}, {"B.DEF", "A.DEF", "", "", ""}},
  };
  for (const Case& c : cases) {
    Set(c.before);
    Command.DefFileName = c.name;
    FileMan.AdjustLast();
    EXPECT_EQ(Now(), c.after) << c.name;
    FileMan.AdjustLast();
    EXPECT_EQ(Now(), c.after) << c.name << " twice in a row";
  }
}

TEST_F(LaunchTest, SlFlHoldsTheFiveNamesAndComesBackAsItWasWritten) {
  Set({"SCENE.DEF", "", "OTHER.DEF", "A.DEF", "LASTONE.DEF"});
  std::strcpy(FileMan.CurrentPath, "C:\\POV");
  platform::dos_chdir("\\");
  FileMan.SaveLast();
  EXPECT_EQ(ReadFile(home_.file("VEXDRAL/SL.FL")),
            "SCENE.DEF\r\n\r\nOTHER.DEF\r\nA.DEF\r\nLASTONE.DEF\r\n");
  EXPECT_EQ(Cwd(), "C:\\POV") << "back in the file window's directory";

  Set({"X", "X", "X", "X", "X"});
  platform::dos_chdir("\\");
  FileMan.LoadLast();
  EXPECT_EQ(Now(), (History{"SCENE.DEF", "", "OTHER.DEF", "A.DEF", "LASTONE.DEF"}));
  EXPECT_EQ(Cwd(), "C:\\POV");
}

TEST_F(LaunchTest, AMissingOrShortSlFlLeavesWhatItDoesNotHold) {
  Set({"1.DEF", "2.DEF", "3.DEF", "4.DEF", "5.DEF"});
  FileMan.LoadLast();
  EXPECT_EQ(Now(), (History{"1.DEF", "2.DEF", "3.DEF", "4.DEF", "5.DEF"}));

  WriteFile(home_.file("VEXDRAL/SL.FL"), "AVERYLONGNAME.DEF\r\nTWO.DEF");
  FileMan.LoadLast();
  EXPECT_EQ(Now(), (History{"AVERYLONGNAM", "TWO.DEF", "3.DEF", "4.DEF", "5.DEF"}));

  FileMan.VexdralPath = "C:\\GONE";
  backend_->Click(backend_->clock + 200, 345, 270);  // "O.K." of the message box
  FileMan.SaveLast();  // nothing written, nothing broken
  EXPECT_FALSE(fs::exists(home_.file("POV/SL.FL")));
  EXPECT_EQ(Cwd(), "C:\\POV");
}

// A line that no DOS file name holds (a bare CR, a blank, a drive) names no
// option file: it never reaches E.BAT through the reloaded history.
TEST_F(LaunchTest, AnSlFlLineThatIsNoFileNameLeavesItsEntryEmpty) {
  WriteFile(home_.file("VEXDRAL/SL.FL"),
            "A\rB.DEF\r\nMY SET.DEF\r\nC:X.DEF\r\nGOOD.DEF\r\nLONGFI~1.DEF\r\n");
  FileMan.LoadLast();
  EXPECT_EQ(Now(), (History{"", "", "", "GOOD.DEF", "LONGFI~1.DEF"}));
}

// --- The buttons on the main screen, through a whole start of the system. ---

TEST_F(LaunchTest, TheRunPovAndEditButtonsLaunchFromTheReloadedOptionFile) {
  WriteFile(home_.file("POV/SCENE.DEF"),
            " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV +FT +ODATA.TGA +W32 +H24  \r\n");
  FileMan.SaveCFG();
  DestroyGlobals();  // each start of the system builds its own
  struct Button {
    const char* name;
    int x, y;
    std::string ebat;
  };
  const std::vector<Button> buttons = {
      {"RUN POV", 160, 428,
       "C:\r\ncd\\POV\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
      {"EDIT", 160, 408,
       "C:\r\ncd\\POV\\SCENES\r\nEdit SPHERE.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n"},
  };
  for (const Button& b : buttons) {
    WriteFile(home_.file("VEXDRAL/SL.FL"), "SCENE.DEF\r\nOLD.DEF\r\n\r\n\r\n\r\n");
    platform::setdisk(2);
    platform::dos_chdir("C:\\VEXDRAL");
    backend_->Click(backend_->clock + 1000, b.x, b.y);
    EXPECT_EQ(RunSystem(), 0) << b.name;
    EXPECT_EQ(EBat(), b.ebat) << b.name;
    EXPECT_EQ(ReadFile(home_.file("VEXDRAL/SL.FL")), "SCENE.DEF\r\nOLD.DEF\r\n\r\n\r\n\r\n") << b.name;
    EXPECT_EQ(Cwd(), "C:\\VEXDRAL") << b.name;
  }
}

// --- The user buttons: the program of a button, "@POV" for the scene file. ---

struct MarkerCase {
  const char* what;
  const char* param;
  const char* scene_dir;
  const char* line;  // line 3 of E.BAT
};

TEST_F(LaunchTest, TheFirstAtPovStandsForTheSceneFile) {
  const std::vector<MarkerCase> cases = {
      {"a marker inside an option, options after it", "-i@POV -v +x", "D:\\SCENES",
       "VIEWER.EXE -iD:\\SCENES\\OBJECT.POV -v +x"},
      {"the marker in small letters", "@pov", "D:\\SCENES", "VIEWER.EXE D:\\SCENES\\OBJECT.POV"},
      {"both markers: the capital one is replaced", "@pov=@POV", "D:\\SCENES",
       "VIEWER.EXE @pov=D:\\SCENES\\OBJECT.POV"},
      {"only the first marker", "@POV @POV", "D:\\SCENES", "VIEWER.EXE D:\\SCENES\\OBJECT.POV @POV"},
      {"only the first small marker", "@pov-@pov", "D:\\SCENES",
       "VIEWER.EXE D:\\SCENES\\OBJECT.POV-@pov"},
      {"a mixed case is no marker", "@Pov @poV", "D:\\SCENES", "VIEWER.EXE @Pov @poV"},
      {"no marker: as it is", "-a -b", "D:\\SCENES", "VIEWER.EXE -a -b"},
      {"empty parameters leave the blank", "", "D:\\SCENES", "VIEWER.EXE "},
      {"a scene in the root of its drive gets one backslash", "@POV", "D:\\",
       "VIEWER.EXE D:\\OBJECT.POV"},
  };
  for (const MarkerCase& c : cases) {
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    FileMan.User2 = "VIEW";
    FileMan.UserFileName2 = "VIEWER.EXE";
    FileMan.UserPath2 = "D:\\TOOLS";
    FileMan.UserParam2 = c.param;
    Command.InputFileNamePath = c.scene_dir;
    FileMan.RunUser2();
    EXPECT_EQ(EBat(), std::string("D:\r\ncd\\TOOLS\r\n") + c.line +
                          "\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n")
        << c.what;
    EXPECT_STREQ(FileMan.UserParam2, c.param) << c.what << ": the stored text stays";
  }
}

// A scene in the root of its drive, dropped there or read back from an
// option file, is named alike in the option file and in E.BAT ("@POV"), and
// EDIT changes to that root.
TEST_F(LaunchTest, ASceneInTheRootOfItsDriveIsNamedAlikeEverywhere) {
  WriteFile(d_.path() + "/OBJECT.POV", "");
  for (const bool fromFile : {false, true}) {
    const std::string what = fromFile ? "read from an option file" : "dropped";
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    ASSERT_EQ(platform::dos_chdir("D:\\SCENES"), 0);  // D:'s current directory is not its root
    if (fromFile) {
      WriteFile(home_.file("POV/SCENE.DEF"), testsupport::OptionFileText("+ID:\\OBJECT.POV"));
      Command.LoadDef();
    } else {
      Command.InputFileNamePath = "D:\\";  // as the file window names the root
    }
    FileMan.UserFileName2 = "VIEWER.EXE";
    FileMan.UserPath2 = "D:\\TOOLS";
    FileMan.UserParam2 = "-i@POV";
    FileMan.RunUser2();
    EXPECT_EQ(EBat(), "D:\r\ncd\\TOOLS\r\nVIEWER.EXE -iD:\\OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n")
        << what;
    EXPECT_EQ(ReadFile(home_.file("POV/SCENE.DEF")).rfind(" +MV2.0 +ID:\\OBJECT.POV ", 0), 0u) << what;
    FileMan.Edit();
    EXPECT_EQ(EBat(), "D:\r\ncd\\\r\nEdit OBJECT.POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n") << what;
  }
}

TEST_F(LaunchTest, EachButtonLaunchesItsOwnProgramInItsDirectory) {
  ASSERT_EQ(platform::dos_mkdir("C:\\PAINT"), 0);
  void (TFileMan::*const run[4])() = {&TFileMan::RunUser1, &TFileMan::RunUser2,
                                      &TFileMan::RunUser3, &TFileMan::RunUser4};
  FileMan.UserFileName1 = "ONE.EXE";
  FileMan.UserPath1 = "C:\\PAINT";
  FileMan.UserParam1 = "-i@POV";
  FileMan.UserFileName2 = "TWO.COM";
  FileMan.UserPath2 = "D:\\TOOLS";
  FileMan.UserFileName3 = "THREE.BAT";
  FileMan.UserPath3 = "C:\\";
  FileMan.UserParam3 = "/x @pov";
  FileMan.UserFileName4 = "FOUR.EXE";
  FileMan.UserPath4 = "D:\\TOOLS";
  FileMan.UserParam4 = "-q";
  const std::string back = "\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n";
  const std::string want[4] = {
      "C:\r\ncd\\PAINT\r\nONE.EXE -iD:\\SCENES\\OBJECT.POV" + back,
      "D:\r\ncd\\TOOLS\r\nTWO.COM " + back,
      "C:\r\ncd\\\r\nTHREE.BAT /x D:\\SCENES\\OBJECT.POV" + back,
      "D:\r\ncd\\TOOLS\r\nFOUR.EXE -q" + back,
  };
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    Quit = 0;
    TrueExit = 1;
    Command.CommandChangesMade = 1;
    (FileMan.*run[k])();
    EXPECT_EQ(EBat(), want[k]) << "button " << k + 1;
    EXPECT_EQ(Quit, 1);
    EXPECT_EQ(TrueExit, 0);
    EXPECT_EQ(Command.CommandChangesMade, 0) << "the option file is saved first";
    EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  }
  EXPECT_EQ(ReadFile(home_.file("POV/SCENE.DEF")).rfind(" +MV2.0 +ID:\\SCENES\\OBJECT.POV ", 0), 0u);
}

// --- The cycle that the `vexdral` command runs. ---

int Launch(std::vector<std::string> args) {
  args.insert(args.begin(), "vexdral");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return host::launcher_run(static_cast<int>(args.size()), argv.data());
}

class CycleTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::FreshMachine(); }
  void TearDown() override { testsupport::FreshMachine(); }
  // Runs vexdral on the home with a script; its exit status. The terminal
  // output is kept in out_.
  int Run(const std::string& script) {
    WriteFile(tmp_.file("script"), script);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = Launch({"--headless", "--home", home_, "--script", tmp_.file("script")});
    out_ = ::testing::internal::GetCapturedStdout();
    err_ = ::testing::internal::GetCapturedStderr();
    return status;
  }
  // A home past its first use: C:\VEXDRAL and C:\POV confirmed.
  void Configure() {
    ASSERT_EQ(
        Run("click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n"), 3);
    ASSERT_TRUE(fs::exists(own_ + "START.BAT"));
  }
  std::string Screen() {
    std::string s;
    for (const std::string& l : platform::textscreen_lines()) s += l + "\n";
    return s;
  }
  testsupport::TempDir tmp_;
  std::string home_ = tmp_.file("home");
  std::string own_ = home_ + "/drive_c/VEXDRAL/";
  std::string out_, err_;
};

TEST_F(CycleTest, OneScriptDrivesEveryStartAndAFinalExitEndsTheCycle) {
  Configure();
  WriteFile(home_ + "/drive_c/POV/SCENE.DEF",
            " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV +FT +ODATA.TGA  \r\n");
  WriteFile(own_ + "SL.FL", "SCENE.DEF\r\n\r\n\r\n\r\n\r\n");
  // EDIT, which a run without a window skips; then, in the system started
  // again by START.BAT, EXIT.
  EXPECT_EQ(Run("click 160 408\nwait 2000\nclick 220 428\n"), 0) << err_;
  EXPECT_EQ(ReadFile(own_ + "E.BAT"), " ");
  const std::string said = "Edit: nobody is at the screen in this run; SPHERE.POV is not opened.\n";
  EXPECT_EQ(out_, said) << "the batch files run with echo off";
  EXPECT_EQ(ReadFile(home_ + "/textscreen"), Screen());
  EXPECT_NE(Screen().find(said), std::string::npos) << Screen();
}

TEST_F(CycleTest, AStartRemovesWhatWritesCutShortLeftAndNothingElse) {
  Configure();
  // The system's configuration names C:\POV2 as POV-Ray's directory.
  std::string cfg = ReadFile(own_ + "VEXDRAL.CFG");
  const std::string pov = "\r\nC:\\POV\r\n";
  const std::size_t at = cfg.find(pov);
  ASSERT_NE(at, std::string::npos) << cfg;
  cfg.replace(at, pov.size(), "\r\nC:\\POV2\r\n");
  WriteFile(own_ + "VEXDRAL.CFG", cfg);
  const std::string c = home_ + "/drive_c";
  fs::create_directories(c + "/POV2");
  const std::string leftover = std::string(common::kLeftoverPrefix) + "Ab12Cd";
  const std::vector<std::string> dirs = {home_, c + "/VEXDRAL", c + "/POV", c + "/POV/SCENES",
                                         c + "/POV2"};
  for (const std::string& dir : dirs) {
    WriteFile(dir + "/" + leftover, "half of a file");
    WriteFile(dir + "/KEEP.DEF", "a file of the user's");
    WriteFile(dir + "/KEEP" + common::kLeftoverPrefix, "not a leftover either");
  }
  EXPECT_EQ(Run("wait 10\n"), 3);
  for (const std::string& dir : dirs) {
    EXPECT_FALSE(fs::exists(dir + "/" + leftover)) << dir;
    EXPECT_EQ(ReadFile(dir + "/KEEP.DEF"), "a file of the user's") << dir;
    EXPECT_EQ(ReadFile(dir + "/KEEP" + common::kLeftoverPrefix), "not a leftover either") << dir;
  }
}

TEST_F(CycleTest, TheTextScreenOfTheLastRunComesBackAtTheNextStart) {
  fs::create_directories(home_);
  WriteFile(home_ + "/textscreen", "POV-Ray finished\n\nlast line\n\n");
  EXPECT_EQ(Run("wait 10\n"), 3);  // the first use waits for an answer
  EXPECT_EQ(platform::textscreen_lines(),
            (std::vector<std::string>{"POV-Ray finished", "", "last line", ""}));
  EXPECT_EQ(ReadFile(home_ + "/textscreen"), "POV-Ray finished\n\nlast line\n\n");
}

TEST_F(CycleTest, ASystemThatDoesNotEndByItsExitPathEndsTheCycle) {
  Configure();
  WriteFile(own_ + "E.BAT", "ECHO the last launch again\r\n");
  EXPECT_EQ(Run("wait 10\n"), 3);
  EXPECT_EQ(Screen().find("last launch"), std::string::npos) << Screen();
  EXPECT_EQ(ReadFile(own_ + "E.BAT"), "ECHO the last launch again\r\n");
}

// A final exit in a home whose system directory cannot be written in says
// so, and the cycle ends there: START.BAT does not go on to an E.BAT that is
// no final exit ("Bad command or file name" when there is none).
TEST_F(CycleTest, AFinalExitInAReadOnlyHomeEndsTheCycleWithoutRunningEBat) {
  Configure();
  ASSERT_FALSE(fs::exists(own_ + "E.BAT"));
  int status = -1;
  {
    testsupport::ReadOnlyDir refusing(own_);
    // EXIT, then "O.K." of the boxes for E.BAT and SL.FL.
    status = Run("click 220 428\nwait 300\nclick 345 270\nwait 300\nclick 345 270\n");
  }
  EXPECT_EQ(status, 1) << err_;
  EXPECT_FALSE(fs::exists(own_ + "E.BAT"));
  EXPECT_EQ(Screen().find("Bad command"), std::string::npos) << Screen();
  EXPECT_EQ(out_.find("Bad command"), std::string::npos) << out_;
}

TEST_F(CycleTest, BatchFilesThatOnlyHandOverToEachOtherAreStopped) {
  fs::create_directories(own_);
  WriteFile(own_ + "START.BAT", "@ECHO OFF\r\nE.BAT\r\n");
  WriteFile(own_ + "E.BAT", "START.BAT\r\n");
  EXPECT_EQ(Run("wait 10\n"), 1);
  EXPECT_NE(Screen().find("without running a program: stopped."), std::string::npos) << Screen();
}

// A program of the host for a test: a shell script in `dir`.
void Script(const std::string& path, const std::string& body) {
  WriteFile(path, "#!/bin/sh\n" + body);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(CycleTest, AHeadlessRunStartsNothingThatWaitsForAPersonWhateverTheTerminalAndDisplay) {
  Configure();
  // POV-Ray that writes down its switches; an editor that leaves a mark.
  const std::string bin = tmp_.file("bin");
  fs::create_directories(bin);
  Script(bin + "/povray", "printf '%s\\n' \"$@\" > '" + tmp_.file("switches") + "'\n");
  Script(bin + "/mark-editor", "touch '" + tmp_.file("edited") + "'\n");
  const std::string path = bin + ":" + std::getenv("PATH");
  testsupport::EnvAs on_path("PATH", path.c_str());
  testsupport::EnvAs visual("VISUAL", (bin + "/mark-editor").c_str());
  // A terminal on standard input and a display in the environment: neither
  // is a person in front of a headless run.
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  testsupport::EnvAs display("DISPLAY", ":0");
  {
    testsupport::StdinAs terminal(slave);
    // RUN POV with the default options (display and pause on); EDIT; EXIT.
    EXPECT_EQ(Run("click 160 428\nwait 2000\nclick 160 408\nwait 2000\nclick 220 428\n"), 0)
        << err_;
  }
  close(master);
  close(slave);
  const std::string switches = ReadFile(tmp_.file("switches"));
  EXPECT_NE(switches.find("\n-D\n"), std::string::npos) << switches;
  EXPECT_NE(switches.find("\n-P\n"), std::string::npos) << switches;
  EXPECT_EQ(switches.find("+D"), std::string::npos) << switches;
  EXPECT_EQ(switches.find("+P"), std::string::npos) << switches;
  EXPECT_FALSE(fs::exists(tmp_.file("edited")));
  EXPECT_NE(Screen().find("Edit: nobody is at the screen in this run;"), std::string::npos)
      << Screen();
}

TEST_F(CycleTest, AButtonProgramThatIsMissingCannotRunOrFailsIsToldAndTheSystemComesBack) {
  Configure();
  const std::string tools = home_ + "/drive_c/TOOLS/";
  fs::create_directories(tools);
  WriteFile(tools + "PLAIN.EXE", "no program of this machine");
  Script(tools + "fails", "echo trying\nexit 4\n");
  // Buttons 1 to 3: a program that is not there, a file that cannot run, and
  // a program that ends with status 4 (the executable file "fails", which the
  // DOS view names FAILS.EXE).
  std::string cfg = ReadFile(own_ + "VEXDRAL.CFG");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < cfg.size();) {
    const std::size_t end = cfg.find("\r\n", at);
    lines.push_back(cfg.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(lines.size(), 99u) << cfg;
  const char* programs[3] = {"MISSING.EXE", "PLAIN.EXE", "FAILS.EXE"};
  for (int k = 0; k < 3; ++k) {
    lines[4 + k] = std::string("BUTTON ") + char('1' + k);
    lines[8 + k] = "C:\\TOOLS";
    lines[12 + k] = programs[k];
    lines[23 + k] = "-v";
  }
  cfg.clear();
  for (const std::string& l : lines) cfg += l + "\r\n";
  WriteFile(own_ + "VEXDRAL.CFG", cfg);
  WriteFile(home_ + "/drive_c/POV/SCENE.DEF", " +MV2.0 +IC:\\POV\\SCENES\\SPHERE.POV  \r\n");
  WriteFile(own_ + "SL.FL", "SCENE.DEF\r\n\r\n\r\n\r\n\r\n");
  // Each button in turn, the system back after each; then EXIT.
  EXPECT_EQ(Run("click 530 340\nwait 1500\nclick 530 368\nwait 1500\nclick 530 396\nwait 1500\n"
                "click 220 428\n"),
            0)
      << err_;
  const std::vector<std::string> said = {
      "Bad command or file name: MISSING.EXE",
      "PLAIN.EXE: this program cannot run here (no program of this machine).",
      "trying",
      "FAILS.EXE stopped with an error (exit status 4).",
  };
  std::size_t last = 0;
  for (const std::string& line : said) {
    const std::size_t at = Screen().find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line << "\n" << Screen();
    EXPECT_GE(at, last) << line;
    last = at;
    EXPECT_NE(out_.find(line + "\n"), std::string::npos) << line << "\n" << out_;
  }
  EXPECT_EQ(ReadFile(own_ + "E.BAT"), " ") << "the system came back each time and ended for good";
}

TEST_F(CycleTest, TheNextStartRunsTheStartBatThatTheSystemWroteLast) {
  Configure();
  // The first use wrote C:\VEXDRAL\START.BAT, and the home keeps where.
  EXPECT_EQ(ReadFile(home_ + "/start"), "C:\\VEXDRAL\\START.BAT\n");
  // The system's own directory is now C:\MOVED, with its START.BAT.
  const std::string moved = home_ + "/drive_c/MOVED/";
  fs::create_directories(moved);
  fs::copy_file(own_ + "VEXDRAL.EXE", moved + "VEXDRAL.EXE");
  fs::copy_file(own_ + "VEXDRAL.CFG", moved + "VEXDRAL.CFG");
  WriteFile(moved + "START.BAT",
            "@ECHO OFF\r\nC:\r\ncd\\MOVED\r\nECHO started in C:\\MOVED\r\nVEXDRAL.EXE /s "
            "\r\nE.BAT\r\n");
  WriteFile(home_ + "/start", "C:\\MOVED\\START.BAT\n");
  EXPECT_EQ(Run("click 220 428\n"), 0) << err_;  // EXIT
  EXPECT_NE(Screen().find("started in C:\\MOVED"), std::string::npos) << Screen();

  // A START.BAT that is gone, or a record that is no DOS path, leaves the
  // one in C:\VEXDRAL.
  for (const char* record : {"C:\\MOVED\\START.BAT\n", "/etc/passwd\n", ""}) {
    fs::remove(moved + "START.BAT");
    fs::remove(home_ + "/textscreen");
    testsupport::FreshMachine();
    WriteFile(home_ + "/start", record);
    EXPECT_EQ(Run("click 220 428\n"), 0) << err_;
    EXPECT_EQ(Screen().find("started in"), std::string::npos) << Screen();
    EXPECT_EQ(ReadFile(own_ + "E.BAT"), " ");
  }
}

}  // namespace
