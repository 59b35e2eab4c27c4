// The default output path dialog: the three choices, the typed path, O.K.,
// USE NOW and CANCEL.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

class OutputPathTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.InputFileNamePath = "c:\\scenes";
    Command.ConfigChangesMade = 0;
    FileMan.POVExePath = "C:\\POV";
    FileMan.DefaultOutput = 1;
    FileMan.DefaultOutputPath = "E:\\OLD";
    Display.Screen();
    Command.ShowMenu();
    backend_->StartSteps(backend_->clock + 200);
  }
  void Click(int x, int y, int button = 0) { backend_->ClickStep(x, y, button); }
  void Keys(const std::string& text) { backend_->KeysStep(text); }
  void Choice(int n) {
    const int xy[3][2] = {{117, 133}, {379, 133}, {117, 153}};
    Click(xy[n - 1][0], xy[n - 1][1]);
  }
  void PathField() { Click(300, 177); }
  void Ok() { Click(177, 215); }
  void UseNow() { Click(327, 215); }
  void Cancel() { Click(477, 215); }
};

TEST_F(OutputPathTest, PathFieldOpensOnlyForChoice3) {
  PathField();  // choice 1: nothing
  Keys("x:\\nothing\r");
  Choice(3);
  PathField();
  Keys("d:\\images\r");
  Ok();
  Command.ViewOutputFilePath();
  EXPECT_EQ(FileMan.DefaultOutput, 3);
  EXPECT_STREQ(FileMan.DefaultOutputPath, "D:\\IMAGES");
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_STREQ(Command.OutputFileNamePath, "");  // O.K. leaves the option set alone
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(OutputPathTest, UseNowCopiesTheChosenDirectory) {
  struct {
    int choice;
    const char* want;
  } cases[] = {{1, "C:\\POV"}, {2, "C:\\SCENES"}, {3, "E:\\OLD"}};
  for (const auto& k : cases) {
    Command.OutputFileNamePath.clear();
    Command.CommandChangesMade = 0;
    Choice(k.choice);
    UseNow();
    Command.ViewOutputFilePath();
    EXPECT_STREQ(Command.OutputFileNamePath, k.want);
    EXPECT_EQ(Command.CommandChangesMade, 1);
    EXPECT_EQ(FileMan.DefaultOutput, k.choice);
  }
}

TEST_F(OutputPathTest, CancelRestoresChoiceAndPathButNotTheFlag) {
  Choice(3);
  PathField();
  Keys("d:\\images\r");
  Cancel();
  Command.ViewOutputFilePath();
  EXPECT_EQ(FileMan.DefaultOutput, 1);
  EXPECT_STREQ(FileMan.DefaultOutputPath, "E:\\OLD");
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(OutputPathTest, CancelledEntryKeepsThePath) {
  FileMan.DefaultOutput = 3;
  PathField();
  Keys("abc");
  Click(300, 300, 1);  // right click cancels the entry
  Ok();
  Command.ViewOutputFilePath();
  EXPECT_STREQ(FileMan.DefaultOutputPath, "E:\\OLD");
}

TEST_F(OutputPathTest, TypedPathStaysInsideItsField) {
  FileMan.DefaultOutput = 3;
  PathField();
  Keys(std::string(70, 'a'));  // the entry ends by itself when the field is full
  Ok();
  Command.ViewOutputFilePath();
  EXPECT_EQ(std::string(FileMan.DefaultOutputPath), std::string(53, 'A'));
}

TEST_F(OutputPathTest, LongPathIsShownInsideTheField) {
  FileMan.DefaultOutput = 3;
  FileMan.DefaultOutputPath = std::string(99, 'Q').c_str();
  const std::vector<uint8_t> before = testsupport::Pixels();
  Command.ShowJunk();
  const std::vector<uint8_t> after = testsupport::Pixels();
  int drawn = 0;
  for (int y = 165; y <= 190; y++) {
    for (int x = 0; x < 640; x++) {
      const bool changed = before[y * 640 + x] != after[y * 640 + x];
      const bool field = x >= 112 && x <= 543 && y >= 172 && y <= 183;
      if (!field) {
        EXPECT_FALSE(changed) << x << "," << y;
      }
      if (field && after[y * 640 + x] == Display.MColor1) drawn++;
    }
  }
  EXPECT_GT(drawn, 0);
}

}  // namespace
