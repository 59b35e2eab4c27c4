// "SAVE AS" and the two save prompts: their windows, their buttons and what
// each answer does to the files and the flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "shell/vexdral.h"
#include "tests/support.h"

using testsupport::PixelAt;
using testsupport::Pixels;
using testsupport::ReadFile;

namespace {

using Screen = std::vector<uint8_t>;

// All four edges belong to the rectangle, as the loops in SameIn run up to and including right and
// bottom.
struct Rect {
  int left, top, right, bottom;
};

// Compares two 640 by 480 screens inside r; the pixel (200, 120) is at 120 * 640 + 200 = 77000. A
// screen of another size compares as different, so a capture that never took place, and is still
// empty, fails the test instead of being read past its end.
bool SameIn(const Screen& a, const Screen& b, Rect r) {
  if (a.size() != 640u * 480u || b.size() != 640u * 480u) return false;
  for (int y = r.top; y <= r.bottom; y++)
    for (int x = r.left; x <= r.right; x++)
      if (a[y * 640 + x] != b[y * 640 + x]) return false;
  return true;
}

// Where to click.
constexpr int kNameField[2] = {380, 188};
// Lies on the button drawn from x 237, 70 wide and 20 high from y 215. kCancel lies likewise on
// the one from x 350.
constexpr int kOk[2] = {270, 225};
constexpr int kCancel[2] = {385, 225};
// The last pixels follow from the position and size given to DisplayWindow: 200 + 259 - 1 = 458
// and 120 + 130 - 1 = 249. The prompt's are 215 + 260 - 1 = 474 and 217 + 75 - 1 = 291.
constexpr Rect kSaveAsWindow{200, 120, 458, 249};
constexpr Rect kPromptWindow{215, 217, 474, 291};
constexpr Rect kStatus{114, 449, 628, 467};

class SaveAsTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    // Comes first, since C:\POV has to exist before the change into it. Files saved there turn up
    // under "POV/" in home_.
    home_.Mount();
    platform::dos_chdir("C:\\POV");
    FileMan.POVExePath = "C:\\POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    Command.RealVersion = 2;
    Command.SetDefaults();
    Quit = 0;
    Display.Screen();
    mouse.Show();
  }

 public:
  // Queues one key each 20 ms from t on, so "glass\r" from 300 ends at 400. Input must be queued
  // before the dialog is called, because that call returns only when the dialog closes. The
  // helpers are public because the input functions of the name table reach them through a
  // SaveAsTest&.
  void Type(uint64_t t, const std::string& keys) {
    for (unsigned char c : keys) {
      backend_->At(t, [c] { platform::key_input(c); });
      t += 20;
    }
  }
  // Taking the point as an array of two lets a test pass a named place or a literal such as {400,
  // 300}. Button 1 is the right one.
  void Click(uint64_t t, const int (&at)[2], int button = 0) { backend_->Click(t, at[0], at[1], button); }
  // An empty file does not count as saved.
  bool Saved(const char* name) {
    return !ReadFile(home_.file(std::string("POV/") + name)).empty();
  }
  // Attribute 0 finds ordinary files and leaves directories out. Counting them catches a save that
  // went to a second name as well.
  int FilesInPov() {
    int n = 0;
    platform::ffblk f;
    for (int r = platform::dos_findfirst("C:\\POV\\*.*", &f, 0); r == 0; r = platform::dos_findnext(&f)) n++;
    return n;
  }
  void Text(int color, int x, int y, const char* s) {
    platform::setcolor(color);
    platform::outtextxy(x, y, s);
  }
  void Rule(int x1, int y, int x2) {
    platform::setcolor(Display.MColor4);
    platform::line(x1, y, x2, y);
  }
};

TEST_F(SaveAsTest, TheNameFieldMakesAnOptionFileName) {
  // The first row has no Enter: the eighth character fills the field and ends the entry. A name is
  // cut at its first point and gets ".DEF", so "a.b.c" gives "A.DEF"; characters that are not
  // accepted are dropped one by one, so "C:\X" gives "CX".
  struct Case {
    const char* name;
    std::function<void(SaveAsTest&)> input;
    const char* want;
  } cases[] = {
      {"a full field", [](SaveAsTest& t) { t.Type(100, "SCENE.TX"); }, "SCENE.DEF"},
      {"small letters", [](SaveAsTest& t) { t.Type(100, "scene\r"); }, "SCENE.DEF"},
      {"several points", [](SaveAsTest& t) { t.Type(100, "a.b.c\r"); }, "A.DEF"},
      {"a hyphen", [](SaveAsTest& t) { t.Type(100, "my-set\r"); }, "MY-SET.DEF"},
      {"a drive and directory cannot be typed", [](SaveAsTest& t) { t.Type(100, "C:\\X\r"); }, "CX.DEF"},
      {"nor blanks or wildcards", [](SaveAsTest& t) { t.Type(100, "a b*?/c\r"); }, "ABC.DEF"},
      {"no name before the point", [](SaveAsTest& t) { t.Type(100, ".X\r"); }, "DEFAULT.DEF"},
      {"right click", [](SaveAsTest& t) { t.Type(100, "new"); t.Click(300, {400, 300}, 1); }, "DEFAULT.DEF"},
      {"Escape", [](SaveAsTest& t) { t.Type(100, "new\x1b"); }, "DEFAULT.DEF"},
      {"Enter with nothing typed", [](SaveAsTest& t) { t.Type(100, "\r"); }, "DEFAULT.DEF"},
  };
  for (const Case& c : cases) {
    FreshSystem();
    c.input(*this);
    Command.ChangeSaveAs();
    EXPECT_STREQ(Command.DefFileName, c.want) << c.name;
    // The field shows the name, ending at x 427.
    int ink = 0;
    // Counts pixels in the text colour without judging their shape; it shows that something was
    // written in the field.
    for (int y = 184; y < 192; y++)
      for (int x = 331; x <= 429; x++) ink += PixelAt(x, y) == Display.FColor4;
    EXPECT_GT(ink, 0) << c.name;
    EXPECT_EQ(PixelAt(428, 188), Display.MColor2) << c.name;
  }
}

TEST_F(SaveAsTest, TheWindowAndItsTexts) {
  Screen shown;
  // Taken while the window is up: the capture is due at 200, the click that closes it at 300.
  backend_->At(200, [&] { shown = Pixels(); });
  Click(300, kCancel);
  Command.SaveAs();

  // The expected window is painted by hand at the same place once the real one is gone, so both
  // pass through the same fonts and colours.
  TPopup p;
  p.DisplayWindow(200, 120, 259, 130);
  Text(Display.MColor5, 210, 135, "            SAVE AS");
  Text(Display.MColor1, 220, 165, "OLD DEF FILE:");
  Text(Display.MColor1, 330, 165, "DEFAULT.DEF");
  Text(Display.MColor1, 220, 185, "NEW DEF FILE:");
  Rule(203, 152, 455);
  Rule(203, 202, 455);
  platform::setfillstyle(platform::SOLID_FILL, Display.MColor2);
  platform::bar(331, 182, 429, 194);
  Display.ShowButton(237, 215, 70, 20, "O.K.");
  Display.ShowButton(350, 215, 70, 20, "CANCEL");
  Display.BorderBox(329, 179, 431, 196, 7, 8);
  Display.StatusLine("ENTER NEW FILE NAME TO SAVE AS ");
  // Must be read before ClosePopup takes the window away.
  Screen want = Pixels();
  p.ClosePopup();
  EXPECT_TRUE(SameIn(shown, want, kSaveAsWindow));
  EXPECT_TRUE(SameIn(shown, want, kStatus));
}

TEST_F(SaveAsTest, OkSavesUnderTheNewName) {
  // Set beforehand, so that the 0 expected at the end proves the save cleared it.
  Command.CommandChangesMade = 1;
  Screen before = Pixels();
  Click(100, kNameField);
  Type(300, "glass\r");
  Click(800, kOk);
  Command.SaveAs();
  EXPECT_STREQ(Command.DefFileName, "GLASS.DEF");
  EXPECT_TRUE(Saved("GLASS.DEF"));
  // One file means that nothing was saved under DEFAULT.DEF as well.
  EXPECT_EQ(FilesInPov(), 1);
  EXPECT_EQ(Command.CommandChangesMade, 0);
  // The form side under the window is back (the file window may be repainted).
  EXPECT_TRUE(SameIn(Pixels(), before, {251, 120, 463, 254}));
}

TEST_F(SaveAsTest, OkAfterACancelledNameSavesUnderTheOldName) {
  Command.DefFileName = "OLD.DEF";
  Click(100, kNameField);
  Type(300, "new");
  // The right click abandons the half-typed name but leaves the window open, so the O.K. that
  // follows still saves.
  Click(500, {400, 300}, 1);
  Click(1000, kOk);
  Command.SaveAs();
  EXPECT_STREQ(Command.DefFileName, "OLD.DEF");
  EXPECT_TRUE(Saved("OLD.DEF"));
  EXPECT_EQ(FilesInPov(), 1);
}

TEST_F(SaveAsTest, CancelAndEscapeGiveTheOldNameBackAndSaveNothing) {
  for (bool escape : {false, true}) {
    FreshSystem();
    Command.CommandChangesMade = 1;
    Click(100, kNameField);
    // Enter completes the new name, so leaving the window has to undo a change already made, not
    // merely an unfinished entry.
    Type(300, "new\r");
    if (escape)
      Type(1000, "\x1b");
    else
      Click(1000, kCancel);
    Command.SaveAs();
    EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF") << escape;
    EXPECT_EQ(FilesInPov(), 0) << escape;
    EXPECT_EQ(Command.CommandChangesMade, 1) << escape;
  }
}

TEST_F(SaveAsTest, ClicksOutsideTheWindowAndOtherKeysDoNothing) {
  Screen open1, open2;
  backend_->At(200, [&] { open1 = Pixels(); });
  backend_->Click(300, 100, 100);
  backend_->Click(400, 500, 300);
  backend_->Click(500, 210, 240);  // inside the window, on no button
  // The name field has not been clicked, so these keys go to the window itself.
  Type(600, "x\r");
  backend_->At(900, [&] { open2 = Pixels(); });
  Click(1000, kCancel);
  Command.SaveAs();
  // Equal captures at 200 and 900 show that the window was still open and unchanged after all the
  // stray input.
  EXPECT_TRUE(SameIn(open1, open2, kSaveAsWindow));
  EXPECT_EQ(FilesInPov(), 0);
}

TEST_F(SaveAsTest, TheDefPromptAndItsTwoAnswers) {
  Screen shown;
  for (bool yes : {true, false}) {
    FreshSystem();
    Command.CommandChangesMade = 1;
    Screen open1, open2;
    backend_->At(200, [&] { open1 = Pixels(); });
    backend_->Click(300, 100, 100);  // elsewhere
    backend_->Click(400, 330, 270);  // the gap between the buttons
    // Enter, Escape and "y" arrive at 500, 520 and 540, before the second capture at 700: none of
    // them may answer the prompt.
    Type(500, "\r\x1by");
    backend_->At(700, [&] { open2 = Pixels(); });
    // YES covers x 257 to 327 and NO starts at 333, so 290 and 360 hit them and 330 above falls
    // between.
    backend_->Click(800, yes ? 290 : 360, 270);
    Command.DefSaveYNC();
    EXPECT_TRUE(SameIn(open1, open2, kPromptWindow)) << yes;
    // NO drops the changes: the flag is cleared although no file is written.
    EXPECT_EQ(Command.CommandChangesMade, 0) << yes;
    EXPECT_EQ(Saved("DEFAULT.DEF"), yes);
    EXPECT_EQ(Quit, 0);
    shown = open1;
  }
  TPopup p;
  p.DisplayWindow(215, 217, 260, 75);
  Text(Display.MColor5, 250, 225, "CHANGES HAVE BEEN MADE!");
  Rule(218, 237, 470);
  Text(Display.MColor1, 280, 243, "SAVE DEF FILE?");
  Display.ShowButton(257, 260, 70, 20, "YES");
  Display.ShowButton(333, 260, 70, 20, "NO");
  Screen want = Pixels();
  p.ClosePopup();
  EXPECT_TRUE(SameIn(shown, want, kPromptWindow));
}

// YES and NO both set Quit and clear the flag, and differ in the file alone. CANCEL leaves Quit at
// 0 and the changes pending.
TEST_F(SaveAsTest, TheConfigurationPromptAndItsThreeAnswers) {
  struct Case {
    const char* name;
    int x;
    int16_t quit;
    char flag;
    bool saved;
  } cases[] = {
      {"YES", 260, 1, 0, true},
      {"NO", 345, 1, 0, false},
      {"CANCEL", 420, 0, 1, false},
  };
  Screen shown;
  for (const Case& c : cases) {
    FreshSystem();
    Command.ConfigChangesMade = 1;
    Screen open1, open2;
    backend_->At(200, [&] { open1 = Pixels(); });
    backend_->Click(300, 100, 100);
    backend_->Click(400, 303, 270);  // the gap between YES and NO
    Type(500, "\r\x1b");
    backend_->At(700, [&] { open2 = Pixels(); });
    // The buttons start at x 227, 310 and 393 and are 70 wide, so the columns 260, 345 and 420
    // each hit one.
    backend_->Click(800, c.x, 270);
    Command.ConfigSaveYNC();
    EXPECT_TRUE(SameIn(open1, open2, kPromptWindow)) << c.name;
    EXPECT_EQ(Quit, c.quit) << c.name;
    EXPECT_EQ(Command.ConfigChangesMade, c.flag) << c.name;
    // The configuration goes to the system's own directory, so the POV directory must stay empty
    // for all three answers.
    EXPECT_EQ(!ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG")).empty(), c.saved) << c.name;
    EXPECT_EQ(FilesInPov(), 0) << c.name;
    shown = open1;
  }
  TPopup p;
  p.DisplayWindow(215, 217, 260, 75);
  Text(Display.MColor5, 250, 225, "CHANGES HAVE BEEN MADE!");
  Rule(218, 237, 470);
  Text(Display.MColor1, 260, 243, "SAVE CONFIGURATION?");
  Display.ShowButton(227, 260, 70, 20, "YES");
  Display.ShowButton(310, 260, 70, 20, "NO");
  Display.ShowButton(393, 260, 70, 20, "CANCEL");
  Screen want = Pixels();
  p.ClosePopup();
  EXPECT_TRUE(SameIn(shown, want, kPromptWindow));
}

}  // namespace
