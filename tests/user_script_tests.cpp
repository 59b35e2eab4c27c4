// What a user meets, through the headless program and a script: an option
// file chosen in another directory, one that has gone, one with a title line;
// a scene in a directory whose name holds a switch; the include chain of a
// scene outside POV-Ray's directory; leaving after a CLEAR of an empty batch
// list; a user button's "@POV" for a scene in a drive's root; a user
// program that fails in a headless run; a directory too deep to enter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/png.h"
#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::OptionFileText;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::ShowsText;
using testsupport::WriteFile;

// The first start of a new home: the program locations confirmed, POV-Ray
// typed in.
constexpr const char* kFirstUse =
    "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 500\n";

class UserScriptTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    const char* look = std::getenv("VEXDRAL_TEST_SNAPS");
    snaps_ = look != nullptr && *look != '\0' ? look : tmp_.path();
  }
  int Run(const std::string& name, const std::string& script) {
    WriteFile(tmp_.file(name), script);
    return RunProgram({VEXDRAL_BINARY, "--headless", "--home", home(), "--script", tmp_.file(name)});
  }
  // A new home past its first use.
  void FirstUse() { ASSERT_EQ(Run("first", kFirstUse), 3); }
  std::string home() const { return tmp_.file("home"); }
  std::string Pov(const std::string& name) const { return home() + "/drive_c/POV/" + name; }
  std::string Own(const std::string& name) const { return home() + "/drive_c/VEXDRAL/" + name; }
  // Drive F: of the home is a directory of the test's own.
  std::string MountF() {
    const std::string f = tmp_.file("f");
    fs::create_directories(f);
    std::string mounts = ReadFile(home() + "/mounts");
    WriteFile(home() + "/mounts", mounts + "F: " + f + "\n");
    return f;
  }
  std::string Snap(const std::string& name) const { return "snap " + snaps_ + "/" + name + ".png\n"; }
  std::vector<uint8_t> Shot(const std::string& name) const {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(backends::read_png_indexed(snaps_ + "/" + name + ".png", &px, &w, &h, &error)) << error;
    if (w != 640 || h != 480) px.assign(640 * 480, 0xff);
    return px;
  }
  // A line of a notice box (220, 210, 243 wide): its texts centred.
  static bool Notice(const std::vector<uint8_t>& shot, const char* heading, const char* text,
                     const char* name) {
    auto centred = [](const char* s) { return 220 + (243 - 8 * static_cast<int>(std::strlen(s))) / 2; };
    const int c = Display.MColor1;
    return ShowsText(shot, centred(heading), 217, heading, c) &&
           ShowsText(shot, centred(text), 238, text, c) && ShowsText(shot, centred(name), 252, name, c);
  }

  testsupport::TempDir tmp_;
  std::string snaps_;
};

// The start finds the option file of the last run gone and says so over the
// form with the defaults; an option file from another drive, whose first
// line is a title, replaces one of that name in POV-Ray's directory after a
// "YES" and is loaded; a history entry that has gone is told and the set
// stays.
TEST_F(UserScriptTest, OptionFilesFromElsewhereAndOnesThatHaveGone) {
  FirstUse();
  const std::string f = MountF();
  const std::string glass = "Glass for the window scene\r\n +W320 +H240 +Q5  \r\n";
  WriteFile(f + "/GLASS.DEF", glass);
  WriteFile(Pov("GLASS.DEF"), OptionFileText("+W100 +H80"));
  WriteFile(Own("SL.FL"), "GONE.DEF\r\n\r\n\r\n\r\n\r\n");

  ASSERT_EQ(Run("sets", "wait 300\n" + Snap("start-gone") +
                            "click 340 280\n"        // O.K.
                            "click 175 69\n"         // drive F:
                            "wait 300\n" + Snap("drive-f") +
                            "drag 40 97 50 458\n"    // GLASS.DEF onto the option-file box
                            "wait 300\n" + Snap("replace") +
                            "click 265 287\n"        // YES
                            "wait 300\n" + Snap("loaded") +
                            "click 30 43\n"          // FILES
                            "click 60 169\n"         // 2: GONE.DEF
                            "wait 300\n" + Snap("history-gone") +
                            "click 340 280\n"        // O.K.
                            "wait 300\n" + Snap("after") +
                            "click 220 428\n"),      // EXIT
            0);

  EXPECT_TRUE(Notice(Shot("start-gone"), "OPTION FILE", "NO LONGER THERE:", "GONE.DEF"));
  const std::vector<uint8_t> replace = Shot("replace");
  EXPECT_TRUE(ShowsText(replace, 224, 227, "OPTION FILES ARE KEPT IN", Display.MColor1));
  EXPECT_TRUE(ShowsText(replace, 296, 239, "C:\\POV", Display.MColor1));
  EXPECT_TRUE(ShowsText(replace, 236, 251, "REPLACE ITS GLASS.DEF", Display.MColor1));
  const std::vector<uint8_t> loaded = Shot("loaded");
  EXPECT_TRUE(ShowsText(loaded, 37, 455, "GLASS.DEF", Display.FColor1)) << "the option-file box";
  EXPECT_TRUE(ShowsText(loaded, 483, 70, "320", Display.CColor1)) << "the width";
  EXPECT_TRUE(Notice(Shot("history-gone"), "OPTION FILE", "NO LONGER THERE:", "GONE.DEF"));
  EXPECT_TRUE(testsupport::Region(Shot("after"), 0, 0, 639, 440) ==
              testsupport::Region(loaded, 0, 0, 639, 440))
      << "the set stayed as it was loaded";

  EXPECT_EQ(ReadFile(Pov("GLASS.DEF")), glass) << "copied byte for byte";
  EXPECT_EQ(ReadFile(f + "/GLASS.DEF"), glass);
  const std::string history = ReadFile(Own("SL.FL"));
  EXPECT_EQ(history, "GLASS.DEF\r\nGONE.DEF\r\n\r\n\r\n\r\n");
}

// A scene in a directory named like a switch ("-X") comes back after a new
// start as it was saved: the scene taken, abort on a key press still on.
TEST_F(UserScriptTest, ASceneInADirectoryNamedLikeASwitchComesBackAfterANewStart) {
  FirstUse();
  const std::string f = MountF();
  fs::create_directories(f + "/POV-X");
  WriteFile(f + "/POV-X/A.POV", "sphere { 0, 1 }\r\n");
  ASSERT_EQ(Run("scene", "click 175 69\n"          // drive F:
                         "dclick 40 97\n"          // <POV-X>
                         "wait 300\n"
                         "drag 40 121 300 218\n"   // A.POV onto the input file field
                         "click 100 408\n"         // SAVE
                         "wait 300\n" + Snap("saved") +
                         "click 220 428\n"),       // EXIT
            0);
  ASSERT_NE(ReadFile(Pov("DEFAULT.DEF")).find(" +IF:\\POV-X\\A.POV "), std::string::npos)
      << ReadFile(Pov("DEFAULT.DEF"));
  ASSERT_EQ(Run("again", "wait 300\n" + Snap("again")), 3);
  const std::vector<uint8_t> again = Shot("again");
  EXPECT_TRUE(testsupport::Region(again, 255, 60, 630, 440) ==
              testsupport::Region(Shot("saved"), 255, 60, 630, 440))
      << "the form comes back as it was saved";
}

// The include chain of a scene dropped from a directory of its own starts
// with the scene where it is, and goes on with what it includes.
TEST_F(UserScriptTest, TheIncludeChainOfASceneElsewhereStartsWhereTheSceneIs) {
  FirstUse();
  const std::string f = MountF();
  fs::create_directories(f + "/MINE");
  WriteFile(f + "/MINE/GLASS.POV", "#include \"my.inc\"\r\nsphere { 0, 1 }\r\n");
  WriteFile(Pov("MY.INC"), "// nothing more\r\n");
  ASSERT_EQ(Run("chain", "click 175 69\n"          // drive F:
                         "dclick 40 97\n"          // <MINE>
                         "wait 300\n"
                         "drag 40 121 300 218\n"   // GLASS.POV onto the input file field
                         "click 500 287\n"         // VIEW INCLUDE CHAIN
                         "wait 500\n" + Snap("chain") +
                         "click 210 347\n"),       // O.K.
            3);
  const std::vector<uint8_t> chain = Shot("chain");
  EXPECT_TRUE(ShowsText(chain, 250, 127, "VIEW INCLUDE CHAIN", Display.MColor5));
  EXPECT_TRUE(ShowsText(chain, 155, 145, "F:\\MINE\\GLASS.POV", Display.MColor1));
  EXPECT_TRUE(ShowsText(chain, 155, 155, "  C:\\POV\\MY.INC", Display.MColor1));
}

// A CLEAR of an empty batch list changes nothing: EXIT then ends at once,
// without asking to save the configuration.
TEST_F(UserScriptTest, ExitAfterClearingAnEmptyBatchListAsksNothing) {
  FirstUse();
  ASSERT_EQ(Run("batch", "wait 300\n" + Snap("before") +
                         "click 538 313\n"   // POV BATCH RUNNER
                         "wait 300\n" + Snap("runner") +
                         "click 495 395\n"   // CLEAR
                         "click 300 395\n"   // O.K.
                         "wait 300\n" + Snap("after") +
                         "click 220 428\n"), // EXIT
            0)
      << "the script ran out while a prompt waited";
  EXPECT_TRUE(ShowsText(Shot("runner"), 305, 67, "VEXDRAL BATCH RUNNER", Display.MColor5));
  EXPECT_TRUE(testsupport::Region(Shot("after"), 0, 0, 639, 440) ==
              testsupport::Region(Shot("before"), 0, 0, 639, 440));
  EXPECT_EQ(ReadFile(Own("E.BAT")), " ") << "a final exit";
}

// A scene in the root of a drive is named alike in the option file and in
// E.BAT, where "@POV" of a user button stands for it; the program gets its
// host path, and a plain word as written, although a file of that name (V)
// is beside it.
TEST_F(UserScriptTest, AtPovOfASceneInARootIsTheOptionFilesName) {
  FirstUse();
  const std::string f = MountF();
  WriteFile(f + "/R.POV", "sphere { 0, 1 }\r\n");
  WriteFile(f + "/SHOW", "#!/bin/sh\necho \"shown: $*\"\n");
  WriteFile(f + "/V", "");
  fs::permissions(f + "/SHOW", fs::perms::owner_all);
  ASSERT_EQ(Run("button", "click 175 69\n"           // drive F:
                          "drag 40 97 300 218\n"     // R.POV onto the input file field
                          "drag 40 109 500 340\n"    // SHOW.EXE onto user button 1
                          "click 300 253\ntype SHOW\nkey Enter\n"
                          "click 300 270\ntype -i@POV -v\nkey Enter\n"
                          "wait 300\n" + Snap("button") +
                          "click 240 295\n"          // O.K.
                          "click 500 340\n"          // the button
                          "click 262 270\n"          // YES, save the configuration
                          "wait 500\n"),
            3);
  EXPECT_TRUE(ShowsText(Shot("button"), 260, 235, "SHOW.EXE", Display.MColor4));
  EXPECT_EQ(ReadFile(Own("E.BAT")),
            "F:\r\ncd\\\r\nSHOW.EXE -iF:\\R.POV -v\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
  const std::string def = ReadFile(Pov("DEFAULT.DEF"));
  EXPECT_EQ(def.rfind(" +MV2.0 +IF:\\R.POV ", 0), 0u) << def;
  const std::string screen = ReadFile(home() + "/textscreen");
  EXPECT_NE(screen.find("shown: -i" + f + "/R.POV -v\n"), std::string::npos) << screen;
}

// A user program that fails is told on the text screen that the home keeps;
// a headless run does not wait for anybody and the system comes back.
TEST_F(UserScriptTest, AProgramThatFailsIsToldAndAHeadlessRunGoesOn) {
  FirstUse();
  const std::string f = MountF();
  WriteFile(f + "/FAIL", "#!/bin/sh\necho 'FAIL: the scene is not there'\nexit 3\n");
  fs::permissions(f + "/FAIL", fs::perms::owner_all);
  ASSERT_EQ(Run("fail", "wait 300\n" + Snap("before") +
                        "click 175 69\n"           // drive F:
                        "drag 40 97 500 340\n"     // FAIL.EXE onto user button 1
                        "click 300 253\ntype FAIL\nkey Enter\n"
                        "click 240 295\n"          // O.K.
                        "click 500 340\n"          // the button
                        "click 345 270\n"          // NO, the configuration is not saved
                        "wait 1000\n" + Snap("back")),
            3);
  const std::string screen = ReadFile(home() + "/textscreen");
  EXPECT_NE(screen.find("FAIL: the scene is not there\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("FAIL.EXE stopped with an error (exit status 3).\n"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Press a key"), std::string::npos) << screen;
  // The system came back: the form of a new start, the button unsaved (the
  // file window now lists the option file the launch saved).
  EXPECT_TRUE(testsupport::Region(Shot("back"), 255, 60, 630, 440) ==
              testsupport::Region(Shot("before"), 255, 60, 630, 440));
}

// A directory deeper than DOS can make current is not entered: a box says
// so, where a vanished one says "NO LONGER THERE:", and the window stays.
TEST_F(UserScriptTest, ADirectoryTooDeepToEnterIsTold) {
  FirstUse();
  const std::string f = MountF();
  // F:\DIRNAME1\...\DIRNAME6 is 53 characters below the root; with
  // LONGNAME.DIR below it, 66.
  std::string deep = f;
  for (int i = 1; i <= 6; ++i) deep += "/DIRNAME" + std::to_string(i);
  fs::create_directories(deep + "/LONGNAME.DIR");
  std::string script = "click 175 69\n";  // drive F:
  // The first directory of each: first in the root, after <.\> and <..\> below.
  for (int i = 1; i <= 6; ++i) script += std::string("dclick 40 ") + (i == 1 ? "97" : "121") + "\nwait 300\n";
  ASSERT_EQ(Run("deep", script + Snap("deep-before") + "dclick 40 121\nwait 300\n" + Snap("deep") +
                            "click 340 280\nwait 300\n" + Snap("deep-after") + "click 220 428\n"),
            0);
  EXPECT_TRUE(Notice(Shot("deep"), "FILE WINDOW", "TOO DEEP TO ENTER:", "<LONGNAME.DIR\\>"));
  EXPECT_TRUE(testsupport::Region(Shot("deep-after"), 0, 0, 639, 440) ==
              testsupport::Region(Shot("deep-before"), 0, 0, 639, 440));
}

}  // namespace
