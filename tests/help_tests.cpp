// On-line help: which topic a click in the help mode opens, the window of
// each topic with its text, and how the help mode ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "help/thelp.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using testsupport::PixelAt;
using testsupport::ShowsText;

const THelpTopic* Topic(int number) {
  for (const THelpTopic& t : HelpTopics())
    if (t.Number == number) return &t;
  return nullptr;
}

class HelpTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    Command.RealVersion = 2;
    Command.SetDefaults();
    Display.Screen();
    Command.ShowMenu();
    Help.HChoice = 0;
  }
  // What one click of the help mode showed, 390 ms after it.
  struct Seen {
    int32_t choice = -1;
    std::vector<uint8_t> screen;
    bool cross = false;
  };
  // Runs the help mode over `clicks` (an "O.K." after each that opens a
  // window), then a right click; returns what each click showed.
  std::vector<Seen> RunHelp(const std::vector<std::pair<int, int>>& clicks,
                            const std::vector<int32_t>& topics) {
    std::vector<Seen> seen(clicks.size());
    uint64_t t = backend_->clock + 300;
    backend_->StartSteps(t);
    for (std::size_t i = 0; i < clicks.size(); i++) {
      backend_->ClickStep(clicks[i].first, clicks[i].second);
      backend_->At(t + 390, [&seen, i] {
        seen[i].choice = Help.HChoice;
        seen[i].screen = testsupport::Pixels();
        seen[i].cross = platform::mouse_pointer_image()[16 + 7] == 0x0000 &&
                        platform::mouse_pointer_image()[16 + 0] == 0x8002;
      });
      t += 400;
      if (topics[i] != 0) {
        backend_->ClickStep(321, 372);  // O.K.
        t += 400;
      }
    }
    backend_->ClickStep(600, 200, 1);  // ends the help mode
    Help.MainHelpLoop();
    return seen;
  }
};

TEST_F(HelpTest, EachClickOpensTheTopicOfItsPlace) {
  const struct {
    int x, y;
    int32_t topic;
    const char* title;
  } cases[] = {
      {300, 40, 1, "MENU BAR"},
      {113, 455, 2, "STATUS LINE BAR"},  // the divider of the status bar
      {60, 455, 15, ".DEF FILE DISPLAY"},
      {300, 455, 16, "STATUS REPORT LINE"},
      {270, 99, 3, "COMMAND LINE BOX"},  // a checkbox square of the left column
      {461, 134, 3, "COMMAND LINE BOX"},  // and of the right column
      {300, 70, 17, "POV VERSION"},
      {450, 70, 18, "WIDTH"},
      {600, 70, 19, "HEIGHT"},
      {350, 100, 20, "DISPLAY TYPE"},
      {350, 115, 21, "STATISTIC DISPLAY"},
      {350, 135, 22, "ABORT WITH KEYPRESS"},
      {350, 150, 23, "CONTINUE ABORTED IMAGE"},
      {350, 165, 24, "PAUSE AFTER TRACE"},
      {350, 185, 25, "CLOCK VALUE"},
      {300, 215, 26, "INPUT FILE"},
      {300, 245, 27, "OUTPUT FILE"},
      {300, 265, 50, "OUTPUT FILE PATH"},
      {300, 350, 28, "LIBRARY PATHS"},
      {550, 100, 29, "RENDER QUALITY"},
      {550, 120, 30, "ANTI-ALIASING"},
      {550, 135, 31, "NUMBER OF RAYS"},
      {550, 150, 32, "JITTER"},
      {550, 165, 33, "BOUNDING SLABS"},
      {550, 185, 34, "START LINE"},
      {550, 200, 35, "END LINE"},
      {550, 220, 36, "START ROW"},
      {550, 235, 37, "END ROW"},
      {550, 250, 38, "START COLUMN"},
      {550, 265, 39, "END COLUMN"},
      {500, 287, 40, "VIEW INCLUDE CHAIN BUTTON"},
      {500, 313, 41, "POV BATCH RUNNER"},
      {500, 400, 42, "USER CONFIGURABLE BUTTONS"},
      {100, 200, 4, "FILES BOX"},  // the file list
      {20, 68, 5, "DRIVES"},
      {100, 80, 6, "CURRENT PATH"},
      {40, 408, 7, "NEW BUTTON"},
      {40, 428, 8, "LOAD BUTTON"},
      {100, 408, 9, "SAVE BUTTON"},
      {100, 428, 10, "SAVE AS BUTTON"},
      {160, 408, 11, "EDIT BUTTON"},
      {160, 428, 12, "RUN POV BUTTON"},
      {220, 408, 13, "HELP BUTTON"},
      {220, 428, 14, "EXIT BUTTON"},
      {300, 20, 0, nullptr},   // the title bar
      {3, 3, 0, nullptr},      // the outer frame
      {252, 200, 0, nullptr},  // between the file side and the form
      {635, 200, 0, nullptr},  // right of the form
  };
  std::vector<std::pair<int, int>> clicks;
  std::vector<int32_t> topics;
  for (const auto& c : cases) {
    clicks.push_back({c.x, c.y});
    topics.push_back(c.topic);
  }
  const std::vector<uint8_t> before = testsupport::Pixels();
  const std::vector<Seen> seen = RunHelp(clicks, topics);

  for (std::size_t i = 0; i < std::size(cases); i++) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(seen[i].choice, c.topic);
    if (c.topic == 0) {
      EXPECT_TRUE(seen[i].cross) << "the help mode ended";
      // No window: the screen is the main screen with the help mode's status line.
      std::vector<uint8_t> shown = seen[i].screen;
      EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + 440 * 640, before.begin()));
      continue;
    }
    EXPECT_FALSE(seen[i].cross) << "the window shows the arrow";
    const THelpTopic* t = Topic(c.topic);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->Title, c.title);
    EXPECT_TRUE(ShowsText(seen[i].screen, 200, 138, "ON-LINE HELP FOR VEXDRAL", Display.MColor5));
    EXPECT_TRUE(ShowsText(seen[i].screen, 128, 168, c.title, Display.MColor1));
    int lines = 0;
    for (; lines < 10 && t->Lines[lines] != nullptr; lines++) {
      EXPECT_TRUE(ShowsText(seen[i].screen, 128, 188 + 15 * lines, t->Lines[lines], Display.MColor1))
          << t->Lines[lines];
    }
    // Below the last line the text area is black.
    const int below = 188 + 15 * lines;
    for (int y = below; y <= 339; y++)
      for (int x = 123; x <= 522; x++) ASSERT_EQ(seen[i].screen[y * 640 + x], 0) << x << "," << y;
  }
  // The help mode ended with the arrow and put the screen back.
  EXPECT_EQ(platform::mouse_pointer_image()[16 + 1], 0x4000);
  Display.EraseStatusLine();
  EXPECT_TRUE(testsupport::Pixels() == before);
}

TEST_F(HelpTest, ARightClickInATopicWindowDoesNothingAndTheNextEndsTheHelpMode) {
  std::vector<int32_t> choices;
  std::vector<bool> open;
  uint64_t t = backend_->clock + 300;
  backend_->StartSteps(t);
  auto look = [&] {
    choices.push_back(Help.HChoice);
    open.push_back(PixelAt(450, 180) == 0);  // the black text area
  };
  backend_->ClickStep(220, 408);  // the help button's topic
  backend_->At(t + 390, look);
  backend_->ClickStep(600, 200, 1);
  backend_->At(t + 790, look);
  backend_->ClickStep(500, 200);  // a left press beside "O.K."
  backend_->At(t + 1190, look);
  backend_->ClickStep(321, 372);  // O.K.
  backend_->At(t + 1590, look);
  backend_->ClickStep(600, 200, 1);
  Help.MainHelpLoop();
  EXPECT_EQ(choices, (std::vector<int32_t>{13, 13, 13, 13}));
  EXPECT_EQ(open, (std::vector<bool>{true, true, true, false}));
}

TEST_F(HelpTest, TheTopicsHoldTheirTextsWithinTheWindow) {
  std::set<int32_t> numbers;
  for (const THelpTopic& t : HelpTopics()) {
    SCOPED_TRACE(t.Number);
    EXPECT_TRUE(numbers.insert(t.Number).second) << "twice";
    ASSERT_NE(t.Lines[0], nullptr);
    const char* indent = t.Number == 9 ? "  T" : "   ";
    EXPECT_EQ(std::strncmp(t.Lines[0], indent, 3), 0) << t.Lines[0];
    for (const char* line : t.Lines) {
      if (line != nullptr) {
        EXPECT_LE(std::strlen(line), 49u) << line;
      }
    }
  }
  std::set<int32_t> want;
  for (int32_t n = 1; n <= 42; n++) want.insert(n);
  want.insert(50);
  EXPECT_EQ(numbers, want);

  // Some texts in full, blanks included.
  auto lines = [](int n) {
    std::vector<std::string> out;
    for (const char* l : Topic(n)->Lines)
      if (l != nullptr) out.push_back(l);
    return out;
  };
  EXPECT_EQ(lines(13), std::vector<std::string>{"   WHAT YOU ARE CURRENTLY USING NOW!"});
  EXPECT_EQ(lines(19), (std::vector<std::string>{"   THIS IS WHERE YOU ENTER A HEIGHT VALUE FOR",
                                                  "YOUR PICTURE. "}));
  EXPECT_EQ(lines(9).front(), "  THIS BUTTON WILL SAVE YOUR POV OPTIONS UNDER");
  EXPECT_EQ(lines(39), (std::vector<std::string>{"   TO TRACE ONLY PART OF YOUR PICTURE, ENTER THE",
                                                  "ENDING COLUMN HERE."}));
  EXPECT_EQ(lines(42).size(), 10u);
  EXPECT_EQ(lines(42).back(), "BUTTON LATER, DOUBLE LEFT CLICK ON IT.");
  EXPECT_EQ(lines(4).back(), "YOU WANT.");
}

}  // namespace
