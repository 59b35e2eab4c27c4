// The dialog of a user button: its title and its parameters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

class UserButtonTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    platform::setdisk(2);
    Command.SetDefaults();
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    Command.ConfigChangesMade = 0;
    backend_->StartSteps(backend_->clock + 200);
  }
  void Click(int x, int y, int button = 0) { backend_->ClickStep(x, y, button); }
  void Keys(const std::string& text) { backend_->KeysStep(text); }
  // The places of the dialog.
  void TitleField() { Click(300, 253); }
  void ParamField() { Click(300, 270); }
  void Ok() { Click(240, 295); }
  void Cancel() { Click(330, 295); }
  void Clear() { Click(420, 295); }
};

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
