// Program locations: the search for the program files, the first-use set-up,
// the dialog from the menu, "START.BAT", and the home that a first run lays
// out; and a whole first start of the real program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/batch.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "host/home.h"
#include "backends/png.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"


namespace {

namespace fs = std::filesystem;
using testsupport::Cwd;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Places of the dialogs.
constexpr int kFoundOk[2] = {320, 270};
// The pairs here are x, y in screen pixels, and Click passes them on as p[0] and p[1].
constexpr int kNotFoundOk[2] = {345, 270};
constexpr int kPovBox[2] = {300, 147};
constexpr int kOwnBox[2] = {300, 187};
constexpr int kDialogOk[2] = {230, 216};
// This button has one place and two roles: in the start-up load it ends the system with status 1,
// while in the dialog from the menu it cancels and puts back the old paths.
constexpr int kDialogSecond[2] = {410, 216};

// The dialogs are modal: LoadCFG and GetProgramLocations do not return until the dialog is closed.
// A test therefore queues its clicks and keys on the backend's clock first and makes the call
// last. Input queued after the call would come too late to close anything.
class FirstUseTest : public testsupport::SystemTest {
 protected:
  // The home must be mounted before the DOS calls can reach drive C:. POVRAY.EXE is put in place
  // here but VEXDRAL.EXE is not, so a test whose search has to find that program writes it itself.
  void SetUpFixture() override {
    home_.Mount();
    WriteFile(home_.file("POV/POVRAY.EXE"), "stand-in");
    platform::dos_chdir("C:\\VEXDRAL");
    t_ = backend_->clock;
  }
  // The time is an offset from t_, not an absolute clock value. The parameter is a reference to an
  // array of exactly two ints, so both the named places and a braced pair such as {500, 300} are
  // accepted. Button 1 is the right button.
  void Click(uint64_t at, const int (&p)[2], int button = 0) {
    backend_->Click(t_ + at, p[0], p[1], button);
  }
  // The text is captured by copy because the lambda runs later, inside the dialog, when a
  // temporary string of the caller is gone. Passing false for enter leaves the entry open, which
  // the tests of cancelling and of a full box need.
  void Type(uint64_t at, const std::string& text, bool enter = true) {
    backend_->At(t_ + at, [text, enter] {
      // The cast keeps a character above 127 from turning into a negative key code where char is
      // signed.
      for (char c : text) platform::key_input(static_cast<unsigned char>(c));
      if (enter) platform::key_input(13);
    });
  }
  // Runs the start-up load; the status of an exit, or -1 when it returned.
  int LoadCfg() {
    // An exit of the program arrives as a thrown ExitRequest. Catching it lets the test go on and
    // check the status together with the files and the screen left behind.
    try {
      FileMan.LoadCFG();
    } catch (const platform::ExitRequest& e) {
      return e.status;
    }
    return -1;
  }
  // The zero point of the schedule. A test that runs several dialogs in a row has to read the
  // clock again before the next round, or its offsets would lie in time that has already passed.
  uint64_t t_ = 0;
};

// Search is run from D:\WORK although the paths searched are on other drives, so that a search
// which fails to return to the old drive and directory shows up at once.
TEST_F(FirstUseTest, SearchFindsAnEntryOfADirectoryInAnyCase) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "");
  testsupport::TempDir other;
  platform::dos_mount('D', other.path());
  platform::dos_mkdir("D:\\WORK");
  // Drives are numbered from A: as 0, so 3 is D:, the drive mounted above.
  platform::setdisk(3);
  ASSERT_EQ(platform::dos_chdir("D:\\WORK"), 0);
  // The last entry is relative to the current directory of C:, which the fixture set to
  // C:\VEXDRAL. The first ".." reaches the root, the next two stay there, and "\POV" then leads to
  // C:\POV, so the program is found.
  struct Case {
    const char* path;
    const char* name;
    int want;
  } cases[] = {
      {"C:\\POV", "POVRAY.EXE", 1},
      {"c:\\pov", "povray.exe", 1},
      {"C:\\POV\\", "POVRAY.EXE", 1},
      {"C:\\", "POV", 1},                // directories count too
      {"C:\\VEXDRAL", "VEXDRAL.EXE", 1},
      {"C:\\VEXDRAL", "POVRAY.EXE", 0},
      {"C:\\POV", "POVRAY", 0},
      {"C:\\NOWHERE", "POVRAY.EXE", 0},
      {"C:\\POV\\POVRAY.EXE", "POVRAY.EXE", 0},  // a file is no directory
      {"J:\\POV", "POVRAY.EXE", 0},      // no drive J:
      {"A:\\", "POV", 0},                // no directory behind A:
      {"", "POVRAY.EXE", 0},
      {"C:..\\..\\..\\POV", "POVRAY.EXE", 1},  // never above the drive's root
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileMan.Search(c.path, c.name), c.want) << c.path << " " << c.name;
    // Checked after each search, found or not, because the failing cases (no such drive, no such
    // directory, a file in place of a directory) must restore the place as well.
    EXPECT_EQ(Cwd(), "D:\\WORK") << c.path;
    EXPECT_EQ(platform::getdisk(), 3) << c.path;
  }
}

// The drive and the directory of VexdralPath go on separate lines, in the letter case of the path:
// "c:\vexdral" gives "c:" and "cd\vexdral". For the root nothing is left after the backslash, so
// the line is just "cd\".
TEST_F(FirstUseTest, StartBatHasItsFiveLines) {
  struct Case {
    const char* own;
    const char* file;  // where it lands, in the drive
    const char* want;
  } cases[] = {
      {"C:\\VEXDRAL", "VEXDRAL/START.BAT", "@ECHO OFF\r\nC:\r\ncd\\VEXDRAL\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n"},
      {"c:\\vexdral", "VEXDRAL/START.BAT", "@ECHO OFF\r\nc:\r\ncd\\vexdral\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n"},
      {"C:\\", "START.BAT", "@ECHO OFF\r\nC:\r\ncd\\\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n"},
  };
  for (const Case& c : cases) {
    // Saving starts from a directory that is none of the targets. This shows both that the file
    // lands in the program's own directory and that the old directory is entered again afterwards.
    platform::dos_chdir("C:\\POV");
    FileMan.VexdralPath = c.own;
    FileMan.SaveStartBat();
    EXPECT_EQ(ReadFile(home_.file(c.file)), c.want) << c.own;
    EXPECT_EQ(Cwd(), "C:\\POV") << c.own;
  }
  // A directory that cannot be entered gets nothing, nor does any other; the
  // message box says so.
  fs::remove(home_.file("START.BAT"));
  // No test step creates this directory, so entering it fails. The START.BAT left in the root by
  // the third case was removed above; otherwise the check for a stray file there would fail
  // without cause.
  FileMan.VexdralPath = "C:\\MISSING";
  // Stays -1 if the callback never runs, so the colour check cannot pass by accident.
  int boxColour = -1;
  // The pixel is read at +100, while the box is still up; the click at +200 closes it. Capturing
  // by reference works because SaveStartBat returns after both have happened.
  backend_->At(backend_->clock + 100, [&] { boxColour = testsupport::PixelAt(230, 233); });
  backend_->Click(backend_->clock + 200, kNotFoundOk[0], kNotFoundOk[1]);  // its "O.K."
  FileMan.SaveStartBat();
  EXPECT_EQ(boxColour, Display.MColor2);
  EXPECT_FALSE(fs::exists(home_.file("START.BAT")));
  EXPECT_FALSE(fs::exists(home_.file("POV/START.BAT")));
}

// Four paths are saved and three reports are expected. "c:\moved" is reported in capitals, like
// the first path, and C:\MISSING gives a message box in place of a report.
TEST_F(FirstUseTest, StartBatTellsTheMachineWhereItIs) {
  std::vector<std::string> told;
  // The hook holds a reference to the local vector, so it has to be taken out again before the
  // test ends.
  platform::set_start_batch_hook([&told](const std::string& path) { told.push_back(path); });
  platform::dos_mkdir("C:\\MOVED");
  backend_->Click(backend_->clock + 200, kNotFoundOk[0], kNotFoundOk[1]);  // "COULD NOT SAVE"
  for (const char* own : {"C:\\MOVED", "c:\\moved", "C:\\", "C:\\MISSING"}) {
    FileMan.VexdralPath = own;
    FileMan.SaveStartBat();
  }
  platform::set_start_batch_hook(nullptr);
  // Each as the full DOS path of the file written; nothing for a file that
  // could not be written.
  EXPECT_EQ(told, (std::vector<std::string>{"C:\\MOVED\\START.BAT", "C:\\MOVED\\START.BAT",
                                            "C:\\START.BAT"}));
}

// The order of the input follows the dialogs: close the message about the found program, open the
// POV-Ray box, type, then press O.K. The gaps between the times put each step after the one before
// it has been handled.
TEST_F(FirstUseTest, TypingTheLocationSavesTheConfigurationAndStartBat) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  Click(500, kFoundOk);  // "FOUND: VEXDRAL.EXE"
  Click(1500, kPovBox);
  Type(2000, "c:\\pov");
  Click(3000, kDialogOk);
  EXPECT_EQ(LoadCfg(), -1);
  // The program's own path comes from the search and is the full DOS path in capitals, while the
  // POV-Ray path below keeps the letters that were typed.
  EXPECT_STREQ(FileMan.VexdralPath, "C:\\VEXDRAL");
  EXPECT_STREQ(FileMan.POVExePath, "c:\\pov") << "kept as typed";
  const std::string cfg = ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG"));
  // rfind with position 0 can match at the start of the text and nowhere else, so a result of 0
  // means that the file begins with these lines. What follows them is not compared here.
  EXPECT_EQ(cfg.rfind("VER1.3\r\nC:\\VEXDRAL\r\nc:\\pov\r\n00\r\n", 0), 0u) << cfg;
  EXPECT_EQ(ReadFile(home_.file("VEXDRAL/START.BAT")),
            "@ECHO OFF\r\nC:\r\ncd\\VEXDRAL\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n");
  // Saving clears the mark for unsaved changes.
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
}

// The search looks in the directory the program was started from. From C:\POV it finds no
// VEXDRAL.EXE, so the own path has to be typed as well before O.K. can save.
TEST_F(FirstUseTest, WithoutTheProgramInTheStartDirectoryBothPathsAreTyped) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  platform::dos_chdir("C:\\POV");  // started from elsewhere
  int shown = -1;
  // Taken at 400, ahead of the click at 500 that closes the message box.
  backend_->At(t_ + 400, [&] { shown = testsupport::PixelAt(240, 230); });
  Click(500, kNotFoundOk);  // "COULD NOT FIND: VEXDRAL.EXE"
  Click(1500, kOwnBox);
  Type(2000, "C:\\VEXDRAL");
  Click(3000, kPovBox);
  Type(3500, "C:\\POV");
  Click(4500, kDialogOk);
  EXPECT_EQ(LoadCfg(), -1);
  EXPECT_EQ(shown, Display.MColor2) << "the message box was up";
  EXPECT_STREQ(FileMan.VexdralPath, "C:\\VEXDRAL");
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");
  // Being there is enough here; the contents of both files are compared in the test that types one
  // path.
  EXPECT_FALSE(ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG")).empty());
  EXPECT_FALSE(ReadFile(home_.file("VEXDRAL/START.BAT")).empty());
}

// The status line of the first start tells what to type; from the menu it
// asks for the locations as ever.
TEST_F(FirstUseTest, TheFirstStartSaysWhatToTypeForPovRay) {
  // povThere and menu choose the situation. Whether C:\POV holds POVRAY.EXE decides between the
  // two texts of the first start; from the menu the text is the same general request for
  // locations.
  const struct {
    const char* what;
    bool povThere;
    bool menu;
    const char* status;
  } cases[] = {
      {"first start, POV-Ray in C:\\POV", true, false,
       "CLICK THE POVRAY.EXE BOX, TYPE C:\\POV AND ENTER, THEN O.K."},
      {"first start, no POV-Ray in C:\\POV", false, false,
       "CLICK THE POVRAY.EXE BOX, TYPE ITS DIRECTORY, THEN O.K."},
      {"from the menu", true, true, "ENTER NEW PROGRAM LOCATIONS "},
  };
  for (const auto& c : cases) {
    // Each case starts on a fresh system, so the program file has to be written again after this
    // call, not before the loop.
    FreshSystem();
    WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
    if (!c.povThere) fs::remove(home_.file("POV/POVRAY.EXE"));
    std::vector<uint8_t> shot;
    bool open = false;
    // The picture must be taken while the dialog is open. On a first start the message box is
    // closed at 500 and O.K. comes at 1500, so 1000 lies between them. From the menu no message
    // box comes first and CANCEL follows at 500, so 300 is the time to look.
    backend_->At(t_ + (c.menu ? 300 : 1000), [&shot, &open] {
      shot = testsupport::Pixels();
      open = testsupport::PopupAt(100, 100);
      testsupport::SnapForLook("first-use-status");
    });
    if (c.menu) {
      Click(500, kDialogSecond);  // "CANCEL"
      FileMan.GetProgramLocations();
    } else {
      Click(500, kFoundOk);
      Click(1500, kDialogOk);  // nothing typed: nothing saved
      EXPECT_EQ(LoadCfg(), -1) << c.what;
    }
    // An empty picture means that the callback never ran; the test stops here because the text
    // search below needs the pixels.
    ASSERT_FALSE(shot.empty()) << c.what;
    EXPECT_TRUE(open) << c.what << ": the dialog was up";
    EXPECT_TRUE(testsupport::ShowsText(shot, 117, 455, c.status, Display.MColor5)) << c.what;
  }
}

// O.K. without a POV-Ray path is no exit: LoadCfg gives -1, so the program goes on, but neither
// the configuration nor START.BAT is written.
TEST_F(FirstUseTest, OkWithAnEmptyPathSavesNothing) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  Click(500, kFoundOk);
  Click(1500, kDialogOk);
  EXPECT_EQ(LoadCfg(), -1);
  EXPECT_STREQ(FileMan.POVExePath, "");
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/VEXDRAL.CFG")));
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/START.BAT")));
}

// Two kinds of refusal are tried: a directory that exists but lacks POVRAY.EXE, and one that does
// not exist. After each message the entry is open again by itself, which is why the box is clicked
// just once and the next path is typed straight away.
TEST_F(FirstUseTest, AWrongPathIsRefusedAndTheEntryRepeats) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  Click(500, kFoundOk);
  Click(1500, kPovBox);
  Type(2000, "C:\\VEXDRAL");  // holds no POVRAY.EXE
  Click(3000, kNotFoundOk);
  Type(4000, "C:\\NOWHERE");
  Click(5000, kNotFoundOk);
  Type(6000, "C:\\POV");
  Click(7000, kDialogOk);
  EXPECT_EQ(LoadCfg(), -1);
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");
}

// "\POV" takes the current drive, and "C:..\POV" climbs from C:\VEXDRAL to the root and down
// again, so both end as C:\POV. A path that depends on the current directory would point elsewhere
// after a change of directory; the full path does not.
TEST_F(FirstUseTest, APathWithoutItsRootIsStoredAsTheFullPathFound) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"\\POV", "C:\\POV"},
      {"C:..\\POV", "C:\\POV"},
      {"C:\\POV", "C:\\POV"},
  };
  for (const Case& c : cases) {
    // The box starts empty in each round, so that a path stored by the round before cannot satisfy
    // the check.
    FileMan.POVExePath = "";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    // The dialog of the previous round has moved the clock past the old offsets.
    t_ = backend_->clock;
    Click(500, kPovBox);
    Type(1000, c.typed);
    Click(2000, kDialogOk);
    FileMan.GetProgramLocations();
    EXPECT_STREQ(FileMan.POVExePath, c.stored) << c.typed;
    EXPECT_EQ(Cwd(), "C:\\VEXDRAL") << c.typed;
  }
}

TEST_F(FirstUseTest, ExitEndsTheSystemWithStatusOne) {
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "stand-in");
  // Emptied beforehand so that the closing message found below was written by this exit.
  platform::textscreen_clear();
  Click(500, kFoundOk);
  Click(1500, kDialogSecond);
  EXPECT_EQ(LoadCfg(), 1);
  EXPECT_FALSE(platform::ingraphmode());
  bool said = false;
  // The whole 25-row text screen is searched, as the row of the message is of no interest here.
  for (int row = 1; row <= 25; ++row) {
    if (platform::textscreen_line(row).find("Program Terminated.") != std::string::npos) said = true;
  }
  EXPECT_TRUE(said);
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/VEXDRAL.CFG")));
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/START.BAT")));
}

// The typed path is a valid one and is accepted into the dialog before CANCEL is pressed.
// Restoring is therefore what brings back C:\POV; with a refused path the test would prove
// nothing.
TEST_F(FirstUseTest, TheMenuDialogsCancelRestoresBothPaths) {
  platform::dos_mkdir("C:\\POV2");
  WriteFile(home_.file("POV2/POVRAY.EXE"), "");
  FileMan.POVExePath = "C:\\POV";
  FileMan.VexdralPath = "C:\\VEXDRAL";
  Click(500, kPovBox);
  Type(1000, "C:\\POV2");  // accepted
  Click(2000, kDialogSecond);  // "CANCEL"
  FileMan.GetProgramLocations();
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");
  EXPECT_STREQ(FileMan.VexdralPath, "C:\\VEXDRAL");
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/VEXDRAL.CFG")));
}

// A right click gives up the entry in one box and leaves the dialog open, so O.K. still works
// afterwards and saves the path from before the entry.
TEST_F(FirstUseTest, ARightClickCancelsTheEntryOfOneBoxOnly) {
  platform::dos_mkdir("C:\\POV2");
  WriteFile(home_.file("POV2/POVRAY.EXE"), "");
  WriteFile(home_.file("VEXDRAL/VEXDRAL.EXE"), "");
  FileMan.POVExePath = "C:\\POV";
  FileMan.VexdralPath = "C:\\VEXDRAL";
  Click(500, kPovBox);
  // Without Enter the entry is still open when the right click comes at 1500.
  Type(1000, "C:\\POV2", false);
  Click(1500, {500, 300}, 1);  // right button: the entry is cancelled
  Click(2500, kDialogOk);
  FileMan.GetProgramLocations();
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");
  // O.K. saved the configuration and START.BAT.
  EXPECT_EQ(ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG")).rfind("VER1.3\r\nC:\\VEXDRAL\r\nC:\\POV\r\n", 0), 0u);
  EXPECT_FALSE(ReadFile(home_.file("VEXDRAL/START.BAT")).empty());
}

// The dialog and its message boxes must put back what they covered. The screen is painted first so
// that there is a picture to damage; over a blank screen a loss could go unseen.
TEST_F(FirstUseTest, TheDialogLeavesTheScreenAsItFoundIt) {
  Display.Screen();
  const std::vector<uint8_t> before = testsupport::Pixels();
  FileMan.POVExePath = "C:\\POV";
  FileMan.VexdralPath = "C:\\VEXDRAL";
  std::vector<uint8_t> during;
  backend_->At(t_ + 400, [&] { during = testsupport::Pixels(); });
  // A path longer than the box: the entry ends when the box is full.
  Click(500, kPovBox);
  // The text is 63 characters long and no Enter follows it. The full box ends the entry, the
  // directory is not found, and the click at 2000 closes the message about it.
  Type(1000, "C:\\" + std::string(60, 'A'), false);
  Click(2000, kNotFoundOk);
  Click(3000, {500, 300}, 1);  // the repeated entry is cancelled
  Click(4000, kDialogSecond);
  FileMan.GetProgramLocations();
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");
  // Stops the test if no picture was taken, since the next line indexes into it.
  ASSERT_EQ(during.size(), before.size());
  EXPECT_EQ(during[147 * 640 + 300], Display.MColor2) << "the path box was up";
  // The status line is the only place the dialog leaves changed.
  std::vector<uint8_t> after = testsupport::Pixels();
  int differing = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
    // Pixels are stored row by row, 640 to a row: index 94380 is x 300, y 147. Differences inside
    // the status line, x 114 to 628 and y 449 to 467, are left out of the count.
    if (after[i] != before[i] && !(x >= 114 && x <= 628 && y >= 449 && y <= 467)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// --- The home that a first run lays out. ---

class HomeLayoutTest : public ::testing::Test {
 protected:
  // The machine is made fresh before and after each test so that drives set up by one test do not
  // reach the next.
  void SetUp() override { testsupport::FreshMachine(); }
  void TearDown() override { testsupport::FreshMachine(); }
  testsupport::TempDir tmp_;
  // Declared after tmp_ because members are initialised in the order of declaration and this one
  // needs the path. The directory itself is not created here; prepare_home has to make it.
  std::string home_ = tmp_.path() + "/home";
};

TEST_F(HomeLayoutTest, TheProgramsScenesAndIncludesAreLaidOut) {
  std::string error;
  ASSERT_TRUE(host::prepare_home(home_, &error)) << error;
  const fs::path c = fs::path(home_) / "drive_c";
  EXPECT_TRUE(fs::is_regular_file(c / "VEXDRAL" / "VEXDRAL.EXE"));
  EXPECT_TRUE(fs::is_regular_file(c / "POV" / "POVRAY.EXE"));
  int scenes = 0;
  for (const auto& e : fs::directory_iterator(c / "POV" / "SCENES")) {
    // The comparison heeds letter case, so a scene stored as ".pov" on the host would fail.
    EXPECT_EQ(e.path().extension(), ".POV") << e.path();
    const std::string text = ReadFile(e.path().string());
    EXPECT_NE(text.find("camera"), std::string::npos) << e.path();
    EXPECT_NE(text.find("\r\n"), std::string::npos) << "DOS text";
    ++scenes;
  }
  EXPECT_GE(scenes, 2);
  // Only C:\VEXDRAL\VEXDRAL.EXE is in the system's own directory.
  int own = 0;
  for (const auto& e : fs::directory_iterator(c / "VEXDRAL")) {
    EXPECT_EQ(e.path().filename(), "VEXDRAL.EXE");
    ++own;
  }
  EXPECT_EQ(own, 1);
  // The link depends on whether the machine running the test has POV-Ray's include files, so
  // either outcome is checked against what is really there.
  if (fs::is_directory("/usr/share/povray-3.7/include")) {
    EXPECT_TRUE(fs::is_symlink(c / "POV" / "INCLUDE"));
    EXPECT_EQ(fs::read_symlink(c / "POV" / "INCLUDE"), "/usr/share/povray-3.7/include");
    platform::ffblk ff;
    // The lookup goes through the link by DOS name; 0 means that a file was found.
    EXPECT_EQ(platform::dos_findfirst("C:\\POV\\INCLUDE\\COLORS.INC", &ff, 0), 0)
        << "the include files are reachable on drive C:";
  } else {
    EXPECT_FALSE(fs::exists(c / "POV" / "INCLUDE"));
  }
}

// DOS names ignore letter case but the host's file system may not. An entry that is there as
// "vexdral.exe" or "include" therefore counts as present, and laying out a second one in capitals
// would give two files with one DOS name.
TEST_F(HomeLayoutTest, AnExistingHomeOnlyGetsWhatIsMissing) {
  std::string error;
  ASSERT_TRUE(host::prepare_home(home_, &error)) << error;
  const fs::path c = fs::path(home_) / "drive_c";
  // Changed contents reveal an overwrite, which a mere check for existence would miss.
  WriteFile((c / "POV" / "POVRAY.EXE").string(), "my own");
  fs::path scene = *fs::directory_iterator(c / "POV" / "SCENES");
  WriteFile(scene.string(), "changed");
  fs::remove(c / "VEXDRAL" / "VEXDRAL.EXE");
  WriteFile((c / "VEXDRAL" / "vexdral.exe").string(), "lower case");  // the same DOS name
  // Removes the link itself, not the directory it points to; where no link was made, nothing
  // happens.
  fs::remove(c / "POV" / "INCLUDE");
  fs::create_directory(c / "POV" / "include");
  ASSERT_TRUE(host::prepare_home(home_, &error)) << error;
  EXPECT_EQ(ReadFile((c / "POV" / "POVRAY.EXE").string()), "my own");
  EXPECT_EQ(ReadFile(scene.string()), "changed");
  EXPECT_FALSE(fs::exists(c / "VEXDRAL" / "VEXDRAL.EXE")) << "no second file of that DOS name";
  EXPECT_TRUE(fs::is_directory(c / "POV" / "include"));
  EXPECT_FALSE(fs::is_symlink(c / "POV" / "include"));
  EXPECT_FALSE(fs::exists(c / "POV" / "INCLUDE")) << "no second entry of that DOS name";
  // A sample removed by hand comes back.
  fs::remove(scene);
  ASSERT_TRUE(host::prepare_home(home_, &error)) << error;
  EXPECT_TRUE(fs::exists(scene));
}

// --- A whole first start of the real program. ---

// Runs the program with an argument vector, its output dropped; its exit
// status, or -1.
int RunProgram(const std::vector<std::string>& args) {
  return testsupport::RunQuietly(args, "/dev/null", "/dev/null");
}

class FirstStartTest : public testsupport::SystemTest {
 protected:
  testsupport::TempDir tmp_;
};

// The real program runs twice on one home. The first run has to leave a configuration with which
// the second opens its file window without a dialog. The script clicks at the places named by
// kFoundOk, kPovBox and kDialogOk, written out as numbers, so moving the dialogs means changing
// both.
TEST_F(FirstStartTest, AFirstStartAsksForPovRayAndTheNextGoesStraightToWork) {
  const std::string home = tmp_.path() + "/home";
  const std::string first = tmp_.file("first.txt");
  WriteFile(first,
            "# the first start: the search finds VEXDRAL.EXE, the dialog asks for POV-Ray\n"
            "click 320 270\n"
            "snap " + tmp_.file("dialog.png") + "\n"
            "click 300 147\n"
            "type C:\\POV\n"
            "key Enter\n"
            "click 230 216\n"
            "wait 300\n");
  // A scripted run is expected to end with status 3, here and in the second start.
  ASSERT_EQ(RunProgram({VEXDRAL_BINARY, "--headless", "--home", home, "--script", first}), 3);
  const std::string own = home + "/drive_c/VEXDRAL/";
  const std::string cfg = ReadFile(own + "VEXDRAL.CFG");
  std::size_t lines = 0;
  // Counts line ends; the step of 2 moves past the pair just found, without which the search would
  // find it forever.
  for (std::size_t at = 0; (at = cfg.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 99u);
  EXPECT_EQ(cfg.rfind("VER1.3\r\nC:\\VEXDRAL\r\nC:\\POV\r\n", 0), 0u) << cfg.substr(0, 60);
  EXPECT_EQ(ReadFile(own + "START.BAT"), "@ECHO OFF\r\nC:\r\ncd\\VEXDRAL\r\nVEXDRAL.EXE /s \r\nE.BAT\r\n");

  // This script neither clicks nor types, so a dialog that came up would still be in the picture
  // and make the comparison fail.
  const std::string second = tmp_.file("second.txt");
  const std::string snap = tmp_.file("main.png");
  WriteFile(second, "snap " + snap + "\n");
  ASSERT_EQ(RunProgram({VEXDRAL_BINARY, "--headless", "--home", home, "--script", second}), 3);
  std::vector<uint8_t> shot;
  int w = 0, h = 0;
  std::string error;
  ASSERT_TRUE(backends::read_png_indexed(snap, &shot, &w, &h, &error)) << error;
  // The comparison below takes 640 pixels to a row, which holds just for a picture of this width.
  ASSERT_EQ(w, 640);

  // The same file window, painted here from the same home, is what the
  // second start showed.
  ASSERT_TRUE(platform::dos_mount_table(home));
  platform::setdisk(2);
  ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  Display.Screen();
  // This process has not gone through the program's start-up, so the number of drives is set by
  // hand before the window is painted.
  FileMan.NDrives = static_cast<uint16_t>(platform::dos_logical_drives());
  FileMan.PaintFileWindow();
  EXPECT_STREQ(FileMan.CurrentPath, "C:\\POV");
  const std::vector<uint8_t> here = testsupport::Pixels();
  int differing = 0;
  // Limited to the file window, x 9 to 250 and y 60 to 397, so that differences elsewhere on the
  // screen do not matter.
  for (int y = 60; y <= 397; ++y) {
    for (int x = 9; x <= 250; ++x) differing += shot[y * 640 + x] != here[y * 640 + x];
  }
  EXPECT_EQ(differing, 0) << "the file window of the second start shows C:\\POV";
}

}  // namespace
