// The click dispatch of the main screen: the check boxes of the option form,
// its value boxes and buttons, and the page arrows and button grid of the file
// side, each rectangle with its condition.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

using testsupport::PixelAt;
using Prepare = std::function<void(TCommand&)>;
using Expect = std::function<void(const TCommand&)>;

// Each test puts the global option set, file manager and quit flags into a known state, stores a
// press position in the global mouse, and calls one dispatch function directly instead of running
// the main loop. Input that a dialog or editor will wait for has to be queued on the backend's
// clock beforehand, because the dispatch call returns only when that window has closed. Results
// are read from the globals, the screen pixels, the clock and the files under home_.
class DispatchTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    // The mount comes first because the C: paths set below are looked up in this directory: a save
    // to C:\POV turns up as POV/DEFAULT.DEF under home_.
    home_.Mount();
    FileMan.POVExePath = "C:\\POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    // These two globals outlive a test. This is their running state; EXIT changes only Quit, while
    // a launch changes both.
    Quit = 0;
    TrueExit = 1;
    Fresh([](TCommand&) {});
  }
  // Default option set with `setup` applied, painted on a fresh screen.
  void Fresh(const Prepare& setup) {
    Command.RealVersion = 2;
    Command.SetDefaults();
    // The setup runs after SetDefaults, which would otherwise overwrite it, and before ShowMenu,
    // so the painted form already matches the prepared options.
    setup(Command);
    // The counters are cleared after the setup, so a later count of 1 comes from the click under
    // test alone.
    Command.CommandChangesMade = 0;
    Command.ConfigChangesMade = 0;
    Display.Screen();
    Command.ShowMenu();
  }
  // The place of the last left press, as the main loop leaves it.
  static void PressAt(int x, int y) {
    // Only the position is stored and no press event is queued, so an editor or dialog opened by
    // the dispatch does not receive this click as its own input.
    mouse.x = x;
    mouse.y = y;
  }
  // Backend events take absolute times, so tests add their delays to this value.
  uint64_t Now() const { return backend_->clock; }
  void Keys(uint64_t t, const std::string& text) {
    for (char ch : text) {
      // The cast keeps characters above 127 from becoming negative key codes where char is signed.
      // Keys arrive 30 apart: "200\r" sent at t lands at t, t+30, t+60 and t+90.
      backend_->At(t, [ch] { platform::key_input(static_cast<unsigned char>(ch)); });
      t += 30;
    }
  }
  // Whether the check box at (x, y) shows its mark.
  static bool Marked(int x, int y) { return PixelAt(x + 4, y + 4) == Display.CColor5; }
};

// --- Check boxes ---

struct BoxCase {
  const char* name;
  Prepare setup;
  // The point pressed, not the corner of the box. The first case presses (462, 164) on the box
  // whose corner is (458, 160).
  int x, y;
  Expect expect;
  // This counts hits on a rectangle rather than changes of value: a box that is inactive under 1.0
  // leaves its option alone and still gives 1, while a press outside the boxes gives 0.
  int changed;  // CommandChangesMade afterwards
};

TEST_F(DispatchTest, CheckBoxes) {
  auto v1 = [](TCommand& c) { c.VersionNum = 1; };
  const BoxCase cases[] = {
      {"slabs on", [](TCommand&) {}, 462, 164,
       [](const TCommand& c) {
         EXPECT_EQ(c.BoundingSlabs, 1);
         // Marked takes the corner of the box and samples the pixel 4 right and 4 down, here (462,
         // 164), so a box that moves on the form needs new corners in these cases.
         EXPECT_TRUE(Marked(458, 160));
       },
       1},
      {"slabs off", [](TCommand& c) { c.BoundingSlabs = 1; }, 458, 160,
       [](const TCommand& c) {
         EXPECT_EQ(c.BoundingSlabs, 0);
         EXPECT_FALSE(Marked(458, 160));
       },
       1},
      {"slabs inactive under 1.0", v1, 466, 168,
       [](const TCommand& c) {
         EXPECT_EQ(c.BoundingSlabs, 0);
         EXPECT_FALSE(Marked(458, 160));
       },
       1},
      {"lines on", [](TCommand&) {}, 460, 190,
       [](const TCommand& c) {
         EXPECT_EQ(c.Line, 1);
         EXPECT_TRUE(Marked(458, 188));
       },
       1},
      {"lines off leaves neither", [](TCommand& c) { c.Line = 1; }, 460, 190,
       [](const TCommand& c) {
         EXPECT_EQ(c.Line, 0);
         // Lines and region exclude each other, but neither has to be on: switching lines off must
         // not bring the region back.
         EXPECT_EQ(c.RowsAndCols, 0);
         EXPECT_FALSE(Marked(458, 188));
       },
       1},
      {"lines while region switches at once", [](TCommand& c) { c.RowsAndCols = 1; }, 460, 190,
       [](const TCommand& c) {
         EXPECT_EQ(c.Line, 1);
         // A single press clears the region and sets lines; no separate press is needed to switch
         // the region off first.
         EXPECT_EQ(c.RowsAndCols, 0);
         EXPECT_TRUE(Marked(458, 188));
         EXPECT_FALSE(Marked(458, 237));
       },
       1},
      {"lines under 1.0 ignore the region",
       [](TCommand& c) {
         c.VersionNum = 1;
         // With VersionNum 1 the exclusion does not apply: the region flag set here must still be
         // 1 after lines is switched on.
         c.RowsAndCols = 1;
       },
       460, 190,
       [](const TCommand& c) {
         EXPECT_EQ(c.Line, 1);
         EXPECT_EQ(c.RowsAndCols, 1);
       },
       1},
      {"region replaces lines", [](TCommand& c) { c.Line = 1; }, 460, 240,
       [](const TCommand& c) {
         EXPECT_EQ(c.RowsAndCols, 1);
         EXPECT_EQ(c.Line, 0);
         EXPECT_TRUE(Marked(458, 237));
         EXPECT_FALSE(Marked(458, 188));
       },
       1},
      {"region off", [](TCommand& c) { c.RowsAndCols = 1; }, 466, 245,
       [](const TCommand& c) {
         EXPECT_EQ(c.RowsAndCols, 0);
         EXPECT_FALSE(Marked(458, 237));
       },
       1},
      {"region inactive under 1.0", v1, 460, 240,
       [](const TCommand& c) { EXPECT_EQ(c.RowsAndCols, 0); }, 1},
      {"display after statistic",
       [](TCommand& c) {
         // Display and statistic act as a pair of radio buttons, so selecting one has to clear the
         // other's flag and also erase its mark.
         c.DisplayOn = 0;
         c.VerboseOn = 1;
       },
       270, 98,
       [](const TCommand& c) {
         EXPECT_EQ(c.DisplayOn, 1);
         EXPECT_EQ(c.VerboseOn, 0);
         EXPECT_TRUE(Marked(267, 95));
         EXPECT_FALSE(Marked(267, 110));
       },
       1},
      {"display stays selected", [](TCommand&) {}, 270, 98,
       [](const TCommand& c) {
         // Unlike the toggling boxes, a press on the selected member of the pair keeps it on, so
         // the pair cannot end up with both off this way.
         EXPECT_EQ(c.DisplayOn, 1);
         EXPECT_TRUE(Marked(267, 95));
       },
       1},
      {"statistic after display", [](TCommand&) {}, 270, 113,
       [](const TCommand& c) {
         EXPECT_EQ(c.DisplayOn, 0);
         EXPECT_EQ(c.VerboseOn, 1);
         EXPECT_TRUE(Marked(267, 110));
         EXPECT_FALSE(Marked(267, 95));
       },
       1},
      {"abort", [](TCommand&) {}, 270, 133,
       [](const TCommand& c) {
         // Abort is on by default, so one press on a fresh form switches it off; pause and the
         // output file behave the same way.
         EXPECT_EQ(c.AbortOn, 0);
         EXPECT_FALSE(Marked(267, 130));
       },
       1},
      {"pause", [](TCommand&) {}, 270, 163,
       [](const TCommand& c) {
         EXPECT_EQ(c.PauseOn, 0);
         EXPECT_FALSE(Marked(267, 160));
       },
       1},
      {"continue", [](TCommand&) {}, 270, 148,
       [](const TCommand& c) {
         EXPECT_EQ(c.ContinueAbortedRender, 1);
         EXPECT_TRUE(Marked(267, 145));
       },
       1},
      {"output file, 14 pixels high", [](TCommand&) {}, 270, 242,
       [](const TCommand& c) {
         // The box starts at y 229 and the press is at 242, which is 229 + 13 and so the last of
         // its 14 rows.
         EXPECT_EQ(c.OutputFile, 0);
         EXPECT_FALSE(Marked(267, 229));
       },
       1},
      {"clock", [](TCommand&) {}, 270, 183,
       [](const TCommand& c) {
         EXPECT_EQ(c.Clock, 1);
         EXPECT_TRUE(Marked(267, 180));
       },
       1},
      {"clock inactive under 1.0", v1, 270, 183,
       [](const TCommand& c) { EXPECT_EQ(c.Clock, 0); }, 1},
      {"anti-alias at its right edge", [](TCommand&) {}, 465, 134,
       [](const TCommand& c) {
         // x 465 still hits and 466 misses, which fixes the right edge at 465. The slabs box
         // starts at the same x 458 but accepts 466, so the two rectangles cannot share one width.
         EXPECT_EQ(c.AntiAliasing, 1);
         EXPECT_TRUE(Marked(458, 130));
       },
       1},
      {"anti-alias under 1.0", v1, 460, 134,
       [](const TCommand& c) { EXPECT_EQ(c.AntiAliasing, 1); }, 1},
      {"one pixel right of anti-alias", [](TCommand&) {}, 466, 134,
       [](const TCommand& c) { EXPECT_EQ(c.AntiAliasing, 0); }, 0},
      {"between the boxes", [](TCommand&) {}, 300, 300,
       [](const TCommand& c) { EXPECT_EQ(c.Line, 0); }, 0},
  };
  for (const BoxCase& k : cases) {
    SCOPED_TRACE(k.name);
    // Every case repaints from the defaults, so options and marks left by the previous case cannot
    // influence this one.
    Fresh(k.setup);
    PressAt(k.x, k.y);
    CheckBoxCheck();
    k.expect(Command);
    EXPECT_EQ(Command.CommandChangesMade, k.changed);
  }
}

// Switching anti-aliasing on must draw the threshold field for both versions, but the jitter and
// rays fields only for version 2. The test compares the screen before and after the press within
// each field's rectangle.
TEST_F(DispatchTest, AntiAliasShowsItsFieldsOnlyFor2) {
  for (int version : {1, 2}) {
    Fresh([version](TCommand& c) { c.VersionNum = static_cast<int16_t>(version); });
    // Taken after Fresh has painted the form, so any difference found later was drawn by the
    // press.
    const std::vector<uint8_t> before = testsupport::Pixels();
    PressAt(460, 134);
    CheckBoxCheck();
    const std::vector<uint8_t> after = testsupport::Pixels();
    // Both corners are included. The pixels lie row by row, 640 to a row, so (564, 111) is index
    // 111 * 640 + 564 = 71604.
    auto changedIn = [&](int l, int t, int r, int b) {
      for (int y = t; y <= b; y++)
        for (int x = l; x <= r; x++)
          if (before[y * 640 + x] != after[y * 640 + x]) return true;
      return false;
    };
    EXPECT_TRUE(changedIn(564, 111, 623, 122)) << version;               // threshold
    // Comparing with version == 2 also checks the negative: under version 1 not one pixel of this
    // rectangle may change.
    EXPECT_EQ(changedIn(564, 143, 623, 152), version == 2) << version;  // jitter
    EXPECT_EQ(changedIn(609, 128, 623, 137), version == 2) << version;  // rays
  }
}

// --- Value boxes and buttons of the form ---

struct LineCase {
  const char* name;
  Prepare setup;
  int x, y;
  // The keys must be enough to close the editor. Most cases end in \r, but quality and rays send a
  // single digit and rely on their editors finishing on it.
  const char* typed;  // keys for the editor, or nullptr
  // Receives the backend and the start time, for cases answered by mouse clicks, such as the
  // display list and the output path dialog.
  std::function<void(testsupport::TimelineBackend&, uint64_t)> more;  // other input
  Expect expect;
};

// Each box is tried twice: with its switch on, the press must open the editor and store the typed
// value; with the switch off or the version unsuitable, the same kind of press must do nothing at
// all.
TEST_F(DispatchTest, ValueBoxesOpenTheirEditorOnlyWhenShown) {
  auto none = [](TCommand&) {};
  auto v2aa = [](TCommand& c) { c.AntiAliasing = 1; };
  auto region = [](TCommand& c) { c.RowsAndCols = 1; };
  auto lines = [](TCommand& c) { c.Line = 1; };
  const LineCase opens[] = {
      {"height", none, 600, 72, "200\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.Height, 200); }},
      {"width", none, 480, 70, "320\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.Width, 320); }},
      {"display", none, 400, 98, nullptr,
       [](testsupport::TimelineBackend& b, uint64_t t) { b.Click(t, 400, 175); },
       [](const TCommand& c) { EXPECT_EQ(c.DisplayType, 4); }},
      {"slabs", [](TCommand& c) { c.BoundingSlabs = 1; }, 600, 160, "50\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.BoundingSlabsNumber, 50); }},
      {"start line", lines, 600, 180, "10\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.StartLine, 10); }},
      {"end line", lines, 600, 197, "100\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.EndLine, 100); }},
      {"start row", region, 600, 215, "5\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.StartRowPixel, 5); }},
      {"end row", region, 600, 230, "6\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.EndRowPixel, 6); }},
      {"start col", region, 600, 245, "7\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.StartColPixel, 7); }},
      {"end col", region, 600, 260, "8\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.EndColPixel, 8); }},
      {"quality", none, 615, 98, "5", nullptr, [](const TCommand& c) { EXPECT_EQ(c.Quality, 5); }},
      {"rays", v2aa, 615, 130, "4", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.RaysNumber, 4); }},
      {"clock", [](TCommand& c) { c.Clock = 1; }, 400, 180, "12.5\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.ClockValue, 12.5f); }},
      {"anti-alias", v2aa, 580, 115, "1.5\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.AntiAliasingValue, 1.5f); }},
      {"jitter", v2aa, 580, 145, ".5\r", nullptr,
       [](const TCommand& c) { EXPECT_EQ(c.JitterValue, 0.5f); }},
      {"output name", none, 300, 245, "pic\r", nullptr,
       [](const TCommand& c) { EXPECT_STREQ(c.OutputFileName, "PIC.TGA"); }},
      {"output path dialog", [](TCommand& c) { c.InputFileNamePath = "C:\\SCENES"; }, 300, 262,
       nullptr,
       [](testsupport::TimelineBackend& b, uint64_t t) {
         b.Click(t, 378, 132);   // choice 2: the scene file's directory
         // The second click comes 400 later so that the choice is made before the dialog is
         // confirmed; both are queued in advance because the dialog runs inside CommandLineCheck.
         b.Click(t + 400, 320, 215);  // USE NOW
       },
       [](const TCommand& c) { EXPECT_STREQ(c.OutputFileNamePath, "C:\\SCENES"); }},
  };
  for (const LineCase& k : opens) {
    SCOPED_TRACE(k.name);
    Fresh(k.setup);
    // Read after Fresh and set 100 ahead, so the input arrives once the editor is already waiting
    // for it.
    const uint64_t t = Now() + 100;
    if (k.typed) Keys(t, k.typed);
    if (k.more) k.more(*backend_, t);
    PressAt(k.x, k.y);
    CommandLineCheck();
    k.expect(Command);
    // An edit counts as one change however much input it took: the path dialog needs two clicks
    // and still gives 1.
    EXPECT_EQ(Command.CommandChangesMade, 1);
  }

  // The same boxes with their switch off: no editor, no frame, nothing drawn.
  const struct {
    const char* name;
    Prepare setup;
    int x, y;
  } closed[] = {
      {"display off", [](TCommand& c) { c.DisplayOn = 0; }, 400, 98},
      {"slabs off", none, 600, 160},
      {"slabs under 1.0",
       [](TCommand& c) {
         c.VersionNum = 1;
         // The switch is on here, so only the version can keep the box closed. The other under 1.0
         // cases are built the same way.
         c.BoundingSlabs = 1;
       },
       600, 160},
      {"start line off", none, 600, 180},
      {"end line off", none, 600, 197},
      {"start row off", none, 600, 215},
      {"end col under 1.0",
       [](TCommand& c) {
         c.VersionNum = 1;
         c.RowsAndCols = 1;
       },
       600, 260},
      {"rays, anti-alias off", none, 615, 130},
      {"rays under 1.0",
       [](TCommand& c) {
         c.VersionNum = 1;
         c.AntiAliasing = 1;
       },
       615, 130},
      {"clock off", none, 400, 180},
      {"anti-alias off", none, 580, 115},
      {"jitter, anti-alias off", none, 580, 145},
      {"output name off", [](TCommand& c) { c.OutputFile = 0; }, 300, 245},
      {"output path off", [](TCommand& c) { c.OutputFile = 0; }, 300, 262},
      {"unconfigured user button", none, 500, 340},
      {"unconfigured user button 4", none, 628, 438},
      {"gap under the batch runner", none, 500, 326},
  };
  for (const auto& k : closed) {
    SCOPED_TRACE(k.name);
    Fresh(k.setup);
    Keys(Now() + 100, "1\r");  // would reach an editor that opened
    const std::vector<uint8_t> before = testsupport::Pixels();
    const uint64_t t0 = Now();
    PressAt(k.x, k.y);
    CommandLineCheck();
    // The clock moves on when something waits, so an unchanged time rules out both an open editor
    // and the pause of a pressed button.
    EXPECT_EQ(Now(), t0) << "something waited for input or showed a pressed button";
    EXPECT_TRUE(testsupport::Pixels() == before) << "something was drawn";
    EXPECT_EQ(Command.CommandChangesMade, 0);
    // The two events are the '1' and the '\r' queued above. Dropping them also keeps them from
    // reaching the next case.
    EXPECT_EQ(backend_->DropPending(), 2u) << "no editor took the keys";
  }
}

TEST_F(DispatchTest, ButtonsOfTheFormShowTheirPressedLook) {
  // The user button pressed below needs an entry; an unconfigured one shows no pressed look, as
  // the closed cases above check.
  FileMan.User2 = "PAINT";
  const struct {
    int x, y;
    int close_x, close_y;  // what ends the window the button opens (0: none)
  } buttons[] = {{450, 280, 210, 347},  // the include viewer, left with O.K.
                 {627, 325, 300, 395},  // the batch runner, left with O.K.
                 {500, 360, 0, 0},
                 {448, 328 + 28, 0, 0}};
  for (const auto& k : buttons) {
    Fresh([](TCommand&) {});
    const uint64_t t0 = Now();
    // The closing click must be queued before the dispatch, which does not return while the window
    // is open. At 1000 it falls well after the 250 of the pressed look.
    if (k.close_x != 0) backend_->Click(t0 + 1000, k.close_x, k.close_y);
    PressAt(k.x, k.y);
    CommandLineCheck();
    // Only a lower bound, because the buttons that open a window stay inside the call until the
    // click at 1000.
    EXPECT_GE(Now(), t0 + 250) << k.x << "," << k.y;
  }
}

// --- Page arrows and the button grid ---

TEST_F(DispatchTest, PageArrowsTurnOnlyWithinTheList) {
  // This is the index of the last page, not a count: with 1 there are pages 0 and 1, and the right
  // arrow does nothing on page 1.
  FileMan.NumOfPages = 1;
  // Covers the list area with colour 5 as a marker. If the list is redrawn the marker disappears,
  // which is how a redraw is told from a press that did nothing.
  auto paintList = [] {
    platform::setfillstyle(platform::SOLID_FILL, 5);
    platform::bar(12, 92, 247, 382);
  };
  struct {
    int16_t page;
    int x;
    int16_t want;
    bool redrawn;
  } cases[] = {{0, 50, 0, false}, {0, 200, 1, true}, {1, 200, 1, false}, {1, 12, 0, true}};
  for (const auto& k : cases) {
    FileMan.CurrentPage = k.page;
    // Painted again for each case, since a page turn in an earlier case has already wiped the
    // marker.
    paintList();
    PressAt(k.x, 390);
    FileCheck();
    EXPECT_EQ(FileMan.CurrentPage, k.want);
    // The sampled point lies inside the marker bar, which spans x 12 to 247 and y 92 to 382.
    EXPECT_EQ(PixelAt(240, 380) != 5, k.redrawn);
  }
}

TEST_F(DispatchTest, ExitEndsAtOnceWithoutConfigurationChanges) {
  // Fresh left ConfigChangesMade at 0, so no prompt is expected and no answer is queued.
  PressAt(220, 430);
  FileCheck();
  EXPECT_EQ(Quit, 1);
  EXPECT_EQ(TrueExit, 1);
}

TEST_F(DispatchTest, ExitWithConfigurationChangesGoesThroughThePrompt) {
  struct {
    int x;  // the answer clicked
    int16_t quit;
  } cases[] = {{430, 0}, {345, 1}};  // CANCEL, NO
  for (const auto& k : cases) {
    Quit = 0;
    // Set again for each answer so that the prompt appears both times. CANCEL must leave Quit at
    // 0, while NO still quits.
    Command.ConfigChangesMade = 1;
    backend_->Click(Now() + 500, k.x, 270);
    PressAt(248, 438);
    FileCheck();
    EXPECT_EQ(Quit, k.quit);
  }
}

TEST_F(DispatchTest, NewResetsTheSetWhateverTheAnswer) {
  // "NO": nothing saved, the set back to its defaults.
  Command.Height = 200;
  // Assigning Height directly does not count as a change, so the counter is set by hand to bring
  // up the prompt.
  Command.CommandChangesMade = 1;
  backend_->Click(Now() + 500, 368, 270);
  PressAt(40, 408);
  FileCheck();
  EXPECT_EQ(Command.Height, 480);
  EXPECT_EQ(Command.CommandChangesMade, 0);
  EXPECT_FALSE(std::filesystem::exists(home_.file("POV/DEFAULT.DEF")));

  // "YES": the changed set is saved first.
  Command.Height = 200;
  Command.CommandChangesMade = 1;
  backend_->Click(Now() + 500, 290, 270);
  PressAt(11, 399);
  FileCheck();
  EXPECT_EQ(Command.Height, 480);
  const std::string def = testsupport::ReadFile(home_.file("POV/DEFAULT.DEF"));
  // The file holds 200 while the option set is already back at 480, which shows that the save ran
  // before the reset. The spaces around the text keep +H2000 from matching.
  EXPECT_NE(def.find(" +H200 "), std::string::npos) << def;

  // Without changes there is no prompt (nothing to click would end the test).
  Command.Height = 300;
  PressAt(40, 408);
  FileCheck();
  EXPECT_EQ(Command.Height, 480);
}

TEST_F(DispatchTest, SaveWritesTheOptionFile) {
  Command.Height = 200;
  Command.AntiAliasing = 1;
  Command.CommandChangesMade = 1;
  PressAt(100, 408);
  FileCheck();
  EXPECT_EQ(Command.CommandChangesMade, 0);
  const std::string def = testsupport::ReadFile(home_.file("POV/DEFAULT.DEF"));
  EXPECT_NE(def.find(" +H200 "), std::string::npos) << def;
  // The threshold is written without a leading zero and with seven decimals, so the default 0.3
  // appears as .3000000.
  EXPECT_NE(def.find(" +A.3000000 "), std::string::npos) << def;
}

TEST_F(DispatchTest, SaveAsOpensItsDialog) {
  // Cancelling must leave the file name as it was and write nothing.
  backend_->Click(Now() + 500, 385, 225);  // CANCEL of the dialog
  PressAt(100, 430);
  FileCheck();
  EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF");
  EXPECT_FALSE(std::filesystem::exists(home_.file("POV/DEFAULT.DEF")));
}

// The gap cases press between the columns (x 71 and 130), between the rows (y 418) and between the
// page arrows, where no button may react.
TEST_F(DispatchTest, GridButtonsAndGaps) {
  const struct {
    const char* name;
    int x, y;
    bool pressed;   // shows the pressed look (250 ms)
    bool launches;  // ends the main loop for a launch
  } cases[] = {
      {"load", 40, 430, true, false},       {"run pov", 160, 430, true, true},
      {"edit", 160, 408, true, true},       {"help", 220, 408, true, false},
      {"gap x 71", 71, 408, false, false},  {"gap x 130", 130, 408, false, false},
      {"gap y 418", 40, 418, false, false}, {"arrow row", 125, 390, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A launching case leaves Quit at 1 and TrueExit at 0, so both are reset before each press.
    Quit = 0;
    TrueExit = 1;
    const uint64_t t0 = Now();
    const std::vector<uint8_t> before = testsupport::Pixels();
    // HELP starts the help mode, which a right click ends.
    if (std::string_view(k.name) == "help") backend_->Click(t0 + 1000, 600, 200, 1);
    PressAt(k.x, k.y);
    FileCheck();
    // Checked in both directions: a button must hold its pressed look for at least 250, and a
    // press in a gap must take less than that.
    EXPECT_EQ(Now() >= t0 + 250, k.pressed);
    if (!k.pressed) {
      EXPECT_TRUE(testsupport::Pixels() == before);
    }
    EXPECT_EQ(Quit, k.launches ? 1 : 0);
    // TrueExit tells the two ways out of the main loop apart: a launch sets it to 0, whereas EXIT
    // leaves it at 1.
    EXPECT_EQ(TrueExit, k.launches ? 0 : 1);
  }
  Quit = 0;
  TrueExit = 1;
}

}  // namespace
