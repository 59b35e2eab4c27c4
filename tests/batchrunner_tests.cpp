// The batch runner: the rules of the list, the window with its drags, double
// clicks and buttons, the launch of the whole list, and the list and the user
// buttons kept in "VEXDRAL.CFG".
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/tfileman.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

using List = std::vector<std::string>;

void SetList(const List& names) {
  for (BFL& b : BatchFileList) b.BatchFileName.clear();
  for (std::size_t i = 0; i < names.size(); ++i) BatchFileList[i].BatchFileName = names[i].c_str();
  NumOfBatchFiles = static_cast<int16_t>(names.size());
}

// The used entries; every entry beyond them must be empty.
List TheList() {
  List names;
  for (int i = 0; i < NumOfBatchFiles; ++i) names.push_back(BatchFileList[i].BatchFileName.c_str());
  for (int i = NumOfBatchFiles; i < 50; ++i) {
    EXPECT_STREQ(BatchFileList[i].BatchFileName, "") << "entry " << i << " beyond the count";
  }
  return names;
}

List Numbered(int n, const char* prefix = "F") {
  List names;
  for (int i = 0; i < n; ++i) names.push_back(prefix + std::to_string(i) + ".DEF");
  return names;
}

// --- The rules of the list. ---

struct Step {
  int place;
  const char* name;  // "DELETEMEBUD!" removes
};

struct ListCase {
  const char* what;
  List before;
  std::vector<Step> steps;
  List after;
};

TEST(BatchListTest, InsertionAndRemovalKeepTheListWithoutGaps) {
  const char* kDel = "DELETEMEBUD!";
  List full = Numbered(50);
  List full_first = full;
  full_first.insert(full_first.begin(), "NEW.DEF");
  full_first.pop_back();
  List full_last = full;
  full_last.back() = "NEW.DEF";
  List full_removed = full;
  full_removed.erase(full_removed.begin() + 10);
  const std::vector<ListCase> cases = {
      {"a drop beyond the end appends", {"A", "B", "C"}, {{9, "D"}}, {"A", "B", "C", "D"}},
      {"a drop right after the end appends", {"A", "B", "C"}, {{3, "D"}}, {"A", "B", "C", "D"}},
      {"into an empty list", {}, {{49, "A"}}, {"A"}},
      {"a drop on an entry goes before it", {"A", "B", "C"}, {{1, "D"}}, {"A", "D", "B", "C"}},
      {"a drop on the first entry", {"A", "B", "C"}, {{0, "D"}}, {"D", "A", "B", "C"}},
      {"a full list loses its last entry", full, {{0, "NEW.DEF"}}, full_first},
      {"a full list, a drop on the last slot", full, {{49, "NEW.DEF"}}, full_last},
      {"removal closes the gap", {"A", "B", "C"}, {{0, kDel}}, {"B", "C"}},
      {"removal of the last entry", {"A", "B", "C"}, {{2, kDel}}, {"A", "B"}},
      {"removal from a full list", full, {{10, kDel}}, full_removed},
      {"removal beyond the count does nothing", {"A", "B", "C"}, {{3, kDel}, {40, kDel}},
       {"A", "B", "C"}},
      {"the marker inside a name also removes", {"A", "B"}, {{0, "X-DELETEMEBUD!-X"}}, {"B"}},
      {"slot 99 is no slot", {"A", "B"}, {{99, "C"}, {99, kDel}}, {"A", "B"}},
      {"move: entry 1 of 3 onto slot 3 ends last",
       {"A", "B", "C"}, {{0, kDel}, {2, "A"}}, {"B", "C", "A"}},
      {"move: entry 3 of 3 onto slot 1 comes first",
       {"A", "B", "C"}, {{2, kDel}, {0, "C"}}, {"C", "A", "B"}},
      {"move: entry 1 of 3 onto slot 2", {"A", "B", "C"}, {{0, kDel}, {1, "A"}}, {"B", "A", "C"}},
      {"move onto an empty slot beyond the list appends",
       {"A", "B", "C"}, {{1, kDel}, {30, "B"}}, {"A", "C", "B"}},
  };
  for (const ListCase& c : cases) {
    SetList(c.before);
    for (const Step& s : c.steps) FileMan.AdjustBatchFileList(s.place, s.name);
    EXPECT_EQ(TheList(), c.after) << c.what;
  }
  SetList({});
}

// --- The window. ---

class BatchRunnerTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount({"C:\\POV", "C:\\POV\\SCENES", "C:\\VEXDRAL"});
    for (const char* f : {"A.DEF", "B.DEF", "C.DEF", "SCENE.POV"}) {
      WriteFile(home_.file(std::string("POV/") + f), "");
    }
    platform::setdisk(2);
    Command.SetDefaults();
    Command.RealVersion = 2;
    Command.DefFileName = "SCENE.DEF";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    FileMan.POVExePath = "C:\\POV";
    FileMan.NDrives = 3;
    Display.Screen();
    Command.ShowMenu();
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    FileMan.PaintFileWindow();
    Command.ConfigChangesMade = 0;
    SetList({});
    backend_->StartSteps(backend_->clock + 200);
  }
  void TearDown() override {
    SetList({});
    SystemTest::TearDown();
  }
  // The file window lists "<.\>", "<..\>", "<SCENES>", then A.DEF, B.DEF,
  // C.DEF and SCENE.POV.
  static int EntryY(int i) { return 97 + 12 * i; }
  // A point of slot i (0 to 49; below 0, the window's heading).
  static int SlotX(int i) { return i < 25 ? 300 : 450; }
  static int SlotY(int i) { return 86 + 12 * (i < 25 ? i : i - 25); }
  void DragEntry(int entry, int x, int y) { backend_->DragStep(40, EntryY(entry), x, y); }
  void DragEntryToSlot(int entry, int slot) { DragEntry(entry, SlotX(slot), SlotY(slot)); }
  void DragSlot(int from, int to) {
    backend_->DragStep(SlotX(from), SlotY(from), SlotX(to), SlotY(to));
  }
  void Click(int x, int y) { backend_->ClickStep(x, y); }
  void Ok() { Click(300, 395); }
  void Cancel() { Click(400, 395); }
  void Clear() { Click(495, 395); }
  void SaveCfg() { Click(355, 420); }
  void RunPov() { Click(445, 420); }
  // Whether the name area of slot i shows any text.
  static bool SlotShowsText(int i) {
    const int left = i < 25 ? 290 : 435;
    const int top = 82 + 12 * (i % 25);
    for (int y = top; y < top + 8; ++y) {
      for (int x = left; x < left + 96; ++x) {
        if (testsupport::PixelAt(x, y) == Display.FColor1) return true;
      }
    }
    return false;
  }
  // Looks at the open window: which of the first n slots show a name.
  void LookAtSlots(int n, std::vector<bool>* shown) {
    backend_->ActionStep([=] {
      shown->clear();
      for (int i = 0; i < n; ++i) shown->push_back(SlotShowsText(i));
    });
  }
  static constexpr int kA = 3, kB = 4, kC = 5, kPov = 6, kScenes = 2;
};

TEST_F(BatchRunnerTest, DefFilesDraggedOntoTheSlotsMakeTheList) {
  DragEntryToSlot(kA, 0);
  DragEntryToSlot(kC, 7);  // beyond the end: appended
  DragEntryToSlot(kB, 1);  // onto C.DEF: before it
  DragEntryToSlot(kPov, 0);     // not an option file
  DragEntryToSlot(kScenes, 0);  // a directory
  DragEntry(kA, 600, 200);      // outside the list
  DragEntry(kA, 300, 67);       // inside the list, on no slot
  std::vector<bool> shown;
  LookAtSlots(4, &shown);
  Ok();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"A.DEF", "B.DEF", "C.DEF"}));
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_EQ(Quit, 0);
}

TEST_F(BatchRunnerTest, EntriesMoveByDraggingAndGoByADoubleClick) {
  SetList({"A.DEF", "B.DEF", "C.DEF", "D.DEF"});
  DragSlot(0, 2);                              // B C A D
  backend_->DoubleClickStep(300, SlotY(1));    // B A D
  DragSlot(2, 30);                             // onto an empty slot: B A D
  DragSlot(0, 40);                             // to the right column, beyond the end: A D B
  DragSlot(1, 1);                              // onto itself: nothing moves
  backend_->DoubleClickStep(300, SlotY(10));  // an empty slot: nothing
  backend_->DragStep(300, SlotY(0), 600, 200); // released outside the list: nothing
  Ok();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"A.DEF", "D.DEF", "B.DEF"}));

  Command.ConfigChangesMade = 0;
  DragSlot(2, -2);  // released in the window's heading, on no slot: the entry goes
  Ok();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"A.DEF", "D.DEF"}));
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

TEST_F(BatchRunnerTest, TheFileWindowBesideTheListGoesThroughDirectories) {
  WriteFile(home_.file("POV/SCENES/D.DEF"), "");
  SetList({"A.DEF"});
  // Into SCENES, whose D.DEF (after "<.\>" and "<..\>") goes onto slot 1;
  // a double click on a file only selects it.
  backend_->DoubleClickStep(40, EntryY(kScenes));
  DragEntryToSlot(2, 0);
  backend_->DoubleClickStep(40, EntryY(2));
  Ok();
  FileMan.BatchRunner();
  EXPECT_STREQ(FileMan.CurrentPath, "C:\\POV\\SCENES");
  EXPECT_EQ(testsupport::Cwd(), "C:\\POV\\SCENES");
  EXPECT_EQ(TheList(), (List{"D.DEF", "A.DEF"}));
  EXPECT_EQ(FileMan.CurrentFile, 2);
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

TEST_F(BatchRunnerTest, CancelBringsTheOldListBackUnlessTheConfigurationWasSaved) {
  SetList({"OLD.DEF"});
  DragEntryToSlot(kA, 0);
  Cancel();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"OLD.DEF"}));

  Clear();
  Cancel();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"OLD.DEF"}));

  std::vector<bool> shown;
  Clear();
  LookAtSlots(1, &shown);
  Ok();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), List{});
  EXPECT_EQ(shown, std::vector<bool>{false});
  EXPECT_EQ(Command.ConfigChangesMade, 1) << "a cleared list is a change of the configuration";

  SetList({"OLD.DEF"});
  Command.ConfigChangesMade = 0;
  DragEntryToSlot(kB, 0);
  SaveCfg();
  Cancel();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"B.DEF", "OLD.DEF"}));
  EXPECT_EQ(Command.ConfigChangesMade, 0);
  const std::string cfg = ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG"));
  EXPECT_NE(cfg.find("\r\nB.DEF\r\nOLD.DEF\r\n\r\n"), std::string::npos) << cfg;
}

// The configuration counts as changed only when the list did change: not
// by a CLEAR of an empty list, a press that chooses a drive, a double click
// that goes into a directory, a drop of what is no option file, a drag
// onto itself; and CANCEL puts the flag back with the list.
TEST_F(BatchRunnerTest, OnlyAChangedListIsAChangeOfTheConfiguration) {
  const struct {
    const char* what;
    List before;
    std::function<void()> steps;
    int changed;
  } cases[] = {
      {"CLEAR of an empty list, O.K.", {}, [this] { Clear(); Ok(); }, 0},
      {"a drive chosen, a directory entered and left, O.K.", {"A.DEF"},
       [this] {
         Click(75, 69);  // C:
         backend_->DoubleClickStep(40, EntryY(kScenes));
         backend_->DoubleClickStep(40, EntryY(1));  // <..\>
         Ok();
       },
       0},
      {"a scene and a directory dropped on the list, O.K.", {"A.DEF"},
       [this] {
         DragEntryToSlot(kPov, 0);
         DragEntryToSlot(kScenes, 0);
         Ok();
       },
       0},
      {"an entry dragged onto itself, a double click on an empty slot, O.K.", {"A.DEF", "B.DEF"},
       [this] {
         DragSlot(1, 1);
         backend_->DoubleClickStep(300, SlotY(10));
         Ok();
       },
       0},
      {"CLEAR of a list, O.K.", {"A.DEF"}, [this] { Clear(); Ok(); }, 1},
      {"a file added, O.K.", {}, [this] { DragEntryToSlot(kA, 0); Ok(); }, 1},
      {"an entry removed, O.K.", {"A.DEF"}, [this] { backend_->DoubleClickStep(300, SlotY(0)); Ok(); }, 1},
      {"CLEAR of a list, CANCEL", {"A.DEF"}, [this] { Clear(); Cancel(); }, 0},
      {"a file added, CANCEL", {}, [this] { DragEntryToSlot(kA, 0); Cancel(); }, 0},
  };
  for (const auto& c : cases) {
    FreshSystem();
    SetList(c.before);
    c.steps();
    FileMan.BatchRunner();
    EXPECT_EQ(Command.ConfigChangesMade, c.changed) << c.what;
  }
  // A flag raised before the window opened stays raised.
  FreshSystem();
  Command.ConfigChangesMade = 1;
  Clear();
  Cancel();
  FileMan.BatchRunner();
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

TEST_F(BatchRunnerTest, ASaveThatFailsIsToldAndCancelStillBringsTheOldListBack) {
  SetList({"OLD.DEF"});
  FileMan.VexdralPath = "C:\\GONE";
  DragEntryToSlot(kB, 0);
  SaveCfg();
  Click(320, 270);  // the O.K. of the message that the file could not be saved
  Cancel();
  FileMan.BatchRunner();
  EXPECT_EQ(TheList(), (List{"OLD.DEF"}));
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_FALSE(fs::exists(home_.file("VEXDRAL/VEXDRAL.CFG")));
}

TEST_F(BatchRunnerTest, RunPovRendersTheWholeListFromOneEBat) {
  SetList({"ONE.DEF", "TWO.DEF", "THREE.DEF"});
  Command.CommandChangesMade = 1;
  RunPov();
  FileMan.BatchRunner();
  EXPECT_EQ(ReadFile(home_.file("VEXDRAL/E.BAT")),
            "C:\r\ncd\\POV\r\nPOVRAY.EXE ONE.DEF\r\nPOVRAY.EXE TWO.DEF\r\nPOVRAY.EXE THREE.DEF\r\n"
            "C:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
  EXPECT_EQ(Quit, 1);
  EXPECT_EQ(TrueExit, 0);
  EXPECT_EQ(Command.CommandChangesMade, 0);
  EXPECT_TRUE(fs::exists(home_.file("POV/SCENE.DEF"))) << "the option file in use is saved";
  EXPECT_EQ(testsupport::Cwd(), "C:\\VEXDRAL");

  SetList({});
  FileMan.RunPOVBatch();
  EXPECT_EQ(ReadFile(home_.file("VEXDRAL/E.BAT")), "C:\r\ncd\\POV\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n");
}

TEST_F(BatchRunnerTest, TheListAndTheButtonsComeBackThroughTheConfiguration) {
  DragEntryToSlot(kC, 0);
  DragEntryToSlot(kA, 0);
  SaveCfg();
  Ok();
  FileMan.BatchRunner();
  FileMan.UserFileName3 = "PAINT.EXE";
  FileMan.UserPath3 = "C:\\POV\\SCENES";
  Click(300, 253);
  backend_->KeysStep("PAINT IT\r");
  Click(300, 270);
  backend_->KeysStep("-i@POV\r");
  Click(240, 295);
  FileMan.GetUserTitle(3);
  FileMan.SaveCFG();
  const std::string cfg = ReadFile(home_.file("VEXDRAL/VEXDRAL.CFG"));

  FreshSystem();  // the home starts empty again: the file goes back into it
  WriteFile(home_.file("VEXDRAL/VEXDRAL.CFG"), cfg);
  platform::setdisk(2);
  ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
  FileMan.LoadCFG1();
  EXPECT_EQ(TheList(), (List{"A.DEF", "C.DEF"}));
  EXPECT_STREQ(FileMan.User3, "PAINT IT");
  EXPECT_STREQ(FileMan.UserFileName3, "PAINT.EXE");
  EXPECT_STREQ(FileMan.UserPath3, "C:\\POV\\SCENES");
  EXPECT_STREQ(FileMan.UserParam3, "-i@POV");
  EXPECT_STREQ(FileMan.User1, "USER CONFIGURABLE");
}

}  // namespace
