// The DEF option file: the writer byte for byte, the reader's keys, and every
// switch written and read back to the same option set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/deffile.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "tests/support.h"

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Every member of the option set that the file carries, as one text, so that
// a failed comparison shows what differs.
std::string Describe(const TCommand& c) {
  std::ostringstream s;
  // Decimals are compared as the text the file would hold, not as floats. The file keeps seven
  // digits, so a value such as 123456790 comes back slightly changed but still gives the same
  // text.
  auto dec = [](float v) {
    char t[deffile::kDecimalTextSize];
    deffile::DecimalText(v, t);
    return std::string(t);
  };
  // The bar between path and name shows where one ends and the other begins, so a character that
  // moved from one to the other is a difference. RealVersion and CommandChangesMade are left out;
  // tests that care about them check them separately.
  s << "VersionNum=" << c.VersionNum << " Height=" << c.Height << " Width=" << c.Width
    << " Input=" << c.InputFileNamePath.c_str() << "|" << c.InputFileName.c_str()
    << " OutputFile=" << int(c.OutputFile) << " Output=" << c.OutputFileNamePath.c_str() << "|"
    << c.OutputFileName.c_str() << " OutputFileType=" << c.OutputFileType
    << " OutputFileString=" << c.OutputFileString.c_str() << " DisplayOn=" << int(c.DisplayOn)
    << " VerboseOn=" << int(c.VerboseOn) << " DisplayType=" << c.DisplayType
    << " PalletType=" << c.PalletType << " Continue=" << int(c.ContinueAbortedRender)
    << " Pause=" << int(c.PauseOn) << " Abort=" << int(c.AbortOn) << " Quality=" << c.Quality
    << " AntiAliasing=" << int(c.AntiAliasing) << " AntiAliasingValue=" << dec(c.AntiAliasingValue)
    << " JitterValue=" << dec(c.JitterValue) << " RaysNumber=" << c.RaysNumber
    << " BoundingSlabs=" << int(c.BoundingSlabs) << " BoundingSlabsNumber=" << c.BoundingSlabsNumber
    << " Line=" << int(c.Line) << " StartLine=" << c.StartLine << " EndLine=" << c.EndLine
    << " RowsAndCols=" << int(c.RowsAndCols) << " StartRow=" << c.StartRowPixel
    << " StartCol=" << c.StartColPixel << " EndRow=" << c.EndRowPixel << " EndCol=" << c.EndColPixel
    << " Clock=" << c.Clock << " ClockValue=" << dec(c.ClockValue) << " Symbols=" << c.Symbols
    << " Buffer=" << c.Buffer << " BufferValue=" << c.BufferValue << " Def=" << c.DefFileName.c_str();
  const FixedString<100>* slots[] = {&c.LibraryPath1, &c.LibraryPath2, &c.LibraryPath3,
                                     &c.LibraryPath4, &c.LibraryPath5, &c.LibraryPath6,
                                     &c.LibraryPath7, &c.LibraryPath8, &c.LibraryPath9,
                                     &c.LibraryPath10};
  // Slots are numbered from 1, as the member names are, so a path that lands in another slot shows
  // up as a difference.
  for (int i = 0; i < 10; i++) s << " L" << i + 1 << "=" << slots[i]->c_str();
  return s.str();
}

// Adds the two blanks that the writer puts before each line end as well as the line end itself.
// The blanks matter to the reader, which takes a switch only when a blank follows it.
std::string Crlf(const std::string& line) { return line + "  \r\n"; }
// A free library slot still has its line in the file, holding just the two blanks, so the number
// of lines never depends on how many slots are filled.
std::string EmptySlots(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "  \r\n";
  return s;
}

// Fixture with a C: drive that holds POV-Ray's directory and a separate working directory. Load
// goes round the writer by putting raw bytes in the file, and Saved goes round the reader by
// returning the raw bytes, so each side can be tested alone.
class DefFileTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount({"C:\\POV", "C:\\WORK"});
    // The working directory differs from POVExePath on purpose: an option file that was read from
    // or written to the current directory would be in the wrong place and be noticed.
    platform::dos_chdir("C:\\WORK");
    FileMan.POVExePath = "C:\\POV";
    // The installed version is set by hand because it is not one of the switches in the file;
    // loading leaves it as it is.
    Command.RealVersion = 2;
    Command.SetDefaults();
  }
  std::string DefPath(const char* name = "DEFAULT.DEF") {
    return platform::dos_host_path((std::string("C:\\POV\\") + name).c_str());
  }
  // Saves under whatever name DefFileName holds at that moment, so a test that loaded another file
  // reads back that one.
  std::string Saved() {
    Command.SaveDef();
    return ReadFile(DefPath(Command.DefFileName));
  }
  // Writes the bytes through the host path, unchanged, then points DefFileName at them. The name
  // has to be set before LoadDef, which takes it from there.
  void Load(const std::string& bytes, const char* name = "DEFAULT.DEF") {
    WriteFile(home_.file(std::string("POV/") + name), bytes);
    Command.DefFileName = name;
    Command.LoadDef();
  }
};

TEST_F(DefFileTest, TheDefaultSetIsWrittenToTheByte) {
  // The expected text fixes the order of the switches as well as their values. In +D03 the 0 is
  // the display card and the 3 stands for palette 1.
  Command.InputFileNamePath = "C:\\POV\\SCENES";
  std::string want =
      Crlf(" +MV2.0 +IC:\\POV\\SCENES\\OBJECT.POV +FT +ODATA.TGA +W640 +H480 -V +D03 -C +P +X +Q9"
           " -A -MB +MS1000") +
      EmptySlots(10);
  EXPECT_EQ(Saved(), want);
  // A save that succeeds clears the mark for unsaved changes.
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(DefFileTest, ASmallerPictureWithAntiAliasingWritesItsSizeAndAntiAliasSwitches) {
  Command.InputFileNamePath = "C:\\POV\\SCENES";
  Command.Height = 200;
  // The last line follows the height but does not reach the file: +S and +E are written only while
  // Line is on. The single -A of the default line gives way to +A, +J and +R, and a value below 1
  // is written without a zero before its point.
  Command.EndLine = 200;
  Command.AntiAliasing = 1;
  EXPECT_EQ(Saved(), Crlf(" +MV2.0 +IC:\\POV\\SCENES\\OBJECT.POV +FT +ODATA.TGA +W640 +H200 -V"
                          " +D03 -C +P +X +Q9 +A.3000000 +J1.000000 +R3 -MB +MS1000") +
                         EmptySlots(10));
}

TEST_F(DefFileTest, EveryLineEndsWithTwoBlanksAndCrLfAndThereAreEleven) {
  Command.LibraryPath3 = "C:\\POV\\INCLUDE";
  std::string bytes = Saved();
  std::vector<std::string> lines;
  // After the loop, start is the position behind the last line end, so comparing it with the size
  // shows that no unfinished line follows.
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  ASSERT_EQ(lines.size(), 11u);
  // The substr needs at least two characters; a shorter line would make it throw, which fails the
  // test too.
  for (const std::string& l : lines) EXPECT_EQ(l.substr(l.size() - 2), "  ") << l;
  EXPECT_EQ(lines[3], " +LC:\\POV\\INCLUDE  ");
  EXPECT_EQ(lines[1], "  ");
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "no bare line feeds";
}

// One option set per row; each is saved and loaded back.
struct RoundTrip {
  // Shown when the row fails.
  std::string name;
  // Changes a set that already holds the defaults, so a row names only what it is about.
  std::function<void(TCommand&)> set;
};

// Builds the sets for the round trip: hand-written rows first, then 19 display cards times 5
// palettes, which is 95 rows, then the ten qualities. A row may only set what its version of the
// option line can carry, since anything else would come back as the default and fail the
// comparison.
std::vector<RoundTrip> RoundTrips() {
  std::vector<RoundTrip> rows = {
      {"defaults", [](TCommand&) {}},
      {"version 1 switches", [](TCommand& c) { c.VersionNum = 1; }},
      {"POV-Ray 1.0 installed",
       [](TCommand& c) {
         // With version 1.0 installed the option line has no +MV switch, so the version has to
         // come back from RealVersion. That is why both are set to 1.
         c.RealVersion = 1;
         c.VersionNum = 1;
         c.Line = 1;
         c.StartLine = 10;
         c.EndLine = 20;
       }},
      {"verbose instead of display",
       [](TCommand& c) {
         // Display and statistics are one choice for the reader, so the row changes both; with
         // both off or both on it would not describe a set that survives loading.
         c.DisplayOn = 0;
         c.VerboseOn = 1;
       }},
      {"dump output with a path",
       [](TCommand& c) {
         // Type and extension go together, because +FD sets both on loading: type 2 with .DMP, and
         // likewise type 3 with .RAW below.
         c.OutputFileType = 2;
         c.OutputFileString = ".DMP";
         c.OutputFileName = "PIC.DMP";
         c.OutputFileNamePath = "D:\\RENDERS\\OUT";
       }},
      {"raw output",
       [](TCommand& c) {
         c.OutputFileType = 3;
         c.OutputFileString = ".RAW";
         c.OutputFileName = "PIC.RAW";
       }},
      {"no output file", [](TCommand& c) { c.OutputFile = 0; }},
      {"targa output in the root",
       [](TCommand& c) {
         // The root keeps its backslash; "C:" alone would mean the current directory of the drive.
         c.OutputFileNamePath = "C:\\";
         c.OutputFileName = "ROOT.TGA";
       }},
      {"scene in the root of C:", [](TCommand& c) { c.InputFileNamePath = "C:\\"; }},
      {"scene without a directory", [](TCommand& c) { c.InputFileNamePath = ""; }},
      {"continue, no pause, no abort",
       [](TCommand& c) {
         c.ContinueAbortedRender = 1;
         c.PauseOn = 0;
         c.AbortOn = 0;
       }},
      {"anti-aliasing version 2",
       [](TCommand& c) {
         c.AntiAliasing = 1;
         c.AntiAliasingValue = 3.0f;
         c.JitterValue = 0.25f;
         c.RaysNumber = 9;
       }},
      {"anti-aliasing below 0.1",
       [](TCommand& c) {
         c.AntiAliasing = 1;
         // Leading zeros behind the point do not count as digits: 0.05 is written as .05000000 and
         // 0.001 as .001000000, so small values keep seven digits too.
         c.AntiAliasingValue = 0.05f;
         c.JitterValue = 0.001f;
         c.RaysNumber = 0;
       }},
      {"anti-aliasing version 1",
       [](TCommand& c) {
         // Version 1 writes +A without +J and +R, so jitter and rays stay at their defaults here;
         // other values would be lost.
         c.VersionNum = 1;
         c.AntiAliasing = 1;
         c.AntiAliasingValue = 1.5f;
       }},
      {"bounding slabs",
       [](TCommand& c) {
         c.BoundingSlabs = 1;
         // The largest value of a signed 16-bit number.
         c.BoundingSlabsNumber = 32767;
       }},
      {"lines",
       [](TCommand& c) {
         c.Line = 1;
         c.StartLine = 0;
         c.EndLine = 479;
       }},
      {"lines version 1",
       [](TCommand& c) {
         c.VersionNum = 1;
         c.Line = 1;
         c.StartLine = 100;
         c.EndLine = 200;
       }},
      {"region",
       [](TCommand& c) {
         c.RowsAndCols = 1;
         c.StartRowPixel = 10;
         c.StartColPixel = 20;
         c.EndRowPixel = 300;
         c.EndColPixel = 400;
       }},
      {"clock 12.5",
       [](TCommand& c) {
         c.Clock = 1;
         c.ClockValue = 12.5f;
       }},
      {"clock largest", [](TCommand& c) {
         c.Clock = 1;
         // The largest whole number that still fits in seven digits; its text ends with the point,
         // "9999999.".
         c.ClockValue = 9999999.0f;
       }},
      {"clock from a file, 10 million and more",
       [](TCommand& c) {
         c.Clock = 1;
         // More than seven digits: the text is rounded to 123456800. with zeros filling the lost
         // places. The number changes, but Describe compares the text, and that stays the same
         // through the second writing.
         c.ClockValue = 123456790.0f;
       }},
      {"clock zero", [](TCommand& c) { c.Clock = 1; }},
      {"symbols", [](TCommand& c) { c.Symbols = 99999; }},
      {"buffer",
       [](TCommand& c) {
         c.Buffer = 1;
         c.BufferValue = 999;
       }},
      {"buffer zero kilobytes",
       [](TCommand& c) {
         c.Buffer = 1;
         // A bare +B loads as 1, so this row holds only if the writer puts the zero into the
         // switch.
         c.BufferValue = 0;
       }},
      {"large picture",
       [](TCommand& c) {
         c.Height = 32767;
         c.Width = 1;
       }},
      {"ten library slots",
       [](TCommand& c) {
         FixedString<100>* slots[] = {&c.LibraryPath1, &c.LibraryPath2, &c.LibraryPath3,
                                      &c.LibraryPath4, &c.LibraryPath5, &c.LibraryPath6,
                                      &c.LibraryPath7, &c.LibraryPath8, &c.LibraryPath9,
                                      &c.LibraryPath10};
         // A different path in each slot, so two slots swapped or one repeated would be noticed.
         for (int i = 0; i < 10; i++) *slots[i] = ("C:\\LIB\\SET" + std::to_string(i)).c_str();
       }},
      {"library path of 99 characters",
       [](TCommand& c) { c.LibraryPath1 = ("C:\\" + std::string(96, 'A')).c_str(); }},
      {"other scene and option file",
       [](TCommand& c) {
         c.InputFileNamePath = "D:\\MY_WORK\\SCENES";
         c.InputFileName = "GLASS.POV";
         // SaveDef and LoadDef both take their file from this name, so the row also goes through a
         // file other than DEFAULT.DEF.
         c.DefFileName = "GLASS.DEF";
       }},
  };
  // Each display card with each palette.
  for (int type = 0; type <= 18; type++) {
    // Both loop values are captured by copy in the function below, since it runs long after the
    // loops have ended.
    for (int pal = 1; pal <= 5; pal++) {
      rows.push_back({"display " + std::to_string(type) + " palette " + std::to_string(pal),
                      [type, pal](TCommand& c) {
                        c.DisplayType = static_cast<int16_t>(type);
                        c.PalletType = static_cast<int16_t>(pal);
                      }});
    }
  }
  // Every quality.
  for (int q = 0; q <= 9; q++)
    rows.push_back({"quality " + std::to_string(q), [q](TCommand& c) { c.Quality = int16_t(q); }});
  return rows;
}

TEST_F(DefFileTest, EverySwitchReadsBackToTheSameSet) {
  // Each row goes through the same steps: defaults, change, description, save, load, description.
  // LoadDef starts from the defaults itself, so a switch the writer left out cannot pass by simply
  // staying in Command.
  for (const RoundTrip& row : RoundTrips()) {
    // Set again for each row, because the row for POV-Ray 1.0 changes it to 1 and a load does not
    // put it back.
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.InputFileNamePath = "C:\\POV\\SCENES";
    row.set(Command);
    std::string before = Describe(Command);
    Command.SaveDef();
    // The save has just cleared the mark; raising it again shows that loading clears it as well.
    Command.CommandChangesMade = 1;
    Command.LoadDef();
    EXPECT_EQ(Describe(Command), before) << row.name;
    EXPECT_EQ(Command.CommandChangesMade, 0) << row.name;
  }
}

// Display and statistics are a pair of which one is on: a file that turns
// on both (written elsewhere) loads with the later one, so that what the
// system saves of it loads back the same.
TEST_F(DefFileTest, DisplayAndStatisticsStayAPairWhenAFileTurnsOnBoth) {
  // The first two rows turn both on and differ only in their order: after +V +D0 the display is
  // on, after +D0 +V the statistics are. The other two turn one off first and must give the same
  // kind of result.
  const struct {
    const char* line;
    int display, verbose;
  } cases[] = {{" +V +D0  \r\n", 1, 0}, {" +D0 +V  \r\n", 0, 1}, {" -D +V  \r\n", 0, 1},
               {" -V +D03  \r\n", 1, 0}};
  for (const auto& c : cases) {
    Load(c.line);
    EXPECT_EQ(Command.DisplayOn, c.display) << c.line;
    EXPECT_EQ(Command.VerboseOn, c.verbose) << c.line;
    // The file is now in the writer's own form, and loading and saving that form once more must
    // not change a byte.
    const std::string saved = Saved();
    Load(saved);
    EXPECT_EQ(Saved(), saved) << c.line;
  }
}

TEST_F(DefFileTest, SwitchTextsOfTheTable) {
  // Cards from 10 up are written as letters, so 12 is C and 18 is I; palettes 2, 4 and 5 are h, G
  // and T. A value outside the table leaves out its own character only: card 19 with palette 0
  // gives a bare +D, and card -1 with palette 4 gives +DG. For version 1 the line ends after the
  // anti-aliasing switch.
  struct Case {
    std::string name;
    std::function<void(TCommand&)> set;
    std::string want;  // the option line between +H and -C, or a whole-line fragment
  } cases[] = {
      {"verbose", [](TCommand& c) { c.DisplayOn = 0; c.VerboseOn = 1; }, " +H480 -D +V -C"},
      {"display C h",
       [](TCommand& c) { c.DisplayType = 12; c.PalletType = 2; }, " -V +DCh -C"},
      {"display I T",
       [](TCommand& c) { c.DisplayType = 18; c.PalletType = 5; }, " -V +DIT -C"},
      {"unknown display and palette",
       [](TCommand& c) { c.DisplayType = 19; c.PalletType = 0; }, " -V +D -C"},
      {"unknown display only",
       [](TCommand& c) { c.DisplayType = -1; c.PalletType = 4; }, " -V +DG -C"},
      {"output off", [](TCommand& c) { c.OutputFile = 0; }, "OBJECT.POV -F +W640"},
      {"raw", [](TCommand& c) { c.OutputFileType = 3; }, " +FR +ODATA.TGA"},
      {"dump with path",
       [](TCommand& c) { c.OutputFileType = 2; c.OutputFileNamePath = "D:\\OUT"; },
       " +FD +OD:\\OUT\\DATA.TGA"},
      {"version 1 anti-aliasing",
       [](TCommand& c) { c.VersionNum = 1; c.AntiAliasing = 1; }, " +Q9 +A.3000000  \r\n"},
      {"POV-Ray 1.0 installed",
       [](TCommand& c) { c.RealVersion = 1; c.VersionNum = 1; }, "\r\n +IC:\\POV"},
      {"lines and region, version 2",
       [](TCommand& c) {
         // Both ranges are on with six different numbers, so the fragment shows the order of the
         // switches and which member feeds each one.
         c.Line = 1; c.RowsAndCols = 1; c.StartLine = 1; c.EndLine = 2;
         c.StartRowPixel = 3; c.StartColPixel = 4; c.EndRowPixel = 5; c.EndColPixel = 6;
       },
       " -MB +S1 +E2 +SR3 +SC4 +ER5 +EC6 +MS1000"},
      {"region not written for version 1",
       [](TCommand& c) { c.VersionNum = 1; c.RowsAndCols = 1; c.Clock = 1; }, " +Q9 -A  \r\n"},
      {"clock and buffer",
       [](TCommand& c) { c.Clock = 1; c.ClockValue = 0.5f; c.Buffer = 1; c.BufferValue = 64; },
       " -MB +K.5000000 +MS1000 +B64  \r\n"},
      {"bounding slabs on", [](TCommand& c) { c.BoundingSlabs = 1; }, " -A +MB25 +MS1000"},
      {"continue, pause off, abort off",
       [](TCommand& c) { c.ContinueAbortedRender = 1; c.PauseOn = 0; c.AbortOn = 0; },
       " +C -P -X +Q9"},
      {"empty scene directory", [](TCommand& c) { c.InputFileNamePath = ""; }, " +I\\OBJECT.POV"},
  };
  for (const Case& c : cases) {
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.InputFileNamePath = "C:\\POV";
    c.set(Command);
    std::string bytes = "\r\n" + Saved();
    EXPECT_NE(bytes.find(c.want), std::string::npos) << c.name << ": " << bytes;
  }
}

TEST_F(DefFileTest, EmptySlotsBetweenFilledOnesCloseUpOnLoading) {
  Command.LibraryPath2 = "C:\\LIB\\TWO";
  Command.LibraryPath5 = "C:\\LIB\\FIVE";
  std::string bytes = Saved();
  // Skips the option line. Slots 2 and 5 are filled, so the ten lines are 1 empty, TWO, 2 empty,
  // FIVE and 5 empty.
  EXPECT_EQ(bytes.substr(bytes.find("\r\n") + 2),
            EmptySlots(1) + Crlf(" +LC:\\LIB\\TWO") + EmptySlots(2) + Crlf(" +LC:\\LIB\\FIVE") +
                EmptySlots(5));
  // The reader gives each +L the next free slot and does not count empty lines, so the paths from
  // slots 2 and 5 arrive in 1 and 2, still in their order.
  Command.LoadDef();
  EXPECT_STREQ(Command.LibraryPath1, "C:\\LIB\\TWO");
  EXPECT_STREQ(Command.LibraryPath2, "C:\\LIB\\FIVE");
  EXPECT_STREQ(Command.LibraryPath5, "");
}

TEST_F(DefFileTest, AnEleventhLibraryPathIsIgnored) {
  std::string text = " +H100 ";
  // The blanks added at the end make the eleventh path a complete token, so it is dropped for want
  // of a slot and not because its end is missing.
  for (int i = 1; i <= 11; i++) text += " +LC:\\L" + std::to_string(i);
  Load(text + "  \r\n");
  EXPECT_EQ(Command.Height, 100);
  EXPECT_STREQ(Command.LibraryPath1, "C:\\L1");
  EXPECT_STREQ(Command.LibraryPath10, "C:\\L10");
}

TEST_F(DefFileTest, HandMadeLinesWithoutATrailingBlankLoseTheirLastSwitch) {
  // A line end does not finish a token, only a blank does. +W300 and +LC:\B stand directly before
  // a line end and +Q5 before the end of the file, so width and quality keep their defaults and
  // the second slot stays empty.
  Load("+H200 +W300\r\n+LC:\\A +LC:\\B\r\n+Q5");
  EXPECT_EQ(Command.Height, 200);
  EXPECT_EQ(Command.Width, 640);
  EXPECT_STREQ(Command.LibraryPath1, "C:\\A");
  EXPECT_STREQ(Command.LibraryPath2, "");
  EXPECT_EQ(Command.Quality, 9);
}

// The root of a drive is held as the file window names it, C:\, and a
// file there is written with one backslash, however the file named it.
TEST_F(DefFileTest, ARootSceneReadsAsTheRootAndWritesBackWithOneBackslash) {
  // The same scene and picture with one backslash after the drive and with two; both must end up
  // in the same members and be written in the same way.
  for (const char* line : {" +IC:\\OBJECT.POV +OC:\\PIC.TGA  \r\n",
                           " +IC:\\\\OBJECT.POV +OC:\\\\PIC.TGA  \r\n"}) {
    Load(line);
    EXPECT_STREQ(Command.InputFileNamePath, "C:\\") << line;
    EXPECT_STREQ(Command.InputFileName, "OBJECT.POV") << line;
    EXPECT_STREQ(Command.OutputFileNamePath, "C:\\") << line;
    EXPECT_STREQ(Command.OutputFileName, "PIC.TGA") << line;
    EXPECT_NE(Saved().find(" +IC:\\OBJECT.POV +FT +OC:\\PIC.TGA "), std::string::npos) << line;
  }
  // A drive's current directory (a file written by hand) stays one.
  Load(" +IC:OBJECT.POV  \r\n");
  // Without a backslash the path is just "C:", which must not be turned into the root.
  EXPECT_STREQ(Command.InputFileNamePath, "C:");
}

// A scene, a picture and a library in directories whose names hold the
// texts of switches come back as they were saved, and no switch is taken
// from them.
TEST_F(DefFileTest, PathsThatHoldSwitchTextsLoadBackAsTheyWereSaved) {
  // The names hold -X, -V, -P, -D and -MB, each the text of a switch that turns something off. The
  // matching options are turned on below, so a switch wrongly found inside a path would show as a
  // 0.
  Command.InputFileNamePath = "C:\\POV-X";
  Command.InputFileName = "-V.POV";
  Command.OutputFileNamePath = "C:\\OUT-P\\A-D";
  Command.LibraryPath1 = "C:\\INC-MB";
  Command.BoundingSlabs = 1;
  Command.AbortOn = 1;
  Command.PauseOn = 1;
  Command.DisplayOn = 1;
  Command.SaveDef();
  // Clears the set between saving and loading, so the paths checked below can only come from the
  // file.
  Command.SetDefaults();
  Command.LoadDef();
  EXPECT_STREQ(Command.InputFileNamePath, "C:\\POV-X");
  EXPECT_STREQ(Command.InputFileName, "-V.POV");
  EXPECT_STREQ(Command.OutputFileNamePath, "C:\\OUT-P\\A-D");
  EXPECT_STREQ(Command.LibraryPath1, "C:\\INC-MB");
  EXPECT_EQ(Command.BoundingSlabs, 1);
  EXPECT_EQ(Command.AbortOn, 1);
  EXPECT_EQ(Command.PauseOn, 1);
  EXPECT_EQ(Command.DisplayOn, 1);
  // The display is on, so its partner has to be off; a +V taken from the scene's name would have
  // swapped them.
  EXPECT_EQ(Command.VerboseOn, 0);
}

TEST_F(DefFileTest, AnOutputFileInPovRaysDirectoryHasNoPath) {
  Command.OutputFileNamePath = "C:\\OLD";
  // The token has no backslash, so the whole of it is the name and the directory is left empty. It
  // also turns the output file on.
  Load(" +ODATA.TGA  \r\n");
  EXPECT_STREQ(Command.OutputFileNamePath, "");
  EXPECT_STREQ(Command.OutputFileName, "DATA.TGA");
  EXPECT_EQ(Command.OutputFile, 1);
}

TEST_F(DefFileTest, LoadingStartsFromTheDefaultsAndKeepsTheFileName) {
  // Values away from the defaults, none of them in the file: after loading they must be the
  // defaults again, while the width comes from the file.
  Command.Height = 123;
  Command.Quality = 2;
  Command.CommandChangesMade = 1;
  Load(" +W320  \r\n", "OTHER.DEF");
  EXPECT_EQ(Command.Width, 320);
  EXPECT_EQ(Command.Height, 480);
  EXPECT_EQ(Command.Quality, 9);
  EXPECT_STREQ(Command.DefFileName, "OTHER.DEF");
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

TEST_F(DefFileTest, AMissingFileLeavesTheDefaults) {
  Command.Height = 123;
  Command.DefFileName = "NONE.DEF";
  // The defaults are set even though there is no file to read, so the old height does not stay.
  // Only the name is kept, as the place for the next save.
  Command.LoadDef();
  EXPECT_EQ(Command.Height, 480);
  EXPECT_STREQ(Command.DefFileName, "NONE.DEF");
}

TEST_F(DefFileTest, POVRay1InstalledKeepsVersion1SwitchesAfterLoading) {
  Command.RealVersion = 1;
  // The file asks for version 2, but with 1.0 installed the version stays 1. The other switches
  // still count, even +MS, which the writer leaves out for version 1.
  Load(" +MV2.0 +MS500  \r\n");
  EXPECT_EQ(Command.VersionNum, 1);
  EXPECT_EQ(Command.Symbols, 500);
  EXPECT_EQ(Command.RealVersion, 1);
}

TEST_F(DefFileTest, LinesLongerThanAPieceAreReadWhole) {
  // The height switch straddles the 198th character of the line.
  std::string line = std::string(195, ' ') + "+H321 +W123 ";
  // Puts +Q4 behind more than 500 characters, so the line has to be put together from several
  // pieces and not just two.
  line += std::string(300, ' ') + "+Q4 ";
  Load(line + "  \r\n");
  EXPECT_EQ(Command.Height, 321);
  EXPECT_EQ(Command.Width, 123);
  EXPECT_EQ(Command.Quality, 4);
}

TEST_F(DefFileTest, AnOverlongTokenIsPassedOverWhole) {
  // The width token has 302 characters and the first library path 123, more than a slot holds.
  // Neither may be cut and used in part, nor may its remainder be read as a new token, so the
  // switches behind each one still count.
  Load(" +H100 +W" + std::string(300, '7') + " +Q3 +LC:\\" + std::string(120, 'X') + " +LC:\\OK  \r\n");
  EXPECT_EQ(Command.Height, 100);
  EXPECT_EQ(Command.Width, 640);
  EXPECT_EQ(Command.Quality, 3);
  EXPECT_STREQ(Command.LibraryPath1, "C:\\OK");  // the path too long for a slot took none
}

TEST_F(DefFileTest, AnyBytesAreReadWithoutHarm) {
  // Switch keys, blanks, line ends, a NUL and every other byte, in long runs.
  const char* pieces[] = {"+L", "+I", "+O", "+A", "+K", "+D", "+MB", " ", "\r\n", "\\", ":", "."};
  std::string bytes;
  // A fixed seed gives the same bytes on every run, so a failure can be repeated. The arithmetic
  // is unsigned and wraps without undefined behaviour.
  uint32_t seed = 12345;
  for (int i = 0; i < 20000; i++) {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of this kind of generator repeat after a short
    // period.
    uint32_t r = seed >> 16;
    if (r % 3 == 0)
      bytes += pieces[r % 12];
    else
      bytes += static_cast<char>(r & 0xff);
  }
  Load(bytes);
  Command.SaveDef();  // whatever was read is written back in the file's own form
  std::string saved = ReadFile(DefPath());
  // What was loaded is not checked, only that the file has its eleven lines again: no value taken
  // from these bytes may carry a line feed into the file or cost a line.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 11);
}

TEST_F(DefFileTest, SavingLeavesTheWorkingDirectoryAndWritesOnlyInPovRaysDirectory) {
  Command.SaveDef();
  char cwd[100];
  ASSERT_NE(platform::dos_getcwd(cwd, sizeof cwd), nullptr);
  // The option file belongs in POV-Ray's directory, but the program must still be in its own
  // working directory after the save.
  EXPECT_STREQ(cwd, "C:\\WORK");
  EXPECT_FALSE(ReadFile(DefPath()).empty());
  EXPECT_TRUE(ReadFile(home_.file("WORK/DEFAULT.DEF")).empty());

  // Without POV-Ray's directory nothing is written anywhere; the message box
  // says so and the changes stay unsaved.
  FileMan.POVExePath = "C:\\GONE";
  Command.DefFileName = "LOST.DEF";
  Command.CommandChangesMade = 1;
  // Planned before the call, because the message box waits for its answer inside SaveDef and the
  // test gets no turn until it closes.
  backend_->Click(backend_->clock + 200, 345, 270);  // "O.K." of the message box
  Command.SaveDef();
  EXPECT_EQ(Command.CommandChangesMade, 1);
  // A failed save must not fall back to the current directory either.
  EXPECT_TRUE(ReadFile(home_.file("WORK/LOST.DEF")).empty());
  ASSERT_NE(platform::dos_getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\WORK");
}

// A save never follows a link out of the drive: an option file that is a
// link to a file elsewhere is replaced by the saved file, and the file
// elsewhere stays as it was; a link that stays on the drive is written
// through; a directory that is a link out of the drive is not written in.
TEST_F(DefFileTest, SavingNeverFollowsALinkOutOfTheDrive) {
  namespace fs = std::filesystem;
  // Stands for the rest of the host's disk: a directory that does not belong to the mounted drive.
  testsupport::TempDir outside;
  WriteFile(outside.file("victim.txt"), "precious\n");
  fs::create_symlink(outside.file("victim.txt"), home_.file("POV/LINKED.DEF"));
  Command.DefFileName = "LINKED.DEF";
  Command.Height = 123;
  Command.SaveDef();
  EXPECT_EQ(ReadFile(outside.file("victim.txt")), "precious\n");
  // The name now belongs to an ordinary file with the saved options, so the save itself succeeded
  // although the link was not followed.
  EXPECT_FALSE(fs::is_symlink(home_.file("POV/LINKED.DEF")));
  EXPECT_NE(ReadFile(home_.file("POV/LINKED.DEF")).find(" +H123 "), std::string::npos);

  WriteFile(home_.file("WORK/REAL.DEF"), "old\r\n");
  // The target is relative to the directory of the link, so from POV it leads to WORK on the same
  // drive.
  fs::create_symlink("../WORK/REAL.DEF", home_.file("POV/INSIDE.DEF"));
  Command.DefFileName = "INSIDE.DEF";
  Command.SaveDef();
  // The link has to stay a link; replacing it with a file would leave REAL.DEF with its old
  // contents.
  EXPECT_TRUE(fs::is_symlink(home_.file("POV/INSIDE.DEF")));
  EXPECT_NE(ReadFile(home_.file("WORK/REAL.DEF")).find(" +H123 "), std::string::npos);

  fs::create_directory_symlink(outside.path(), home_.file("POV/AWAY"));
  // This time the link is a directory on the way to the file and not the file itself, so there is
  // nothing to replace and the save has to be refused.
  FileMan.POVExePath = "C:\\POV\\AWAY";
  Command.DefFileName = "AWAY.DEF";
  backend_->Click(backend_->clock + 200, 345, 270);  // "O.K." of the message box
  Command.SaveDef();
  EXPECT_EQ(Command.CommandChangesMade, 1);
  EXPECT_FALSE(fs::exists(outside.file("AWAY.DEF")));
  // The refusal also holds for a direct dos_fopen for writing, which reports it as a null pointer
  // with errno set to EACCES.
  EXPECT_EQ(platform::dos_fopen("C:\\POV\\AWAY\\AWAY.DEF", "w"), nullptr);
  EXPECT_EQ(errno, EACCES);
  // Reading through such a link goes on as before.
  std::FILE* f = platform::dos_fopen("C:\\POV\\AWAY\\VICTIM.TXT", "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
}

// A Ctrl-Z ends a DOS text stream; in an option file it stands between
// switches, and what follows it is read and saved again, not lost.
TEST_F(DefFileTest, WhatFollowsACtrlZIsReadAndSavedAgain) {
  // A Ctrl-Z stands where a blank or nothing would: it finishes +H200 and +Q5 although no blank
  // follows them, and the +L right behind the second one starts a new token. Two more end the
  // file.
  Load(" +H200\x1a +W300 +Q5\x1a+LC:\\A  \r\n +LC:\\B  \r\n\x1a\x1a");
  EXPECT_EQ(Command.Height, 200);
  EXPECT_EQ(Command.Width, 300);
  EXPECT_EQ(Command.Quality, 5);
  EXPECT_STREQ(Command.LibraryPath1, "C:\\A");
  EXPECT_STREQ(Command.LibraryPath2, "C:\\B");
  const std::string saved = Saved();
  // The blanks round each text make sure that the whole switch is there and not the beginning of a
  // longer one.
  for (const char* kept : {" +W300 ", " +H200 ", " +Q5 ", " +LC:\\A  ", " +LC:\\B  "})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in " << saved;
}

// A scene or picture path that is no DOS path (a colon that names no drive, a
// line break or another control character) is passed over: the field keeps
// what it had, and nothing the system cannot read back is written.
TEST_F(DefFileTest, APathThatIsNoDosPathIsPassedOver) {
  // Each row has the token and the scene directory and name expected after loading. An empty
  // directory with OBJECT.POV is the default, so those rows say that the token was refused. The
  // last two rows are valid paths, to show that a single drive colon is still accepted.
  struct Case {
    const char* token;
    const char* dir;
    const char* name;
  } cases[] = {
      {"+I:", "", "OBJECT.POV"},
      {"+IA:B:C.POV", "", "OBJECT.POV"},
      {"+I\\X:Y\\S.POV", "", "OBJECT.POV"},
      {"+IC:\\A\rB.POV", "", "OBJECT.POV"},
      {"+IC:\\SC\tENES\\S.POV", "", "OBJECT.POV"},
      {"+IC:S.POV", "C:", "S.POV"},
      {"+ID:\\SCENES\\S.POV", "D:\\SCENES", "S.POV"},
  };
  for (const Case& c : cases) {
    Load(std::string(" ") + c.token + "  \r\n");
    EXPECT_STREQ(Command.InputFileNamePath, c.dir) << c.token;
    EXPECT_STREQ(Command.InputFileName, c.name) << c.token;
    const std::string saved = Saved();
    // Saving what was kept must not bring the refused characters back into the file.
    EXPECT_EQ(saved.find("\\:"), std::string::npos) << c.token << ": " << saved;
    EXPECT_EQ(saved.find('\t'), std::string::npos) << c.token << ": " << saved;
  }
  // The picture's path follows the same rule: a lone colon, and then a carriage return inside the
  // name, both leave the default name.
  Load(" +O: +OC:\\PIC\r.TGA  \r\n");
  EXPECT_STREQ(Command.OutputFileName, "DATA.TGA");
}

TEST_F(DefFileTest, LoadingEndsInTheFileWindowsDirectory) {
  std::strcpy(FileMan.CurrentPath, "C:\\WORK");
  // Starts the load somewhere else, so the working directory checked below can only come from
  // CurrentPath.
  platform::dos_chdir("C:\\");
  Load(" +H10  \r\n");
  char cwd[100];
  ASSERT_NE(platform::dos_getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_STREQ(cwd, "C:\\WORK");
  EXPECT_EQ(Command.Height, 10);
}

// --- The reader's keys, one token at a time. ---

// A key is taken at the start of a token, where the writer puts it; the
// first key that fits decides. A path whose directory holds a switch's text
// is a path.
TEST_F(DefFileTest, KeysAreTriedInTheirOrderAtTheStartOfTheToken) {
  // Longer keys have to be tried before the shorter ones they begin with: +ER100 sets the region's
  // last row, and if +E were tried first it would turn on the line range. Without a number the
  // keys differ: +H and +E keep the value they had, +R and +Q give 0, +B gives 1. A quality is one
  // digit, so +Q12 is 1.
  struct Case {
    const char* token;
    std::function<bool(const TCommand&)> check;
  } cases[] = {
      {"+ER100", [](const TCommand& c) { return c.RowsAndCols == 1 && c.EndRowPixel == 100 && c.Line == 0; }},
      {"+EC101", [](const TCommand& c) { return c.RowsAndCols == 1 && c.EndColPixel == 101 && c.Line == 0; }},
      {"+SR102", [](const TCommand& c) { return c.RowsAndCols == 1 && c.StartRowPixel == 102 && c.Line == 0; }},
      {"+SC103", [](const TCommand& c) { return c.RowsAndCols == 1 && c.StartColPixel == 103 && c.Line == 0; }},
      {"+E50", [](const TCommand& c) { return c.Line == 1 && c.EndLine == 50 && c.RowsAndCols == 0; }},
      {"+S5", [](const TCommand& c) { return c.Line == 1 && c.StartLine == 5; }},
      {"+E", [](const TCommand& c) { return c.Line == 1 && c.EndLine == 480; }},
      {"+IC:\\POV-X\\A.POV", [](const TCommand& c) {
         // The directory holds -X, so AbortOn must still be on as the defaults set it.
         return c.AbortOn == 1 && c.InputFileNamePath == "C:\\POV-X" && c.InputFileName == "A.POV";
       }},
      {"+IC:\\X-D\\-P.POV", [](const TCommand& c) {
         return c.DisplayOn == 1 && c.PauseOn == 1 && c.InputFileNamePath == "C:\\X-D" &&
                c.InputFileName == "-P.POV";
       }},
      {"+OC:\\A-V\\B.TGA", [](const TCommand& c) {
         // A -V found in the path would leave the display alone but a +V would not, so both halves
         // of the pair are checked.
         return c.DisplayOn == 1 && c.VerboseOn == 0 && c.OutputFileNamePath == "C:\\A-V" &&
                c.OutputFileName == "B.TGA";
       }},
      {"+LC:\\X-MB", [](const TCommand& c) { return c.LibraryPath1 == "C:\\X-MB"; }},
      {"+LC:\\P-P", [](const TCommand& c) { return c.PauseOn == 1 && c.LibraryPath1 == "C:\\P-P"; }},
      {"+MV1.0", [](const TCommand& c) { return c.VersionNum == 1; }},
      {"+MV2.0", [](const TCommand& c) { return c.VersionNum == 2; }},
      {"+MV3.0", [](const TCommand& c) { return c.VersionNum == 2; }},
      {"+MB", [](const TCommand& c) { return c.BoundingSlabs == 0 && c.BoundingSlabsNumber == 25; }},
      {"+MB40", [](const TCommand& c) { return c.BoundingSlabs == 1 && c.BoundingSlabsNumber == 40; }},
      {"+MS", [](const TCommand& c) { return c.Symbols == 1000; }},
      {"+A", [](const TCommand& c) { return c.AntiAliasing == 1 && c.AntiAliasingValue == 0.3f; }},
      {"+J0.5", [](const TCommand& c) { return c.AntiAliasing == 1 && c.JitterValue == 0.5f; }},
      {"+R5", [](const TCommand& c) { return c.AntiAliasing == 1 && c.RaysNumber == 5; }},
      {"+R", [](const TCommand& c) { return c.AntiAliasing == 1 && c.RaysNumber == 0; }},
      {"+Q", [](const TCommand& c) { return c.Quality == 0; }},
      {"+Q12", [](const TCommand& c) { return c.Quality == 1; }},
      {"+QX", [](const TCommand& c) { return c.Quality == 0; }},
      {"+FD", [](const TCommand& c) { return c.OutputFileType == 2 && c.OutputFileString == ".DMP"; }},
      {"+Fr", [](const TCommand& c) { return c.OutputFileType == 3 && c.OutputFileString == ".RAW"; }},
      {"+F", [](const TCommand& c) { return c.OutputFileType == 1 && c.OutputFileString == ".TGA"; }},
      {"+FX", [](const TCommand& c) { return c.OutputFileType == 1 && c.OutputFile == 1; }},
      {"-F", [](const TCommand& c) { return c.OutputFile == 0; }},
      {"+B", [](const TCommand& c) { return c.Buffer == 1 && c.BufferValue == 1; }},
      {"+B64", [](const TCommand& c) { return c.Buffer == 1 && c.BufferValue == 64; }},
      {"+K", [](const TCommand& c) { return c.Clock == 1 && c.ClockValue == 0.0f; }},
      {"+K2.5", [](const TCommand& c) { return c.Clock == 1 && c.ClockValue == 2.5f; }},
      {"+C", [](const TCommand& c) { return c.ContinueAbortedRender == 1; }},
      {"+D", [](const TCommand& c) { return c.DisplayOn == 1 && c.DisplayType == 0 && c.PalletType == 1; }},
      {"+DCh", [](const TCommand& c) { return c.DisplayType == 12 && c.PalletType == 2; }},
      {"+D9g", [](const TCommand& c) { return c.DisplayType == 9 && c.PalletType == 4; }},
      {"+DZx", [](const TCommand& c) { return c.DisplayType == 0 && c.PalletType == 1; }},
      {"+Dc0", [](const TCommand& c) { return c.DisplayType == 0 && c.PalletType == 3; }},
      {"-D", [](const TCommand& c) { return c.DisplayOn == 0; }},
      {"+V", [](const TCommand& c) { return c.VerboseOn == 1; }},
      {"-X", [](const TCommand& c) { return c.AbortOn == 0; }},
      {"-P", [](const TCommand& c) { return c.PauseOn == 0; }},
      {"+H", [](const TCommand& c) { return c.Height == 480; }},
      {"+Habc", [](const TCommand& c) { return c.Height == 0; }},
      {"+W-5", [](const TCommand& c) { return c.Width == -5; }},
      {"+L", [](const TCommand& c) { return c.LibraryPath1.empty(); }},
      {"-MB", [](const TCommand& c) { return c.BoundingSlabs == 0; }},
  };
  for (const Case& c : cases) {
    // Every token starts from the defaults, so no check depends on the token before it.
    Command.SetDefaults();
    // Passes the token directly, without ParseLine, so no blank is needed behind it.
    Command.SetTempToVariable(c.token);
    EXPECT_TRUE(c.check(Command)) << c.token << " gives " << Describe(Command);
  }
  // Tokens that match no key change nothing.
  for (const char* token : {"XYZ", "-A", "-C", "+a0.5", "", "+M", "/H100", "x+A7", "C:\\POV-X",
                            "TITLE-X"}) {
    Command.SetDefaults();
    std::string before = Describe(Command);
    // Among these are -A and -C, which name options that are already off in the defaults, +a0.5
    // with a small letter, and x+A7, where a key stands inside the token and not at its start.
    Command.SetTempToVariable(token);
    EXPECT_EQ(Describe(Command), before) << token;
  }
}

TEST_F(DefFileTest, ParseLineTakesASwitchOnlyWhenABlankFollowsIt) {
  // Only a blank parts tokens. The tab keeps +W200 and +Q5 together; the number ends at the tab,
  // so the width is 200 and the quality is never seen. The last +X has no blank behind it.
  Command.ParseLine("  +H100   +W200\t+Q5 +X");
  EXPECT_EQ(Command.Height, 100);
  EXPECT_EQ(Command.Width, 200);  // the tab belongs to the token "+W200\t+Q5"
  EXPECT_EQ(Command.Quality, 9);
  // Turned off first, because the default is on and a +X that was taken would otherwise not show.
  Command.AbortOn = 0;
  Command.ParseLine("+X\n");
  EXPECT_EQ(Command.AbortOn, 0);
}

TEST_F(DefFileTest, AnEmptyLibrarySwitchLeavesItsSlotFree) {
  // The bare +L uses up no slot, so the next path still goes into the first one.
  Command.ParseLine("+L +LC:\\INC ");
  EXPECT_STREQ(Command.LibraryPath1, "C:\\INC");
  EXPECT_STREQ(Command.LibraryPath2, "");
}

// --- Number texts. ---

TEST(DefNumberTexts, DecimalTextHasSevenDigitsAndAPoint) {
  // Seven digits are counted from the first one that is not zero: 12345678 becomes 12345680. and
  // 0.05 keeps its zero behind the point. Only zero itself has a digit 0 before the point. The
  // sign is dropped, so -0.5 gives .5000000.
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.3, ".3000000"},       {1.0, "1.000000"},       {2.5, "2.500000"},
      {0.0, "0.000000"},       {12.5, "12.50000"},      {9999999.0, "9999999."},
      {3.0, "3.000000"},       {0.1, ".1000000"},       {0.05, ".05000000"},
      {0.001, ".001000000"},   {12345678.0, "12345680."}, {1e10, "10000000000."},
      {0.99999999, "1.000000"}, {-0.5, ".5000000"},
  };
  for (const Case& c : cases) {
    char text[deffile::kDecimalTextSize];
    deffile::DecimalText(static_cast<float>(c.value), text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

TEST(DefNumberTexts, EveryDecimalTextReadsBackWithTheSameDigits) {
  // Covers the ends of the range of float: the smallest normal number, the smallest denormal and
  // the largest finite value, with ordinary numbers between them.
  const float values[] = {0.3f, 1e-20f, 1.17549435e-38f, 1.4e-45f, 3.4028235e38f, 7.654321e-3f,
                          123456.7f, 99999990.0f, 0.0999999f, 5e12f};
  for (float v : values) {
    char text[deffile::kDecimalTextSize];
    deffile::DecimalText(v, text);
    // The text has to be plain digits with a point; neither an exponent nor a sign may appear,
    // however large or small the value is.
    EXPECT_EQ(std::strpbrk(text, "eE+-"), nullptr) << text;
    // The number read back may differ from v, since seven digits do not fix a float exactly. What
    // has to agree is the text written from it.
    float back = deffile::DecimalValue(text);
    char again[deffile::kDecimalTextSize];
    deffile::DecimalText(back, again);
    EXPECT_STREQ(again, text) << v;
  }
  char text[deffile::kDecimalTextSize];
  // Values that have no digits, not-a-number and infinity, are written as zero so that the switch
  // can still be read.
  deffile::DecimalText(std::nan(""), text);
  EXPECT_STREQ(text, "0.000000");
  deffile::DecimalText(HUGE_VAL, text);
  EXPECT_STREQ(text, "0.000000");
}

TEST(DefNumberTexts, NumbersAreReadAsAtolAndAtofDoWithinTheirRange) {
  EXPECT_EQ(deffile::WholeValue(" 42abc"), 42);
  EXPECT_EQ(deffile::WholeValue("abc"), 0);
  EXPECT_EQ(deffile::WholeValue("-17"), -17);
  // Numbers out of range stop at the nearest limit of 32 bits and do not wrap round.
  EXPECT_EQ(deffile::WholeValue("99999999999"), INT32_MAX);
  EXPECT_EQ(deffile::WholeValue("-99999999999"), INT32_MIN);
  EXPECT_FLOAT_EQ(deffile::DecimalValue(" 2.5xyz"), 2.5f);
  EXPECT_FLOAT_EQ(deffile::DecimalValue(".5"), 0.5f);
  EXPECT_FLOAT_EQ(deffile::DecimalValue("1.2.3"), 1.2f);
  // An exponent is understood on reading although DecimalText does not write one.
  EXPECT_FLOAT_EQ(deffile::DecimalValue("1e3"), 1000.0f);
  // strtod would accept inf, nan and hexadecimal; here they count as text without a number and
  // give 0, or for 0x10 the 0 before the x.
  EXPECT_EQ(deffile::DecimalValue("inf"), 0.0f);
  EXPECT_EQ(deffile::DecimalValue("nan"), 0.0f);
  EXPECT_EQ(deffile::DecimalValue("0x10"), 0.0f);
  EXPECT_EQ(deffile::DecimalValue(""), 0.0f);
  // A number too large for a float becomes the largest finite one, so no infinity gets into the
  // options.
  EXPECT_EQ(deffile::DecimalValue("1e999"), FLT_MAX);
}

}  // namespace
