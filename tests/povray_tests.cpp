// POV-Ray behind "POVRAY.EXE": the table of switches and what POV-Ray 3.7 gets
// for each, the picture's name and directory, and a run without POV-Ray.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "common/wholefile.h"
#include "host/launcher.h"
#include "host/povray.h"
#include "host/sandbox.h"
#include "tests/support.h"

namespace {

using Strings = std::vector<std::string>;

// Drive C: is /h/c; the current directory C:\POV; drive Q: cannot be reached.
std::string HostPath(const std::string& dos) {
  // An empty result means the path cannot be reached. Drive Q: is tested first, because the next
  // step drops any drive letter and would place it under /h/c like the rest. C:\POV\A.POV becomes
  // /h/c/POV/A.POV, \OBJECT.POV becomes /h/c/OBJECT.POV, and DATA.TGA, which has neither drive nor
  // leading backslash, becomes /h/c/POV/DATA.TGA.
  std::string p = dos;
  if (p.size() >= 2 && (p[0] == 'Q' || p[0] == 'q') && p[1] == ':') return "";
  if (p.size() >= 2 && p[1] == ':')
    p = p.substr(2);
  else if (p.empty() || p[0] != '\\')
    p = "\\POV\\" + p;
  for (char& c : p) c = c == '\\' ? '/' : c;
  return "/h/c" + p;
}

// The picture of a DOS path: as HostPath, but a directory is refused, and so
// is anything on drive L:, where a link leads out of the drive.
std::string PicturePath(const std::string& dos, std::string* refused) {
  // Clearing first keeps a reason from an earlier call from being taken for this one. An empty
  // result therefore has two meanings: with a reason in refused the picture is refused, without
  // one the path cannot be reached, as on drive Q:. The reasons are worded to follow the picture's
  // name in the error message.
  refused->clear();
  if (dos == "C:\\" || dos == "C:\\POV") *refused = "names a directory, not a file";
  if (dos.rfind("L:", 0) == 0) *refused = "lies outside the directory of its drive";
  return refused->empty() ? HostPath(dos) : "";
}

// The surroundings pov_translate works in, all invented paths, so translating needs no files. The
// picture directory /h/r lies apart from the drive at /h/c, which makes it plain in the expected
// switches whether a path is the private one or the final one. Without an argument there is no
// window, the case the table below is written for.
host::PovPlace Place(bool show_window = false) {
  host::PovPlace place;
  place.show_window = show_window;
  place.current_dir = "/h/c/POV";
  place.picture_dir = "/h/r";
  place.host_path = HostPath;
  place.picture_path = PicturePath;
  return place;
}

// Where POV-Ray writes the picture that ends up as `picture`.
std::string Written(const std::string& picture, const char* ext) {
  // The name in the making is derived from the final host path, and the extension comes from the
  // output format, not from the name in the option file.
  return "/h/r/" + host::pov_work_name(picture) + ext;
}

// One line of the translation table put to the test: the words of an option file, and the switches
// and notes expected for them. The args leave out the -D that is added when no display switch is
// given; WithDisplayOff puts it in before comparing.
struct Case {
  const char* row;  // the row of the table it shows: sign and key
  Strings in;
  Strings args;
  Strings notes;  // without the "POVRAY.EXE: " before each
};

// The sign and key joined as they stand in an option file: '+' and "FD" give "+FD", the form used
// in Case::row.
std::string Key(const host::PovSwitch& s) { return std::string(1, s.sign) + s.key; }

// Shared by the test that looks for a case for each row and the test that translates them. A row
// may have several cases, as +O and +EC do, and the empty row name stands for words that match no
// switch. Expected switches and notes are compared in order, so the order within a case matters.
const std::vector<Case>& Cases() {
  // Old start rows count from 0, new ones from 1: +S10 becomes +SR11, and +S30 would be 31 but
  // stops at the height, 24. An old end row needs no shift. An end of 1 would be read as the whole
  // height, so a fraction inside row 1 replaces it: 0.0625 * 24 = 1.5, and for columns 0.046875 *
  // 32 = 1.5. With +W1 the whole width is one column, so +EC1 stays. The explicit lengths 3 and 56
  // keep a zero byte inside the strings.
  static const std::vector<Case> cases = {
      {"+MV", {"+MV2.0", "+MV1.0"}, {"+MV2.0", "+MV1.0"}, {}},
      {"+I",
       {"+IC:\\POV\\SCENES\\SPHERE.POV", "+I\\OBJECT.POV"},
       {"+I/h/c/POV/SCENES/SPHERE.POV", "+I/h/c/OBJECT.POV"},
       {}},
      {"+FD",
       {"+FD"},
       {"+FP"},
       {"+FD is now +FP: POV-Ray 3.7 writes no dump files",
        "the picture is a PPM picture under the name the form shows"}},
      {"+FR",
       {"+FR"},
       {"+FP"},
       {"+FR is now +FP: POV-Ray 3.7 writes no raw files",
        "the picture is a PPM picture under the name the form shows"}},
      {"+F",
       {"+FT", "+F", "+fc", "+FN16", "+FQ", "+FT8x", std::string("+F\0", 3), "+FS", "+fs8"},
       {"+FT", "+F", "+fc", "+FN16", "+FN", "+fN8"},
       {"+FQ left out: POV-Ray 3.7 would not understand its value",
        "+FT8x left out: POV-Ray 3.7 would not understand its value",
        std::string("+F\0 left out: POV-Ray 3.7 would not understand its value", 56),
        "+FS is now +FN: POV-Ray 3.7 has no system format here",
        "the picture is a PNG picture under the name the form shows",
        "+fs8 is now +fN8: POV-Ray 3.7 has no system format here",
        "the picture is a PNG picture under the name the form shows"}},
      {"-F", {"-F"}, {"-F"}, {}},
      {"+O", {"+OC:\\OUT\\data.tga"}, {"+O" + Written("/h/c/OUT/data.tga", ".tga")}, {}},
      {"+O",
       {"+ODATA.TGA", "+OC:\\OUT\\data.tga", "+OQ:\\X.TGA"},
       {"-F"},
       {"+ODATA.TGA left out: a later +O names the picture",
        "+OC:\\OUT\\data.tga left out: a later +O names the picture",
        "+OQ:\\X.TGA left out: its directory cannot be reached; no picture is written"}},
      {"+W",
       {"+W32", "+W", "+W3x"},
       {"+W32"},
       {"+W left out: POV-Ray 3.7 would not understand its value",
        "+W3x left out: POV-Ray 3.7 would not understand its value"}},
      {"+H", {"+H24"}, {"+H24"}, {}},
      {"+WT",
       {"+WT1", "+WT"},
       {"+WT1"},
       {"+WT left out: POV-Ray 3.7 would not understand its value"}},
      {"-D", {"-D"}, {"-D"}, {}},
      {"+D",
       {"-V", "+D03", "+D", "+DCh"},
       {"-V", "-D", "-D", "-D"},
       {"+D03 is now -D: no window to show the render in",
        "+D is now -D: no window to show the render in",
        "+DCh is now -D: no window to show the render in"}},
      {"+V", {"+V"}, {"+V"}, {}},
      {"-V", {"-V"}, {"-V"}, {}},
      {"+C", {"+C"}, {"+C"}, {}},
      {"-C", {"-C"}, {"-C"}, {}},
      {"+P", {"+P"}, {"-P"}, {"+P is now -P: nobody to press a key at the end"}},
      {"-P", {"-P"}, {"-P"}, {}},
      {"+X", {"+X"}, {"+X"}, {}},
      {"-X", {"-X"}, {"-X"}, {}},
      {"+Q", {"+Q9", "+Q"}, {"+Q9"}, {"+Q left out: POV-Ray 3.7 would not understand its value"}},
      {"-A", {"-A"}, {"-A"}, {}},
      {"+A",
       {"+A.3000000", "+A1.000000", "+A3.000000", "+A"},
       {"+A0.3000000", "+A01.000000", "+A01.0", "+A"},
       {"+A.3000000 is now +A0.3000000: POV-Ray 3.7 takes a threshold after +A0",
        "+A1.000000 is now +A01.000000: POV-Ray 3.7 takes a threshold after +A0",
        "+A3.000000 is now +A01.0: POV-Ray 3.7 takes thresholds up to 1"}},
      {"+J", {"+J.5000000", "+J1.000000"}, {"+J.5000000", "+J1.000000"}, {}},
      {"+R", {"+R3"}, {"+R3"}, {}},
      {"-MB", {"-MB"}, {"-MB"}, {}},
      {"+MB", {"+MB25"}, {"+MB25"}, {}},
      {"+S",
       {"+H24", "+S0", "+S10", "+S30"},
       {"+H24", "+SR1", "+SR11", "+SR24"},
       {"+S0 is now +SR1: POV-Ray 3.7 has a row window, counted from 1",
        "+S10 is now +SR11: POV-Ray 3.7 has a row window, counted from 1",
        "+S30 is now +SR24: POV-Ray 3.7 has a row window, counted from 1"}},
      {"+E",
       {"+H24", "+E20", "+E24", "+E1", "+E0", "+E99"},
       {"+H24", "+ER20", "+ER24", "+ER0.0625", "+ER0.0625", "+ER24"},
       {"+E20 is now +ER20: POV-Ray 3.7 has a row window",
        "+E24 is now +ER24: POV-Ray 3.7 has a row window",
        "+E1 is now +ER0.0625: POV-Ray 3.7 has a row window",
        "+E0 is now +ER0.0625: POV-Ray 3.7 has a row window",
        "+E99 is now +ER24: POV-Ray 3.7 has a row window"}},
      {"+SR",
       {"+SR0", "+SR23", "+H24"},
       {"+SR1", "+SR24", "+H24"},
       {"+SR0 is now +SR1: POV-Ray 3.7 counts rows from 1",
        "+SR23 is now +SR24: POV-Ray 3.7 counts rows from 1"}},
      {"+SC",
       {"+W32", "+SC5", "+SC40"},
       {"+W32", "+SC6", "+SC32"},
       {"+SC5 is now +SC6: POV-Ray 3.7 counts columns from 1",
        "+SC40 is now +SC32: POV-Ray 3.7 counts columns from 1"}},
      {"+ER",
       {"+H24", "+ER24", "+ER2", "+ER1"},
       {"+H24", "+ER24", "+ER2", "+ER0.0625"},
       {"+ER1 is now +ER0.0625: POV-Ray 3.7 reads 1 as the whole height"}},
      {"+EC",
       {"+W32", "+EC1", "+EC32"},
       {"+W32", "+EC0.046875", "+EC32"},
       {"+EC1 is now +EC0.046875: POV-Ray 3.7 reads 1 as the whole width"}},
      {"+EC", {"+W1", "+EC1"}, {"+W1", "+EC1"}, {}},
      {"+K",
       {"+K.5000000", "+K"},
       {"+K.5000000"},
       {"+K left out: POV-Ray 3.7 would not understand its value"}},
      {"+MS", {"+MS1000"}, {}, {"+MS1000 left out: POV-Ray 3.7 has no symbol table size"}},
      {"+B",
       {"+B30", "+B"},
       {},
       {"+B30 left out: POV-Ray 3.7 has no output buffer (+B means bounding)",
        "+B left out: POV-Ray 3.7 has no output buffer (+B means bounding)"}},
      {"+L",
       {"+LC:\\POV\\INCLUDE", "+LQ:\\LIB"},
       {"+L/h/c/POV/INCLUDE"},
       {"+LQ:\\LIB left out: the directory cannot be reached"}},
      {"",
       {"+Z", "-Q9", "-W", "SCENE.DEF", "+"},
       {},
       {"+Z left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes",
        "-Q9 left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes",
        "-W left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes",
        "SCENE.DEF left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes",
        "+ left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes"}},
  };
  // The vector is static, so the reference stays valid after the return and the table is built
  // once.
  return cases;
}

// Guards against a switch that is added to the program's table without a case here. It works in
// one direction: a case whose row name is not in that table, such as the empty one, is not
// reported by this test.
TEST(PovSwitchTable, EveryRowOfTheTableHasItsCase) {
  std::set<std::string> shown;
  for (const Case& c : Cases()) shown.insert(c.row);
  for (const host::PovSwitch& row : host::pov_switch_table()) {
    EXPECT_EQ(shown.count(Key(row)), 1u) << "no case for " << Key(row);
    EXPECT_TRUE(row.sign == '+' || row.sign == '-') << Key(row);
    // These ten actions count as handing the switch on and carry no reason; any other action
    // counts as a change. A new action is therefore expected to have a reason until it is listed
    // here.
    const bool changes =
        row.action != host::PovAction::kPass && row.action != host::PovAction::kScene &&
        row.action != host::PovAction::kOutput && row.action != host::PovAction::kLibrary &&
        row.action != host::PovAction::kAbortOnKey && row.action != host::PovAction::kWidth &&
        row.action != host::PovAction::kHeight && row.action != host::PovAction::kNoPicture &&
        row.action != host::PovAction::kContinue && row.action != host::PovAction::kDisplayOff;
    // Looks at the first character of the reason, so a row without one needs an empty string, not
    // a null pointer.
    EXPECT_EQ(changes, row.why[0] != '\0') << Key(row) << ": a change says why, a pass does not";
  }
}

// The arguments POV-Ray 3.7 gets for switches: and last, without a display
// switch, -D (POV-Ray 1.0 and 2.0 show no display unless asked to, 3.7 does).
Strings WithDisplayOff(const Strings& in, Strings args) {
  // Looks at the words given, not at the expected result. If one of them begins with +D or -D in
  // either letter case, the translation already contains a display switch and args come back
  // unchanged. So -F alone expects -F -D, while +D03 expects just the -D it turns into.
  for (const std::string& s : in) {
    if (s.size() >= 2 && (s[0] == '+' || s[0] == '-') && (s[1] == 'D' || s[1] == 'd')) return args;
  }
  args.push_back("-D");
  return args;
}

// Translates the words of each case without a window and compares switches, working directory,
// notes and error. The row name is printed with a failure, since all cases run in one test.
TEST(PovSwitchTable, EachSwitchBecomesWhatPovRay37Takes) {
  for (const Case& c : Cases()) {
    const host::PovTranslation t = host::pov_translate(c.in, Place());
    EXPECT_EQ(t.args, WithDisplayOff(c.in, c.args)) << c.row;
    EXPECT_EQ(t.directory, "/h/c/POV") << c.row << ": POV-Ray works in the current directory";
    Strings notes;
    for (const std::string& n : t.notes) {
      // rfind with position 0 can match at the very start only, so this is a test for the prefix.
      // It has 12 characters, which is what the next line cuts off before comparing with the
      // shorter notes of the table.
      ASSERT_EQ(n.rfind("POVRAY.EXE: ", 0), 0u) << n;
      notes.push_back(n.substr(12));
    }
    EXPECT_EQ(notes, c.notes) << c.row;
    EXPECT_TRUE(t.error.empty()) << c.row << ": " << t.error;
  }
}

// The counterpart of the +D and +P rows in the table: with a window the same switches pass
// unchanged and without notes, and no -D is added.
TEST(PovSwitchTable, DisplayAndPauseStayWhereSomeoneSeesAWindow) {
  const Strings in = {"+D03", "+P", "+DCh"};
  const host::PovTranslation t = host::pov_translate(in, Place(true));
  EXPECT_EQ(t.args, (Strings{"+D03", "+P", "+DCh"}));
  EXPECT_TRUE(t.notes.empty());
}

// POV-Ray 3.7 shows its display unless told not to, and where it has no
// window it takes the terminal for it: an option file without a display
// switch (the form's DISPLAY and STATISTIC DISPLAY both off) gives -D, with a
// window or without.
TEST(PovSwitchTable, WithoutADisplaySwitchPovRayShowsNoDisplay) {
  // The window decides what becomes of +P, but the missing display switch gives -D either way. The
  // second check makes sure that a -D already given is not added twice.
  for (const bool window : {false, true}) {
    EXPECT_EQ(host::pov_translate({"+W32", "+P"}, Place(window)).args,
              (Strings{"+W32", window ? "+P" : "-P", "-D"}))
        << "window " << window;
    EXPECT_EQ(host::pov_translate({"+W32", "-D"}, Place(window)).args, (Strings{"+W32", "-D"}));
  }
}

// POV-Ray 3.7 refuses display codes other than letters and digits ("Problem
// with option setting") and renders nothing: they are left out, a palette
// after a refused type keeps its place after the type 0.
TEST(PovSwitchTable, DisplayCodesPovRay37RefusesAreLeftOut) {
  // The first code is the display type, the second the palette. In +D;T the type is refused and
  // the palette is kept, so a 0 fills the type's place: +D0T. In +D0" the palette goes and the
  // type stays. In +D#; both go, which leaves +D. The letter case of what is kept does not change,
  // as +d;t shows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"+D#", "+D"},   {"+D;T", "+D0T"}, {"+D=", "+D"},   {"+D[", "+D"},
      {"+D0\"", "+D0"}, {"+D#;", "+D"},   {"+d;t", "+d0t"}, {"+D0T", "+D0T"}};
  for (const auto& [in, out] : cases) {
    const host::PovTranslation t = host::pov_translate({in}, Place(true));
    EXPECT_EQ(t.args, (Strings{out})) << in;
    // A switch that comes through unchanged must give no note; +D0T is that case.
    const Strings notes = in == out ? Strings{}
                                    : Strings{"POVRAY.EXE: " + in + " is now " + out +
                                              ": POV-Ray 3.7 takes only letters and digits as "
                                              "display codes"};
    EXPECT_EQ(t.notes, notes) << in;
  }
}

TEST(PovSwitchTable, TheLastOfPlusXAndMinusXDecidesWhetherAKeyAborts) {
  // Switches are read without regard to letter case, as +x shows, and no switch at all means that
  // a key does not abort.
  const std::vector<std::pair<Strings, bool>> cases = {
      {{}, false}, {{"+X"}, true}, {{"-X"}, false}, {{"+X", "-X"}, false}, {{"-X", "+x"}, true}};
  for (const auto& [in, aborts] : cases) {
    const host::PovTranslation t = host::pov_translate(in, Place());
    EXPECT_EQ(t.abort_on_key, aborts) << ::testing::PrintToString(in);
    // Both signs are still handed on as they were given, in their order; the decision is held in
    // abort_on_key alone.
    EXPECT_EQ(t.args, WithDisplayOff(in, in));
  }
}

TEST(PovSwitchTable, HostPathsWithBlanksAndOtherSignsAreQuotedForPovRay) {
  host::PovPlace place = Place();
  // Replaces the fixed mapping with one that gives awkward host paths. C:\Q leads to a path that
  // itself contains quotes, and the switch for it is expected to be dropped. For other names the
  // first three characters, such as C:\, are cut off, so C:\A.POV becomes /h/my scenes;#=/A.POV.
  place.host_path = [](const std::string& dos) {
    if (dos == "C:\\Q") return std::string("/h/with \"quote\"/x");
    return "/h/my scenes;#=/" + dos.substr(3);
  };
  // Holds place by reference and calls its host_path, so it follows the mapping set just above.
  // This needs place to live as long as the lambda is used, which it does here.
  place.picture_path = [&](const std::string& dos, std::string* refused) {
    refused->clear();
    return place.host_path(dos);
  };
  place.picture_dir = "/h/my home/render";
  const host::PovTranslation t =
      host::pov_translate({"+IC:\\A.POV", "+OC:\\a.tga", "+LC:\\LIB", "+LC:\\Q"}, place);
  const std::string written =
      "/h/my home/render/" + host::pov_work_name("/h/my scenes;#=/a.tga") + ".tga";
  // The quotes go around the path and not around the whole switch: the letter stays in front of
  // them.
  EXPECT_EQ(t.args, (Strings{"+I\"/h/my scenes;#=/A.POV\"", "+O\"" + written + "\"",
                             "+L\"/h/my scenes;#=/LIB\"", "-D"}));
  // The fields hold plain paths without quotes, because they name files; quoting belongs to the
  // switches POV-Ray reads.
  EXPECT_EQ(t.picture, "/h/my scenes;#=/a.tga");
  EXPECT_EQ(t.picture_dos, "C:\\a.tga");
  EXPECT_EQ(t.written, written);
  EXPECT_EQ(t.notes, Strings{"POVRAY.EXE: +LC:\\Q left out: the directory cannot be reached"});
}

// An unreachable library directory or picture costs a note and the run goes on, but without its
// scene there is nothing to render, so this fills the error instead. The message names the DOS
// path as the option file gave it.
TEST(PovSwitchTable, ASceneThatCannotBeReachedStopsTheRun) {
  const host::PovTranslation t = host::pov_translate({"+IQ:\\X.POV", "+W32"}, Place());
  EXPECT_EQ(t.error, "POVRAY.EXE: the scene file Q:\\X.POV cannot be reached.");
}

// --- The picture: its name, and where POV-Ray writes it. ---

struct PictureCase {
  // What an option file should lead to: picture is the host path where the picture ends up,
  // written is the file POV-Ray is told to make. Both are empty when no picture is wanted. As in
  // Case, args leave out the added -D.
  const char* what;
  Strings in;
  std::string picture, written;
  Strings args;
};

// POV-Ray makes the picture in the render's private directory, whatever the
// option file names; the picture is put in its place afterwards.
TEST(PovPicture, ThePictureEndsUpUnderTheNameTheFormShows) {
  // The format decides the extension in the making: +FT gives .tga, +FD turns into +FP and gives
  // .ppm, +FN gives .png, and no format at all gives .tga. It counts wherever it stands, before or
  // after +O. The extension in the option file has no say: DATA.DMP is made as .ppm and still ends
  // up as DATA.DMP.
  const std::vector<PictureCase> cases = {
      {"a Targa named in capitals: POV-Ray's name ends in .tga",
       {"+FT", "+ODATA.TGA"},
       "/h/c/POV/DATA.TGA",
       Written("/h/c/POV/DATA.TGA", ".tga"),
       {"+FT", "+O" + Written("/h/c/POV/DATA.TGA", ".tga")}},
      {"a name that ends in the extension in small letters",
       {"+ODATA.tga", "+FT"},
       "/h/c/POV/DATA.tga",
       Written("/h/c/POV/DATA.tga", ".tga"),
       {"+O" + Written("/h/c/POV/DATA.tga", ".tga"), "+FT"}},
      {"the dump format writes a PPM picture under the dump name",
       {"+FD", "+ODATA.DMP"},
       "/h/c/POV/DATA.DMP",
       Written("/h/c/POV/DATA.DMP", ".ppm"),
       {"+FP", "+O" + Written("/h/c/POV/DATA.DMP", ".ppm")}},
      {"a name without extension, PNG",
       {"+FN", "+OPIC"},
       "/h/c/POV/PIC",
       Written("/h/c/POV/PIC", ".png"),
       {"+FN", "+O" + Written("/h/c/POV/PIC", ".png")}},
      {"a picture in the scene's directory: it is made in the private directory too",
       {"+IC:\\POV\\SCENES\\A.POV", "+FT", "+OC:\\POV\\SCENES\\A.TGA"},
       "/h/c/POV/SCENES/A.TGA",
       Written("/h/c/POV/SCENES/A.TGA", ".tga"),
       {"+I/h/c/POV/SCENES/A.POV", "+FT", "+O" + Written("/h/c/POV/SCENES/A.TGA", ".tga")}},
      {"a picture in the root of a drive",
       {"+FT", "+OD:\\PIC.TGA"},
       "/h/c/PIC.TGA",
       Written("/h/c/PIC.TGA", ".tga"),
       {"+FT", "+O" + Written("/h/c/PIC.TGA", ".tga")}},
      {"only the last +O names the picture",
       {"+OFIRST.TGA", "+OSECOND.TGA"},
       "/h/c/POV/SECOND.TGA",
       Written("/h/c/POV/SECOND.TGA", ".tga"),
       {"+O" + Written("/h/c/POV/SECOND.TGA", ".tga")}},
      {"no picture with -F, wherever it stands", {"+ODATA.TGA", "-F"}, "", "", {"-F"}},
  };
  for (const PictureCase& c : cases) {
    const host::PovTranslation t = host::pov_translate(c.in, Place());
    EXPECT_EQ(t.picture, c.picture) << c.what;
    EXPECT_EQ(t.written, c.written) << c.what;
    EXPECT_EQ(t.directory, "/h/c/POV") << c.what;
    EXPECT_EQ(t.args, WithDisplayOff(c.in, c.args)) << c.what;
    EXPECT_TRUE(t.error.empty()) << c.what << ": " << t.error;
  }
  // As with +X and -X, the last of +C and -C decides.
  EXPECT_TRUE(host::pov_translate({"+C", "+ODATA.TGA"}, Place()).continue_trace);
  EXPECT_FALSE(host::pov_translate({"+C", "-C"}, Place()).continue_trace);
  // The same picture gets the same name in the making on every run (a
  // continued render finds what an aborted one left); another, another.
  EXPECT_EQ(host::pov_work_name("/h/c/POV/DATA.TGA"), host::pov_work_name("/h/c/POV/DATA.TGA"));
  // Two pictures of one directory must not share a name in the making, or one could pick up the
  // other's unfinished render.
  EXPECT_NE(host::pov_work_name("/h/c/POV/DATA.TGA"), host::pov_work_name("/h/c/POV/DATA2.TGA"));
}

TEST(PovPicture, APictureThatIsADirectoryOrLeavesItsDriveIsRefused) {
  // The reasons come from PicturePath and are set between the picture's DOS name and the closing
  // words. Unlike a picture on the unreachable drive Q:, which costs a note, a refused picture
  // stops the run.
  const std::vector<std::pair<Strings, std::string>> cases = {
      {{"+FT", "+OC:\\"}, "the picture C:\\ names a directory, not a file"},
      {{"+FT", "+OC:\\POV"}, "the picture C:\\POV names a directory, not a file"},
      {{"+FT", "+OL:\\OUT\\PIC.TGA"},
       "the picture L:\\OUT\\PIC.TGA lies outside the directory of its drive"},
  };
  for (const auto& [in, why] : cases) {
    const host::PovTranslation t = host::pov_translate(in, Place());
    // The second word of each case is its +O switch, so it serves as the label.
    EXPECT_EQ(t.error, "POVRAY.EXE: " + why + "; nothing is rendered.") << in[1];
    EXPECT_TRUE(t.picture.empty()) << in[1];
  }
  // Without a picture to write, +O names nothing and is not refused.
  EXPECT_TRUE(host::pov_translate({"+OC:\\", "-F"}, Place()).error.empty());
}

// A window number too large for any number type is still handed on as a
// number POV-Ray reads, never as a wrapped-round negative one.
TEST(PovSwitchTable, HugeWindowNumbersStayPositive) {
  // Twenty nines exceed even an unsigned 64-bit number, which ends near 1.8 * 10^19.
  // 9223372036854775807 is the largest signed 64-bit value, so the step from counting from 0 to
  // counting from 1 would overflow it. No +H or +W is given that could cut the numbers down first.
  const Strings in = {"+S99999999999999999999", "+SR9223372036854775807",
                      "+SC99999999999999999999", "+E99999999999999999999"};
  const host::PovTranslation t = host::pov_translate(in, Place());
  // Fatal, because the loop below indexes args by the position in the input.
  ASSERT_EQ(t.args.size(), in.size() + 1);  // and -D
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::string& arg = t.args[i];
    // A wrapped number would bring a minus sign into the switch.
    EXPECT_EQ(arg.find('-'), std::string::npos) << arg;
    // +SR, +SC and +ER are three characters long, so a longer switch has something after its key.
    EXPECT_GT(arg.size(), 3u) << arg;
  }
}

TEST(PovOptionFile, TheWordsOfAllItsLinesAreItsSwitches) {
  // Laid out with the traits that could upset the splitting: a blank before the first switch,
  // trailing blanks, CR LF line ends, a switch on a second line, and lines with nothing but a
  // blank. None of these may show up as an empty word or as part of a switch.
  const std::string def =
      " +MV2.0 +IC:\\POV\\SCENES\\OBJECT.POV +FT +ODATA.TGA +W640 +H480 -V +D03 -C +P +X +Q9"
      " -A -MB +MS1000  \r\n +LC:\\POV\\INCLUDE  \r\n  \r\n  \r\n";
  EXPECT_EQ(host::pov_option_words(def),
            (Strings{"+MV2.0", "+IC:\\POV\\SCENES\\OBJECT.POV", "+FT", "+ODATA.TGA", "+W640",
                     "+H480", "-V", "+D03", "-C", "+P", "+X", "+Q9", "-A", "-MB", "+MS1000",
                     "+LC:\\POV\\INCLUDE"}));
}

// Takes the settings text apart into lines and drops empty ones and those that begin with a
// semicolon, which are comments in an INI file. The comparison then covers the whole remaining
// list, so an added setting fails the test as well as a missing one.
TEST(PovSettings, TheSettingsFileGivesTheIncludesAndTargaAndNothingElse) {
  const std::string text = host::pov_ini_text("/usr/share/povray-3.7/include");
  std::vector<std::string> settings;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (!line.empty() && line[0] != ';') settings.push_back(line);
    // Steps over the line feed to the start of the next line.
    at = end + 1;
  }
  EXPECT_EQ(settings,
            (Strings{"Library_Path=\"/usr/share/povray-3.7/include\"", "Output_File_Type=T"}));
  // With no include directory known the setting is left out altogether, rather than written with
  // an empty path.
  EXPECT_EQ(host::pov_ini_text("").find("Library_Path"), std::string::npos);
}

// --- A run. ---

class PovRunTest : public testsupport::HomeDriveTest {
 protected:
  // The base class goes first, since the change of directory needs the drive it sets up.
  // Afterwards a bare name such as SCENE.DEF means the file the tests write as POV/SCENE.DEF in
  // the home directory. If the assertion fails, googletest does not run the test body.
  void SetUp() override {
    HomeDriveTest::SetUp();
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
  }
};

// A missing program gives -1 and one message, which goes both to standard output and to the text
// screen.
TEST_F(PovRunTest, WithoutPovRayTheRunIsSaidToBeImpossible) {
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +ODATA.TGA  \r\n");
  host::PovrayRun run;
  run.ini_path = home_.file("povray.ini");
  run.program = "no-such-povray-program";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(host::run_povray("SCENE.DEF", run), -1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string said =
      "POVRAY.EXE: POV-Ray 3.7 is not installed: there is no program 'no-such-povray-program' on "
      "the PATH.";
  EXPECT_EQ(out, said + "\n");
  // The screen is 80 columns wide and the message has 99 characters, so it fills row 1 and its
  // last 19 stand at the start of row 2.
  EXPECT_EQ(platform::textscreen_line(1) + platform::textscreen_line(2).substr(0, said.size() - 80),
            said);
  // The option file belongs to the user; a run must leave it byte for byte as it was.
  EXPECT_EQ(testsupport::ReadFile(home_.file("POV/SCENE.DEF")), " +FT +ODATA.TGA  \r\n");
}

// A stand-in for povray that tells what it was given, writes the picture it
// is asked for, is refused a path and ends as aborted.
const char* const kFakePovray =
    "#!/bin/sh\n"
    "echo \"cwd=$(pwd -P)\"\n"
    "echo \"povini=$POVINI\"\n"
    "for a in \"$@\"; do\n"
    "  echo \"arg=$a\"\n"
    "  case \"$a\" in +O*) printf picture > \"${a#+O}\" ;; esac\n"
    "done\n"
    "echo \"tmpdir=$TMPDIR\"\n"
    "echo \"povray: writing to '/forbidden/x.tga' is not permitted\" >&2\n"
    "exit 2\n";

// Follows a whole run with a shell script in POV-Ray's place. The script prints its directory,
// environment and arguments, so the captured output shows exactly what a real POV-Ray would have
// been given, in order with the messages of run_povray around it.
TEST_F(PovRunTest, PovRayGetsTheTranslatedSwitchesItsSettingsAndTheDirectoryOfThePicture) {
  for (const char* dir : {"C:\\POV\\SCENES", "C:\\LIB"}) ASSERT_EQ(platform::dos_mkdir(dir), 0);
  const std::string def =
      " +IC:\\POV\\SCENES\\A.POV +FT +OC:\\POV\\SCENES\\A.TGA +W32 +H24 +MS1000  \r\n +LC:\\LIB  "
      "\r\n";
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), def);
  const std::string fake = home_.file("fake-povray");
  testsupport::WriteFile(fake, kFakePovray);
  // The script has just been written as an ordinary file; without the execute permission it could
  // not be started.
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  host::PovrayRun run;
  run.ini_path = home_.file("povray.ini");
  run.program = fake;

  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The exit status of the script comes back unchanged.
  EXPECT_EQ(host::run_povray("SCENE.DEF", run), 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();

  // The script prints its directory with pwd -P, which resolves links. The expected path has to be
  // resolved in the same way, in case the temporary directory is reached through one.
  const std::string c = std::filesystem::canonical(home_.path()).string();
  // The picture is made in a private directory of the render's, under the
  // picture's name in the making; the directory is gone afterwards.
  const std::string made = "arg=+O" + home_.path() + "/render/run-";
  // The run directory has a name that cannot be known beforehand, so the full path is taken from
  // the output and used to build the expected text.
  const std::size_t at = out.find(made);
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t end = out.find('\n', at);
  // Skips the six characters of "arg=+O" and takes the rest of the line.
  const std::string written = out.substr(at + 6, end - at - 6);
  EXPECT_EQ(written.substr(written.find_last_of('/') + 1),
            host::pov_work_name(home_.path() + "/POV/SCENES/A.TGA") + ".tga");
  // The note about the dropped switch comes before the script's own lines. The complaint the
  // script sends to standard error is explained afterwards in plain words, followed by the line
  // about the exit status. TMPDIR points into the private directory, so temporary files disappear
  // along with it.
  const std::string want =
      "POVRAY.EXE: +MS1000 left out: POV-Ray 3.7 has no symbol table size\n"
      "cwd=" +
      c +
      "/POV\n"
      "povini=" +
      run.ini_path +
      "\n"
      "arg=+I" +
      home_.path() +
      "/POV/SCENES/A.POV\n"
      "arg=+FT\n"
      "arg=+O" +
      written +
      "\n"
      "arg=+W32\n"
      "arg=+H24\n"
      "arg=+L" +
      home_.path() +
      "/LIB\n"
      "arg=-D\n"
      "tmpdir=" + common::parent_directory(written) + "/tmp\n"
      "POV-Ray's file-access rules (povray.conf) do not let it write /forbidden/x.tga.\n"
      "POV-Ray was aborted (exit status 2).\n";
  EXPECT_EQ(out, want);
  // The program's own standard error is also passed on word for word, besides being explained on
  // standard output.
  EXPECT_EQ(err, "povray: writing to '/forbidden/x.tga' is not permitted\n");
  // A picture that was written is put in its place even though the run ended with status 2.
  EXPECT_EQ(testsupport::ReadFile(home_.file("POV/SCENES/A.TGA")), "picture");
  EXPECT_FALSE(std::filesystem::exists(common::parent_directory(written)));
  // The settings file is written by the run itself, with the include directory that belongs to the
  // program started.
  EXPECT_EQ(testsupport::ReadFile(run.ini_path),
            host::pov_ini_text(host::pov_include_dir(fake)));
  EXPECT_EQ(testsupport::ReadFile(home_.file("POV/SCENE.DEF")), def);
  std::vector<std::string> lines = platform::textscreen_lines();
  // Keeps the access to the last but one line below within the vector.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.end()[-2], "POV-Ray was aborted (exit status 2).");
}

// A render to be continued has its picture moved to the name POV-Ray writes;
// when POV-Ray cannot be started at all, the picture is put back.
TEST_F(PovRunTest, APictureToContinueIsKeptWhenPovRayCannotStart) {
  // Because of +C this is the unfinished picture that the render would go on with, so losing it
  // would cost the user the work done so far.
  testsupport::WriteFile(home_.file("POV/DATA.TGA"), "half a picture");
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +ODATA.TGA +C \r\n");
  // An executable file that is no program of this machine.
  const std::string broken = home_.file("broken-povray");
  // The length is given because these are raw bytes: three control bytes and seven letters. They
  // are no script and no program format, so starting the file fails although it exists and may be
  // executed.
  testsupport::WriteFile(broken, std::string("\x7f\x01\x02garbage", 10));
  std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
  host::PovrayRun run;
  run.program = broken;
  run.render_dir = home_.file("render");
  ::testing::internal::CaptureStdout();
  // The same result as for a program that is not installed; the message tells the two apart.
  EXPECT_EQ(host::run_povray("SCENE.DEF", run), -1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("POV-Ray cannot be started"), std::string::npos) << out;
  EXPECT_EQ(testsupport::ReadFile(home_.file("POV/DATA.TGA")), "half a picture");
  // Together with the check above this shows that the picture was moved back, not copied, and that
  // no run directory stays behind.
  EXPECT_TRUE(std::filesystem::is_empty(home_.file("render")));
}

// POV-Ray rendered, but the picture cannot go where the form says (its
// directory may not be written): that is said, the picture stays in
// POV-Ray's directory, and the run counts as failed.
TEST_F(PovRunTest, APictureThatCannotBePlacedIsSaidAndTheRunFails) {
  // A directory of its own for the picture, so that locking it leaves the option file's directory
  // untouched.
  ASSERT_EQ(platform::dos_mkdir("C:\\PICS"), 0);
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +OC:\\PICS\\DATA.TGA  \r\n");
  const std::string fake = home_.file("fake-povray");
  testsupport::WriteFile(fake,
                         "#!/bin/sh\n"
                         "for a in \"$@\"; do case \"$a\" in +O*) printf picture > \"${a#+O}\";; esac; done\n");
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  host::PovrayRun run;
  run.program = fake;
  run.ini_path = home_.file("povray.ini");
  int status = 0;
  std::string out;
  {
    // The directory is locked only while the render runs. The status and the output are carried
    // out of the block, and the checks are made once it is unlocked.
    testsupport::ReadOnlyDir locked(home_.file("PICS"));
    ::testing::internal::CaptureStdout();
    status = host::run_povray("SCENE.DEF", run);
    out = ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(status, host::kPovPictureNotPlaced) << out;
  EXPECT_NE(out.find("; it stays as " + home_.path() + "/render/"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(home_.file("PICS/DATA.TGA")));
  // Callers judge a run through program_failed, so it has to know this status as a failure as
  // well.
  EXPECT_TRUE(host::program_failed(platform::ProgramCall::kPovRay, status));
}

// A stand-in for POV-Ray 3.7's continued render: aborted (+C absent), it
// leaves only its state file beside the picture's name; with +C it needs that
// state file and finishes the picture.
const char* const kContinuingPovray =
    "#!/bin/sh\n"
    "for a in \"$@\"; do case \"$a\" in +O*) out=\"${a#+O}\";; +C) c=1;; esac; done\n"
    "state=\"${out%.*}.pov-state\"\n"
    "if [ -z \"$c\" ]; then printf half > \"$state\"; exit 2; fi\n"
    "[ -e \"$state\" ] || exit 1\n"
    "printf 'continued from %s' \"$(cat \"$state\")\" > \"$out\"; rm \"$state\"\n";

TEST_F(PovRunTest, AnAbortedRenderIsContinuedAndThePictureStillGoesWhereTheFormSays) {
  const std::string fake = home_.file("fake-povray");
  testsupport::WriteFile(fake, kContinuingPovray);
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  host::PovrayRun run;
  run.program = fake;
  // render_dir is left unset here; the last check expects the render directory in the home, beside
  // this settings file.
  run.ini_path = home_.file("povray.ini");
  ::testing::internal::CaptureStdout();
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +ODATA.TGA -C \r\n");
  EXPECT_EQ(host::run_povray("SCENE.DEF", run), 2);
  // An aborted run that made no picture must not leave an empty or partial one under the final
  // name.
  EXPECT_FALSE(std::filesystem::exists(home_.file("POV/DATA.TGA")));
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +ODATA.TGA +C \r\n");
  EXPECT_EQ(host::run_povray("SCENE.DEF", run), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The word "half" was written by the first run, so finding it in the picture proves that the
  // second run read that state file.
  EXPECT_EQ(testsupport::ReadFile(home_.file("POV/DATA.TGA")), "continued from half") << out;
  // Once the picture is finished and placed, neither the state file nor a run directory remains.
  EXPECT_TRUE(std::filesystem::is_empty(home_.file("render")));
}

// On a kernel without Landlock the user's policy cannot be enforced: that is
// said once, and POV-Ray renders as it would by hand.
TEST_F(PovRunTest, WithoutLandlockItIsSaidOnceAndPovRayRendersAsByHand) {
  namespace fs = std::filesystem;
  // A user's policy that restricts, whatever the system's says.
  fs::create_directories(home_.file("user/.povray/3.7"));
  testsupport::WriteFile(home_.file("user/.povray/3.7/povray.conf"),
                         "[File I/O Security]\nrestricted\n[Permitted Paths]\nread+write = .\n");
  // The policy file is looked for below HOME, so pointing HOME at this directory makes the file
  // above the user's own.
  testsupport::EnvAs home("HOME", home_.file("user").c_str());
  // Pretending is a setting of the whole process. The destructor takes it back when the test ends,
  // also when an assertion leaves it early, so later tests do not run with it.
  struct Pretend {
    Pretend() { host::landlock_pretend_abi(0); }
    ~Pretend() { host::landlock_pretend_abi(-1); }
  } no_landlock;
  testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +ODATA.TGA  \r\n");
  const std::string fake = home_.file("fake-povray");
  testsupport::WriteFile(fake, kFakePovray);
  fs::permissions(fake, fs::perms::owner_all);
  host::PovrayRun run;
  run.program = fake;
  run.ini_path = home_.file("povray.ini");
  const std::string said =
      "POVRAY.EXE: this kernel has no Landlock: POV-Ray's file-access rules (" +
      home_.file("user/.povray/3.7/povray.conf") +
      ") cannot be enforced, and POV-Ray renders as it would by hand.\n";
  // Both runs happen in one process, since what is said once must be remembered from the first to
  // the second.
  for (int i = 0; i < 2; ++i) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host::run_povray("SCENE.DEF", run), 2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    // The message has to open the output of run 0 and must not open that of run 1. The comparison
    // with i == 0 checks both in one line.
    EXPECT_EQ(out.rfind(said, 0) == 0, i == 0) << "run " << i << ":\n" << out;
    EXPECT_EQ(testsupport::ReadFile(home_.file("POV/DATA.TGA")), "picture") << "run " << i;
    // Without this the picture of run 0 would satisfy the check in run 1.
    fs::remove(home_.file("POV/DATA.TGA"));
    if (i == 0) {
      std::string screen;
      // The message is longer than a row, so the rows are joined before comparing. The last
      // character of the expected text is its line feed, which the screen does not hold, hence the
      // length minus one.
      for (int row = 1; row <= 3; ++row) screen += platform::textscreen_line(row);
      EXPECT_EQ(screen.substr(0, said.size() - 1), said.substr(0, said.size() - 1))
          << "the text screen holds the same words";
    }
  }
}

// The picture's directory is opened when the render starts, and the picture
// goes there through it: a directory swapped for a link out of the drive
// while POV-Ray runs does not lead the picture out; a directory moved out of
// the drive meanwhile keeps none either (the picture stays in the home).
TEST_F(PovRunTest, ThePictureGoesToTheDirectoryOpenedWhenTheRenderStarted) {
  namespace fs = std::filesystem;
  // A second temporary directory, apart from the home that holds the drive, to serve as the place
  // the picture must not reach.
  testsupport::TempDir outside;
  struct Case {
    const char* what;
    std::string swap;  // shell lines run by POV-Ray's stand-in before it writes
    std::string lands;  // where the picture is afterwards ("" when in the home)
  };
  const std::string out = home_.file("OUT");
  // In the first case the real directory is only renamed inside the drive, so the picture still
  // lands in it, now under OUT.old. In the second the real directory itself is outside, so
  // following it would be just as wrong as following the link, and the picture is kept back.
  const std::vector<Case> cases = {
      {"the directory replaced by a link out of the drive",
       "mv '" + out + "' '" + out + ".old' && ln -s '" + outside.path() + "' '" + out + "'",
       out + ".old/PIC.TGA"},
      {"the directory moved out of the drive, a link in its place",
       "mv '" + out + "' '" + outside.file("moved") + "' && ln -s '" + outside.file("moved") +
           "' '" + out + "'",
       ""},
  };
  for (const Case& c : cases) {
    // Clears what the case before has left. OUT may be a link by now; remove_all deletes the link
    // and not what it points to. Names that do not exist are no error.
    fs::remove_all(out);
    fs::remove_all(out + ".old");
    fs::remove_all(outside.file("moved"));
    fs::create_directories(out);
    testsupport::WriteFile(home_.file("POV/SCENE.DEF"), " +FT +OC:\\OUT\\PIC.TGA  \r\n");
    const std::string fake = home_.file("fake-povray");
    // The swap runs before the picture is written, which puts it after run_povray has opened the
    // directory and before it places the picture.
    testsupport::WriteFile(fake, "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in +O*) o=\"${a#+O}\";; "
                                 "esac; done\n" + c.swap + "\nprintf picture > \"$o\"\n");
    fs::permissions(fake, fs::perms::owner_all);
    host::PovrayRun run;
    run.program = fake;
    run.render_dir = home_.file("render");
    ::testing::internal::CaptureStdout();
    // A picture that stays in the home was not placed: the run failed.
    EXPECT_EQ(host::run_povray("SCENE.DEF", run), c.lands.empty() ? host::kPovPictureNotPlaced : 0)
        << c.what;
    const std::string said = ::testing::internal::GetCapturedStdout();
    // Looks in both places a link could lead to: the outside directory itself in the first case,
    // the moved directory in the second.
    EXPECT_FALSE(fs::exists(outside.file("PIC.TGA"))) << c.what;
    EXPECT_FALSE(fs::exists(outside.file("moved/PIC.TGA"))) << c.what;
    if (!c.lands.empty()) {
      EXPECT_EQ(testsupport::ReadFile(c.lands), "picture") << c.what << "\n" << said;
    } else {
      // The kept picture lies directly in the render directory under its name in the making, not
      // in a run directory, and the message must give exactly this path.
      const std::string kept =
          home_.file("render/") + host::pov_work_name(home_.file("OUT/PIC.TGA")) + ".tga";
      EXPECT_EQ(testsupport::ReadFile(kept), "picture") << c.what << "\n" << said;
      EXPECT_NE(said.find("POVRAY.EXE: the directory of C:\\OUT\\PIC.TGA has left its drive during "
                          "the render; the picture stays as " + kept + "."),
                std::string::npos)
          << said;
    }
  }
}

// The option file is read before a program is needed, so the run keeps its default settings here.
// The result 1 sets this apart from the -1 of a POV-Ray that cannot be started.
TEST_F(PovRunTest, AnOptionFileThatCannotBeOpenedIsSaid) {
  host::PovrayRun run;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(host::run_povray("NONE.DEF", run), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "POVRAY.EXE: cannot open the option file NONE.DEF.\n");
}

}  // namespace
