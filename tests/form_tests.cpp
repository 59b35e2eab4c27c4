// The option form painter and the check boxes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using testsupport::PixelAt;

class FormTest : public testsupport::SystemTest {
 protected:
  // SetDefaults comes after the version is set, and Paint calls it again without touching
  // RealVersion.
  void SetUpFixture() override {
    Command.RealVersion = 2;
    Command.SetDefaults();
  }
  // Defaults come first so that a test names just the options it changes, then the screen, then
  // the form on top of it. Painting the screen last would cover the form.
  void Paint(const std::function<void(TCommand&)>& setup) {
    Command.SetDefaults();
    setup(Command);
    Display.Screen();
    Command.ShowMenu();
  }
  // Takes the corner of the 9 x 9 box and looks at its centre: for (458, 188) that is (462, 192),
  // which has the mark's colour when the box is checked.
  static bool Marked(int x, int y) { return PixelAt(x + 4, y + 4) == Display.CColor5; }
  // Whether anything but the field's background shows inside (l, t)-(r, b).
  static bool HasText(int l, int t, int r, int b) {
    // The edges count as inside, so the rectangle must lie within the field; a frame pixel would
    // be taken for text.
    for (int y = t; y <= b; y++)
      for (int x = l; x <= r; x++)
        if (PixelAt(x, y) != Display.CColor2) return true;
    return false;
  }
};

// The frame colour sits one pixel inside the cell, at 301 and 307, and the mark fills 302 to 306
// between them.
TEST_F(FormTest, CheckBoxLooks) {
  Command.uncheckbox(300, 300);
  EXPECT_EQ(PixelAt(300, 300), Display.CColor2);
  EXPECT_EQ(PixelAt(308, 308), Display.CColor2);
  EXPECT_EQ(PixelAt(301, 301), Display.CColor1);
  EXPECT_EQ(PixelAt(307, 304), Display.CColor1);
  EXPECT_EQ(PixelAt(304, 304), Display.CColor2);
  Command.checkbox(300, 300);
  for (int x = 302; x <= 306; x++) EXPECT_EQ(PixelAt(x, 304), Display.CColor5);
  EXPECT_EQ(PixelAt(301, 304), Display.CColor1);
  EXPECT_EQ(PixelAt(309, 304), 0);  // nothing outside the 9 x 9 cell
}

// With both options set the line range wins: its box is marked, and the fields of the region stay
// empty even though RowsAndCols is 1.
TEST_F(FormTest, LinesWinOverRegion) {
  Paint([](TCommand& c) {
    c.Line = 1;
    c.RowsAndCols = 1;
  });
  EXPECT_TRUE(Marked(458, 188));
  EXPECT_FALSE(Marked(458, 237));
  EXPECT_TRUE(HasText(578, 178, 623, 187));   // start line
  EXPECT_FALSE(HasText(578, 213, 623, 222));  // start row
  EXPECT_FALSE(HasText(578, 258, 623, 267));  // end col
}

// Options that need version 2 are switched on yet must not show. Antialiasing exists in both
// versions, so its box stays marked and its threshold is shown, while jitter and rays are hidden.
TEST_F(FormTest, Version1HidesThe2Fields) {
  Paint([](TCommand& c) {
    c.VersionNum = 1;
    c.BoundingSlabs = 1;
    c.RowsAndCols = 1;
    c.Clock = 1;
    c.AntiAliasing = 1;
  });
  EXPECT_FALSE(Marked(458, 160));
  EXPECT_FALSE(Marked(458, 237));
  EXPECT_FALSE(Marked(267, 180));
  EXPECT_TRUE(Marked(458, 130));
  EXPECT_FALSE(HasText(578, 158, 623, 167));  // slabs
  EXPECT_FALSE(HasText(578, 213, 623, 222));  // region
  EXPECT_FALSE(HasText(381, 176, 442, 189));  // clock
  EXPECT_FALSE(HasText(564, 143, 623, 152));  // jitter
  EXPECT_FALSE(HasText(609, 128, 623, 137));  // rays
  EXPECT_TRUE(HasText(564, 111, 623, 122));   // threshold
}

TEST_F(FormTest, Version2ShowsWhatIsSwitchedOn) {
  Paint([](TCommand& c) {
    c.BoundingSlabs = 1;
    c.RowsAndCols = 1;
    c.Clock = 1;
    c.AntiAliasing = 1;
  });
  EXPECT_TRUE(Marked(458, 160));
  EXPECT_TRUE(Marked(458, 237));
  EXPECT_TRUE(Marked(267, 180));
  EXPECT_TRUE(HasText(578, 158, 623, 167));
  EXPECT_TRUE(HasText(578, 258, 623, 267));
  EXPECT_TRUE(HasText(381, 176, 442, 189));
  EXPECT_TRUE(HasText(564, 143, 623, 152));
  EXPECT_TRUE(HasText(609, 128, 623, 137));
}

TEST_F(FormTest, NoDisplayMarksStatistic) {
  Paint([](TCommand& c) {
    c.DisplayOn = 0;
    c.VerboseOn = 0;
  });
  EXPECT_TRUE(Marked(267, 110));
  EXPECT_FALSE(Marked(267, 95));
  EXPECT_FALSE(HasText(351, 92, 438, 104));
}

// The boxes are marked by hand first, so ShowMenu has to draw the unchecked ones as well; skipping
// them would leave old marks standing.
TEST_F(FormTest, SwitchedOffBoxesAreRedrawnEmpty) {
  Display.Screen();
  const int boxes[][2] = {{267, 95},  {267, 110}, {267, 130}, {267, 145},
                          {267, 160}, {267, 180}, {267, 229}, {458, 130},
                          {458, 188}, {458, 237}, {458, 160}};
  for (const auto& b : boxes) Command.checkbox(b[0], b[1]);
  Command.AbortOn = 0;
  Command.PauseOn = 0;
  Command.OutputFile = 0;
  Command.ShowMenu();
  int marked = 0;
  for (const auto& b : boxes) marked += Marked(b[0], b[1]) ? 1 : 0;
  // A count over the whole list catches a leftover mark in a box that is not named.
  EXPECT_EQ(marked, 1);  // only "DISPLAY"
  EXPECT_TRUE(Marked(267, 95));
  EXPECT_FALSE(HasText(286, 242, 392, 252));  // output file name
}

TEST_F(FormTest, TitlesLabelsAndButtons) {
  Paint([](TCommand&) {});
  // Looks for one given colour, unlike HasText, because these labels lie on different backgrounds.
  auto has = [](int l, int t, int r, int b, int color) {
    for (int y = t; y <= b; y++)
      for (int x = l; x <= r; x++)
        if (PixelAt(x, y) == color) return true;
    return false;
  };
  EXPECT_TRUE(has(13, 40, 52, 47, Display.MColor1));    // FILES
  EXPECT_TRUE(has(588, 40, 620, 47, Display.MColor1));  // HELP
  EXPECT_TRUE(has(258, 421, 281, 428, Display.CColor1));  // "10:"
  EXPECT_TRUE(has(266, 304, 281, 311, Display.CColor1));  // "1:"
  EXPECT_EQ(PixelAt(460, 360), 8);  // face of user button 2
}

}  // namespace
