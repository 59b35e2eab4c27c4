// The pull-down menus: each item reaching its action (one table a menu), the
// grey items, the keep-open rectangles and the right button, and "VIEW LAST
// OUTPUT".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::DifferingOutsideStatusLine;
using testsupport::OptionFileText;
using testsupport::PixelAt;
using testsupport::PopupAt;
using testsupport::SnapForLook;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Drives the pull-down menus by a timetable. A test puts clicks, keys and looks at the screen on
// the backend's clock, then calls a menu, which runs its own loop and returns only when one of
// those inputs ends it. All input therefore has to be scheduled before the call, and whatever must
// be seen while a menu is open has to be read by a scheduled action. What remains afterwards is
// checked in the globals Command, FileMan, Display, Quit and TrueExit, in the files of the home
// drive and in the pixels.
int CountColour(int l, int t, int r, int b, int colour) {
  int n = 0;
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++) n += PixelAt(x, y) == colour;
  return n;
}

// Builds the main screen over a small home drive without running the main loop, so a test can call
// a menu directly. The helpers are public because the functions in the tables are not members and
// reach the fixture through a MenuTest reference.
class MenuTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    // The two files differ in size, so Command.Width tells which one was loaded: 320 for A.DEF,
    // 100 for B.DEF.
    WriteFile(home_.file("POV/A.DEF"), OptionFileText("+W320 +H200"));
    WriteFile(home_.file("POV/B.DEF"), OptionFileText("+W100 +H80"));
    WriteFile(home_.file("POV/S.PTH"), "");
    // Ten lines, with only the first and the tenth filled, so a loader that loses count of the
    // blanks is caught. The file of the same name in C:\POV is empty: finding C:\SET after a load
    // shows that the system directory's copy was read.
    WriteFile(home_.file("VEXDRAL/S.PTH"), "C:\\SET\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nC:\\TEN\r\n");
    // Drive 2 is C:, counted from 0. It is made current before the file window is painted.
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    FileMan.NDrives = static_cast<uint16_t>(platform::dos_logical_drives());
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.InputFileNamePath = "C:\\POV";
    Display.Screen();
    Command.ShowMenu();
    FileMan.PaintFileWindow();
  }

 public:
  // Makes a listed file the current one, as a click in the file window would. The window list must
  // already be filled; a name that is not in it leaves CurrentFile as it was, and nothing reports
  // that.
  void Select(const char* entry) {
    for (int i = 0; i < kPageEntries; i++) {
      if (WindowList[i].FileName == entry) FileMan.CurrentFile = static_cast<int16_t>(i);
    }
  }
  std::string Own(const std::string& name) { return home_.file("VEXDRAL/" + name); }
  std::string Pov(const std::string& name) { return home_.file("POV/" + name); }
};

// One item of a menu: where to click, how its action shows and is left.
struct Row {
  const char* item;
  int x, y;                    // a place in its box
  // Called for each row without a test for an empty function, as check is too, so a row with
  // nothing to prepare passes Nothing().
  std::function<void(MenuTest&)> prepare;
  // Only windowX is tested against 0, so a window at the left edge of the screen could not be
  // looked for.
  int windowX = 0, windowY = 0;  // the window the action opens (0: none looked for)
  // May be null, for items whose action ends without further input.
  std::function<void(testsupport::TimelineBackend*, uint64_t)> leave;  // input that closes it
  std::function<void(MenuTest&)> check;
};

// Returns the click instead of scheduling it, because the time is known only when RunRows reaches
// the row. The place is captured by value, as the function outlives this call.
auto Press(int x, int y) {
  return [x, y](testsupport::TimelineBackend* b, uint64_t t) { b->Click(t, x, y); };
}
// Both functions copy the code: the inner one runs from the backend's clock, long after the outer
// one has returned.
auto Key(int code) {
  return [code](testsupport::TimelineBackend* b, uint64_t t) {
    b->At(t, [code] { platform::key_input(code); });
  };
}
auto Nothing() { return [](MenuTest&) {}; }

// Opens the menu, clicks the row's item, looks for its window and leaves it.
template <typename Open>
void RunRows(MenuTest& test, testsupport::TimelineBackend*& backend, const std::vector<Row>& rows,
             Open open, std::function<void()> fresh) {
  // Each row runs on the same timetable from its own start: item clicked at 300, window looked for
  // at 900, closing input at 1000. The look has to fall between the two clicks. The backend comes
  // in as a reference to the fixture's pointer, so that a backend replaced by fresh() is the one
  // used here.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.item);
    fresh();
    r.prepare(test);
    // Read after fresh() and prepare, since the times below count from the clock as it stands when
    // the menu opens.
    const uint64_t t0 = backend->clock;
    bool opened = false;
    if (r.windowX != 0) {
      // The window must be absent beforehand, or finding it later would prove nothing.
      EXPECT_FALSE(PopupAt(r.windowX, r.windowY)) << r.item;
      backend->At(t0 + 900, [&opened, &r] { opened = PopupAt(r.windowX, r.windowY); });
    }
    backend->Click(t0 + 300, r.x, r.y);
    if (r.leave) r.leave(backend, t0 + 1000);
    // Blocks until the menu and any dialog it opens are done. The scheduled functions run inside
    // this call, so their references to opened and r are still valid.
    open();
    if (r.windowX != 0) {
      EXPECT_TRUE(opened) << ": its window opens";
    }
    r.check(test);
  }
}

TEST_F(MenuTest, EveryItemOfOptionsReachesItsAction) {
  // The clicks fall in the middle of each text: "RUN POV" is written at y 65 and is 8 pixels high,
  // so its row clicks at y 69.
  const std::vector<Row> rows = {
      {"RUN POV", 100, 69, Nothing(), 0, 0, nullptr,
       [](MenuTest& t) {
         EXPECT_EQ(Quit, 1);
         // Quit with TrueExit at 0 is a launch: the main loop ends but leaves E.BAT as written, so
         // that the command in it can run.
         EXPECT_EQ(TrueExit, 0);
         EXPECT_NE(ReadFile(t.Own("E.BAT")).find("POVRAY.EXE DEFAULT.DEF"), std::string::npos);
       }},
      {"EDIT", 100, 89, Nothing(), 0, 0, nullptr,
       [](MenuTest& t) {
         EXPECT_EQ(Quit, 1);
         EXPECT_NE(ReadFile(t.Own("E.BAT")).find("Edit OBJECT.POV"), std::string::npos);
       }},
      {"VIEW INCLUDES", 100, 104, Nothing(), 0, 0, Press(210, 347),
       [](MenuTest&) { EXPECT_EQ(Quit, 0); }},
      {"BATCH RUNNER", 100, 119, Nothing(), 0, 0, Press(400, 395),
       [](MenuTest&) { EXPECT_EQ(Quit, 0); }},
      {"HEIGHT & WIDTH", 100, 139, Nothing(), 100, 80, Key(27),
       [](MenuTest&) { EXPECT_EQ(Command.Width, 640); }},
      {"PALETTE TYPE", 100, 154, Nothing(), 100, 80, Press(290, 215),
       [](MenuTest&) { EXPECT_EQ(Command.PalletType, 1); }},
      {"BUFFER SIZE", 100, 169, Nothing(), 200, 80, Key(27),
       [](MenuTest&) { EXPECT_EQ(Command.Buffer, 0); }},
      {"OUTPUT FILE TYPE", 100, 184, Nothing(), 100, 80, Press(290, 180),
       [](MenuTest&) { EXPECT_EQ(Command.OutputFileType, 1); }},
      {"OUTPUT FILE PATH", 100, 199, Nothing(), 100, 100, Press(470, 215),
       [](MenuTest&) { EXPECT_EQ(FileMan.DefaultOutput, 1); }},
      {"NUMBER OF SYMBOLS", 100, 214, Nothing(), 200, 80, Key(27),
       [](MenuTest&) { EXPECT_EQ(Command.Symbols, 1000); }},
      {"CHANGE POV VERSION", 100, 229, Nothing(), 0, 0, nullptr,
       [](MenuTest&) {
         // The item flips between versions 2 and 1, and the flip counts as a change to the option
         // set.
         EXPECT_EQ(Command.VersionNum, 1);
         EXPECT_EQ(Command.CommandChangesMade, 1);
       }},
  };
  // Each row gets a fresh system, as Quit or a changed option from one row would spoil the checks
  // of the next.
  RunRows(*this, backend_, rows, [] { Command.OptionsMenu(); }, [this] { FreshSystem(); });
}

TEST_F(MenuTest, ViewLastOutputShowsTheKeptTextScreenUntilAKey) {
  // The text screen as the system found it at its start.
  for (int i = 0; i < 4000; i += 2) {
    Display.TextBuffer[i] = ' ';
    Display.TextBuffer[i + 1] = 7;
  }
  const char* said = "POV-Ray finished";
  // Writes characters only, from column 0 of row 3 counted from 0. The first goes to byte 2 * 240
  // = 480, which is textscreen_line(4), as that call counts from 1.
  for (std::size_t i = 0; i < std::strlen(said); i++) Display.TextBuffer[2 * (80 * 3 + i)] = said[i];
  // With the real text screen blank, the text seen later can have come only from TextBuffer.
  platform::textscreen_clear();
  const std::vector<uint8_t> before = testsupport::Pixels();

  bool textMode = false;
  std::string line4;
  const uint64_t t0 = backend_->clock;
  backend_->Click(t0 + 300, 100, 249);
  // Looks before the key at 1000 brings the graphics back.
  backend_->At(t0 + 900, [&] {
    textMode = !platform::ingraphmode();
    line4 = platform::textscreen_line(4);
  });
  backend_->At(t0 + 1000, [] { platform::key_input('x'); });
  Command.OptionsMenu();
  EXPECT_TRUE(textMode);
  EXPECT_EQ(line4.rfind(said, 0), 0u) << line4;
  EXPECT_TRUE(platform::ingraphmode());
  EXPECT_EQ(DifferingOutsideStatusLine(testsupport::Pixels(), before), 0) << "the screen is painted again";
  // A key left in the buffer would be read by whatever asks for one next.
  EXPECT_FALSE(platform::kbhit()) << "the key is taken";
}

TEST_F(MenuTest, GreyItemsOfOptionsDoNothing) {
  struct Case {
    int real, version;
    bool versionGrey, symbolsGrey;
  } cases[] = {{2, 2, false, false}, {2, 1, false, true}, {1, 1, true, true}};
  // RealVersion 1 greys both items, as there is no second version to change to; with RealVersion
  // 2, choosing version 1 greys only the number of symbols.
  for (const Case& c : cases) {
    FreshSystem();
    Command.RealVersion = static_cast<int16_t>(c.real);
    Command.VersionNum = static_cast<int16_t>(c.version);
    // How the two items look, and what a click on each does.
    int greyVersion = 0, greySymbols = 0, litVersion = 0, litSymbols = 0;
    uint64_t t0 = backend_->clock;
    backend_->At(t0 + 200, [&] {
      // "NUMBER OF SYMBOLS" has 17 characters of 8 pixels, and rows 210 to 217 are the height of
      // its text. The item below it has 18 characters.
      greySymbols = CountColour(75, 210, 75 + 17 * 8, 217, 8);
      litSymbols = CountColour(75, 210, 75 + 17 * 8, 217, Display.MColor1);
      greyVersion = CountColour(75, 225, 75 + 18 * 8, 232, 8);
      litVersion = CountColour(75, 225, 75 + 18 * 8, 232, Display.MColor1);
      if (c.real == 1) SnapForLook("menu-options-pov1");
    });
    backend_->Click(t0 + 300, 100, 214);  // NUMBER OF SYMBOLS
    bool symbolsDialog = false;
    backend_->At(t0 + 900, [&] { symbolsDialog = PopupAt(200, 80); });
    backend_->At(t0 + 1000, [] { platform::key_input(27); });
    // A click on the grey item ends the menu at once, which leaves the look and the Esc key still
    // waiting. They are dropped below, or they would go off during the second run of the menu.
    Command.OptionsMenu();
    // The look and the answer to the dialog run only where it opens.
    EXPECT_EQ(backend_->DropPending(), c.symbolsGrey ? 2u : 0u) << c.real << c.version;
    EXPECT_EQ(symbolsDialog, !c.symbolsGrey) << c.real << c.version;
    EXPECT_EQ(greySymbols > 0, c.symbolsGrey) << c.real << c.version;
    EXPECT_EQ(litSymbols > 0, !c.symbolsGrey) << c.real << c.version;
    EXPECT_EQ(greyVersion > 0, c.versionGrey) << c.real << c.version;
    EXPECT_EQ(litVersion > 0, !c.versionGrey) << c.real << c.version;

    // The clock moved on during the first run, so the second one counts from a new start.
    t0 = backend_->clock;
    backend_->Click(t0 + 300, 100, 229);  // CHANGE POV VERSION
    Command.OptionsMenu();
    // 3 - version swaps 1 and 2; a grey item must leave the number alone.
    EXPECT_EQ(Command.VersionNum, c.versionGrey ? c.version : 3 - c.version) << c.real << c.version;
  }
}

TEST_F(MenuTest, EveryItemOfFilesReachesItsAction) {
  // One slot for each way an entry can turn out: option files that exist (1 and 4), another
  // extension (2), empty (3) and an option file missing from the disk (5).
  auto history = [](MenuTest&) {
    FileMan.Last1 = "A.DEF";
    FileMan.Last2 = "X.POV";
    FileMan.Last3 = "";
    FileMan.Last4 = "B.DEF";
    FileMan.Last5 = "GONE.DEF";
  };
  // 800 is neither the default 640 nor the width in A.DEF or B.DEF, so finding it shows that the
  // set was neither loaded over nor put back to its defaults.
  auto unchanged = [](MenuTest&) {
    EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF");
    EXPECT_EQ(Command.Width, 800);
  };
  // Changes the width but leaves CommandChangesMade alone; the row for NEW sets both because it is
  // about the question asked first.
  auto changed = [](MenuTest&) {
    Command.Width = 800;
  };
  const std::vector<Row> rows = {
      {"NEW with changes asks first", 60, 69,
       [](MenuTest&) {
         Command.Width = 800;
         Command.CommandChangesMade = 1;
       },
       215, 217, Press(360, 270),
       [](MenuTest& t) {
         // The options are back at their defaults, and the missing file below shows that the
         // answer clicked did not save the old set.
         EXPECT_EQ(Command.Width, 640);
         EXPECT_EQ(Command.CommandChangesMade, 0);
         EXPECT_FALSE(fs::exists(t.Pov("DEFAULT.DEF")));
       }},
      {"LOAD", 60, 84, [](MenuTest& t) { t.Select("A.DEF"); }, 0, 0, nullptr,
       [](MenuTest&) {
         EXPECT_STREQ(Command.DefFileName, "A.DEF");
         EXPECT_EQ(Command.Width, 320);
       }},
      {"SAVE", 60, 99, changed, 0, 0, nullptr,
       [](MenuTest& t) {
         EXPECT_NE(ReadFile(t.Pov("DEFAULT.DEF")).find("+W800"), std::string::npos);
       }},
      {"SAVE AS", 60, 114, Nothing(), 200, 120, Press(380, 225),
       [](MenuTest& t) { EXPECT_FALSE(fs::exists(t.Pov("DEFAULT.DEF"))); }},
      {"EXIT", 60, 134, Nothing(), 0, 0, nullptr,
       [](MenuTest&) {
         EXPECT_EQ(Quit, 1);
         // Unlike a launch, EXIT sets TrueExit as well, which makes the end final.
         EXPECT_EQ(TrueExit, 1);
       }},
      {"EXIT with configuration changes asks first", 60, 134,
       [](MenuTest&) { Command.ConfigChangesMade = 1; }, 215, 217, Press(420, 270),
       [](MenuTest&) { EXPECT_EQ(Quit, 0) << "\"CANCEL\" keeps the system running"; }},
      {"1: an option file", 60, 154,
       [=](MenuTest& t) {
         history(t);
         changed(t);
       },
       0, 0, nullptr,
       [](MenuTest&) {
         EXPECT_STREQ(Command.DefFileName, "A.DEF");
         EXPECT_EQ(Command.Width, 320);
       }},
      {"2: not an option file", 60, 169,
       [=](MenuTest& t) {
         history(t);
         changed(t);
       },
       0, 0, nullptr, unchanged},
      {"3: empty", 60, 184,
       [=](MenuTest& t) {
         history(t);
         changed(t);
       },
       0, 0, nullptr, unchanged},
      {"4: an option file", 60, 199,
       [=](MenuTest& t) {
         history(t);
         changed(t);
       },
       0, 0, nullptr,
       [](MenuTest&) {
         EXPECT_STREQ(Command.DefFileName, "B.DEF");
         EXPECT_EQ(Command.Width, 100);
       }},
      {"5: an option file no longer there is told, and the set stays", 60, 214,
       [=](MenuTest& t) {
         history(t);
         changed(t);
       },
       220, 210, Press(340, 280), unchanged},
  };
  RunRows(*this, backend_, rows, [] { Command.FilesMenu(); }, [this] { FreshSystem(); });
}

TEST_F(MenuTest, EveryItemOfConfigReachesItsAction) {
  const std::vector<Row> rows = {
      {"PROGRAM LOCATIONS", 200, 69, Nothing(), 100, 100, Press(410, 216),
       [](MenuTest&) { EXPECT_STREQ(FileMan.POVExePath, "C:\\POV"); }},
      {"SAVE CONFIGURATION", 200, 84, Nothing(), 0, 0, nullptr,
       [](MenuTest& t) {
         // Compares only the start of the file: the format line, the system directory and
         // POV-Ray's directory, in that order.
         EXPECT_EQ(ReadFile(t.Own("VEXDRAL.CFG")).rfind("VER1.3\r\nC:\\VEXDRAL\r\nC:\\POV\r\n", 0), 0u);
       }},
      {"POV VERSION", 200, 99, Nothing(), 100, 80, Press(290, 165),
       [](MenuTest&) { EXPECT_EQ(Command.RealVersion, 2); }},
      {"SAVE LIBRARY PATHS", 200, 114, Nothing(), 200, 120, Press(270, 225),
       [](MenuTest& t) {
         // Ten empty lines, one for each library path, as none is set. Blank paths must still be
         // written because a path is known only by its line number.
         EXPECT_EQ(ReadFile(t.Own("DEFAULT.PTH")), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
       }},
      {"LOAD LIBRARY PATHS", 200, 129, [](MenuTest& t) { t.Select("S.PTH"); }, 0, 0, nullptr,
       [](MenuTest&) {
         EXPECT_STREQ(Command.LibraryPath1, "C:\\SET");
         EXPECT_STREQ(Command.LibraryPath10, "C:\\TEN");
         EXPECT_STREQ(FileMan.LibraryPathsFileName, "S.PTH");
         // Library paths belong to the option set, so loading them marks it as changed.
         EXPECT_EQ(Command.CommandChangesMade, 1);
         // The fields show the paths.
         EXPECT_GT(CountColour(286, 303, 440, 311, Display.FColor1), 0);
       }},
      {"LOAD LIBRARY PATHS with nothing selected", 200, 129, Nothing(), 0, 0, nullptr,
       [](MenuTest&) {
         // With no file selected the paths end up empty under the default name, and this too is
         // marked as a change.
         EXPECT_STREQ(Command.LibraryPath1, "");
         EXPECT_STREQ(FileMan.LibraryPathsFileName, "DEFAULT.PTH");
         EXPECT_EQ(Command.CommandChangesMade, 1);
       }},
      {"COLORS", 200, 149, Nothing(), 0, 0, Press(400, 300),
       [](MenuTest&) { EXPECT_EQ(Display.MColor1, 11); }},
  };
  RunRows(*this, backend_, rows, [] { Command.ConfigMenu(); }, [this] { FreshSystem(); });
}

// This menu differs from the other three: the right button does not close it, nor does a press
// outside it, so the only way out here is through "ABOUT".
TEST_F(MenuTest, HelpStaysOpenUntilAboutAndItsOk) {
  bool open1 = false, open2 = false, about = false;
  const uint64_t t0 = backend_->clock;
  backend_->At(t0 + 200, [] { SnapForLook("menu-help"); });
  backend_->Click(t0 + 300, 600, 470, 1);  // the right button: nothing
  // Taken after the right click and before the two left ones, so a failure tells which kind of
  // press closed the menu.
  backend_->At(t0 + 600, [&] { open1 = PopupAt(551, 55); });
  backend_->Click(t0 + 700, 300, 300);  // a left press elsewhere: nothing
  backend_->Click(t0 + 800, 600, 80);   // in the menu beside its item: nothing
  backend_->At(t0 + 1100, [&] { open2 = PopupAt(551, 55); });
  backend_->Click(t0 + 1200, 580, 68);  // "ABOUT"
  backend_->At(t0 + 1600, [&] {
    about = PopupAt(220, 217);
    SnapForLook("about");
  });
  backend_->Click(t0 + 1700, 340, 370);  // its "O.K."
  // The input above is only scheduled so far, so this is still the screen without a menu.
  const std::vector<uint8_t> before = testsupport::Pixels();
  Command.HelpMenu();
  EXPECT_TRUE(open1);
  EXPECT_TRUE(open2);
  EXPECT_TRUE(about);
  EXPECT_EQ(DifferingOutsideStatusLine(testsupport::Pixels(), before), 0);
}

TEST_F(MenuTest, TheRightButtonClosesFilesOptionsAndConfigWithoutAnAction) {
  FileMan.Last1 = "SCENE.DEF";
  FileMan.Last2 = "OTHER.DEF";
  // One picture serves all three menus, since each has to leave the screen as it found it.
  const std::vector<uint8_t> before = testsupport::Pixels();
  const struct {
    const char* name;
    void (TCommand::*open)();
    int x, y;  // the window's corner
  } menus[] = {{"menu-files", &TCommand::FilesMenu, 10, 55},
               {"menu-options", &TCommand::OptionsMenu, 65, 55},
               {"menu-config", &TCommand::ConfigMenu, 125, 55}};
  for (const auto& m : menus) {
    bool open = false;
    const uint64_t t0 = backend_->clock;
    // Without this look, a menu that returned at once without opening would pass the checks below.
    backend_->At(t0 + 200, [&] {
      open = PopupAt(m.x, m.y);
      SnapForLook(m.name);
    });
    backend_->Click(t0 + 300, 100, 100, 1);  // over an item
    (Command.*m.open)();
    EXPECT_TRUE(open) << m.name;
    EXPECT_EQ(DifferingOutsideStatusLine(testsupport::Pixels(), before), 0) << m.name;
    EXPECT_EQ(Quit, 0) << m.name;
    EXPECT_EQ(Command.CommandChangesMade, 0) << m.name;
  }
}

TEST_F(MenuTest, PressesOnNoItemKeepAMenuOpenOnlyInsideItsKeepOpenRectangle) {
  // The keep-open rectangle is not the window itself. OPTIONS spans x 65 to 233, yet a press at x
  // 231 keeps it open at y 65 and closes it at y 195.
  struct Case {
    const char* what;
    void (TCommand::*open)();
    int menuX;           // the corner of its window, at y 55
    int keepX, keepY;    // a press there keeps the menu open
    int closeX, closeY;  // a press there closes it without an action
  } cases[] = {
      {"OPTIONS: the separator at y 128, then y 250 beside the items", &TCommand::OptionsMenu,
       65, 150, 128, 231, 250},
      {"OPTIONS: beside RUN POV, then beside OUTPUT FILE PATH", &TCommand::OptionsMenu, 65, 231,
       65, 231, 195},
      {"FILES: the separator at y 122, then below the history", &TCommand::FilesMenu, 10, 60,
       122, 60, 225},
      {"FILES: beside LOAD, then beside 2:", &TCommand::FilesMenu, 10, 138, 84, 138, 169},
      {"CONFIG: the separator, then outside", &TCommand::ConfigMenu, 125, 200, 138, 300, 140},
      {"CONFIG: beside COLORS, then the menu bar", &TCommand::ConfigMenu, 125, 287, 149, 200,
       45},
  };
  const std::vector<uint8_t> before = testsupport::Pixels();
  for (const Case& c : cases) {
    bool open = false;
    const uint64_t t0 = backend_->clock;
    backend_->Click(t0 + 300, c.keepX, c.keepY);
    // Falls between the two presses, so it shows that the first one left the menu open.
    backend_->At(t0 + 600, [&] { open = PopupAt(c.menuX, 55); });
    backend_->Click(t0 + 700, c.closeX, c.closeY);
    (Command.*c.open)();
    EXPECT_TRUE(open) << c.what;
    EXPECT_EQ(DifferingOutsideStatusLine(testsupport::Pixels(), before), 0) << c.what;
    EXPECT_EQ(Quit, 0) << c.what;
    // The closing press must count as no choice at all: no file loaded, no option changed, no
    // exit.
    EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF") << c.what;
    EXPECT_EQ(Command.CommandChangesMade, 0) << c.what;
  }
}

// Each menu as it opens: its window, its separators and its items, each text
// at its place in its colour (grey: colour 8), drawn here the same way and
// compared pixel for pixel.
TEST_F(MenuTest, EachMenuOpensWithItsItemsAtTheirPlaces) {
  struct Text {
    int x, y;
    const char* text;
    bool grey = false;
  };
  struct Look {
    const char* name;
    void (TCommand::*open)();
    int real, version;  // RealVersion and VersionNum while it is open
    // Passed unchanged to DisplayWindow when the comparison picture is drawn.
    int x, y, length, height;
    int ruleLeft, ruleRight;
    std::vector<int> rules;
    std::vector<Text> texts;
  };
  const std::vector<Text> options = {
      {75, 65, "RUN POV"},        {75, 85, "EDIT"},           {75, 100, "VIEW INCLUDES"},
      {75, 115, "BATCH RUNNER"},  {75, 135, "HEIGHT & WIDTH"}, {75, 150, "PALETTE TYPE"},
      {75, 165, "BUFFER SIZE"},   {75, 180, "OUTPUT FILE TYPE"}, {75, 195, "OUTPUT FILE PATH"},
      {75, 210, "NUMBER OF SYMBOLS"}, {75, 225, "CHANGE POV VERSION"}, {75, 245, "VIEW LAST OUTPUT"},
  };
  // Takes the texts by value, so the shared list stays unmarked for the other looks. The numbers
  // are positions from 0: 9 is "NUMBER OF SYMBOLS" and 10 is "CHANGE POV VERSION".
  auto grey = [](std::vector<Text> texts, std::initializer_list<int> which) {
    for (int i : which) texts[i].grey = true;
    return texts;
  };
  const Look looks[] = {
      {"FILES", &TCommand::FilesMenu, 2, 2, 10, 55, 130, 172, 13, 136, {122, 142},
       {{18, 65, "NEW"}, {18, 80, "LOAD"}, {18, 95, "SAVE"}, {18, 110, "SAVE AS"},
        {18, 130, "EXIT"}, {18, 150, "1:"}, {38, 150, "A.DEF"}, {18, 165, "2:"},
        {38, 165, "X.POV"}, {18, 180, "3:"}, {18, 195, "4:"}, {38, 195, "B.DEF"},
        {18, 210, "5:"}, {38, 210, "GONE.DEF"}}},
      {"OPTIONS", &TCommand::OptionsMenu, 2, 2, 65, 55, 168, 205, 68, 229, {80, 128, 240}, options},
      {"OPTIONS for version 1 options", &TCommand::OptionsMenu, 2, 1, 65, 55, 168, 205, 68, 229,
       {80, 128, 240}, grey(options, {9})},
      {"OPTIONS with POV-Ray 1.0", &TCommand::OptionsMenu, 1, 1, 65, 55, 168, 205, 68, 229,
       {80, 128, 240}, grey(options, {9, 10})},
      {"CONFIG", &TCommand::ConfigMenu, 2, 2, 125, 55, 165, 103, 128, 286, {138},
       {{138, 65, "PROGRAM LOCATIONS"}, {138, 80, "SAVE CONFIGURATION"}, {138, 95, "POV VERSION"},
        {138, 110, "SAVE LIBRARY PATHS"}, {138, 125, "LOAD LIBRARY PATHS"}, {138, 145, "COLORS"}}},
      {"HELP", &TCommand::HelpMenu, 2, 2, 551, 55, 80, 30, 0, 0, {}, {{563, 65, "ABOUT"}}},
  };
  // Last3 is left out, so the expected menu has a bare "3:" with no name beside it.
  FileMan.Last1 = "A.DEF";
  FileMan.Last2 = "X.POV";
  FileMan.Last4 = "B.DEF";
  FileMan.Last5 = "GONE.DEF";
  for (const Look& l : looks) {
    Command.RealVersion = static_cast<int16_t>(l.real);
    Command.VersionNum = static_cast<int16_t>(l.version);
    // For OPTIONS this gives 65 + 168 + 3 = 236 and 55 + 205 + 3 = 263.
    const int right = l.x + l.length + 3, bottom = l.y + l.height + 3;  // with its shadow
    std::vector<uint8_t> shown;
    const uint64_t t0 = backend_->clock;
    // Copies the pixels out while the menu is up; the input that closes it starts at 300.
    backend_->At(t0 + 200, [&] { shown = testsupport::Region(testsupport::Pixels(), l.x, l.y, right, bottom); });
    // HELP ignores the right button, so it has to be left through its item and the box that opens.
    if (l.open == &TCommand::HelpMenu) {
      backend_->Click(t0 + 300, 580, 68);   // "ABOUT"
      backend_->Click(t0 + 700, 340, 370);  // its "O.K."
    } else {
      backend_->Click(t0 + 300, 600, 470, 1);
    }
    (Command.*l.open)();

    // The menu is closed by now, so the comparison picture can be drawn at the same place on the
    // same background. It must be closed again before the next look.
    TPopup p;
    p.DisplayWindow(l.x, l.y, l.length, l.height);
    platform::setcolor(Display.MColor4);
    for (int y : l.rules) platform::line(l.ruleLeft, y, l.ruleRight, y);
    for (const Text& t : l.texts) {
      platform::setcolor(t.grey ? 8 : Display.MColor1);
      platform::outtextxy(t.x, t.y, t.text);
    }
    const std::vector<uint8_t> want = testsupport::Region(testsupport::Pixels(), l.x, l.y, right, bottom);
    p.ClosePopup();
    // Compared as a plain truth value, so a failure prints the menu's name and not thousands of
    // pixel values.
    EXPECT_TRUE(shown == want) << l.name;
  }
}

TEST_F(MenuTest, HighlightMenuItemFillsInShadowAndWritesInMColor1) {
  // The first four numbers are the corners of the box, the next two the place of the text.
  Command.HighlightMenuItem(125, 64, 285, 75, 138, 65, "PROGRAMLOCATIONS");
  EXPECT_EQ(PixelAt(125, 64), Display.Shadow);
  // The far corner is filled too, so the right and bottom edges belong to the box.
  EXPECT_EQ(PixelAt(285, 75), Display.Shadow);
  EXPECT_GT(CountColour(138, 65, 138 + 16 * 8, 72, Display.MColor1), 0);
  // Columns 125 to 285 are 161 and rows 64 to 75 are 12. Text and shadow pixels together must fill
  // all 1932, which leaves no pixel of a third colour; the sum works only while the two colours
  // differ.
  EXPECT_EQ(CountColour(125, 64, 285, 75, Display.MColor1) + CountColour(125, 64, 285, 75, Display.Shadow),
            161 * 12);
}

}  // namespace
