// The include-chain viewer: the list a scan builds over a small tree (depth,
// location, files not found, names cut to 12 characters, cycles, a full
// list), the lines of its pages, and the viewer's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/includes.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

using testsupport::Cwd;
using testsupport::PixelAt;
using testsupport::ShowsText;

using Files = std::vector<std::pair<std::string, std::string>>;

// Builds small include trees on drive C:, lets the viewer scan them, and compares the outcome at
// three levels: the encoded list in Display.IncludeFileList, the text lines from
// includes::PageLines, and the pixels on the screen. A list entry reads depth-location-name and
// ends with a star. The fixture sets up the global Command, FileMan and Display objects that the
// scan reads, so a test changes those before it scans. Window tests must queue their clicks and
// screen captures on the backend clock first, because ViewIncludeChain returns only after its O.K.
// click.
std::vector<uint8_t> Region(int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  // Both bounds are inclusive and the order is row by row. The page area 153..485 by 141..329
  // gives 333 * 189 = 62937 bytes.
  for (int y = t; y <= b; y++)
    for (int x = l; x <= r; x++) out.push_back(static_cast<uint8_t>(PixelAt(x, y)));
  return out;
}

// The lines as the viewer draws them, on its face, for comparison.
std::vector<uint8_t> DrawnLines(const std::vector<std::string>& lines) {
  // This paints over the very rectangle that Region reads, so a test must capture the viewer's own
  // output before it calls this function.
  platform::setfillstyle(platform::SOLID_FILL, Display.MColor2);
  platform::bar(153, 141, 485, 329);
  platform::setcolor(Display.MColor1);
  for (std::size_t i = 0; i < lines.size(); i++)
    platform::outtextxy(155, 145 + 10 * static_cast<int>(i), lines[i].c_str());
  return Region(153, 141, 485, 329);
}

// Gives each test a mounted drive C: with POV-Ray's directory, two library directories and the
// drawn main screen, plus helpers to write files, scan a scene and take the list apart.
class IncludeChainTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount({"C:\\POV", "C:\\VEXDRAL", "C:\\POV\\LIB", "C:\\POV\\LIBRARY",
                 "C:\\POV\\LIBRARY\\NUMBER3"});
    Command.RealVersion = 2;
    Command.SetDefaults();
    // Only paths 1 and 3 are assigned here. Their numbers come back as the location digit in the
    // list: 1 for a file in LIB, 3 for one in NUMBER3.
    Command.LibraryPath1 = "C:\\POV\\LIB";
    Command.LibraryPath3 = "C:\\POV\\LIBRARY\\NUMBER3";
    FileMan.POVExePath = "C:\\POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    // CurrentPath and the DOS current directory are set to the same place, so that tests can check
    // that the viewer returns there.
    std::strcpy(FileMan.CurrentPath, "C:\\VEXDRAL");
    ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
    Display.Screen();
  }
  // A file of the tree, by its host path under drive C:.
  void Put(const std::string& path, const std::string& content) {
    testsupport::WriteFile(home_.file(path), content);
  }
  void Put(const Files& files) {
    for (const auto& [path, content] : files) Put(path, content);
  }
  // Copies the list into a string, so the result stays valid when a later scan refills the buffer.
  std::string Scan(const char* scene) {
    Display.FindIncludes(scene, 0);
    return Display.IncludeFileList;
  }
  static int Entries(const std::string& list) {
    // Each entry ends with one star, so counting stars counts entries, the scene included. This
    // holds because a name is cut at a star: star*name.inc is listed as star.
    return static_cast<int>(std::count(list.begin(), list.end(), '*'));
  }
  // The DOS name the machine gives a host file of drive C:.
  std::string DosNameOf(const std::string& dir, const std::string& host) {
    for (const platform::DosName& e : platform::dos_names(home_.file(dir)))
      if (e.host == host) return e.dos;
    // A question mark fails the length check on the alias, so a missing file shows up there and
    // not as a puzzling list mismatch.
    return "?";
  }
};

TEST_F(IncludeChainTest, TheListTellsDepthLocationAndName) {
  const std::string alias = [&] {
    Put("POV/LIB/long_name_x.inc", "");
    return DosNameOf("POV/LIB", "long_name_x.inc");
  }();
  // A full DOS name is 8 + 1 + 3 = 12 characters, the longest name a list entry holds.
  ASSERT_EQ(alias.size(), 12u) << alias;
  // Puts the directive 300 characters into its line, where a reader with a short line buffer would
  // lose or split it.
  std::string longLine(300, 'x');
  longLine += "#include \"a.inc\"\n";
  std::string hugeLine(50000, 'y');
  hugeLine += "#include \"b.inc\"" + std::string(50000, 'y') + "\n";
  // The explicit length 24 is needed because the literal holds NUL bytes, and a plain conversion
  // would stop at the first. Another NUL follows the letter a, so the name found is just that
  // letter.
  const std::string binary = std::string("\x01\xff\xfe\0#incl\r\n\0\0#include \"a", 24) +
                             std::string(1, '\0') + ".inc\"\n\x02\x03";

  // Location 0 means not found, 11 POV-Ray's directory, and 1 or 3 a library path, so 2-0-B.INC*
  // is a missing file included by an include. Names keep the spelling of the directive but are cut
  // to 12 characters: abcdefgh.inclu becomes abcdefgh.inc and is then found. A found long host
  // name is listed by its DOS alias. A directive without quotes gives an empty name, one inside a
  // comment still counts, and the last two lines of the shapes case add a single c.inc between
  // them.
  const struct {
    const char* name;
    Files files;
    const char* scene;
    std::string want;
  } cases[] = {
      {"a scene, an include in library path 3 and one found nowhere",
       {{"POV/S.POV", "#include \"A.INC\"\r\n"}, {"POV/LIBRARY/NUMBER3/A.INC", "#include \"B.INC\"\r\n"}},
       "S.POV",
       "0-11-S.POV*1-3-A.INC*2-0-B.INC*"},
      {"a scene that does not exist", {}, "NONE.POV", "0-0-NONE.POV*"},
      {"no scene named", {}, "", "0-0-*"},
      {"the first library path that holds the file wins, in any case",
       {{"POV/S.POV", "#include \"Both.Inc\"\n"}, {"POV/LIBRARY/NUMBER3/BOTH.INC", ""},
        {"POV/LIB/both.inc", ""}, {"POV/BOTH.INC", ""}},
       "S.POV",
       "0-11-S.POV*1-1-Both.Inc*"},
      {"a file that includes itself is listed once more and not followed",
       {{"POV/S.POV", "#include \"self.inc\"\n"},
        {"POV/LIB/self.inc", "#include \"self.inc\"\n#include \"after.inc\"\n"}},
       "S.POV",
       "0-11-S.POV*1-1-self.inc*2-1-self.inc*2-0-after.inc*"},
      {"a cycle through another file is cut; the same file from elsewhere is followed again",
       {{"POV/S.POV", "#include \"a.inc\"\n#include \"b.inc\"\n"},
        {"POV/LIB/a.inc", "#include \"b.inc\"\n"},
        {"POV/LIB/b.inc", "#include \"a.inc\"\n"}},
       "S.POV",
       "0-11-S.POV*1-1-a.inc*2-1-b.inc*3-1-a.inc*1-1-b.inc*2-1-a.inc*3-1-b.inc*"},
      {"the scene itself is on the chain",
       {{"POV/S.POV", "#include \"s.pov\"\n"}},
       "S.POV",
       "0-11-S.POV*1-11-s.pov*"},
      {"include lines of every shape",
       {{"POV/S.POV",
         "// #include \"c.inc\"\n"
         "#include colors\n"
         "#include \"open.inc\n"
         "#include \"averyverylongname.inc\"\n"
         "#include \"abcdefgh.inclu\"\n"
         "#include \"long_name_x.inc\"\n"
         "#include \"my-file.inc\"\n"
         "#declare X = 1;\n"
         "#include \"star*name.inc\"\n"
         "#INCLUDE \"c.inc\"\n"
         "#include \"c.inc\"  #include \"a.inc\"\n"},
        {"POV/c.inc", ""}, {"POV/LIB/open.inc", ""}, {"POV/LIB/ABCDEFGH.INC", ""},
        {"POV/LIB/my-file.inc", ""}},
       "S.POV",
       "0-11-S.POV*1-11-c.inc*1-0-*1-1-open.inc*1-0-averyverylon*1-1-abcdefgh.inc*1-1-" + alias +
           "*1-1-my-file.inc*1-0-star*1-11-c.inc*"},
      {"lines of any length, and a last line without its end",
       {{"POV/S.POV", longLine + hugeLine + "#include \"c.inc\""},
        {"POV/LIB/a.inc", ""}, {"POV/LIB/b.inc", ""}, {"POV/c.inc", ""}},
       "S.POV",
       "0-11-S.POV*1-1-a.inc*1-1-b.inc*1-11-c.inc*"},
      {"a binary file", {{"POV/S.POV", binary}}, "S.POV", "0-11-S.POV*1-0-a*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new system, so files of the case before cannot satisfy a lookup. The
    // long-named file has to be written again for the same reason.
    FreshSystem();
    Put("POV/LIB/long_name_x.inc", "");
    Put(c.files);
    const std::string list = Scan(c.scene);
    EXPECT_EQ(list, c.want);
    // The scene is an entry but not an include, hence the minus one. For a scene without includes
    // the number is 0.
    EXPECT_EQ(Display.NumOfIncludeFiles, Entries(list) - 1);
    EXPECT_FALSE(includes::ListCutShort());
  }
}

// The scene is looked up in its own directory, which the option set names;
// the files it includes keep their search order (library paths, then
// POV-Ray's directory).
TEST_F(IncludeChainTest, TheSceneIsLookedUpInItsOwnDirectory) {
  // Location 12 marks a scene found in the directory that InputFileNamePath names. An include
  // lying beside the scene is still reported as not found, as s2.inc shows, since that directory
  // is not searched for includes.
  const struct {
    const char* name;
    const char* sceneDir;  // InputFileNamePath
    Files files;
    std::string want;
    std::vector<std::string> lines;
  } cases[] = {
      {"a scene outside the library paths and POV-Ray's directory", "C:\\SCENES",
       {{"SCENES/S.POV", "#include \"a.inc\"\n#include \"s2.inc\"\n"},
        {"POV/LIB/a.inc", "#include \"b.inc\"\n"},
        {"POV/b.inc", ""},
        {"SCENES/s2.inc", ""}},
       "0-12-S.POV*1-1-a.inc*2-11-b.inc*1-0-s2.inc*",
       {"C:\\SCENES\\S.POV", "  C:\\POV\\LIB\\A.INC", "    C:\\POV\\B.INC",
        "  NOT IN LIB PATHS - \\S2.INC"}},
      {"its own directory before POV-Ray's, which holds one of that name too", "C:\\SCENES",
       {{"SCENES/S.POV", "#include \"a.inc\"\n"}, {"POV/S.POV", ""}, {"POV/LIB/a.inc", ""}},
       "0-12-S.POV*1-1-a.inc*",
       {"C:\\SCENES\\S.POV", "  C:\\POV\\LIB\\A.INC"}},
      {"not where the option set says, although POV-Ray's directory has one", "C:\\SCENES",
       {{"POV/S.POV", "#include \"a.inc\"\n"}},
       "0-0-S.POV*",
       {"NOT FOUND - \\S.POV"}},
      {"a scene in the root of a drive", "C:\\",
       {{"S.POV", "#include \"a.inc\"\n"}, {"POV/LIB/a.inc", ""}},
       "0-12-S.POV*1-1-a.inc*",
       {"C:\\S.POV", "  C:\\POV\\LIB\\A.INC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSystem();
    // SCENES is not among the directories the fixture mounts, and one case puts no file in it, so
    // it is created explicitly.
    std::filesystem::create_directories(home_.file("SCENES"));
    Put(c.files);
    Command.InputFileNamePath = c.sceneDir;
    Command.InputFileName = "S.POV";
    // Queued before the call, because the viewer waits for this click and would not return without
    // it.
    backend_->Click(backend_->clock + 300, 210, 347);  // O.K.
    Display.ViewIncludeChain();
    EXPECT_EQ(std::string(Display.IncludeFileList), c.want);
    // The list outlives the window, so its pages can still be formatted after the viewer has
    // closed.
    EXPECT_EQ(includes::PageLines(0), c.lines);
    EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  }
}

TEST_F(IncludeChainTest, AFullListStopsBeforeTheEntryThatWouldNotFit) {
  std::string scene;
  // Adding 1000 and dropping the first digit pads the number to three places: 7 gives 1007 and
  // then 007. All these entries therefore have the same length.
  for (int i = 0; i < 100; i++) scene += "#include \"name" + std::to_string(1000 + i).substr(1) + ".inc\"\n";
  scene += "#include \"x\"\n";  // would fit, but comes after the first that did not
  Put("POV/BIG.POV", scene);
  const std::string list = Scan("BIG.POV");
  // 13 bytes for the scene, 16 for each include: 61 fit with the NUL.
  EXPECT_EQ(list.size(), 13u + 61 * 16);
  // 13 + 61 * 16 is 989 bytes. One more entry would make 1005, past the limit, while the short x
  // entry of 6 bytes would still have fitted at 995.
  EXPECT_LT(list.size(), 1000u);
  EXPECT_EQ(Display.NumOfIncludeFiles, 61);
  EXPECT_EQ(list.substr(list.size() - 16), "1-0-name060.inc*");
  EXPECT_TRUE(includes::ListCutShort());
}

TEST_F(IncludeChainTest, AChainDeeperThanTwoDigitsIsNotFollowed) {
  // Turns a number into two letters: 0 gives AA, 27 gives BB and 98 gives DU.
  auto name = [](int i) { return std::string{char('A' + i / 26), char('A' + i % 26)}; };
  Put("POV/S", "#include \"" + name(0) + "\"\n");
  for (int i = 0; i < 120; i++) Put("POV/LIB/" + name(i), "#include \"" + name(i + 1) + "\"\n");
  const std::string list = Scan("S");
  // AA is at depth 1, so depth 99 is name(98), and the file it includes would need a third digit.
  // The list is then 7 + 9 * 7 + 90 * 8 = 790 bytes long, so it is the depth and not the size that
  // stops the scan.
  EXPECT_EQ(Display.NumOfIncludeFiles, 99);
  EXPECT_EQ(list.substr(list.size() - 8), "99-1-" + name(98) + "*");
  EXPECT_TRUE(includes::ListCutShort());
}

TEST_F(IncludeChainTest, PagesShowIndentedLocationsCutToFitAndNamesFromTheLastDash) {
  // Nests the files so that the same directory is shown at depths 2 and 3, which makes the indent
  // decide how much of it fits.
  Put({{"POV/S.POV", "#include \"a.inc\"\n#include \"my-file.inc\"\n"},
       {"POV/LIB/a.inc", "#include \"deep.inc\"\n"},
       {"POV/LIBRARY/NUMBER3/deep.inc", "#include \"gone.inc\"\n#include \"x.inc\"\n"},
       {"POV/LIBRARY/NUMBER3/x.inc", "#include \"gone2.inc\"\n"},
       {"POV/LIB/my-file.inc", ""}});
  Scan("S.POV");
  // Each depth indents by two blanks, and the indent counts towards the width. At depth 2 the
  // NUMBER3 path takes 4 + 22 = 26 characters and is cut to 22 plus three dots, while the 6 + 19 =
  // 25 characters before GONE.INC stay whole. The name is taken after the last dash of the entry,
  // so my-file.inc appears as FILE.INC.
  const std::vector<std::string> want = {
      "C:\\POV\\S.POV",
      "  C:\\POV\\LIB\\A.INC",
      "    C:\\POV\\LIBRARY\\NUM...\\DEEP.INC",
      "      NOT IN LIB PATHS - \\GONE.INC",
      "      C:\\POV\\LIBRARY\\N...\\X.INC",
      "        NOT IN LIB PAT...\\GONE2.INC",
      "  C:\\POV\\LIB\\FILE.INC",
  };
  EXPECT_EQ(includes::PageLines(0), want);
  EXPECT_TRUE(includes::PageLines(1).empty());

  Display.ShowPage(0);
  // Must come before the comparison, since DrawnLines draws into the same area.
  const std::vector<uint8_t> shown = Region(153, 141, 485, 329);
  EXPECT_TRUE(shown == DrawnLines(want));
}

TEST_F(IncludeChainTest, SeventeenIncludesMakeTwoPagesAndThePageButtonsStopAtTheEnds) {
  std::string scene;
  for (int i = 0; i < 17; i++) scene += "#include \"f" + std::to_string(i) + ".inc\"\n";
  Put("POV/S.POV", scene);
  Command.InputFileName = "S.POV";

  std::vector<std::vector<uint8_t>> pages;
  auto capture = [&] { pages.push_back(Region(153, 141, 485, 329)); };
  // t follows the click schedule by hand: the first click comes 300 after now and each later one
  // 400 after the one before. A capture at t + 390 therefore falls just before the next click.
  uint64_t t = backend_->clock + 300;
  backend_->StartSteps(t);
  backend_->At(t - 100, capture);             // page 0
  for (const int x : {420, 420, 320, 320}) {  // DOWN, DOWN, UP, UP
    backend_->ClickStep(x, 347);
    backend_->At(t + 390, capture);           // after the pressed look
    t += 400;
  }
  backend_->ClickStep(210, 347);  // O.K.
  Display.ViewIncludeChain();
  // One capture before the first click and one after each of the four page clicks. The indexing
  // below relies on this count.
  ASSERT_EQ(pages.size(), 5u);

  EXPECT_EQ(Display.NumOfIncludeFiles, 17);
  // The scene and 17 includes make 18 lines. A page holds 17, so only the last include moves to
  // the second page.
  EXPECT_EQ(includes::PageLines(1), std::vector<std::string>{"  NOT IN LIB PATHS - \\F16.INC"});
  // The reference pages are drawn directly after the viewer has closed, so the captures are
  // compared with the same drawing code without any button involved.
  Display.ShowPage(0);
  const std::vector<uint8_t> first = Region(153, 141, 485, 329);
  Display.ShowPage(1);
  const std::vector<uint8_t> second = Region(153, 141, 485, 329);
  EXPECT_TRUE(pages[0] == first);
  EXPECT_TRUE(pages[1] == second) << "DOWN did not turn to the last page";
  EXPECT_TRUE(pages[2] == second) << "DOWN went past the last page";
  EXPECT_TRUE(pages[3] == first);
  EXPECT_TRUE(pages[4] == first);
}

TEST_F(IncludeChainTest, TheViewerPutsTheScreenAndTheDirectoryBackAndUsesUpARightPress) {
  Put("POV/S.POV", "// no includes\n");
  Command.InputFileName = "S.POV";
  const std::vector<uint8_t> before = testsupport::Pixels();
  std::vector<uint8_t> open;
  backend_->StartSteps(backend_->clock + 300);
  // Falls 100 before the first click, so it shows the window as it opened.
  backend_->At(backend_->clock + 200, [&] { open = testsupport::Pixels(); });
  backend_->ClickStep(500, 200, 1);  // a right press: the viewer has no cancel
  backend_->ClickStep(420, 347);     // DOWN: only its pressed look
  backend_->ClickStep(210, 347);     // O.K.
  Display.ViewIncludeChain();

  EXPECT_EQ(Display.NumOfIncludeFiles, 0);
  EXPECT_EQ(includes::PageLines(0), std::vector<std::string>{"C:\\POV\\S.POV"});
  // An empty vector would mean the capture never ran, and the text checks below would have no
  // pixels to read.
  ASSERT_FALSE(open.empty());
  EXPECT_TRUE(ShowsText(open, 250, 127, "VIEW INCLUDE CHAIN", Display.MColor5));
  EXPECT_TRUE(ShowsText(open, 155, 145, "C:\\POV\\S.POV", Display.MColor1));
  EXPECT_TRUE(ShowsText(open, 117, 455, "UP OR DOWN TO SCROLL THROUGH LIST - O.K. WHEN DONE",
                        Display.MColor5));
  Display.EraseStatusLine();  // the main loop blanks the status line afterwards
  EXPECT_TRUE(testsupport::Pixels() == before);
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  // Asks for a right press still waiting. Zero means the viewer consumed it, so it cannot reach
  // the main screen later.
  EXPECT_EQ(mouse.Pressed(1), 0) << "the right press acts after the viewer";
}

TEST_F(IncludeChainTest, AFileThatCannotBeReadIsNamedInAMessageAndTheScanGoesOn) {
  // A directory with the name of an include file is found by the lookup but cannot be read as a
  // file, which provokes the read error.
  ASSERT_EQ(platform::dos_mkdir("C:\\POV\\LIB\\DIR.INC"), 0);
  Put({{"POV/S.POV", "#include \"dir.inc\"\n#include \"a.inc\"\n"}, {"POV/LIB/a.inc", ""}});
  std::vector<uint8_t> box;
  backend_->At(backend_->clock + 200, [&] { box = testsupport::Pixels(); });
  // The message waits for its O.K. in the middle of the scan, so this click has to be queued
  // before Scan is called.
  backend_->Click(backend_->clock + 300, 345, 270);  // its O.K.
  // The unreadable entry keeps its place and location in the list, and a.inc after it shows that
  // the rest of the scene was still read.
  EXPECT_EQ(Scan("S.POV"), "0-11-S.POV*1-1-dir.inc*1-1-a.inc*");
  ASSERT_FALSE(box.empty()) << "no message";
  EXPECT_TRUE(ShowsText(box, 225, 245, "COULD NOT READ:", Display.MColor1));
  EXPECT_TRUE(ShowsText(box, 353, 245, "dir.inc", Display.MColor1));
}

TEST_F(IncludeChainTest, AFullListIsToldBeforeTheViewerOpens) {
  std::string scene;
  // Enough to overflow the list: the scene takes 11 bytes, the ten one-digit names 11 each and the
  // other ninety 12 each, 1201 in total.
  for (int i = 0; i < 100; i++) scene += "#include \"n" + std::to_string(i) + ".inc\"\n";
  Put("POV/S.POV", scene);
  Command.InputFileName = "S.POV";
  std::vector<uint8_t> box;
  backend_->At(backend_->clock + 200, [&] { box = testsupport::Pixels(); });
  backend_->Click(backend_->clock + 300, 345, 284);  // its O.K.
  // The message and the viewer wait one after the other, so each needs its own click, the viewer's
  // well after the one that closes the message.
  backend_->Click(backend_->clock + 900, 210, 347);  // the viewer's O.K.
  Display.ViewIncludeChain();
  ASSERT_FALSE(box.empty());
  EXPECT_TRUE(ShowsText(box, 225, 245, "INCLUDE LIST IS FULL:", Display.MColor1));
  EXPECT_TRUE(ShowsText(box, 225, 258, "LATER FILES NOT SHOWN", Display.MColor1));
  EXPECT_LT(std::strlen(Display.IncludeFileList), 1000u);
}

}  // namespace
