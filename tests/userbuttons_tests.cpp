// The user buttons: the launch of a button's program through "E.BAT" with
// "@POV" standing for the scene file, and the dialog that sets a button's
// title and parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

using testsupport::Cwd;
using testsupport::ReadFile;

class UserButtonTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    platform::dos_mount('D', d_.path());
    ASSERT_EQ(platform::dos_mkdir("D:\\SCENES"), 0);
    ASSERT_EQ(platform::dos_mkdir("D:\\TOOLS"), 0);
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
    Command.ConfigChangesMade = 0;
    backend_->StartSteps(backend_->clock + 200);
  }
  std::string EBat() { return ReadFile(home_.file("VEXDRAL/E.BAT")); }
  void Click(int x, int y, int button = 0) { backend_->ClickStep(x, y, button); }
  void Keys(const std::string& text) { backend_->KeysStep(text); }
  // The places of the dialog.
  void TitleField() { Click(300, 253); }
  void ParamField() { Click(300, 270); }
  void Ok() { Click(240, 295); }
  void Cancel() { Click(330, 295); }
  void Clear() { Click(420, 295); }
  testsupport::TempDir d_;
};

struct MarkerCase {
  const char* what;
  const char* param;
  const char* scene_dir;
  const char* line;  // line 3 of E.BAT
};

TEST_F(UserButtonTest, TheFirstAtPovStandsForTheSceneFile) {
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

TEST_F(UserButtonTest, EachButtonLaunchesItsOwnProgramInItsDirectory) {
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

// --- The dialog. ---

// The screen outside the rectangle (l, t)-(r, b).
std::vector<uint8_t> Outside(const std::vector<uint8_t>& px, int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x < l || x > r || y < t || y > b) out.push_back(px[y * 640 + x]);
    }
  }
  return out;
}

TEST_F(UserButtonTest, OkTakesTheTitleAndParametersAndRedrawsTheButton) {
  Display.Screen();
  Command.ShowMenu();
  FileMan.UserFileName2 = "VIEWER.EXE";
  FileMan.UserPath2 = "D:\\TOOLS";
  Display.StatusLine(" ");
  const std::vector<uint8_t> before = testsupport::Pixels();
  TitleField();
  Keys("MY VIEWER\r");
  ParamField();
  Keys("-i@POV -v\r");
  Ok();
  FileMan.GetUserTitle(2);
  EXPECT_STREQ(FileMan.User2, "MY VIEWER");
  EXPECT_STREQ(FileMan.UserParam2, "-i@POV -v");
  EXPECT_STREQ(FileMan.UserFileName2, "VIEWER.EXE");
  EXPECT_STREQ(FileMan.UserPath2, "D:\\TOOLS");
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  // The dialog is gone; only button 2 shows something new, its title.
  Display.StatusLine(" ");
  const std::vector<uint8_t> after = testsupport::Pixels();
  EXPECT_TRUE(Outside(before, 448, 356, 627, 380) == Outside(after, 448, 356, 627, 380));
  EXPECT_FALSE(before == after);
  Display.ShowButton(448, 356, 179, 24, "MY VIEWER");
  EXPECT_TRUE(after == testsupport::Pixels());
}

TEST_F(UserButtonTest, CancelUndoesWhatWasTypedButKeepsTheDroppedProgram) {
  FileMan.User3 = "OLD TITLE";
  FileMan.UserParam3 = "-old";
  // What a drop on the button has just stored.
  FileMan.UserFileName3 = "NEW.EXE";
  FileMan.UserPath3 = "D:\\TOOLS";
  TitleField();
  Keys("NEW TITLE\r");
  ParamField();
  Keys("-new\r");
  Cancel();
  FileMan.GetUserTitle(3);
  EXPECT_STREQ(FileMan.User3, "OLD TITLE");
  EXPECT_STREQ(FileMan.UserParam3, "-old");
  EXPECT_STREQ(FileMan.UserFileName3, "NEW.EXE");
  EXPECT_STREQ(FileMan.UserPath3, "D:\\TOOLS");
  EXPECT_EQ(Command.ConfigChangesMade, 0);
}

TEST_F(UserButtonTest, ClearMakesTheButtonUnconfigured) {
  FileMan.User1 = "PAINT";
  FileMan.UserFileName1 = "PAINT.EXE";
  FileMan.UserPath1 = "C:\\PAINT";
  FileMan.UserParam1 = "@POV";
  Clear();
  FileMan.GetUserTitle(1);
  EXPECT_STREQ(FileMan.User1, "USER CONFIGURABLE");
  EXPECT_STREQ(FileMan.UserFileName1, "");
  EXPECT_STREQ(FileMan.UserPath1, "");
  EXPECT_STREQ(FileMan.UserParam1, "");
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

TEST_F(UserButtonTest, TheFieldsTakeTheirLengthAndACancelOrEmptyEntryKeepsTheValue) {
  FileMan.User4 = "TITLE";
  FileMan.UserParam4 = "-p";
  TitleField();
  Keys("ABCDEFGHIJKLMNOPQRSTUV");  // the entry ends at the 18th character
  ParamField();
  Keys("0123456789012345678901234567890");  // and this one at the 28th
  Ok();
  FileMan.GetUserTitle(4);
  EXPECT_STREQ(FileMan.User4, "ABCDEFGHIJKLMNOPQR");
  EXPECT_STREQ(FileMan.UserParam4, "0123456789012345678901234567");

  TitleField();
  Keys("GONE");
  Click(100, 100, 1);  // a right click cancels the entry
  ParamField();
  Keys("\r");  // an empty entry counts as a cancel
  TitleField();
  Keys("A+B/C,D\r");  // no plus sign, slash or comma can be typed
  Ok();
  FileMan.GetUserTitle(4);
  EXPECT_STREQ(FileMan.User4, "ABCD");
  EXPECT_STREQ(FileMan.UserParam4, "0123456789012345678901234567");
}

}  // namespace
