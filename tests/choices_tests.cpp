// The choice dialogs: palette, output type, POV-Ray version, display card,
// output buffer and number of symbols; what O.K., CANCEL, Escape and the
// right button do in each.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

// Each test queues its whole input on the backend clock first and only then calls the dialog
// method, which works through that input until something closes it. The input that closes the
// dialog must therefore be queued before the call, and in the order a user would give it.
class ChoiceTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    FileMan.POVExePath = "C:\\POV";
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.ConfigChangesMade = 0;
    Display.Screen();
    Command.ShowMenu();
    // Taken after the screen and menu are drawn, so the first input falls 200 ms after whatever
    // time the drawing used up.
    t_ = backend_->clock + 200;
  }
  // Input one after the other, 300 ms apart.
  void Click(int x, int y, int button = 0) {
    backend_->Click(t_, x, y, button);
    t_ += 300;
  }
  // Characters come 30 ms apart and the usual 300 ms pause follows the last one, so "5000\r" moves
  // t_ on by 5 * 30 + 300 = 450 ms.
  void Keys(const std::string& text) {
    for (char ch : text) {
      // The lambda runs later, when the loop has moved on, so it needs its own copy of ch. The
      // cast keeps a character above 127 from arriving as a negative number.
      backend_->At(t_, [ch] { platform::key_input(static_cast<unsigned char>(ch)); });
      t_ += 30;
    }
    t_ += 300;
  }
  // A click on check box k (0 = first) of a list at (107, 119 + 15 k).
  void ClickBox(int k) { Click(110, 122 + 15 * k); }
  // Time of the next input to queue. It only moves forward, also across several dialogs in one
  // test, so later input stays behind earlier input.
  uint64_t t_ = 0;
};

// --- Palette ---

TEST_F(ChoiceTest, PaletteDialog) {
  // Box k stands for palette k + 1, so box 2 gives 3. O.K. raises the flag even when the palette
  // stays the same.
  struct {
    const char* name;
    std::vector<int> boxes;  // boxes clicked, in order (-1: a label)
    bool ok;
    int16_t want;
    char changed;
  } cases[] = {
      {"pick and O.K.", {2}, true, 3, 1},
      {"O.K. without a change", {}, true, 1, 1},
      {"several, then CANCEL", {1, 4, 3}, false, 1, 0},
      {"the label is not sensitive", {-1}, true, 1, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Command.PalletType = 1;
    Command.CommandChangesMade = 0;
    for (int b : k.boxes) {
      // The point is level with box 1 (122 + 15 = 137) but to its right. If the label reacted, the
      // palette would become 2 instead of staying 1.
      if (b < 0)
        Click(200, 137);
      else
        ClickBox(b);
    }
    Click(k.ok ? 170 : 296, 215);
    Command.ChangePallet();
    EXPECT_EQ(Command.PalletType, k.want);
    EXPECT_EQ(Command.CommandChangesMade, k.changed);
  }
}

// Escape and a right press on O.K. come before the choice. Had either closed the dialog, box 4
// would never be picked and the palette would not be 5.
TEST_F(ChoiceTest, PaletteDialogIgnoresKeysAndTheRightButton) {
  Keys("\x1b");
  Click(170, 215, 1);
  ClickBox(4);
  // The clock must have reached this time when the dialog returns, which shows that it stayed open
  // until the left click on O.K.
  const uint64_t okAt = t_;
  Click(170, 215);
  Command.ChangePallet();
  EXPECT_EQ(Command.PalletType, 5);
  EXPECT_GE(backend_->clock, okAt);
}

// --- Output file type ---

TEST_F(ChoiceTest, OutputTypeDialog) {
  // The new extension replaces everything from the first point on, so "A.B.C" becomes "A.DMP" and
  // not "A.B.DMP". Without a point it is simply appended.
  struct {
    const char* name;
    int box;
    bool ok;
    const char* before;
    const char* name_after;
    int16_t type;
    const char* ext;
  } cases[] = {
      {"raw replaces targa", 2, true, "DATA.TGA", "DATA.RAW", 3, ".RAW"},
      {"a name without a point", 2, true, "PICTURE", "PICTURE.RAW", 3, ".RAW"},
      {"two points", 1, true, "A.B.C", "A.DMP", 2, ".DMP"},
      {"cancel", 2, false, "DATA.TGA", "DATA.TGA", 1, ".TGA"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Command.OutputFileType = 1;
    Command.OutputFileString = ".TGA";
    Command.OutputFileName = k.before;
    Command.CommandChangesMade = 0;
    ClickBox(k.box);
    Click(k.ok ? 170 : 296, 180);
    Command.ChangeOutputFileType();
    EXPECT_STREQ(Command.OutputFileName, k.name_after);
    EXPECT_EQ(Command.OutputFileType, k.type);
    EXPECT_STREQ(Command.OutputFileString, k.ext);
    EXPECT_EQ(Command.CommandChangesMade, k.ok ? 1 : 0);
  }
}

// --- Installed version ---

TEST_F(ChoiceTest, VersionDialog) {
  // CANCEL changes nothing.
  ClickBox(0);
  Click(296, 165);
  Command.ChangeRealVersion();
  EXPECT_EQ(Command.RealVersion, 2);
  EXPECT_EQ(Command.VersionNum, 2);
  EXPECT_EQ(Command.ConfigChangesMade, 0);

  // O.K. without a change still marks the configuration.
  Click(170, 165);
  Command.ChangeRealVersion();
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_EQ(Command.VersionNum, 2);

  // POV-Ray 1.0 with O.K. switches the form to 1.0.
  Command.ConfigChangesMade = 0;
  ClickBox(0);
  Click(170, 165);
  Command.ChangeRealVersion();
  EXPECT_EQ(Command.RealVersion, 1);
  EXPECT_EQ(Command.VersionNum, 1);
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

// --- Display card list ---

TEST_F(ChoiceTest, DisplayListChoosesOnARow) {
  // A press on a row chooses and closes the list at once, so no O.K. is queued.
  Click(400, 221);  // Video 7 SVGA
  Command.ChangeDisplay();
  EXPECT_EQ(Command.DisplayType, 7);
  EXPECT_EQ(Command.CommandChangesMade, 1);
}

// A left press on a grey row or on empty space leaves the list open but already raises the flag.
// The right press restores the type, not the flag.
TEST_F(ChoiceTest, DisplayListRightButtonRestores) {
  struct {
    const char* name;
    int16_t version;
    int x, y;  // a left press first, or x < 0 for none
    char changed;
  } cases[] = {
      {"Speedstar under 1.0 is grey", 1, 400, 386, 1},
      {"empty space in the window", 2, 400, 397, 1},
      {"right press alone", 2, -1, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Command.VersionNum = k.version;
    Command.DisplayType = 5;
    Command.CommandChangesMade = 0;
    if (k.x >= 0) Click(k.x, k.y);
    const uint64_t rightAt = t_;
    Click(400, 200, 1);
    Command.ChangeDisplay();
    EXPECT_EQ(Command.DisplayType, 5);
    EXPECT_GE(backend_->clock, rightAt) << "the list closed before the right press";
    EXPECT_EQ(Command.CommandChangesMade, k.changed);
  }
}

TEST_F(ChoiceTest, DisplayListClosesOnAPressOutside) {
  Command.DisplayType = 5;
  Click(100, 100);
  Command.ChangeDisplay();
  EXPECT_EQ(Command.DisplayType, 5);
  EXPECT_EQ(Command.CommandChangesMade, 1);
}

// The same row that is grey under 1.0 can be chosen here, because the fixture leaves the form at
// version 2.
TEST_F(ChoiceTest, DisplayListSpeedstarUnder2) {
  Click(400, 386);
  Command.ChangeDisplay();
  EXPECT_EQ(Command.DisplayType, 18);
}

// --- Output buffer ---

TEST_F(ChoiceTest, BufferEscapeRestoresBothButKeepsTheFlag) {
  Click(210, 146);  // AFTER EVERY ... KBYTES
  Keys("\x1b");
  Command.ChangeBuffer1();
  EXPECT_EQ(Command.Buffer, 0);
  EXPECT_EQ(Command.BufferValue, 1);
  EXPECT_EQ(Command.CommandChangesMade, 1);
}

TEST_F(ChoiceTest, BufferValueBoxOnlyWhileBuffered) {
  Click(325, 146);  // value box while "AFTER EVERY LINE": no entry
  Keys("50\r");
  Click(270, 185);  // O.K.
  Command.ChangeBuffer1();
  EXPECT_EQ(Command.BufferValue, 1);
  EXPECT_EQ(Command.Buffer, 0);
  // Unlike the palette, O.K. alone does not raise the flag here.
  EXPECT_EQ(Command.CommandChangesMade, 0);

  // Buffering has to be chosen first, since only then does the value box accept the 64.
  Click(210, 146);
  Click(325, 146);
  Keys("64\r");
  Click(100, 100);  // outside the window: ignored
  Click(270, 185);
  Command.ChangeBuffer1();
  EXPECT_EQ(Command.Buffer, 1);
  EXPECT_EQ(Command.BufferValue, 64);
  EXPECT_EQ(Command.CommandChangesMade, 1);
}

TEST_F(ChoiceTest, BufferCancelRestores) {
  // Values other than the defaults 0 and 1, so that a restore cannot be mistaken for a reset.
  Command.Buffer = 1;
  Command.BufferValue = 8;
  Click(210, 125);
  Click(385, 185);  // CANCEL
  Command.ChangeBuffer1();
  EXPECT_EQ(Command.Buffer, 1);
  EXPECT_EQ(Command.BufferValue, 8);
}

// --- Number of symbols ---

TEST_F(ChoiceTest, SymbolsDialog) {
  struct {
    const char* name;
    const char* close;  // "ok", "cancel" or "escape"
    int32_t want;
  } cases[] = {{"O.K.", "ok", 5000}, {"CANCEL", "cancel", 1000}, {"Escape", "escape", 1000}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Command.Symbols = 1000;
    Click(380, 137);
    Keys("5000\r");
    // A std::string makes the comparisons below compare text, not pointers.
    const std::string close = k.close;
    if (close == "ok")
      Click(270, 185);
    else if (close == "cancel")
      Click(385, 185);
    else
      Keys("\x1b");
    Command.ChangeSymbols1();
    EXPECT_EQ(Command.Symbols, k.want);
    EXPECT_EQ(Command.CommandChangesMade, 1);  // raised by the accepted entry
  }
}

}  // namespace
