// The file window: the listing and its order, paging, the directory marks,
// the 500-entry limit, the seven mask choices, drive choice, the shortened
// path, aliases of long host names, selection and highlighting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "backends/png.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Cwd;
using testsupport::PixelAt;
using testsupport::WriteFile;

std::vector<std::string> Listing() {
  std::vector<std::string> out;
  for (int i = 0; i < FileMan.NumOfFiles; ++i) out.push_back(FileList[i].FileName.c_str());
  return out;
}

std::vector<std::string> Page() {
  std::vector<std::string> out;
  for (const FL& e : WindowList) out.push_back(e.FileName.c_str());
  return out;
}

// Whether any pixel of a rectangle has the colour.
bool AnyPixel(int l, int t, int r, int b, int colour) {
  for (int y = t; y <= b; ++y) {
    for (int x = l; x <= r; ++x) {
      if (PixelAt(x, y) == colour) return true;
    }
  }
  return false;
}

// The pixels of a rectangle.
std::vector<uint8_t> Area(int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = t; y <= b; ++y) {
    for (int x = l; x <= r; ++x) out.push_back(static_cast<uint8_t>(PixelAt(x, y)));
  }
  return out;
}

// With VEXDRAL_TEST_SNAPS set, writes the screen there for a look.
void Snap(const std::string& name) {
  const char* dir = std::getenv("VEXDRAL_TEST_SNAPS");
  if (dir == nullptr || *dir == '\0') return;
  backends::write_png_indexed(std::string(dir) + "/" + name + ".png", platform::framebuffer(),
                              platform::kScreenWidth, platform::kScreenHeight, nullptr);
}

class FileWindowTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount({"C:\\W"});
    ASSERT_EQ(platform::dos_chdir("C:\\W"), 0);
    FileMan.NDrives = static_cast<uint16_t>(platform::dos_logical_drives());
    Display.Screen();
    t_ = backend_->clock;
  }
  // Host files in C:\W.
  void Files(const std::vector<std::string>& names) {
    for (const std::string& n : names) WriteFile(home_.file("W/" + n), "");
  }
  void Dirs(const std::vector<std::string>& names) {
    for (const std::string& n : names) fs::create_directory(home_.file("W/" + n));
  }
  // Places the mouse's remembered press at (x, y).
  void PressAt(int x, int y) {
    platform::mouse_input_move(x, y);
    platform::mouse_input_button(0, true);
    platform::mouse_input_button(0, false);
    mouse.Pressed(0);
  }
  uint64_t t_ = 0;
};

TEST_F(FileWindowTest, DirectoriesComeFirstWithTheirMarksThenTheFiles) {
  Dirs({"SCENES", "OLD.DIR", "zeta"});
  Files({"B.POV", "A.DEF", "C.INC"});
  FileMan.PaintFileWindow();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"<.\\>", "<..\\>", "<OLD.DIR\\>", "<SCENES>",
                                                 "<ZETA>", "A.DEF", "B.POV", "C.INC"}));
  EXPECT_STREQ(FileMan.CurrentPath, "C:\\W");
  EXPECT_EQ(FileMan.CurrentDriveStr[0], 'C');
  EXPECT_EQ(FileMan.CurrentFile, 99);
  EXPECT_EQ(FileMan.CurrentPage, 0);

  // The root of a drive has neither "." nor "..".
  platform::dos_chdir("C:\\");
  FileMan.PaintFileWindow();
  EXPECT_EQ(Listing(), std::vector<std::string>{"<W>"});
  EXPECT_STREQ(FileMan.CurrentPath, "C:\\");
}

// A directory that may be entered but not read shows no entries of its own,
// but keeps "." and "..", the way out. Permissions do not stop root: the
// window is read in a child process that is nobody.
TEST_F(FileWindowTest, AnUnreadableDirectoryStillShowsTheWayOut) {
  Dirs({"LOCKED"});
  WriteFile(home_.file("W/LOCKED/IN.POV"), "");
  for (const std::string& p : {home_.path(), home_.file("W")}) fs::permissions(p, fs::perms(0755));
  fs::permissions(home_.file("W/LOCKED"), fs::perms(0311));
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (access(home_.file("W/LOCKED").c_str(), R_OK) == 0) _exit(4);  // readable after all
        if (platform::dos_chdir("C:\\W\\LOCKED") != 0) _exit(5);
        FileMan.PaintFileWindow();
        _exit(Listing() == std::vector<std::string>{"<.\\>", "<..\\>"} ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FileWindowTest, TheSevenMaskChoicesOfTheDialog) {
  Dirs({"SUB"});
  Files({"A.POV", "B.DEF", "C.INC", "D.EXE", "E.COM", "F.BAT", "G.TXT", "H.PTH"});
  const std::vector<std::string> dirs = {"<.\\>", "<..\\>", "<SUB>"};
  struct Case {
    int x, y;  // the choice's frame
    std::string typed;
    std::vector<std::string> files;
    int masks;
  } cases[] = {
      {40, 88, "", {"A.POV", "B.DEF", "C.INC", "D.EXE", "E.COM", "F.BAT", "G.TXT", "H.PTH"}, 1},
      {88, 88, "", {"A.POV"}, 1},
      {140, 88, "", {"B.DEF"}, 1},
      {190, 88, "", {"C.INC"}, 1},
      {70, 106, "", {"D.EXE", "E.COM", "F.BAT"}, 3},
      {170, 106, "", {"A.POV", "B.DEF"}, 2},
      {140, 127, "*.p?h", {"H.PTH"}, 1},
      {140, 127, "X.Y.Z", {}, 1},  // not a DOS mask: nothing but the directories
  };
  for (const Case& c : cases) {
    FileMan.PaintFileWindow();
    t_ = backend_->clock;
    backend_->Click(t_ + 300, 100, 300);  // outside every choice: nothing
    backend_->Click(t_ + 600, c.x, c.y);
    if (!c.typed.empty()) {
      backend_->At(t_ + 1000, [&c] {
        for (char ch : c.typed) platform::key_input(static_cast<unsigned char>(ch));
        platform::key_input(13);
      });
    }
    FileMan.ChangeFileMask();
    std::vector<std::string> want = dirs;
    want.insert(want.end(), c.files.begin(), c.files.end());
    EXPECT_EQ(Listing(), want) << c.x << "," << c.y << " " << c.typed;
    EXPECT_EQ(FileMan.NumOfMasks, c.masks) << c.x << "," << c.y;
  }
  EXPECT_STREQ(FileMan.FileMask, "X.Y.Z") << "a typed mask is used as typed";
}

TEST_F(FileWindowTest, AFileMatchingTwoMasksIsListedTwice) {
  Files({"A.POV"});
  FileMan.FileMask = "*.POV";
  FileMan.FileMask2 = "A.*";
  FileMan.FileMask3 = "*.*";
  FileMan.NumOfMasks = 2;
  FileMan.PaintFileWindow();
  EXPECT_EQ(Listing(), (std::vector<std::string>{"<.\\>", "<..\\>", "A.POV", "A.POV"}));
}

TEST_F(FileWindowTest, TheMaskDialogCancelsOnTheRightButton) {
  Files({"A.POV", "B.DEF"});
  FileMan.PaintFileWindow();
  const std::vector<uint8_t> before = testsupport::Pixels();
  std::vector<uint8_t> open;
  backend_->At(t_ + 300, [&] {
    open = testsupport::Pixels();
    Snap("mask-dialog");
  });
  // "OTHER:", then a cancelled entry: the dialog goes on; then the right button.
  backend_->Click(t_ + 500, 140, 127);
  backend_->At(t_ + 900, [] { platform::key_input(27); });
  backend_->Click(t_ + 1500, 300, 300, 1);
  FileMan.ChangeFileMask();
  EXPECT_NE(open, before);
  EXPECT_EQ(AnyPixel(20, 85, 200, 95, Display.MColor1), false) << "the dialog is gone";
  EXPECT_STREQ(FileMan.FileMask, "*.*");
  EXPECT_EQ(FileMan.NumOfMasks, 1);
  EXPECT_EQ(Listing().size(), 4u);
  // Nothing but the status line differs from before.
  const std::vector<uint8_t> after = testsupport::Pixels();
  int differing = 0;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const int x = static_cast<int>(i % 640), y = static_cast<int>(i / 640);
    if (after[i] != before[i] && !(x >= 114 && x <= 628 && y >= 449 && y <= 467)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

TEST_F(FileWindowTest, PagesOf48EntriesAndTheirArrows) {
  // In a root, so that the listing holds the files only.
  struct Case {
    int files;
    int pages;      // NumOfPages: the index of the last page
    int lastPage;   // LastPageFiles
    bool arrows;
  } cases[] = {{0, 0, 0, false}, {47, 0, 47, false}, {48, 1, 0, true}, {49, 1, 1, true},
               {96, 2, 0, true}, {100, 2, 4, true}};
  for (const Case& c : cases) {
    testsupport::TempDir d;
    for (int i = 0; i < c.files; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.POV", i);
      WriteFile(d.file(name), "");
    }
    platform::dos_mount('D', d.path());
    platform::setdisk(3);
    ASSERT_EQ(platform::dos_chdir("D:\\"), 0);
    FileMan.ShowArrows();  // from an earlier listing
    FileMan.PaintFileWindow();
    EXPECT_EQ(FileMan.NumOfFiles, c.files) << c.files;
    EXPECT_EQ(FileMan.NumOfPages, c.pages) << c.files;
    EXPECT_EQ(FileMan.LastPageFiles, c.lastPage) << c.files;
    EXPECT_EQ(AnyPixel(12, 384, 247, 397, Display.FColor2), c.arrows) << c.files;
    // Page 0 in the window.
    std::vector<std::string> page = Page();
    for (int i = 0; i < 48; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.POV", i);
      EXPECT_EQ(page[i], i < c.files ? name : "") << c.files << " entry " << i;
    }
    // The last page: its entries, then empty ones.
    FileMan.CurrentFile = 5;
    FileMan.CopyPageToWindow(c.pages);
    EXPECT_EQ(FileMan.CurrentFile, 99);
    page = Page();
    for (int i = 0; i < 48; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.POV", 48 * c.pages + i);
      EXPECT_EQ(page[i], i < c.lastPage ? name : "") << c.files << " last page entry " << i;
    }
    // No page outside 0 to NumOfPages.
    const std::vector<std::string> kept = Page();
    FileMan.CurrentFile = 5;
    FileMan.CopyPageToWindow(c.pages + 1);
    FileMan.CopyPageToWindow(-1);
    EXPECT_EQ(Page(), kept);
    EXPECT_EQ(FileMan.CurrentFile, 5);
  }
}

TEST_F(FileWindowTest, TheListingStopsAt500Entries) {
  Dirs({"D1", "D2"});
  std::vector<std::string> names;
  for (int i = 0; i < 520; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    names.push_back(name);
  }
  Files(names);
  FileMan.PaintFileWindow();
  ASSERT_EQ(FileMan.NumOfFiles, 500);
  EXPECT_EQ(FileMan.NumOfPages, 10);
  EXPECT_EQ(FileMan.LastPageFiles, 20);
  const std::vector<std::string> l = Listing();
  EXPECT_EQ(l[3], "<D2>");
  EXPECT_EQ(l[4], "F000.TXT");
  EXPECT_EQ(l[499], "F495.TXT") << "the first 500 in search order";
  FileMan.CopyPageToWindow(10);
  EXPECT_EQ(Page()[19], "F495.TXT");
  EXPECT_EQ(Page()[20], "");
}

TEST_F(FileWindowTest, LongHostNamesAreShownByTheirAliases) {
  Files({"a scene with a long name.pov", "a scene with a longer name.pov", "Short.pov"});
  Dirs({"a directory with a long name"});
  FileMan.PaintFileWindow();
  const std::vector<std::string> l = Listing();
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[3], "SHORT.POV");
  // Each alias is an 8.3 name with a "~" that leads back to its own host file.
  std::vector<std::string> hosts;
  for (int i : {2, 4, 5}) {
    std::string entry = l[i];
    if (entry[0] == '<') entry = entry.substr(1, entry.size() - 2);
    EXPECT_LE(entry.size(), 12u) << entry;
    EXPECT_NE(entry.find('~'), std::string::npos) << entry;
    const std::string host = platform::dos_host_path(("C:\\W\\" + entry).c_str());
    EXPECT_TRUE(fs::exists(host)) << entry;
    hosts.push_back(fs::path(host).filename().string());
  }
  EXPECT_EQ(hosts, (std::vector<std::string>{"a directory with a long name",
                                             "a scene with a long name.pov",
                                             "a scene with a longer name.pov"}));
  // The window shows them as listed: the same pixels as the text drawn here.
  const std::vector<uint8_t> shown = Area(16, 94 + 12 * 4, 115, 101 + 12 * 4);
  platform::setfillstyle(platform::SOLID_FILL, 0);
  platform::bar(12, 92, 247, 382);
  platform::setcolor(Display.FColor1);
  platform::outtextxy(16, 94 + 12 * 4, l[4].c_str());
  EXPECT_EQ(Area(16, 94 + 12 * 4, 115, 101 + 12 * 4), shown);
}

TEST_F(FileWindowTest, ALongDirectoryEntryIsKeptWholeAndShownInItsColumn) {
  Dirs({"ABCDEFGH.IJK", "ABCDEFGH.IJ", "ABCDEFGH"});
  FileMan.PaintFileWindow();
  const std::vector<std::string> l = Listing();
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2], "<ABCDEFGH>");
  EXPECT_EQ(l[3], "<ABCDEFGH.IJ\\>");
  EXPECT_EQ(l[4], "<ABCDEFGH.IJK\\>");
  // Nothing is drawn past the listing area, nor into the other column.
  EXPECT_FALSE(AnyPixel(128, 92, 134, 382, Display.FColor1));
  // Entry 4 is drawn without its "\".
  const std::vector<uint8_t> shown = Area(16, 142, 133, 149);
  platform::setfillstyle(platform::SOLID_FILL, 0);
  platform::bar(12, 92, 247, 382);
  platform::setcolor(Display.FColor1);
  platform::outtextxy(16, 142, "<ABCDEFGH.IJK>");
  EXPECT_EQ(Area(16, 142, 133, 149), shown);
}

TEST_F(FileWindowTest, ThePathIsShortenedFrom29Characters) {
  struct Case {
    std::string path;
    std::string shown;
  } cases[] = {
      {"C:\\POV", "C:\\POV"},
      {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFG", "C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFG"},        // 28
      {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH", "C:\\ABCDEFGH\\AB...FGH\\ABCDEFGH"},      // 29
      {"C:\\ONE\\TWO\\THREE\\FOUR\\FIVE\\SIX\\SEVEN", "C:\\ONE\\TWO\\THR...VE\\SIX\\SEVEN"},
  };
  for (const Case& c : cases) {
    ASSERT_LE(c.shown.size(), 29u);
    FileMan.ShowPath(c.path.c_str());
    const std::vector<uint8_t> shown = Area(12, 76, 248, 86);
    platform::setfillstyle(platform::SOLID_FILL, Display.FColor2);
    platform::bar(12, 76, 248, 86);
    platform::setcolor(Display.FColor5);
    platform::outtextxy(16, 78, c.shown.c_str());
    EXPECT_EQ(Area(12, 76, 248, 86), shown) << c.path;
  }
}

TEST_F(FileWindowTest, DriveLettersAreDrawnForTheDrivesReported) {
  struct Case {
    unsigned drives;
    int drawn;
  } cases[] = {{5, 5}, {3, 3}, {8, 8}, {26, 8}};
  for (const Case& c : cases) {
    platform::setfillstyle(platform::SOLID_FILL, Display.FColor2);
    platform::bar(12, 63, 248, 75);
    FileMan.ShowDrives(c.drives);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(AnyPixel(16 + 30 * k, 65, 31 + 30 * k, 72, Display.FColor5), k < c.drawn)
          << c.drives << " drives, letter " << k;
    }
  }
}

TEST_F(FileWindowTest, APressOnALetterChoosesItsDrive) {
  testsupport::TempDir d;
  fs::create_directory(d.file("SCENES"));
  platform::dos_mount('D', d.path());
  platform::dos_mount('E', d.path() + "/gone");  // nothing behind it on the host
  platform::dos_chdir("D:\\SCENES");  // D:'s own current directory
  FileMan.NDrives = 5;
  FileMan.PaintFileWindow();
  struct Case {
    int x;
    std::string cwd;
    int drive;
  } cases[] = {
      {26, "C:\\W", 2},        // A: has no directory: nothing changes
      {116, "D:\\SCENES", 3},  // D:
      {86, "C:\\W", 2},        // C:
      {146, "C:\\W", 2},       // E: has no directory on the host
      {176, "C:\\W", 2},       // F: is not drawn with 5 drives
      {40, "C:\\W", 2},        // between A: and B:
  };
  for (const Case& c : cases) {
    PressAt(c.x, 69);
    EXPECT_EQ(FileMan.WindowControls(), 1) << c.x;
    EXPECT_EQ(Cwd(), c.cwd) << c.x;
    EXPECT_EQ(platform::getdisk(), c.drive) << c.x;
    EXPECT_EQ(std::string(FileMan.CurrentPath), c.cwd) << c.x << ": the window shows it";
  }
  // Outside the drive row and the path line: nothing.
  PressAt(100, 200);
  EXPECT_EQ(FileMan.WindowControls(), 0);
  // With all drives reported, only A: to H: are there to be pressed.
  FileMan.NDrives = 26;
  PressAt(116, 69);
  EXPECT_EQ(FileMan.WindowControls(), 1);
  EXPECT_EQ(Cwd(), "D:\\SCENES");
}

TEST_F(FileWindowTest, APressOnThePathLineOpensTheMaskDialog) {
  Files({"A.POV", "B.DEF"});
  FileMan.PaintFileWindow();
  backend_->Click(t_ + 500, 88, 88);  // "*.POV"
  PressAt(100, 80);
  EXPECT_EQ(FileMan.WindowControls(), 1);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"<.\\>", "<..\\>", "A.POV"}));
}

TEST_F(FileWindowTest, ReturnSelectedFindsTheEntryUnderThePress) {
  struct Case {
    int x, y, want;
  } cases[] = {
      {15, 93, 0},   {115, 104, 0}, {50, 105, 1},  {20, 380, 23}, {134, 93, 24},
      {234, 104, 24}, {200, 380, 47}, {116, 200, 99}, {133, 200, 99}, {100, 383, 99},
      {14, 93, 99},  {235, 93, 99}, {100, 92, 99},
  };
  for (const Case& c : cases) {
    PressAt(c.x, c.y);
    EXPECT_EQ(FileMan.ReturnSelected(), c.want) << c.x << "," << c.y;
  }
}

TEST_F(FileWindowTest, HighlightingDrawsTheSelectedEntryInWhite) {
  Files({"A.POV", "B.POV"});
  FileMan.PaintFileWindow();
  FileMan.CurrentFile = 3;  // B.POV
  FileMan.HighlightFile();
  EXPECT_TRUE(AnyPixel(16, 130, 100, 137, 15));
  EXPECT_FALSE(AnyPixel(16, 118, 100, 125, 15)) << "only the selected entry";
  Snap("file-window-highlight");
  FileMan.UnhighlightFile();
  EXPECT_FALSE(AnyPixel(16, 130, 100, 137, 15));
  EXPECT_TRUE(AnyPixel(16, 130, 100, 137, Display.FColor1));
  // With nothing selected, nothing is drawn.
  const std::vector<uint8_t> before = testsupport::Pixels();
  FileMan.CurrentFile = 99;
  FileMan.HighlightFile();
  FileMan.UnhighlightFile();
  EXPECT_EQ(testsupport::Pixels(), before);
}

TEST_F(FileWindowTest, DriveNumbersOfTheLettersAToI) {
  for (char c = 'A'; c <= 'I'; ++c) {
    EXPECT_EQ(FileMan.ReturnDriveNumber(c), c - 'A' + 1) << c;
    EXPECT_EQ(FileMan.ReturnDriveNumber(static_cast<char>(c - 'A' + 'a')), c - 'A' + 1) << c;
  }
  for (char c : {'J', 'Z', 'j', '\\', '1', ':', '\0', '@'}) {
    EXPECT_EQ(FileMan.ReturnDriveNumber(c), 0) << static_cast<int>(c);
  }
}

}  // namespace
