// The configuration file "VEXDRAL.CFG": the four layouts it is read in, the
// one it is written in, and what survives a save and a load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

using testsupport::Cwd;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Each line gets a CR LF, the last one too, so an empty list gives an empty text and 99 lines give
// 99 line ends.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Every value the file stores, by name, as text: two states are equal when
// these are.
std::vector<std::string> Stored() {
  // CFGVersion and ConfigChangesMade are left out because they are not values of the file; the
  // tests that care about them check them on their own.
  TFileMan& f = FileMan;
  TDisplay& d = Display;
  // The "|" and "," keep neighbouring values apart, so that an empty field or a value moved to the
  // next field still shows as a difference.
  std::vector<std::string> v = {
      "VexdralPath=" + std::string(f.VexdralPath),
      "POVExePath=" + std::string(f.POVExePath),
      "User=" + std::string(f.User1) + "|" + f.User2.c_str() + "|" + f.User3.c_str() + "|" +
          f.User4.c_str(),
      "UserPath=" + std::string(f.UserPath1) + "|" + f.UserPath2.c_str() + "|" +
          f.UserPath3.c_str() + "|" + f.UserPath4.c_str(),
      "UserFileName=" + std::string(f.UserFileName1) + "|" + f.UserFileName2.c_str() + "|" +
          f.UserFileName3.c_str() + "|" + f.UserFileName4.c_str(),
      "UserParam=" + std::string(f.UserParam1) + "|" + f.UserParam2.c_str() + "|" +
          f.UserParam3.c_str() + "|" + f.UserParam4.c_str(),
      "Heights=" + std::to_string(Command.Height1) + "," + std::to_string(Command.Height2) + "," +
          std::to_string(Command.Height3),
      "Widths=" + std::to_string(Command.Width1) + "," + std::to_string(Command.Width2) + "," +
          std::to_string(Command.Width3),
      "NumOfBatchFiles=" + std::to_string(NumOfBatchFiles),
      "M=" + std::to_string(d.MColor1) + "," + std::to_string(d.MColor2) + "," +
          std::to_string(d.MColor3) + "," + std::to_string(d.MColor4) + "," +
          std::to_string(d.MColor5) + "," + std::to_string(d.MColor6),
      "F=" + std::to_string(d.FColor1) + "," + std::to_string(d.FColor2) + "," +
          std::to_string(d.FColor3) + "," + std::to_string(d.FColor4) + "," +
          std::to_string(d.FColor5) + "," + std::to_string(d.FColor6),
      "C=" + std::to_string(d.CColor1) + "," + std::to_string(d.CColor2) + "," +
          std::to_string(d.CColor3) + "," + std::to_string(d.CColor4) + "," +
          std::to_string(d.CColor5) + "," + std::to_string(d.CColor6),
      "RealVersion=" + std::to_string(Command.RealVersion),
      "DefaultOutput=" + std::to_string(f.DefaultOutput),
      "DefaultOutputPath=" + std::string(f.DefaultOutputPath),
  };
  // The 50 queue entries go last. TheFourLayoutsAreReadAsTheirTagSays counts back from the end
  // over them to reach DefaultOutput and DefaultOutputPath, so a value added after those two or
  // after this loop breaks its indices.
  for (int i = 0; i < 50; ++i) v.push_back("Batch" + std::to_string(i) + "=" + BatchFileList[i].BatchFileName.c_str());
  return v;
}

// A configuration where every stored value differs from its default.
void SetDistinct(const char* own) {
  TFileMan& f = FileMan;
  TDisplay& d = Display;
  // The directory is a parameter because SaveCFG writes the file into the one VexdralPath names; a
  // test that saves must pass one that exists.
  f.VexdralPath = own;
  f.POVExePath = "D:\\POV3";
  f.User1 = "RENDER ALL";
  // The second user entry is blank in its title, path, file name and parameters, so the file gets
  // empty lines between filled ones. A reader that skipped empty lines would put the later values
  // into the wrong fields.
  f.User2 = "";
  f.User3 = "VIEW";
  f.User4 = "PAINT";
  f.UserPath1 = "C:\\TOOLS";
  f.UserPath2 = "";
  f.UserPath3 = "D:\\VIEW";
  f.UserPath4 = "C:\\";
  f.UserFileName1 = "ALL.BAT";
  f.UserFileName2 = "";
  f.UserFileName3 = "VIEW.EXE";
  f.UserFileName4 = "PAINT.COM";
  f.UserParam1 = "-a -b";
  f.UserParam2 = "";
  f.UserParam3 = "*.TGA";
  f.UserParam4 = "X";
  // The heights cover a negative number and both ends of a 32-bit int. The smallest is written as
  // a subtraction because 2147483648 alone does not fit an int.
  Command.Height1 = -5;
  Command.Height2 = 2147483647;
  Command.Height3 = -2147483647 - 1;
  Command.Width1 = 1;
  Command.Width2 = 200;
  Command.Width3 = 99999;
  for (int i = 0; i < 50; ++i) {
    // Only every third entry is filled (B0.DEF, B3.DEF, up to B48.DEF), which makes 17 names and
    // leaves empty lines between them. The temporary string lives until the end of the statement,
    // long enough for the assignment.
    BatchFileList[i].BatchFileName = i % 3 == 0 ? ("B" + std::to_string(i) + ".DEF").c_str() : "";
  }
  NumOfBatchFiles = 17;
  d.MColor1 = 1, d.MColor2 = 2, d.MColor3 = 3, d.MColor4 = 4, d.MColor5 = 5, d.MColor6 = 6;
  d.FColor1 = 7, d.FColor2 = 8, d.FColor3 = 9, d.FColor4 = 10, d.FColor5 = 11, d.FColor6 = 12;
  // The last two colours, -1 and 300, lie outside the 16-colour palette; the file must carry them
  // unchanged.
  d.CColor1 = 13, d.CColor2 = 14, d.CColor3 = 15, d.CColor4 = 0, d.CColor5 = -1, d.CColor6 = 300;
  Command.RealVersion = 1;
  f.DefaultOutput = 3;
  f.DefaultOutputPath = "E:\\PICS";
}

// The 99 lines that SetDistinct("C:\VEXDRAL") must give, written out by hand.
std::vector<std::string> DistinctLines() {
  // Other tests replace lines by their index here, which is one less than the line's place in the
  // file: 1 is the program's directory, 4 the first title, 12 the first file name, 17 the first
  // height and 23 the first parameter. Indices 3 and 16 are the reserved lines. Inserting a line
  // here means changing those tests.
  std::vector<std::string> l = {"VER1.3", "C:\\VEXDRAL", "D:\\POV3", "00",
                                "RENDER ALL", "", "VIEW", "PAINT",
                                "C:\\TOOLS", "", "D:\\VIEW", "C:\\",
                                "ALL.BAT", "", "VIEW.EXE", "PAINT.COM",
                                "  ", "-5", "2147483647", "-2147483648",
                                "1", "200", "99999",
                                "-a -b", "", "*.TGA", "X"};
  // The queue takes indices 27 to 76, with an empty line for an unused entry; for example, i = 3
  // gives "B3.DEF" at index 30.
  for (int i = 0; i < 50; ++i) l.push_back(i % 3 == 0 ? "B" + std::to_string(i) + ".DEF" : "");
  // Index 77 holds the queue count, which AQueueCountOutsideTheQueueIsKeptInside replaces.
  l.push_back("17");
  // The 18 colours take indices 78 to 95, six each for the M, F and C groups in that order.
  for (const char* c : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14",
                        "15", "0", "-1", "300"}) {
    l.push_back(c);
  }
  // The last three lines are RealVersion, DefaultOutput and DefaultOutputPath, at indices 96 to
  // 98. Only a VER1.3 file has the last two read.
  l.push_back("1");
  l.push_back("3");
  l.push_back("E:\\PICS");
  return l;
}

// LoadCFG1 reads from the current directory, while SaveCFG writes to the one in VexdralPath. The
// fixture makes C:\VEXDRAL current, so a test that saves sets VexdralPath to the same place, or
// gets it from a load, before it reads the file back.
class ConfigTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    platform::dos_chdir("C:\\VEXDRAL");
  }
  // Fresh global objects, as at a new start.
  void Restart() {
    // Only the objects in memory are renewed. The files on the mounted drive and the current
    // directory stay, so a load straight after a restart finds the file saved before it.
    DestroyGlobals();
    BuildGlobals();
    mouse.Enable();
  }
  // This is the host's path of the file that the program sees as C:\VEXDRAL\VEXDRAL.CFG.
  std::string Cfg() { return home_.file("VEXDRAL/VEXDRAL.CFG"); }
};

TEST_F(ConfigTest, SaveWritesLayoutVer13ByteForByte) {
  SetDistinct("C:\\VEXDRAL");
  FileMan.SaveCFG();
  const std::vector<std::string> want = DistinctLines();
  ASSERT_EQ(want.size(), 99u);
  EXPECT_EQ(ReadFile(Cfg()), Join(want));
}

TEST_F(ConfigTest, TheReservedLinesAreWrittenWhateverTheState) {
  FileMan.VexdralPath = "C:\\VEXDRAL";
  FileMan.SaveCFG();
  const std::string text = ReadFile(Cfg());
  std::vector<std::string> lines;
  // Only text that ends in CR LF counts as a line, so the 99 below also shows that the last, empty
  // line has its line end.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 99u);
  EXPECT_EQ(lines[0], "VER1.3");
  EXPECT_EQ(lines[3], "00");
  EXPECT_EQ(lines[16], "  ");
  EXPECT_EQ(lines[4], "USER CONFIGURABLE") << "constructed defaults are saved as they are";
  EXPECT_EQ(lines[97], "1");
  EXPECT_EQ(lines[98], "");
}

TEST_F(ConfigTest, ASaveFollowedByALoadGivesBackEveryValue) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, which is enough here because
    // the setters touch only globals.
    void (*set)();
  } cases[] = {
      {"distinct values", [] { SetDistinct("C:\\VEXDRAL"); }},
      {"full fields", [] {
         SetDistinct("C:\\VEXDRAL");
         TFileMan& f = FileMan;
         // The texts are as long as the fields hold: 99 characters for a path, 18 for a title and
         // 12 for a file name (8 + 1 + 3). One place too few in the save or the load would show as
         // a cut value.
         f.POVExePath = std::string(99, 'P').c_str();
         f.User2 = std::string(18, 'T').c_str();
         f.UserPath2 = std::string(99, 'U').c_str();
         f.UserFileName2 = "ABCDEFGH.IJK";
         f.UserParam2 = std::string(28, '-').c_str();
         f.DefaultOutputPath = std::string(99, 'O').c_str();
         for (BFL& b : BatchFileList) b.BatchFileName = "ABCDEFGH.DEF";
         NumOfBatchFiles = 50;
       }},
      {"defaults", [] { FileMan.VexdralPath = "C:\\VEXDRAL"; }},
  };
  for (const Case& c : cases) {
    Restart();
    c.set();
    // The state is taken before the save, so a save that altered a value in memory would fail the
    // comparison as well. The restart that follows leaves the file as the only source of the
    // values.
    const std::vector<std::string> before = Stored();
    FileMan.SaveCFG();
    Restart();
    // The flag is set by hand so that the 0 expected below can come only from the load.
    Command.ConfigChangesMade = 1;
    FileMan.LoadCFG1();
    EXPECT_EQ(Stored(), before) << c.name;
    EXPECT_EQ(FileMan.CFGVersion, 13) << c.name;
    EXPECT_EQ(Command.ConfigChangesMade, 0) << c.name << ": a load leaves nothing unsaved";
  }
}

TEST_F(ConfigTest, TheFourLayoutsAreReadAsTheirTagSays) {
  // The body of a VER1.3 file with distinct values (lines 2 to 99).
  const std::vector<std::string> full = DistinctLines();
  // The body stays the same for all cases and only the tag line changes, so a difference in the
  // result comes from the tag alone.
  const std::vector<std::string> body(full.begin() + 1, full.end());
  struct Case {
    // The tag may stand anywhere in the first line. Where two are present the lower version wins,
    // whichever comes first: "VER1.3 VER1.1" gives 11 and "VER1.2VER1.3" gives 12.
    std::string first;
    int version;
  } cases[] = {
      {"VER1.3", 13},
      {"VER1.2", 12},
      {"VER1.1", 11},
      {"** VER1.3 of a later day", 13},
      {"VER1.3 VER1.1", 11},
      {"VER1.2VER1.3", 12},
  };
  for (const Case& c : cases) {
    Restart();
    std::vector<std::string> lines = {c.first};
    lines.insert(lines.end(), body.begin(), body.end());
    WriteFile(Cfg(), Join(lines));
    FileMan.LoadCFG1();
    EXPECT_EQ(FileMan.CFGVersion, c.version) << c.first;
    // Lines 2 to 97 are read in every tagged layout.
    Restart();
    SetDistinct("C:\\VEXDRAL");
    // The expected state is built in the same globals that the load fills, so it is kept as text
    // before the restart wipes it.
    std::vector<std::string> want = Stored();
    Restart();
    WriteFile(Cfg(), Join(lines));
    FileMan.LoadCFG1();
    std::vector<std::string> got = Stored();
    if (c.version != 13) {
      // Lines 98 and 99 only in VER1.3: the values before the load stay.
      want[want.size() - 50 - 2] = "DefaultOutput=1";
      want[want.size() - 50 - 1] = "DefaultOutputPath=";
    }
    EXPECT_EQ(got, want) << c.first;
  }
}

TEST_F(ConfigTest, TheUntaggedLayoutHoldsLines2To27Only) {
  const std::vector<std::string> full = DistinctLines();
  // Indices 1 to 26 run from the program's directory to the fourth parameter. Without a tag line,
  // the first line of the file is already a value.
  const std::vector<std::string> untagged(full.begin() + 1, full.begin() + 27);
  ASSERT_EQ(untagged.size(), 26u);
  WriteFile(Cfg(), Join(untagged));
  // These values differ from those DistinctLines() has for the same fields (1, 17, 1 and 3), so a
  // load that read too far would show.
  Display.MColor1 = 6;
  NumOfBatchFiles = 2;
  Command.RealVersion = 2;
  FileMan.DefaultOutput = 2;
  Command.ConfigChangesMade = 1;
  FileMan.LoadCFG1();
  EXPECT_EQ(FileMan.CFGVersion, 0);
  EXPECT_STREQ(FileMan.VexdralPath, "C:\\VEXDRAL");
  EXPECT_STREQ(FileMan.POVExePath, "D:\\POV3");
  EXPECT_STREQ(FileMan.User3, "VIEW");
  EXPECT_STREQ(FileMan.UserFileName4, "PAINT.COM");
  EXPECT_EQ(Command.Height1, -5);
  EXPECT_EQ(Command.Width3, 99999);
  EXPECT_STREQ(FileMan.UserParam1, "-a -b");
  EXPECT_STREQ(FileMan.UserParam4, "X");
  // Nothing beyond the 26 lines changes.
  EXPECT_EQ(Display.MColor1, 6);
  EXPECT_EQ(NumOfBatchFiles, 2);
  EXPECT_EQ(Command.RealVersion, 2);
  EXPECT_EQ(FileMan.DefaultOutput, 2);
  EXPECT_EQ(Command.ConfigChangesMade, 0);

  // Saved again, it becomes a VER1.3 file of 99 lines.
  FileMan.SaveCFG();
  const std::string text = ReadFile(Cfg());
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // text begins.
  EXPECT_EQ(text.rfind("VER1.3\r\nC:\\VEXDRAL\r\nD:\\POV3\r\n00\r\n", 0), 0u);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 99u);
}

TEST_F(ConfigTest, AnUntaggedFileWhosePathHoldsATagIsTakenForTagged) {
  // The tag search hits the directory name, so the first line is used up as a tag and each value
  // moves up one field.
  WriteFile(Cfg(), Join({"C:\\VER1.2", "C:\\POV", "00", "T1"}));
  FileMan.LoadCFG1();
  EXPECT_EQ(FileMan.CFGVersion, 12);
  EXPECT_STREQ(FileMan.VexdralPath, "C:\\POV") << "line 2 is read as the system's directory";
  EXPECT_STREQ(FileMan.POVExePath, "00");
}

TEST_F(ConfigTest, AFileThatEndsEarlyKeepsTheRestAsItWas) {
  Display.MColor1 = 6;
  Command.Height1 = 77;
  // The file stops after the second title; the checks below take fields on both sides of that
  // point.
  WriteFile(Cfg(), Join({"VER1.3", "C:\\VEXDRAL", "C:\\POV", "00", "ONE", "TWO"}));
  FileMan.LoadCFG1();
  EXPECT_STREQ(FileMan.User1, "ONE");
  EXPECT_STREQ(FileMan.User2, "TWO");
  EXPECT_STREQ(FileMan.User3, "USER CONFIGURABLE");
  EXPECT_EQ(Command.Height1, 77);
  EXPECT_EQ(Display.MColor1, 6);
  EXPECT_EQ(FileMan.DefaultOutput, 1);

  // A last line without its line end is still read.
  Restart();
  WriteFile(Cfg(), "VER1.3\r\nC:\\VEXDRAL\r\nC:\\POV");
  FileMan.LoadCFG1();
  EXPECT_STREQ(FileMan.POVExePath, "C:\\POV");

  // An empty file is an untagged one with nothing in it.
  Restart();
  WriteFile(Cfg(), "");
  FileMan.LoadCFG1();
  EXPECT_EQ(FileMan.CFGVersion, 0);
  EXPECT_STREQ(FileMan.VexdralPath, "");
}

TEST_F(ConfigTest, OverlongLinesFillTheirFieldAndKeepTheLinesInStep) {
  std::vector<std::string> lines = DistinctLines();
  lines[1] = std::string(300, 'A');  // the system's directory: 99 kept
  lines[4] = std::string(40, 'T');   // a title: 18 kept
  lines[12] = "LONGFILENAME.EXE";      // a program name: 12 kept
  lines[17] = "  12 and more";         // a number up to its first other character
  lines[18] = "none";                  // no digits: 0
  lines[27] = std::string(600, 'Q');   // a queue entry: 12 kept
  WriteFile(Cfg(), Join(lines));
  FileMan.LoadCFG1();
  // The rest of an overlong line must be skipped, not read as the next line; POVExePath below
  // would otherwise hold more of the A's.
  EXPECT_EQ(std::string(FileMan.VexdralPath), std::string(99, 'A'));
  EXPECT_EQ(std::string(FileMan.User1), std::string(18, 'T'));
  EXPECT_STREQ(FileMan.UserFileName1, "LONGFILENAME");
  EXPECT_EQ(Command.Height1, 12);
  EXPECT_EQ(Command.Height2, 0);
  EXPECT_EQ(std::string(BatchFileList[0].BatchFileName), std::string(12, 'Q'));
  // The lines after the long ones are where they belong.
  EXPECT_STREQ(FileMan.POVExePath, "D:\\POV3");
  EXPECT_STREQ(FileMan.User2, "");
  EXPECT_EQ(NumOfBatchFiles, 17);
  EXPECT_STREQ(FileMan.DefaultOutputPath, "E:\\PICS");
}

TEST_F(ConfigTest, LineEndsOfOtherSystemsReadTheSame) {
  std::string text;
  for (const std::string& l : DistinctLines()) text += l + "\n";
  WriteFile(Cfg(), text);
  FileMan.LoadCFG1();
  // The loaded state is kept before the restart, as the expected one is then built in the same
  // globals.
  std::vector<std::string> got = Stored();
  Restart();
  SetDistinct("C:\\VEXDRAL");
  EXPECT_EQ(got, Stored());
}

// Values that end in CRs (a hand-edited file, a title cut short just after
// one) or hold a NUL: what a load and a save give reads back to the same bytes
// at every save that follows.
TEST_F(ConfigTest, ValuesEndingInCarriageReturnsReadTheSameAfterEverySave) {
  struct Case {
    std::size_t line;
    std::string text;
    std::string value;  // what the title field holds
  };
  // CRs are dropped from the end of a value even after it is cut: 17 T's, a CR and an X are 19
  // characters, the field keeps 18, and the CR now at the end goes too. A CR inside a value stays.
  // The text with the NUL needs its length of 6 given, or the string would end at "AB".
  const std::vector<Case> cases = {
      {4, "RENDER ALL\r\r", "RENDER ALL"},
      {4, std::string(17, 'T') + "\rX", std::string(17, 'T')},
      {4, std::string("AB\0CD\r", 6), "AB"},
      {4, "MID\rDLE", "MID\rDLE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DistinctLines();
    lines[c.line] = c.text;
    WriteFile(Cfg(), Join(lines));
    FileMan.LoadCFG1();
    EXPECT_EQ(std::string(FileMan.User1), c.value) << ::testing::PrintToString(c.text);
    // The first save may change the bytes of the hand-made file; from then on a load and a save
    // must give the same bytes. The file names C:\VEXDRAL as its directory, so the save goes over
    // the file just read.
    FileMan.SaveCFG();
    const std::string first = ReadFile(Cfg());
    FileMan.LoadCFG1();
    FileMan.SaveCFG();
    EXPECT_EQ(ReadFile(Cfg()), first) << ::testing::PrintToString(c.text);
    EXPECT_EQ(std::string(FileMan.User1), c.value) << ::testing::PrintToString(c.text);
  }
}

TEST_F(ConfigTest, AQueueCountOutsideTheQueueIsKeptInside) {
  // The first pair spells out its type so that the bare braces after it can convert to it. A count
  // of 51 comes down to 50 and -3 goes up to 0, while the limits themselves pass unchanged.
  for (auto [text, want] : {std::pair{"51", 50}, {"-3", 0}, {"50", 50}, {"0", 0}}) {
    std::vector<std::string> lines = DistinctLines();
    lines[77] = text;
    WriteFile(Cfg(), Join(lines));
    FileMan.LoadCFG1();
    EXPECT_EQ(NumOfBatchFiles, want) << text;
  }
}

TEST_F(ConfigTest, SavingClearsTheFlagAndComesBackToTheSameDirectory) {
  testsupport::TempDir other;
  platform::dos_mount('D', other.path());
  platform::dos_mkdir("D:\\WORK");
  // Drives count from 0 for A here, so 3 is D. DOS keeps the current drive apart from each drive's
  // directory, so both are set before the save and both are checked after it.
  platform::setdisk(3);
  ASSERT_EQ(platform::dos_chdir("D:\\WORK"), 0);
  FileMan.VexdralPath = "C:\\VEXDRAL";
  Command.ConfigChangesMade = 1;
  FileMan.SaveCFG();
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_EQ(Cwd(), "D:\\WORK");
  EXPECT_EQ(platform::getdisk(), 3);
  EXPECT_FALSE(ReadFile(Cfg()).empty());
  // ReadFile gives an empty text where there is no file, so this shows that nothing was written to
  // the directory the save was called from.
  EXPECT_TRUE(ReadFile(other.file("WORK/VEXDRAL.CFG")).empty());
}

TEST_F(ConfigTest, ASaveReplacesALongerFileWhole) {
  // The old file is far longer than the 99 new lines, so a save that wrote over it without
  // shortening it would leave x's at the end.
  WriteFile(Cfg(), std::string(20000, 'x') + "\r\n");
  SetDistinct("C:\\VEXDRAL");
  FileMan.SaveCFG();
  EXPECT_EQ(ReadFile(Cfg()), Join(DistinctLines()));
}

TEST_F(ConfigTest, ASaveThatCannotBeWrittenSaysSoAndKeepsTheChangesUnsaved) {
  // The three cases are a directory that does not exist, no directory at all, and a drive that is
  // not mounted.
  for (const char* own : {"C:\\MISSING", "", "Q:\\VEXDRAL"}) {
    FileMan.VexdralPath = own;
    Command.ConfigChangesMade = 1;
    int boxColour = -1;
    const uint64_t t = backend_->clock;
    // Both steps must be queued before SaveCFG, which does not return until its box is answered.
    // The pixel is read at t + 300 and the click comes at t + 400, so the box is still up when its
    // colour is taken; -1 would mean that the read never ran.
    backend_->At(t + 300, [&] { boxColour = testsupport::PixelAt(230, 233); });
    backend_->Click(t + 400, 345, 270);  // the box's "O.K."
    FileMan.SaveCFG();
    EXPECT_EQ(Command.ConfigChangesMade, 1) << own;
    EXPECT_EQ(boxColour, Display.MColor2) << own << ": the message box was up";
    EXPECT_EQ(Cwd(), "C:\\VEXDRAL") << own;
    EXPECT_TRUE(ReadFile(Cfg()).empty()) << own << ": nothing is written elsewhere";
    EXPECT_TRUE(ReadFile(home_.file("VEXDRAL.CFG")).empty()) << own;
  }
}

TEST_F(ConfigTest, LoadCfgReadsTheFileAndPaintsTheMainScreen) {
  FileMan.VexdralPath = "C:\\VEXDRAL";
  FileMan.POVExePath = "D:\\POV3";
  Display.MColor2 = 4;
  FileMan.SaveCFG();
  Restart();
  Command.SetDefaults();
  FileMan.LoadCFG();
  EXPECT_EQ(FileMan.CFGVersion, 13);
  EXPECT_STREQ(FileMan.POVExePath, "D:\\POV3");
  // CurrentDrive counts from 1 for A, so 3 is C here, unlike getdisk, where 3 is D.
  EXPECT_EQ(FileMan.CurrentDrive, 3);
  EXPECT_EQ(FileMan.NDrives, platform::dos_logical_drives());
  EXPECT_STREQ(FileMan.CurrentPath, "C:\\VEXDRAL");
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  EXPECT_EQ(testsupport::PixelAt(20, 15), Display.MColor2) << "the title bar is painted";
}

}  // namespace
