// Saving when the disk says no: every file the system writes tells the user
// in a message box when it cannot be saved, keeps the old file and keeps the
// changes unsaved; a launch or an exit that cannot save keeps the user in the
// system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Cwd;
using testsupport::ReadFile;
using testsupport::WriteFile;

using Shot = std::vector<uint8_t>;

// Inside the window of the message box of a file that could not be saved,
// and a point on its "O.K.".
constexpr int kBoxLeft = 221, kBoxTop = 218, kBoxRight = 461, kBoxBottom = 283;
constexpr int kBoxOk[2] = {345, 270};
// "YES" of the two save prompts.
constexpr int kDefYes[2] = {290, 270};
constexpr int kConfigYes[2] = {260, 270};

Shot BoxArea() {
  Shot s;
  for (int y = kBoxTop; y <= kBoxBottom; y++)
    for (int x = kBoxLeft; x <= kBoxRight; x++) s.push_back(static_cast<uint8_t>(testsupport::PixelAt(x, y)));
  return s;
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// How a directory refuses a save.
enum Refusal { kReadOnly, kFullDisk };
const char* Describe(Refusal r) { return r == kReadOnly ? "read-only directory" : "full disk"; }

// A directory of the home refusing every save while it lives.
class Refusing {
 public:
  Refusing(Refusal how, const std::string& dir) {
    if (how == kReadOnly) {
      read_only_.emplace(dir);
    } else {
      full_.emplace();
      full_->Fill(0);
    }
  }

 private:
  std::optional<testsupport::ReadOnlyDir> read_only_;
  std::optional<testsupport::FullDisk> full_;
};

class SavesTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    platform::setdisk(2);
    ASSERT_EQ(platform::dos_chdir("C:\\POV"), 0);
    FileMan.POVExePath = "C:\\POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    std::strcpy(FileMan.CurrentPath, "C:\\POV");
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.DefFileName = "SCENE.DEF";
    Command.InputFileNamePath = "C:\\POV";
    Command.InputFileName = "OBJECT.POV";
    Quit = 0;
    TrueExit = 1;
    Display.Screen();
    mouse.Show();
  }

 public:
  // The message box's window is captured `after` ms from now, while it is up,
  // and its "O.K." is pressed 100 ms later.
  std::shared_ptr<Shot> CloseBoxAfter(uint64_t after) {
    auto shot = std::make_shared<Shot>();
    const uint64_t t = backend_->clock + after;
    backend_->At(t, [shot] { *shot = BoxArea(); });
    backend_->Click(t + 100, kBoxOk[0], kBoxOk[1]);
    return shot;
  }
  // The box that names `name`, as it looks.
  Shot BoxNaming(const char* name) {
    auto shot = CloseBoxAfter(100);
    filework::CannotSaveBox(name);
    return *shot;
  }
  std::string Host(const std::string& file) { return home_.file(file); }
};

// --- Every writer. ---

struct Writer {
  const char* what;
  const char* dir;   // in the home
  const char* file;  // the name on screen and on disk
  std::function<void()> change;
  std::function<void()> save;
  std::function<bool()> unsaved;  // the change flag, for the writers that have one
};

TEST_F(SavesTest, EverySaveThatFailsSaysSoKeepsTheOldFileAndTheChanges) {
  const Writer writers[] = {
      {"the option file", "POV", "SCENE.DEF",
       [] {
         Command.Height = 200;
         Command.CommandChangesMade = 1;
       },
       [] { Command.SaveDef(); }, [] { return Command.CommandChangesMade == 1; }},
      {"the configuration", "VEXDRAL", "VEXDRAL.CFG",
       [] {
         FileMan.User1 = "PAINT";
         Command.ConfigChangesMade = 1;
       },
       [] { FileMan.SaveCFG(); }, [] { return Command.ConfigChangesMade == 1; }},
      {"the history", "VEXDRAL", "SL.FL", [] { FileMan.Last1 = "NEW.DEF"; },
       [] { FileMan.SaveLast(); }, nullptr},
      {"START.BAT", "VEXDRAL", "START.BAT", [] {}, [] { FileMan.SaveStartBat(); }, nullptr},
  };
  const std::string old = "the old file\r\n";
  for (const Writer& w : writers) {
    for (Refusal how : {kReadOnly, kFullDisk}) {
      const std::string row = std::string(w.what) + " on a " + Describe(how);
      FreshSystem();
      const std::string dir = Host(w.dir);
      const std::string path = dir + "/" + w.file;
      WriteFile(path, old);
      const std::set<std::string> before = Listing(dir);
      w.change();
      const Shot naming = BoxNaming(w.file);

      std::shared_ptr<Shot> shown = CloseBoxAfter(100);
      {
        Refusing refusing(how, dir);
        w.save();
      }
      EXPECT_TRUE(*shown == naming) << row << ": no box naming " << w.file;
      EXPECT_EQ(ReadFile(path), old) << row;
      EXPECT_EQ(Listing(dir), before) << row << ": nothing left beside the old file";
      if (w.unsaved) {
        EXPECT_TRUE(w.unsaved()) << row << ": the changes count as saved";
      }
      EXPECT_EQ(Cwd(), "C:\\POV") << row;

      // The same save, once the directory takes it, writes and says nothing.
      w.save();
      EXPECT_NE(ReadFile(path), old) << row;
      if (w.unsaved) {
        EXPECT_FALSE(w.unsaved()) << row;
      }
    }
  }
}

// --- The prompts. ---

TEST_F(SavesTest, AYesWhoseFileCannotBeSavedKeepsTheChangesAndTheSystemRunning) {
  // "SAVE CONFIGURATION?": Quit stays as it was.
  Command.ConfigChangesMade = 1;
  backend_->Click(backend_->clock + 100, kConfigYes[0], kConfigYes[1]);
  std::shared_ptr<Shot> shown = CloseBoxAfter(600);
  bool answered = true;
  {
    testsupport::ReadOnlyDir refusing(Host("VEXDRAL"));
    answered = Command.ConfigSaveYNC();
  }
  EXPECT_FALSE(answered);
  EXPECT_FALSE(shown->empty()) << "no box";
  EXPECT_EQ(Command.ConfigChangesMade, 1);
  EXPECT_EQ(Quit, 0);

  // "SAVE DEF FILE?" before "NEW" or at the end: the set stays as it is.
  Command.Height = 200;
  Command.CommandChangesMade = 1;
  backend_->Click(backend_->clock + 100, kDefYes[0], kDefYes[1]);
  shown = CloseBoxAfter(600);
  {
    testsupport::ReadOnlyDir refusing(Host("POV"));
    answered = Command.OfferDefSave();
  }
  EXPECT_FALSE(answered);
  EXPECT_FALSE(shown->empty()) << "no box";
  EXPECT_EQ(Command.CommandChangesMade, 1);
  EXPECT_EQ(Command.Height, 200);
}

// --- Launches. ---

struct LaunchCase {
  const char* what;
  bool edit;
  std::function<std::unique_ptr<Refusing>(SavesTest&)> refuse;
  const char* named;   // the file the box names
  bool optionsSaved;   // the option file was saved before E.BAT failed
};

TEST_F(SavesTest, ALaunchThatCannotBeWrittenKeepsTheUserInTheSystem) {
  const std::string launch = "C:\r\ncd\\POV\r\nPOVRAY.EXE OLD.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n";
  auto refuse = [](Refusal how, const char* dir) {
    return [how, dir](SavesTest& t) { return std::make_unique<Refusing>(how, t.Host(dir)); };
  };
  const LaunchCase cases[] = {
      {"RUN POV, own directory read-only", false, refuse(kReadOnly, "VEXDRAL"), "E.BAT", true},
      {"EDIT, own directory read-only", true, refuse(kReadOnly, "VEXDRAL"), "E.BAT", true},
      {"RUN POV, E.BAT a read-only file", false,
       [](SavesTest& t) {
         fs::permissions(t.Host("VEXDRAL/E.BAT"), fs::perms::owner_read);
         return std::unique_ptr<Refusing>();
       },
       "E.BAT", true},
      {"RUN POV, POV-Ray's directory read-only", false, refuse(kReadOnly, "POV"), "SCENE.DEF",
       false},
      {"EDIT on a full disk", true, refuse(kFullDisk, "POV"), "SCENE.DEF", false},
  };
  for (const LaunchCase& c : cases) {
    FreshSystem();
    WriteFile(Host("VEXDRAL/E.BAT"), launch);
    Command.Height = 200;
    Command.CommandChangesMade = 1;
    const Shot naming = BoxNaming(c.named);
    std::shared_ptr<Shot> shown = CloseBoxAfter(100);
    {
      std::unique_ptr<Refusing> refusing = c.refuse(*this);
      if (c.edit)
        FileMan.Edit();
      else
        FileMan.RunPOV();
    }
    fs::permissions(Host("VEXDRAL/E.BAT"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(*shown == naming) << c.what << ": no box naming " << c.named;
    EXPECT_EQ(ReadFile(Host("VEXDRAL/E.BAT")), launch) << c.what;
    EXPECT_EQ(Quit, 0) << c.what;
    EXPECT_EQ(TrueExit, 1) << c.what;
    EXPECT_EQ(Cwd(), "C:\\POV") << c.what << ": where the user was";
    EXPECT_EQ(Command.CommandChangesMade, c.optionsSaved ? 0 : 1) << c.what;
    EXPECT_EQ(fs::exists(Host("POV/SCENE.DEF")), c.optionsSaved) << c.what;
  }
}

TEST_F(SavesTest, ALaunchAfterAYesThatCannotSaveTheConfigurationDoesNotTakePlace) {
  WriteFile(Host("VEXDRAL/E.BAT"), " ");
  Command.ConfigChangesMade = 1;
  backend_->Click(backend_->clock + 100, kConfigYes[0], kConfigYes[1]);
  std::shared_ptr<Shot> shown = CloseBoxAfter(600);
  {
    testsupport::ReadOnlyDir refusing(Host("VEXDRAL"));
    FileMan.RunPOV();
  }
  EXPECT_FALSE(shown->empty()) << "no box";
  EXPECT_EQ(ReadFile(Host("VEXDRAL/E.BAT")), " ");
  EXPECT_EQ(Quit, 0);
  EXPECT_EQ(TrueExit, 1);
  EXPECT_EQ(Command.ConfigChangesMade, 1);
}

// A name with a line break or another control character would split its line
// of E.BAT and hide a command in it: such a launch is refused as a file that
// cannot be written.
TEST_F(SavesTest, ALaunchWhoseLinesAControlCharacterWouldSplitIsRefused) {
  const std::string launch = "C:\r\ncd\\POV\r\nPOVRAY.EXE OLD.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n";
  struct Case {
    const char* what;
    std::function<void()> set;
    bool edit;
    const char* named;
  };
  const Case cases[] = {
      {"a bare CR in the scene's name", [] { Command.InputFileName = "A\rB.POV"; }, true, "E.BAT"},
      {"a line feed in the scene's directory", [] { Command.InputFileNamePath = "C:\\POV\n"; }, true,
       "E.BAT"},
      {"a Ctrl-Z in the system's directory", [] { FileMan.VexdralPath = "C:\\VEXDRAL\x1a"; }, false,
       "E.BAT"},
      // An option file of that name is not even saved.
      {"a bare CR in the option file's name", [] { Command.DefFileName = "A\rB.DEF"; }, false,
       "A\rB.DEF"},
  };
  for (const Case& c : cases) {
    FreshSystem();
    WriteFile(Host("VEXDRAL/E.BAT"), launch);
    c.set();
    const Shot naming = BoxNaming(c.named);
    std::shared_ptr<Shot> shown = CloseBoxAfter(100);
    if (c.edit)
      FileMan.Edit();
    else
      FileMan.RunPOV();
    EXPECT_TRUE(*shown == naming) << c.what;
    EXPECT_EQ(ReadFile(Host("VEXDRAL/E.BAT")), launch) << c.what;
    EXPECT_EQ(Quit, 0) << c.what;
    EXPECT_EQ(TrueExit, 1) << c.what;
  }
}

// --- Whole starts of the system. ---

class SavesSystemTest : public SavesTest {
 protected:
  // A start of the system in its own directory, with its configuration.
  int Run() {
    FileMan.SaveCFG();
    DestroyGlobals();
    platform::setdisk(2);
    platform::dos_chdir("C:\\VEXDRAL");
    return RunSystem();
  }
};

TEST_F(SavesSystemTest, AFinalExitWhoseOptionFileCannotBeSavedGoesBackToTheSystem) {
  bool running = false;
  const uint64_t t = backend_->clock;
  backend_->At(t + 1000, [] {
    Command.Height = 200;
    Command.CommandChangesMade = 1;
    Quit = 1;
    TrueExit = 1;
  });
  backend_->Click(t + 2000, kDefYes[0], kDefYes[1]);
  backend_->Click(t + 3000, kBoxOk[0], kBoxOk[1]);
  backend_->At(t + 5000, [&running] {
    running = true;  // the main loop polls again
    EXPECT_EQ(Command.CommandChangesMade, 1);
    EXPECT_EQ(Command.Height, 200);
    Command.CommandChangesMade = 0;
    Quit = 1;
  });
  int status = -1;
  {
    testsupport::ReadOnlyDir refusing(Host("POV"));
    status = Run();
  }
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(running);
  EXPECT_EQ(ReadFile(Host("VEXDRAL/E.BAT")), " ");
}

TEST_F(SavesSystemTest, ExitWithAConfigurationThatCannotBeSavedGoesOn) {
  bool running = false;
  const uint64_t t = backend_->clock;
  backend_->At(t + 1000, [] {
    FileMan.User1 = "PAINT";
    Command.ConfigChangesMade = 1;
  });
  backend_->Click(t + 2000, 220, 428);  // "EXIT"
  backend_->Click(t + 3000, kConfigYes[0], kConfigYes[1]);
  backend_->Click(t + 4000, kBoxOk[0], kBoxOk[1]);
  backend_->At(t + 6000, [&running] {
    running = true;
    EXPECT_EQ(Command.ConfigChangesMade, 1);
    Command.ConfigChangesMade = 0;
    Quit = 1;
    TrueExit = 1;
  });
  std::unique_ptr<testsupport::ReadOnlyDir> refusing;
  backend_->At(t + 1500, [&] { refusing = std::make_unique<testsupport::ReadOnlyDir>(Host("VEXDRAL")); });
  backend_->At(t + 5000, [&] { refusing.reset(); });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(running);
  EXPECT_EQ(ReadFile(Host("VEXDRAL/VEXDRAL.CFG")).find("PAINT"), std::string::npos);
}

// A final exit that cannot write E.BAT says so and ends with status 1, which
// ends the cycle of batch files: whatever E.BAT is left (an old launch, or
// none) is not run.
TEST_F(SavesSystemTest, AFinalExitInAReadOnlyHomeSaysSoAndEndsWithStatusOne) {
  const std::string launch = "C:\r\ncd\\POV\r\nPOVRAY.EXE OLD.DEF\r\nC:\r\ncd\\VEXDRAL\r\nSTART.BAT\r\n";
  WriteFile(Host("VEXDRAL/E.BAT"), launch);
  Shot ebat, slfl;
  const Shot namingEBat = BoxNaming("E.BAT");
  const Shot namingSlFl = BoxNaming("SL.FL");
  const uint64_t t = backend_->clock;
  backend_->At(t + 1000, [] {
    Quit = 1;
    TrueExit = 1;
  });
  backend_->At(t + 1500, [&ebat] { ebat = BoxArea(); });
  backend_->Click(t + 1600, kBoxOk[0], kBoxOk[1]);
  backend_->At(t + 2500, [&slfl] { slfl = BoxArea(); });
  backend_->Click(t + 2600, kBoxOk[0], kBoxOk[1]);
  std::unique_ptr<testsupport::ReadOnlyDir> refusing;
  backend_->At(t + 500, [&] { refusing = std::make_unique<testsupport::ReadOnlyDir>(Host("VEXDRAL")); });
  EXPECT_EQ(Run(), 1);
  refusing.reset();
  EXPECT_TRUE(ebat == namingEBat) << "no box naming E.BAT";
  EXPECT_TRUE(slfl == namingSlFl) << "no box naming SL.FL";
  EXPECT_EQ(ReadFile(Host("VEXDRAL/E.BAT")), launch) << "a read-only directory keeps it";
}

}  // namespace
