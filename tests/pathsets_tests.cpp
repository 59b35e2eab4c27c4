// Library-path sets: ".PTH" files of ten lines written and read byte for
// byte, bad set files, a failed save, and the save dialog with its name rules.
#include <gtest/gtest.h>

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
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Cwd;
using testsupport::DifferingOutsideStatusLine;
using testsupport::OptionFileText;
using testsupport::PixelAt;
using testsupport::PopupAt;
using testsupport::SnapForLook;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The tests drive the global FileMan and compare three things: the ten path fields of Command, the
// set name FileMan holds, and the bytes on a mounted temporary drive. Paths and SetPaths reach the
// fields through kLibrarySlots, so a position in a vector is a line number in a set file. The
// fixture separates the current directory, C:\POV, from VexdralPath, where sets live, which shows
// up any mix of the two. A call that opens a box or dialog takes its input from the backend, so
// clicks, keys and looks at the screen are queued by clock time before that call.
std::vector<std::string> Paths() {
  std::vector<std::string> out;
  for (auto slot : kLibrarySlots) out.push_back((Command.*slot).c_str());
  return out;
}

// Needs at least ten entries, as the index runs to 9 whatever the vector's size.
void SetPaths(const std::vector<std::string>& paths) {
  for (int n = 0; n < 10; n++) Command.*kLibrarySlots[n] = paths[n].c_str();
}

// The last line gets its CR LF too: ten empty paths make 20 bytes, not 18.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

const std::string k99(99, 'P');  // the longest path a field holds

class PathSetTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    // The directories must exist before the drive and directory changes below; drive 2 is C,
    // counting from A as 0.
    home_.Mount({"C:\\POV", "C:\\VEXDRAL", "C:\\POV\\SUB"});
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    FileMan.NDrives = static_cast<uint16_t>(platform::dos_logical_drives());
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    Command.RealVersion = 2;
    Command.SetDefaults();
    Display.Screen();
    Command.ShowMenu();
    FileMan.PaintFileWindow();
  }
  // Host path of a file in the directory that VexdralPath names, for checking or planting a set
  // without going through FileMan.
  std::string Own(const std::string& name) { return home_.file("VEXDRAL/" + name); }
  // The message box of a bad set file, answered at once.
  void ExpectNotice(uint64_t from) {
    // The look comes 100 ticks before the click that answers the box; the other way round, the box
    // could be gone when PopupAt samples it.
    backend_->At(from, [this] { notice_ = PopupAt(220, 210); });
    backend_->Click(from + 100, 340, 280);
  }
  bool notice_ = false;
};

TEST_F(PathSetTest, ASetIsWrittenAsTenLinesAndReadBackByteForByte) {
  const std::vector<std::string> paths = {"C:\\LIB", "", "D:\\MYINCL~1", "", "",
                                          "",        "", "",              "", k99};
  SetPaths(paths);
  FileMan.LibraryPathsFileName = "MINE.PTH";
  FileMan.SaveLibraryPaths();
  const std::string written = ReadFile(Own("MINE.PTH"));
  EXPECT_EQ(written, "C:\\LIB\r\n\r\nD:\\MYINCL~1\r\n\r\n\r\n\r\n\r\n\r\n\r\n" + k99 + "\r\n");
  EXPECT_EQ(Cwd(), "C:\\POV") << "back in the file window's directory";

  // Both the fields and the name are spoiled first, so the checks below pass only if the load
  // restores them.
  SetPaths(std::vector<std::string>(10, "X"));
  FileMan.LibraryPathsFileName = "DEFAULT.PTH";
  FileMan.LoadLibraryPaths("MINE.PTH");
  EXPECT_EQ(Paths(), paths);
  EXPECT_STREQ(FileMan.LibraryPathsFileName, "MINE.PTH");
  EXPECT_EQ(Cwd(), "C:\\POV");

  // Saved again, the same bytes.
  FileMan.SaveLibraryPaths();
  EXPECT_EQ(ReadFile(Own("MINE.PTH")), written);
}

TEST_F(PathSetTest, SetFilesAsOtherProgramsWriteThem) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> paths;
  } cases[] = {
      {"ten empty lines clear every path", Lines(std::vector<std::string>(10, "")),
       std::vector<std::string>(10, "")},
      {"line feeds alone", "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\n",
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
      {"the last line without its line end",
       "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ",
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
      {"lines after the tenth are not read", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9",
                                                    "10", "11", "12"}),
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const Case& c : cases) {
    // A field the load leaves untouched shows as OLD; with ten empty lines this tells a cleared
    // path from a skipped one.
    SetPaths(std::vector<std::string>(10, "OLD"));
    WriteFile(Own("ANY.PTH"), c.content);
    FileMan.LoadLibraryPaths("ANY.PTH");
    EXPECT_EQ(Paths(), c.paths) << c.what;
  }
}

TEST_F(PathSetTest, ABadSetFileIsRefusedWithAMessageAndNothingChanges) {
  std::vector<std::string> nine(9, "C:\\LIB");
  std::vector<std::string> tooLong(10, "C:\\LIB");
  // One character more than k99, so this line alone spoils an otherwise good set.
  tooLong[4] = std::string(100, 'L');
  std::vector<std::string> notText(10, "C:\\LIB");
  // The explicit length of 5 covers C, colon, backslash and the two control bytes.
  notText[2] = std::string("C:\\\x01\x02", 5);
  const std::string cases[] = {"", Lines(nine), Lines(tooLong), Lines(notText),
                               std::string(5000, 'x')};
  for (const std::string& content : cases) {
    const std::vector<std::string> before(10, "KEEP");
    // The bad line may follow good ones, as in tooLong, where four precede it; KEEP in all ten
    // fields shows that none of those was stored.
    SetPaths(before);
    FileMan.LibraryPathsFileName = "GOOD.PTH";
    WriteFile(Own("BAD.PTH"), content);
    notice_ = false;
    ExpectNotice(backend_->clock + 300);
    FileMan.LoadLibraryPaths("BAD.PTH");
    EXPECT_TRUE(notice_) << content.size();
    EXPECT_EQ(Paths(), before) << content.size();
    EXPECT_STREQ(FileMan.LibraryPathsFileName, "GOOD.PTH");
    // Puts the next case's look and click later than this one's, which were due at 300 and 400.
    backend_->clock += 1000;
  }
}

TEST_F(PathSetTest, AMissingSetChangesNothingWithoutAMessage) {
  SetPaths(std::vector<std::string>(10, "KEEP"));
  const std::vector<uint8_t> screen = testsupport::Pixels();
  FileMan.LoadLibraryPaths("NONE.PTH");
  EXPECT_EQ(Paths(), std::vector<std::string>(10, "KEEP"));
  EXPECT_STREQ(FileMan.LibraryPathsFileName, "DEFAULT.PTH");
  EXPECT_TRUE(testsupport::Pixels() == screen);
}

TEST_F(PathSetTest, LoadLibraryPaths1TakesTheSelectedSetFileOfTheOwnDirectory) {
  // The same name stands in both directories: the file window lists this copy, but the paths must
  // come from the one in C:\VEXDRAL.
  WriteFile(home_.file("POV/A.PTH"), "not read\r\n");
  WriteFile(home_.file("POV/B.POV"), "");
  WriteFile(Own("A.PTH"), Lines({"C:\\ONE", "", "", "", "", "", "", "", "", ""}));
  // Painted again so that WindowList holds the files just written.
  FileMan.PaintFileWindow();
  // Leaves CurrentFile as it was when no entry has that name.
  auto select = [](const char* entry) {
    for (int i = 0; i < kPageEntries; i++) {
      if (WindowList[i].FileName == entry) FileMan.CurrentFile = static_cast<int16_t>(i);
    }
  };
  FileMan.CurrentFile = 99;
  FileMan.LoadLibraryPaths1();
  EXPECT_STREQ(Command.LibraryPath1, "");
  select("B.POV");
  FileMan.LoadLibraryPaths1();
  EXPECT_STREQ(Command.LibraryPath1, "");
  select("A.PTH");
  FileMan.LoadLibraryPaths1();
  EXPECT_STREQ(Command.LibraryPath1, "C:\\ONE");
  EXPECT_STREQ(FileMan.LibraryPathsFileName, "A.PTH");
}

TEST_F(PathSetTest, AFailedSaveIsToldAndKeepsTheOldFile) {
  const std::string old = Lines(std::vector<std::string>(10, "C:\\OLD"));
  WriteFile(Own("DEFAULT.PTH"), old);
  // Ten paths of 33 characters with CR LF take 350 bytes against the old set's 80, so the new set
  // cannot fit in the old one's space.
  SetPaths(std::vector<std::string>(10, "C:\\A\\MUCH\\LONGER\\PATH\\THAN\\BEFORE"));
  bool told = false;
  const uint64_t t = backend_->clock;
  backend_->At(t + 300, [&told] { told = PopupAt(220, 217); });
  backend_->Click(t + 400, 340, 268);
  {
    // The block ends the full disk before the second half, where the directory alone is to cause
    // the failure.
    testsupport::FullDisk disk;
    disk.Fill(old.size());
    FileMan.SaveLibraryPaths();
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(ReadFile(Own("DEFAULT.PTH")), old);
  // Nor is anything written where the own directory cannot be entered.
  told = false;
  FileMan.VexdralPath = "C:\\GONE";
  backend_->At(backend_->clock + 300, [&told] { told = PopupAt(220, 217); });
  backend_->Click(backend_->clock + 400, 340, 268);
  FileMan.SaveLibraryPaths();
  EXPECT_TRUE(told);
  EXPECT_EQ(Cwd(), "C:\\POV");
}

// --- The save dialog. ---

TEST_F(PathSetTest, TheNameTypedInTheDialogBecomesAnUpperCasePthName) {
  struct Case {
    std::string typed;
    const char* name;
  } cases[] = {
      {"my.set", "MY.PTH"},
      {"ab", "AB.PTH"},
      {"abcdefghij", "ABCDEFGH.PTH"},        // at most 8 characters
      {"a:b\\c*d?e f+g", "ABCDEFG.PTH"},     // what no DOS name holds is refused at the key
      {"{x}-1_@", "X-1_@.PTH"},              // what one does; braces are no typed characters
      {".hidden", "DEFAULT.PTH"},            // nothing left before the point
  };
  SetPaths(std::vector<std::string>(10, "C:\\SET"));
  for (const Case& c : cases) {
    // Each case changes the name, and ".hidden" expects to fall back to this one.
    FileMan.LibraryPathsFileName = "DEFAULT.PTH";
    backend_->StartSteps(backend_->clock + 300);
    backend_->ClickStep(380, 188);  // the name field
    // Enter closes the name entry; the set is saved only by the O.K. click after it.
    backend_->KeysStep(c.typed + "\r");
    backend_->ClickStep(270, 225);  // "O.K."
    FileMan.SaveLibraryPaths1();
    EXPECT_STREQ(FileMan.LibraryPathsFileName, c.name) << c.typed;
    EXPECT_EQ(ReadFile(Own(c.name)), Lines(std::vector<std::string>(10, "C:\\SET"))) << c.typed;
  }
}

TEST_F(PathSetTest, OkWithoutTypingSavesUnderTheCurrentName) {
  WriteFile(Own("LOADED.PTH"), Lines(std::vector<std::string>(10, "C:\\L")));
  FileMan.LoadLibraryPaths("LOADED.PTH");
  // Changes the third line alone, so the file shows both the new path and the nine loaded ones.
  Command.LibraryPath3 = "C:\\NEW";
  backend_->StartSteps(backend_->clock + 300);
  backend_->ClickStep(270, 225);
  FileMan.SaveLibraryPaths1();
  EXPECT_EQ(ReadFile(Own("LOADED.PTH")),
            Lines({"C:\\L", "C:\\L", "C:\\NEW", "C:\\L", "C:\\L", "C:\\L", "C:\\L", "C:\\L", "C:\\L",
                   "C:\\L"}));
}

TEST_F(PathSetTest, EscapeAndCancelRestoreTheNameAndSaveNothingARightPressDoesNothing) {
  const std::vector<uint8_t> before = testsupport::Pixels();
  for (const char* end : {"escape", "cancel"}) {
    FileMan.LibraryPathsFileName = "KEPT.PTH";
    bool open = false;
    backend_->StartSteps(backend_->clock + 300);
    backend_->ClickStep(380, 188);
    backend_->KeysStep("other\r");
    backend_->ClickStep(600, 470, 1);  // the right button: nothing
    // Falls between the first steps, from 300, and the closing one, from 2000, so it sees the
    // dialog after the right press.
    backend_->At(backend_->clock + 1800, [&open] {
      open = PopupAt(200, 120);
      SnapForLook("save-library-paths");
    });
    backend_->StartSteps(backend_->clock + 2000);
    if (std::string(end) == "escape")
      backend_->KeysStep("\x1b");
    else
      backend_->ClickStep(380, 225);
    FileMan.SaveLibraryPaths1();
    EXPECT_TRUE(open) << end << ": the dialog stays open after a right press";
    // "other" was already confirmed with Enter, so leaving the dialog has to undo a finished
    // entry.
    EXPECT_STREQ(FileMan.LibraryPathsFileName, "KEPT.PTH") << end;
    EXPECT_FALSE(fs::exists(Own("OTHER.PTH"))) << end;
    EXPECT_FALSE(fs::exists(Own("KEPT.PTH"))) << end;
    // The screen comes back but for the status line.
    EXPECT_EQ(DifferingOutsideStatusLine(testsupport::Pixels(), before), 0) << end;
  }
}

TEST_F(PathSetTest, ARightClickCancelsTheNameEntry) {
  FileMan.LibraryPathsFileName = "KEPT.PTH";
  backend_->StartSteps(backend_->clock + 300);
  backend_->ClickStep(380, 188);
  // No Enter here: the entry is still open when the right press comes, so the press drops "abc"
  // but leaves the dialog up for O.K., which saves under the old name.
  backend_->KeysStep("abc");
  backend_->ClickStep(600, 470, 1);
  backend_->ClickStep(270, 225);
  FileMan.SaveLibraryPaths1();
  EXPECT_TRUE(fs::exists(Own("KEPT.PTH")));
  EXPECT_FALSE(fs::exists(Own("ABC.PTH")));
}

}  // namespace
