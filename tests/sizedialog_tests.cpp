// The height and width dialog: fixed and custom sizes, the custom value
// editors, the match switch, O.K., CANCEL and Escape.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

class SizeDialogTest : public testsupport::SystemTest {
 protected:
  // Called by FreshSystem once the globals and the display are up. The three custom sizes differ
  // in every value, so a result tells which box it came from.
  void SetUpFixture() override {
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.Height1 = 100;
    Command.Width1 = 150;
    Command.Height2 = 200;
    Command.Width2 = 250;
    Command.Height3 = 300;
    Command.Width3 = 350;
    // Cleared last, so that a 1 after the dialog comes from the dialog and not from this setup.
    Command.ConfigChangesMade = 0;
    Display.Screen();
    Command.ShowMenu();
    // The steps start relative to the clock, since drawing the screen may already have moved it.
    backend_->StartSteps(backend_->clock + 200);
  }
  // These helpers only queue input. Nothing happens until ChangeHeightAndWidth waits, so each test
  // writes down the whole conversation before it opens the dialog.
  void Click(int x, int y, int button = 0) { backend_->ClickStep(x, y, button); }
  void Keys(const std::string& text) { backend_->KeysStep(text); }
  void Ok() { Click(160, 235); }
  void Cancel() { Click(296, 235); }
  void Match() { Click(113, 206); }
};

// Top of each custom row, 15 pixels apart; the tests click 3 pixels below it.
constexpr int kRowY[3] = {153, 168, 183};

TEST_F(SizeDialogTest, CancelRestoresTheSizeButMatchStillResets) {
  Command.StartLine = 10;
  Command.EndLine = 300;
  Command.StartColPixel = 5;
  Click(150, 137);  // 800 x 600
  Cancel();
  Command.ChangeHeightAndWidth();
  EXPECT_EQ(Command.Height, 480);
  EXPECT_EQ(Command.Width, 640);
  // The size falls back to 640 x 480, yet the part to be rendered is reset to the full picture,
  // because the match switch is on unless it is clicked.
  EXPECT_EQ(Command.StartLine, 0);
  EXPECT_EQ(Command.EndLine, 480);
  EXPECT_EQ(Command.StartColPixel, 0);
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(SizeDialogTest, FixedSizeWithOk) {
  Command.StartRowPixel = 7;
  Click(250, 137);  // 1024 x 768
  Ok();
  Command.ChangeHeightAndWidth();
  EXPECT_EQ(Command.Width, 1024);
  EXPECT_EQ(Command.Height, 768);
  // Choosing a size alters the command but not the stored configuration; editing a custom value,
  // further down, does the reverse.
  EXPECT_EQ(Command.CommandChangesMade, 1);
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_EQ(Command.EndLine, 768);
  EXPECT_EQ(Command.EndRowPixel, 768);
  EXPECT_EQ(Command.EndColPixel, 1024);
  EXPECT_EQ(Command.StartLine, 0);
  EXPECT_EQ(Command.StartRowPixel, 0);
  EXPECT_EQ(Command.StartColPixel, 0);
}

TEST_F(SizeDialogTest, MatchSwitch) {
  struct {
    int clicks;
    bool reset;
  } cases[] = {{2, true}, {1, false}};
  // Two clicks bring the switch back to on, one turns it off. With the even case first, the
  // results hold whether or not the dialog remembers the switch between openings.
  for (const auto& k : cases) {
    Command.SetDefaults();
    Command.StartLine = 10;
    Command.EndLine = 300;
    for (int i = 0; i < k.clicks; i++) Match();
    Click(150, 122);  // 320 x 200
    Ok();
    Command.ChangeHeightAndWidth();
    EXPECT_EQ(Command.Height, 200);
    if (k.reset) {
      EXPECT_EQ(Command.StartLine, 0);
      EXPECT_EQ(Command.EndLine, 200);
    } else {
      EXPECT_EQ(Command.StartLine, 10);
      EXPECT_EQ(Command.EndLine, 200);  // only pulled inside the new height
    }
  }
}

TEST_F(SizeDialogTest, CustomBoxesChooseTheirSize) {
  for (int k = 0; k < 3; k++) {
    Click(130, kRowY[k] + 3);
    Ok();
    Command.ChangeHeightAndWidth();
    // For k = 1 this expects 200 x 250, the second pair of SetUpFixture.
    EXPECT_EQ(Command.Height, 100 * (k + 1));
    EXPECT_EQ(Command.Width, 150 + 100 * k);
  }
}

TEST_F(SizeDialogTest, CustomValueEditor) {
  Click(225, kRowY[0] + 3);  // width of the first custom size
  Keys("40000");             // refused with the range box
  Click(320, 228);           // its O.K.
  Keys("0\r");               // refused without a message
  Click(500, 400, 1);        // right click: the old value comes back
  Click(300, kRowY[2] + 3);  // height of the third
  Keys("768\r");
  Ok();
  Command.ChangeHeightAndWidth();
  // Both refused entries left no trace: the right click brought back the 150 the editor started
  // with.
  EXPECT_EQ(Command.Width1, 150);
  EXPECT_EQ(Command.Height3, 768);
  EXPECT_EQ(Command.Height, 480);  // only a click on CUSTOM takes the size over
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(SizeDialogTest, EscapeActsLikeCancel) {
  Click(300, kRowY[1] + 3);
  Keys("999\r");
  Click(150, 122);
  Click(20, 20);  // outside the window: nothing
  Keys("\x1b");
  Command.ChangeHeightAndWidth();
  // Enter had already accepted 999, so Escape has to undo finished edits of the custom values as
  // well as the chosen size.
  EXPECT_EQ(Command.Height2, 200);
  EXPECT_EQ(Command.Height, 480);
  EXPECT_EQ(Command.Width, 640);
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

}  // namespace
