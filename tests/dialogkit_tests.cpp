// The dialog kit: what the modal wait answers for each kind of input, the
// pressed look of the button it answers, and the message box.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mouse/mouse.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

using testsupport::PixelAt;
using testsupport::Pixels;

namespace {

class DialogKitTest : public testsupport::SystemTest {
 protected:
  // Input at times counted from the start of the current case.
  void Key(uint64_t t, int code) {
    backend_->At(start_ + t, [code] { platform::key_input(code); });
  }
  void Click(uint64_t t, int x, int y, int button = 0) { backend_->Click(start_ + t, x, y, button); }
  uint64_t start_ = 0;
  static constexpr TButton kButtons[] = {{100, 100, 70, 20, "O.K."}, {200, 100, 70, 20, "CANCEL"}};
};

TEST_F(DialogKitTest, TheWaitAnswersEachKindOfInput) {
  struct Case {
    const char* name;
    std::function<void()> input;
    unsigned how;
    int want;
    bool keyLeft;  // a key is still waiting afterwards
  } cases[] = {
      {"a press on the second button",
       [this] { Click(100, 230, 110); }, 0, 1, false},
      {"a press on the first button's far corner",
       [this] { Click(100, 170, 120); }, 0, 0, false},
      {"a press beside the buttons is ignored",
       [this] {
         Click(100, 180, 110);
         Click(600, 110, 110);
       },
       0, 0, false},
      {"a press beside the buttons is answered when asked for",
       [this] { Click(100, 180, 110); }, kOtherPresses, kOtherPress, false},
      {"a right press cancels",
       [this] { Click(100, 110, 110, 1); }, kRightCancels, kCancelled, false},
      {"a right press is ignored without kRightCancels",
       [this] {
         Click(100, 110, 110, 1);
         Click(600, 230, 110);
       },
       0, 1, false},
      {"Escape cancels",
       [this] {
         Key(100, 'a');
         Key(200, 27);
       },
       kEscapeCancels, kCancelled, false},
      {"keys are left waiting without a key rule",
       [this] {
         Key(100, 27);
         Click(300, 110, 110);
       },
       kRightCancels, 0, true},
      {"dropped keys answer nothing",
       [this] {
         Key(100, 27);
         Click(300, 110, 110);
       },
       kKeysDropped, 0, false},
  };
  for (const Case& c : cases) {
    start_ = backend_->clock;
    c.input();
    EXPECT_EQ(WaitForButton(kButtons, c.how), c.want) << c.name;
    EXPECT_EQ(platform::kbhit() != 0, c.keyLeft) << c.name;
    // Nothing of this case reaches the next: keys and presses not asked for.
    while (platform::kbhit()) platform::getch();
    mouse.Pressed(0);
    mouse.Pressed(1);
  }
}

TEST_F(DialogKitTest, TheAnsweredButtonIsShownPressedFirst) {
  ShowButtons(kButtons);
  const auto raised = Pixels();
  std::vector<uint8_t> pressed;
  Click(100, 230, 110);
  backend_->At(200, [&] { pressed = Pixels(); });
  EXPECT_EQ(WaitForButton(kButtons, 0), 1);
  // Pressed, the title moves two pixels right and down; afterwards it is raised again.
  EXPECT_NE(pressed, raised);
  EXPECT_EQ(Pixels(), raised);
}

TEST_F(DialogKitTest, AMessageBoxLooksLikeItsParts) {
  // The same box drawn piece by piece.
  const TButton ok{320, 260, 50, 20, "O.K."};
  std::vector<uint8_t> byHand;
  {
    TDialog d(220, 217, 243, 68);
    d.Ruling(223, 237, 459, Display.MColor4);
    d.ShadowedText(300, 224, "TITLE", Display.MColor6);
    d.Text(225, 245, "TEXT", Display.MColor1);
    ok.Show();
    byHand = Pixels();
    d.Close();
  }
  const auto before = Pixels();
  std::vector<uint8_t> shown;
  backend_->At(100, [&] { shown = Pixels(); });
  Click(200, 345, 270);
  MessageBox({220, 217, 243, 68}, {{223, 237, 459}},
             {{300, 224, "TITLE", Display.MColor6, true}, {225, 245, "TEXT", Display.MColor1}}, ok,
             kRightCancels);
  EXPECT_EQ(shown, byHand);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(DialogKitTest, AFieldShowsItsActiveFrameWhileItChanges) {
  const TField f{100, 100, 150, 115};
  f.Idle();
  EXPECT_EQ(PixelAt(100, 100), 7);
  int during = -1;
  f.Edit(12, 4, [&] { during = PixelAt(100, 100); });
  EXPECT_EQ(during, 12);
  EXPECT_EQ(PixelAt(100, 100), 7);
  EXPECT_EQ(PixelAt(150, 115), 8);
}

}  // namespace
