// A new run of the system starts from nothing: whatever one run left in its
// objects, lists and flags, the next one builds them fresh.
#include <gtest/gtest.h>

#include "files/tfileman.h"
#include "help/thelp.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

class SystemStateTest : public testsupport::SystemTest {};

TEST_F(SystemStateTest, ANewRunSeesNothingOfTheRunBefore) {
  // A run that leaves a trace in every part of the state.
  Quit = 1;
  TrueExit = 0;
  NumOfBatchFiles = 3;
  BatchFileList[2].BatchFileName = "GLASS.DEF";
  FileList[7].FileName = "SPHERE.POV";
  WindowList[1].FileName = "<SCENES>";
  mouse.clickThreshold = 9;
  mouse.oldeventmask = MOUSE_MOVED;
  mouse.HeadPtr = 5;
  Command.Height = 77;
  Command.ConfigChangesMade = 1;
  Command.InputFileName = "X.POV";
  FileMan.CurrentFile = 3;
  FileMan.User1 = "MY VIEWER";
  Help.HChoice = 12;
  Display.IncludeChain = {"1:C:\\POV\\A.INC"};  // a scan left midway
  Display.IncludeListCutShort = true;
  Display.Screen();  // the main screen's face is kept

  DestroyGlobals();
  BuildGlobals();

  EXPECT_EQ(Quit, 0);
  EXPECT_EQ(TrueExit, 1);
  EXPECT_EQ(NumOfBatchFiles, 0);
  EXPECT_STREQ(BatchFileList[2].BatchFileName.c_str(), "");
  EXPECT_STREQ(FileList[7].FileName.c_str(), "");
  EXPECT_STREQ(WindowList[1].FileName.c_str(), "");
  EXPECT_EQ(mouse.clickThreshold, 250);
  EXPECT_EQ(mouse.oldeventmask, 0);
  EXPECT_EQ(mouse.HeadPtr, 0);
  EXPECT_EQ(Command.Height, 0);
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_STREQ(Command.InputFileName.c_str(), "");
  EXPECT_EQ(FileMan.CurrentFile, 99);
  EXPECT_STREQ(FileMan.User1.c_str(), "USER CONFIGURABLE");
  EXPECT_EQ(Help.HChoice, 0);
  EXPECT_TRUE(Display.IncludeChain.empty());
  EXPECT_FALSE(Display.IncludeListCutShort);
  EXPECT_FALSE(Display.FaceKept());
}

// Building the state twice in a row ends the first one (its buffers are given
// back) instead of building over it.
TEST_F(SystemStateTest, BuildingAgainEndsTheStateThatIsThere) {
  Command.Height = 5;
  BuildGlobals();
  EXPECT_EQ(Command.Height, 0);
  EXPECT_NE(FileMan.CurrentPath, nullptr);
}

}  // namespace
