// The main loop: double clicks, single clicks routed by area, the exit path.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "screen/tdisplay.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/console.h"
#include "platform/mousedrv.h"
#include "platform/backend.h"
#include "shell/routes.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"
#include "tests/support.h"

using testsupport::TimelineBackend;

namespace {

std::vector<std::string> calls;

class MainLoopTest : public testsupport::HomeDriveTest {
 protected:
  void SetUp() override { Start(); }
  // A fresh machine on a new backend, in a home: for each row of a table.
  void Start() {
    if (backend_ != nullptr) {
      EXPECT_EQ(backend_->NotRun(), "") << "every action a test schedules runs";
    }
    calls.clear();
    backend_ = testsupport::FreshMachineOn<TimelineBackend>();
    home_.Mount();
    // A configuration, so that the start goes straight to the main screen.
    BuildGlobals();
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    FileMan.SaveCFG();
    DestroyGlobals();
    platform::dos_chdir("C:\\VEXDRAL");
    MainLoopRoutes = {
        [] { calls.push_back("FilesMenu"); },
        [] { calls.push_back("OptionsMenu"); },
        [] { calls.push_back("ConfigMenu"); },
        [] { calls.push_back("HelpMenu"); },
        [] { calls.push_back("CheckBoxCheck"); },
        [] { calls.push_back("CommandLineCheck"); },
        [] { calls.push_back("FileMaint"); },
        [] { calls.push_back("FileCheck"); },
        [] { calls.push_back("FileMaintDClick"); },
    };
  }
  void TearDown() override {
    EXPECT_EQ(backend_->NotRun(), "") << "every action a test schedules runs";
    MainLoopRoutes = kDefaultRoutes;
    HomeDriveTest::TearDown();
    platform::set_backend(nullptr);
  }
  // Runs the system until `at`, then ends the loop as "EXIT" does.
  int RunUntil(uint64_t at) {
    backend_->At(at, [] {
      Quit = 1;
      TrueExit = 1;
    });
    return RunSystem();
  }
  TimelineBackend* backend_ = nullptr;
};

TEST_F(MainLoopTest, SingleClicksGoToTheirArea) {
  struct Case {
    int x, y;
    std::vector<std::string> want;
  } cases[] = {
      {30, 43, {"FilesMenu"}},
      {12, 38, {"FilesMenu"}},
      {127, 48, {"OptionsMenu"}},
      {150, 40, {"ConfigMenu"}},
      {600, 45, {"HelpMenu"}},
      {300, 43, {}},  // between the titles
      {60, 43, {}},
      {300, 200, {"CheckBoxCheck", "CommandLineCheck"}},
      {634, 440, {"CheckBoxCheck", "CommandLineCheck"}},  // the form reaches past its edge
      {100, 200, {"FileMaint"}},
      {9, 383, {"FileMaint"}},
      {100, 384, {"FileCheck"}},
      {250, 440, {"FileCheck"}},
      {300, 20, {}},   // title bar
      {300, 458, {}},  // status bar
      {252, 200, {}},  // gap between the halves
      {5, 5, {}},      // frame
  };
  for (const Case& c : cases) {
    calls.clear();
    backend_ = nullptr;
    Start();
    backend_->Click(1000, c.x, c.y);
    EXPECT_EQ(RunUntil(3000), 0);
    EXPECT_EQ(calls, c.want) << c.x << "," << c.y;
  }
}

TEST_F(MainLoopTest, ASecondPressWithin250msIsADoubleClickAnywhere) {
  for (auto [x, y] : {std::pair{300, 200}, {30, 43}, {100, 200}}) {
    calls.clear();
    Start();
    backend_->Click(1000, x, y);
    backend_->Click(1100, x, y);
    EXPECT_EQ(RunUntil(3000), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"FileMaintDClick"}) << x << "," << y;
  }
}

TEST_F(MainLoopTest, TwoSlowClicksAreTwoSingleClicks) {
  backend_->Click(1000, 300, 200);
  backend_->Click(1400, 100, 200);
  EXPECT_EQ(RunUntil(3000), 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"CheckBoxCheck", "CommandLineCheck", "FileMaint"}));
}

TEST_F(MainLoopTest, ASingleClickCountsWhereThePressWas) {
  backend_->Click(1000, 100, 200);                                // file window
  backend_->At(1060, [] { platform::mouse_input_move(400, 200); });  // moved onto the form
  EXPECT_EQ(RunUntil(3000), 0);
  EXPECT_EQ(calls, std::vector<std::string>{"FileMaint"});
}

TEST_F(MainLoopTest, AFinalExitLeavesEBatAsOneBlankInTheSystemDirectory) {
  EXPECT_EQ(RunUntil(1000), 0);
  EXPECT_EQ(testsupport::ReadFile(home_.file("VEXDRAL/E.BAT")), " ");
  char cwd[100];
  ASSERT_NE(platform::dos_getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\VEXDRAL");
  EXPECT_FALSE(platform::ingraphmode());
}

TEST_F(MainLoopTest, ALaunchLeavesEBatAsItWasWritten) {
  testsupport::WriteFile(home_.file("VEXDRAL/E.BAT"), "C:\r\ncd\\POV\r\n");
  backend_->At(1000, [] {
    Quit = 1;
    TrueExit = 0;
  });
  EXPECT_EQ(RunSystem(), 0);
  EXPECT_EQ(testsupport::ReadFile(home_.file("VEXDRAL/E.BAT")), "C:\r\ncd\\POV\r\n");
}

TEST_F(MainLoopTest, ClosingTheWindowEndsTheLoopForGood) {
  backend_->At(1000, [] { platform::request_quit(); });
  EXPECT_EQ(RunSystem(), 0);
  EXPECT_EQ(testsupport::ReadFile(home_.file("VEXDRAL/E.BAT")), " ");
}

TEST_F(MainLoopTest, ClosingTheWindowOffersToSaveAChangedConfigurationAsExitDoes) {
  struct Case {
    const char* name;
    int x;  // the answer clicked
    bool saved, goesOn;
  } cases[] = {{"YES", 260, true, false}, {"NO", 345, false, false}, {"CANCEL", 430, false, true}};
  for (const Case& c : cases) {
    Start();
    bool running = false;
    backend_->At(1000, [] {
      FileMan.User1 = "PAINT";
      Command.ConfigChangesMade = 1;
      platform::request_quit();
    });
    backend_->Click(2000, c.x, 270);
    backend_->At(4000, [&running] {
      running = true;  // the loop still polls
      Command.ConfigChangesMade = 0;
      Quit = 1;
    });
    EXPECT_EQ(RunSystem(), 0) << c.name;
    // The last action runs only where the loop goes on.
    EXPECT_EQ(backend_->DropPending(), c.goesOn ? 0u : 1u) << c.name;
    const std::string cfg = testsupport::ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG"));
    EXPECT_EQ(cfg.find("\r\nPAINT\r\n") != std::string::npos, c.saved) << c.name;
    EXPECT_EQ(running, c.goesOn) << c.name;
    EXPECT_EQ(testsupport::ReadFile(home_.file("VEXDRAL/E.BAT")), " ") << c.name;
  }
}

TEST_F(MainLoopTest, AFinalExitThatCannotWriteEBatLeavesNoLaunchToRunAgain) {
  // E.BAT still holds the launch that brought the system back; the disk is
  // full when the exit writes its blank, so the old file would stay.
  const std::string launch = "C:\r\ncd\\POV\r\nPOVRAY.EXE SCENE.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n";
  testsupport::WriteFile(home_.file("VEXDRAL/E.BAT"), launch);
  int status = -1;
  {
    testsupport::FullDisk disk;
    backend_->At(1000, [&disk] {
      disk.Fill(0);  // no write to a file gets a byte through
      Quit = 1;
      TrueExit = 1;
    });
    // "O.K." of the message boxes for E.BAT and SL.FL.
    backend_->Click(2000, 345, 270);
    backend_->Click(3000, 345, 270);
    status = RunSystem();
  }
  // The status ends the cycle before START.BAT would look for E.BAT.
  EXPECT_EQ(status, 1);
  const std::string path = home_.file("VEXDRAL/E.BAT");
  const std::string left = std::filesystem::exists(path) ? testsupport::ReadFile(path) : "";
  EXPECT_EQ(left.find("POVRAY"), std::string::npos) << left;
  EXPECT_EQ(left.find("START.BAT"), std::string::npos) << left;
}

TEST_F(MainLoopTest, StartUpMakesPovRaysDirectoryCurrent) {
  std::string seen;
  backend_->At(500, [&] {
    char cwd[100];
    if (platform::dos_getcwd(cwd, sizeof cwd)) seen = cwd;
  });
  EXPECT_EQ(RunUntil(1000), 0);
  EXPECT_EQ(seen, "C:\\POV");
}

TEST_F(MainLoopTest, NoMouseMeansNoStart) {
  platform::mouse_set_present(false);
  backend_->At(100, [] { platform::key_input(' '); });
  EXPECT_EQ(RunSystem(), 0);
  platform::mouse_set_present(true);
  EXPECT_FALSE(platform::ingraphmode());
  EXPECT_EQ(testsupport::ReadFile(home_.file("VEXDRAL/E.BAT")), "");
}

TEST_F(MainLoopTest, AGraphicsFailureEndsWithItsCode) {
  backend_->open_result = platform::grNotDetected;
  backend_->open_reason = "no display";
  EXPECT_EQ(RunSystem(), platform::grNotDetected);
}

}  // namespace
