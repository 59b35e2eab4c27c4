// Drag and drop in the file window: every kind of entry dropped on every
// target, the hand pointer of a drag, double clicks, "LOAD", and what a
// drop does with what is no longer there.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backends/png.h"
#include "backends/present.h"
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

// The same with the pointer as the presenter draws it over the screen.
void SnapWithPointer(const std::string& name) {
  const char* dir = std::getenv("VEXDRAL_TEST_SNAPS");
  if (dir == nullptr || *dir == '\0') return;
  std::vector<uint32_t> rgb(backends::kPresentWidth * backends::kPresentHeight);
  backends::compose_rgb(rgb.data());
  std::vector<uint8_t> indexed(rgb.size());
  for (std::size_t i = 0; i < rgb.size(); i++) {
    indexed[i] = static_cast<uint8_t>(std::find(platform::kPalette, platform::kPalette + 16, rgb[i]) -
                                      platform::kPalette);
  }
  backends::write_png_indexed(std::string(dir) + "/" + name + ".png", indexed.data(),
                              backends::kPresentWidth, backends::kPresentHeight, nullptr);
}

bool PointerIs(const uint16_t* image) {
  return std::equal(image, image + 32, platform::mouse_pointer_image());
}

const char* const kSet[10] = {"C:\\LIB1", "C:\\LIB2", "", "C:\\LIB4", "C:\\LIB5",
                              "C:\\LIB6", "C:\\LIB7", "C:\\LIB8", "C:\\LIB9", "C:\\LIB10"};

std::string SetFile(const char* const (&paths)[10]) {
  std::string s;
  for (const char* p : paths) s += std::string(p) + "\r\n";
  return s;
}

// The observable state a drop may change.
struct State {
  std::string input, inputPath, def, output, setName;
  std::array<std::string, 10> libs;
  std::array<std::string, 4> userName, userPath;
  int width = 0;
  int changes = 0;
  int selected = 0;  // CurrentFile
  bool operator==(const State&) const = default;
};

std::ostream& operator<<(std::ostream& o, const State& s) {
  o << "input=" << s.inputPath << "\\" << s.input << " def=" << s.def << " width=" << s.width
    << " output=" << s.output << " set=" << s.setName << " changes=" << s.changes
    << " selected=" << s.selected << " libs=";
  for (const auto& l : s.libs) o << "[" << l << "]";
  o << " users=";
  for (int k = 0; k < 4; k++) o << "[" << s.userPath[k] << "|" << s.userName[k] << "]";
  return o;
}

State Now() {
  State s;
  const TCommand& c = Command;
  s.input = c.InputFileName.c_str();
  s.inputPath = c.InputFileNamePath.c_str();
  s.def = c.DefFileName.c_str();
  s.output = c.OutputFileNamePath.c_str();
  s.setName = FileMan.LibraryPathsFileName.c_str();
  for (int n = 0; n < 10; n++) s.libs[n] = (c.*kLibrarySlots[n]).c_str();
  const TFileMan& f = FileMan;
  const FixedString<13>* names[4] = {&f.UserFileName1, &f.UserFileName2, &f.UserFileName3,
                                     &f.UserFileName4};
  const FixedString<100>* paths[4] = {&f.UserPath1, &f.UserPath2, &f.UserPath3, &f.UserPath4};
  for (int k = 0; k < 4; k++) {
    s.userName[k] = names[k]->c_str();
    s.userPath[k] = paths[k]->c_str();
  }
  s.width = c.Width;
  s.changes = c.CommandChangesMade;
  s.selected = FileMan.CurrentFile;
  return s;
}

class DragDropTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    home_.Mount();
    for (const char* d : {"POV/SUB", "POV/OLD.DIR", "LIB"}) fs::create_directory(home_.file(d));
    WriteFile(home_.file("POV/A.DEF"), OptionFileText("+W320 +H200"));
    for (const char* f : {"POV/S.PTH", "POV/P.EXE", "POV/C.COM", "POV/B.BAT", "POV/X.POV"})
      WriteFile(home_.file(f), "");
    WriteFile(home_.file("VEXDRAL/S.PTH"), SetFile(kSet));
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
    t_ = backend_->clock;
  }

  // The index of an entry on the page shown, and the place of its text.
  static int Index(const std::string& entry) {
    for (int i = 0; i < kPageEntries; i++) {
      if (entry == WindowList[i].FileName.c_str()) return i;
    }
    ADD_FAILURE() << entry << " is not on the page";
    return 0;
  }
  static std::pair<int, int> At(const std::string& entry) {
    const int i = Index(entry);
    return {i < 24 ? 20 : 140, 97 + 12 * (i % 24)};
  }

  // A press on the entry held and released at (x, y): the press, then 300 ms
  // later a move there and 100 ms later the release. The pointer is looked at
  // on the way: over the list and over the target.
  void Drag(const std::string& entry, int x, int y) {
    const auto [px, py] = At(entry);
    DragFrom(px, py, x, y);
  }
  void DragFrom(int px, int py, int x, int y) {
    const uint64_t t = backend_->clock;
    platform::mouse_input_move(px, py);
    platform::mouse_input_button(0, true);
    mouse.Pressed(0);
    backend_->At(t + 100, [this] { handOverList_ = PointerIs(handimage) && platform::mouse_pointer_visible(); });
    backend_->At(t + 300, [x, y] { platform::mouse_input_move(x, y); });
    backend_->At(t + 350, [this] { handOverTarget_ = PointerIs(handimage) && platform::mouse_pointer_visible(); });
    backend_->At(t + 400, [] { platform::mouse_input_button(0, false); });
    FileMan.FileMaint();
  }

  // Two presses at (x, y), as the main loop hands a double click on.
  void DoubleClick(int x, int y) {
    platform::mouse_input_move(x, y);
    for (int i = 0; i < 2; i++) {
      platform::mouse_input_button(0, true);
      platform::mouse_input_button(0, false);
    }
    mouse.Pressed(0);
    FileMan.FileMaintDClick();
  }

  // A single press at (x, y) already released when the window gets it.
  void Click(int x, int y) {
    platform::mouse_input_move(x, y);
    platform::mouse_input_button(0, true);
    platform::mouse_input_button(0, false);
    mouse.Pressed(0);
    FileMan.FileMaint();
  }

  // After a step whose scheduled look and answers run only when a dialog
  // opens (a dialog waits for input; without one nothing waits and the time
  // they were due for never comes): what did not run is forgotten, so that no
  // answer reaches the next step and no look writes into a step that is over.
  // No dialog is open by then: the step has returned.
  void DropAfterStep() {
    backend_->DropPending();
    EXPECT_FALSE(PopupAt(11, 77)) << "the mask dialog is closed after the step";
  }

  // The message box of a file that is not what it should be, answered at once.
  void ExpectNotice(uint64_t from) {
    backend_->At(from, [this] {
      notice_ = PopupAt(220, 210);
      SnapForLook("notice");
    });
    backend_->Click(from + 100, 340, 280);
  }

  uint64_t t_ = 0;
  bool handOverList_ = false;
  bool handOverTarget_ = false;
  bool notice_ = false;
};

// --- Every kind of entry on every target. ---

TEST_F(DragDropTest, EveryKindOfEntryOnEveryTarget) {
  struct Target {
    const char* name;
    int x, y;
  };
  const Target targets[] = {
      {"input file field", 300, 218},   {"option-file box", 50, 458},
      {"library area off the slots", 270, 290}, {"between slots 9 and 10", 300, 418},
      {"output path field", 300, 264},  {"library slot 1", 300, 305},
      {"library slot 9", 300, 409},     {"library slot 10", 300, 425},
      {"user button 1", 500, 340},      {"user button 4", 628, 438},
      {"the form elsewhere", 500, 100}, {"the title bar", 300, 20},
      {"the listing", 200, 300},        {"the LOAD button", 40, 429},
      {"drive letter C:", 85, 70},      {"the path line", 100, 81},
  };
  // What happens, target by target as above: - nothing, I input file,
  // D option file loaded, S path set loaded, O output path, L library path
  // (the slot of the target), U user program, W drive chosen (the window
  // painted anew), M the mask dialog.
  struct Kind {
    const char* entry;
    const char* outcomes;
  };
  const Kind kinds[] = {
      {"A.DEF", "ID--------------WM"},      {"S.PTH", "I-SS-SSS--------WM"},
      {"P.EXE", "I-------UU------WM"},      {"C.COM", "I-------UU------WM"},
      {"B.BAT", "I-------UU------WM"},      {"X.POV", "I---------------WM"},
      {"<SUB>", "----OLLL--------WM"},      {"<.\\>", "----------------WM"},
      {"<..\\>", "----------------WM"},     {"<OLD.DIR\\>", "----------------WM"},
  };
  // The two last outcomes belong to the two last targets; the others line up
  // with the targets before them.
  for (const Kind& kind : kinds) {
    const std::string outcomes = std::string(kind.outcomes).substr(0, 14) +
                                 std::string(kind.outcomes).substr(16, 2);
    ASSERT_EQ(outcomes.size(), std::size(targets));
    for (std::size_t t = 0; t < std::size(targets); t++) {
      const Target& target = targets[t];
      const char outcome = outcomes[t];
      FreshSystem();
      ASSERT_FALSE(PopupAt(11, 77));
      const int index = Index(kind.entry);
      State want = Now();
      want.selected = index;
      switch (outcome) {
        case 'I':
          want.input = kind.entry;
          want.inputPath = "C:\\POV";
          want.changes = 1;
          break;
        case 'D':
          want.def = "A.DEF";
          want.width = 320;
          want.selected = 99;  // the loaded set repaints the window
          break;
        case 'S':
          for (int n = 0; n < 10; n++) want.libs[n] = kSet[n];
          want.setName = "S.PTH";
          want.changes = 1;
          break;
        case 'O':
          want.output = "C:\\POV\\SUB";
          want.changes = 1;
          break;
        case 'L': {
          const int slot = target.y == 305 ? 0 : target.y == 409 ? 8 : 9;
          want.libs[slot] = "C:\\POV\\SUB";
          want.changes = 1;
          break;
        }
        case 'U': {
          const int k = target.y == 340 ? 0 : 3;
          want.userName[k] = kind.entry;
          want.userPath[k] = "C:\\POV";
          break;
        }
        case 'W':
          want.selected = 99;
          break;
        default:
          break;
      }
      // The mask dialog is looked for while it may be open; a button's
      // dialog is left with its "CANCEL", the mask dialog with the right button.
      bool maskOpen = false;
      const uint64_t t0 = backend_->clock;
      backend_->At(t0 + 700, [&maskOpen] { maskOpen = PopupAt(11, 77); });
      backend_->Click(t0 + 800, 330, 295);
      backend_->Click(t0 + 1000, 600, 470, 1);
      Drag(kind.entry, target.x, target.y);
      const std::string what = std::string(kind.entry) + " on " + target.name;
      if (outcome == 'M') {
        EXPECT_EQ(backend_->NotRun(), "") << what << ": the mask dialog waits";
      }
      DropAfterStep();
      EXPECT_EQ(Now(), want) << what;
      EXPECT_EQ(maskOpen, outcome == 'M') << what;
      EXPECT_TRUE(handOverList_) << what << ": the hand while the entry is over the list";
      EXPECT_TRUE(handOverTarget_) << what << ": the hand over the target";
      EXPECT_TRUE(PointerIs(defaultimage)) << what << ": the arrow after the drop";
      EXPECT_EQ(Cwd(), "C:\\POV") << what;
    }
  }
}

// Each target takes a drop on its corner pixels and not a pixel beyond any
// of its edges (a neighbouring target may take that one).
TEST_F(DragDropTest, EachTargetTakesDropsUpToItsEdges) {
  struct Target {
    const char* name;
    const char* entry;
    int l, t, r, b;
    std::function<bool(const State&)> took;
  };
  std::vector<Target> targets = {
      {"input file field", "X.POV", 284, 211, 394, 225, [](const State& s) { return s.input == "X.POV"; }},
      {"option-file box", "A.DEF", 9, 447, 114, 469, [](const State& s) { return s.def == "A.DEF"; }},
      {"library-path area", "S.PTH", 255, 276, 446, 440,
       [](const State& s) { return s.setName == "S.PTH"; }},
      {"output path field", "<SUB>", 284, 257, 442, 271,
       [](const State& s) { return s.output == "C:\\POV\\SUB"; }},
  };
  for (int n = 1; n <= 10; n++) {
    const int top = n == 10 ? 419 : 301 + 13 * (n - 1);
    targets.push_back({"library slot", "<SUB>", 283, top, 442, top + 12,
                       [n](const State& s) { return s.libs[n - 1] == "C:\\POV\\SUB"; }});
  }
  for (int k = 1; k <= 4; k++) {
    const int top = 328 + 28 * (k - 1);
    targets.push_back({"user button", "P.EXE", 448, top, 628, top + 26,
                       [k](const State& s) { return s.userName[k - 1] == "P.EXE"; }});
  }
  for (std::size_t i = 0; i < targets.size(); i++) {
    const Target& g = targets[i];
    const int mx = (g.l + g.r) / 2, my = (g.t + g.b) / 2;
    const struct {
      int x, y;
      bool in;
    } places[] = {{g.l, g.t, true},      {g.r, g.t, true},      {g.l, g.b, true},
                  {g.r, g.b, true},      {g.l - 1, my, false},  {g.r + 1, my, false},
                  {mx, g.t - 1, false},  {mx, g.b + 1, false}};
    for (const auto& p : places) {
      FreshSystem();
      // A button's dialog, where one opens, is left with its "CANCEL".
      const bool dialog = p.in && std::string(g.name) == "user button";
      if (dialog) backend_->Click(backend_->clock + 800, 330, 295);
      Drag(g.entry, p.x, p.y);
      EXPECT_EQ(g.took(Now()), p.in) << g.name << " " << i << " at " << p.x << "," << p.y;
    }
  }
}

TEST_F(DragDropTest, APlainClickSelectsWithoutDropping) {
  const auto [x, y] = At("X.POV");
  const State before = Now();
  Click(x, y);
  State want = before;
  want.selected = Index("X.POV");
  EXPECT_EQ(Now(), want);
  // The entry is drawn in white, the others in their colour.
  bool white = false;
  for (int dx = 0; dx < 40 && !white; dx++)
    for (int dy = -3; dy < 5 && !white; dy++) white = PixelAt(x - 4 + dx, y + dy) == 15;
  EXPECT_TRUE(white);
  // An empty place of the listing selects nothing.
  Click(140, 370);
  EXPECT_EQ(FileMan.CurrentFile, 99);
}

TEST_F(DragDropTest, ADirectoryOfARootGivesItsPathWithoutADoubledBackslash) {
  ASSERT_EQ(platform::dos_chdir("C:\\"), 0);
  FileMan.PaintFileWindow();
  Drag("<LIB>", 300, 264);
  EXPECT_STREQ(Command.OutputFileNamePath, "C:\\LIB");
  Drag("<POV>", 300, 318);
  EXPECT_STREQ(Command.LibraryPath2, "C:\\POV");
}

TEST_F(DragDropTest, ADirectoryWithALongHostNameGivesItsDosName) {
  fs::create_directory(home_.file("POV/My Include Files"));
  FileMan.PaintFileWindow();
  Drag("<MYINCL~1>", 300, 305);
  EXPECT_STREQ(Command.LibraryPath1, "C:\\POV\\MYINCL~1");
  EXPECT_EQ(platform::dos_host_path(Command.LibraryPath1), home_.file("POV/My Include Files"));
}

TEST_F(DragDropTest, AProgramDroppedOnAButtonIsKeptAlsoWhenItsDialogIsCancelled) {
  backend_->Click(backend_->clock + 800, 330, 295);  // "CANCEL" of the button's dialog
  Drag("P.EXE", 500, 370);
  EXPECT_STREQ(FileMan.UserFileName2, "P.EXE");
  EXPECT_STREQ(FileMan.UserPath2, "C:\\POV");
  EXPECT_STREQ(FileMan.UserFileName1, "");
}

TEST_F(DragDropTest, AnOptionFileDroppedOnChangesOffersToSaveThemFirst) {
  Command.Width = 800;
  Command.CommandChangesMade = 1;
  bool asked = false;
  const uint64_t t = backend_->clock;
  backend_->At(t + 600, [&asked] { asked = PopupAt(215, 217); });
  backend_->Click(t + 700, 280, 270);  // "YES"
  Drag("A.DEF", 50, 458);
  EXPECT_TRUE(asked);
  EXPECT_NE(ReadFile(home_.file("POV/DEFAULT.DEF")).find("+W800"), std::string::npos)
      << "the changed set was saved first";
  EXPECT_STREQ(Command.DefFileName, "A.DEF");
  EXPECT_EQ(Command.Width, 320);
  EXPECT_EQ(Command.CommandChangesMade, 0);
}

// --- Bad input. ---

// Every way an option file comes in (a drop, LOAD, the history of the FILES
// menu, the start) takes a file that is text, also with words that are not
// switches, and refuses with a message what is plainly not text, what has
// gone and what cannot be read; the set stays then (the defaults at the
// start).
TEST_F(DragDropTest, EveryWayInTakesTextAndTellsWhatItCannotLoad) {
  enum Way { kDrop, kLoad, kHistory, kStart };
  enum Content { kText, kNotText, kGone, kDirectory };
  const char* const wayNames[] = {"drop", "LOAD", "history", "start"};
  const std::string titled = "My glass set for the window scene\r\n +W320 +H240  \r\n";
  const std::string words = " +W320 (wide) +H240  \r\n\t  \r\n\x1a";
  const std::string nul = std::string(" +W320\0 +H240  \r\n", 17);
  const std::string escape = "\x1b[1m +W320 +H240  \r\n";
  const std::string elf = std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10) + " +W320 +H240  \r\n";
  const struct {
    Content content;
    std::string text;  // the file's bytes
    const char* said;  // the message's line, "" for none
  } kinds[] = {
      {kText, titled, ""},
      {kText, words, ""},
      {kNotText, nul, "NOT AN OPTION FILE:"},
      {kNotText, escape, "NOT AN OPTION FILE:"},
      {kNotText, elf, "NOT AN OPTION FILE:"},
      {kGone, "", "NO LONGER THERE:"},
      {kDirectory, "", "COULD NOT READ:"},
  };
  for (Way way : {kDrop, kLoad, kHistory, kStart}) {
    for (const auto& kind : kinds) {
      // A directory is no option file in the listing: only the history and
      // the start name one.
      if (kind.content == kDirectory && (way == kDrop || way == kLoad)) continue;
      const std::string what = std::string(wayNames[way]) + ", " +
                               (kind.said[0] ? kind.said : "text") + " " +
                               std::to_string(&kind - kinds);
      FreshSystem();
      if (kind.content == kDirectory)
        fs::create_directory(home_.file("POV/SET.DEF"));
      else
        WriteFile(home_.file("POV/SET.DEF"), kind.text);
      FileMan.PaintFileWindow();
      if (kind.content == kGone && (way == kDrop || way == kLoad)) {
        Index("SET.DEF");  // listed, then gone
        fs::remove(home_.file("POV/SET.DEF"));
      } else if (kind.content == kGone) {
        fs::remove(home_.file("POV/SET.DEF"));
      }
      Command.Width = 800;  // the set in use, saved or not: no prompt comes
      bool told = false;
      if (kind.said[0] != '\0') {
        const uint64_t t = backend_->clock;
        backend_->At(t + 700, [&told, &kind] {
          const std::vector<uint8_t> shot = testsupport::Pixels();
          auto centred = [](const char* s) { return 220 + (243 - 8 * static_cast<int>(std::strlen(s))) / 2; };
          told = PopupAt(220, 210) &&
                 testsupport::ShowsText(shot, centred("OPTION FILE"), 217, "OPTION FILE", Display.MColor1) &&
                 testsupport::ShowsText(shot, centred(kind.said), 238, kind.said, Display.MColor1) &&
                 testsupport::ShowsText(shot, centred("SET.DEF"), 252, "SET.DEF", Display.MColor1);
          SnapForLook("option-file-notice");
        });
        backend_->Click(t + 800, 340, 280);
      }
      switch (way) {
        case kDrop:
          Drag("SET.DEF", 50, 458);
          break;
        case kLoad: {
          const auto [x, y] = At("SET.DEF");
          Click(x, y);
          FileMan.LoadDEFButton();
          break;
        }
        case kHistory:
          FileMan.Last1 = "SET.DEF";
          backend_->Click(backend_->clock + 300, 60, 154);  // FILES, "1:"
          Command.FilesMenu();
          break;
        case kStart:
          FileMan.SaveCFG();
          WriteFile(home_.file("VEXDRAL/SL.FL"), "SET.DEF\r\n\r\n\r\n\r\n\r\n");
          ASSERT_EQ(platform::dos_chdir("C:\\VEXDRAL"), 0);
          Command.SetDefaults();  // as the start does
          FileMan.LoadCFG();
          break;
      }
      if (kind.said[0] == '\0') {
        EXPECT_STREQ(Command.DefFileName, "SET.DEF") << what;
        EXPECT_EQ(Command.Width, 320) << what;
        EXPECT_EQ(Command.Height, 240) << what;
      } else {
        EXPECT_TRUE(told) << what << ": a message tells why";
        EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF") << what;
        EXPECT_EQ(Command.Width, way == kStart ? 640 : 800) << what << ": the set stays";
        EXPECT_FALSE(fs::exists(home_.file("POV/DEFAULT.DEF"))) << what;
        if (kind.content == kNotText) {
          EXPECT_EQ(ReadFile(home_.file("POV/SET.DEF")), kind.text) << what;
        }
        if (kind.content == kGone && way != kStart && way != kHistory) {
          for (const FL& e : WindowList) EXPECT_STRNE(e.FileName, "SET.DEF") << what;
        }
      }
      EXPECT_EQ(Command.CommandChangesMade, 0) << what;
    }
  }
}

// Option files are read from POV-Ray's directory: one loaded from another
// directory is copied there byte for byte first; a file of that name there
// with another text is replaced only after a "YES".
TEST_F(DragDropTest, AnOptionFileFromAnotherDirectoryIsCopiedIntoPovRaysDirectoryFirst) {
  std::string mine = OptionFileText("+W320 +H240");
  mine += "\x1a";  // the end mark of a DOS text file goes along
  const std::string other = OptionFileText("+W100 +H80");
  enum Answer { kNone, kYes, kNo };
  const struct {
    const char* what;
    bool load;            // by LOAD, else a drop on the option-file box
    const char* there;    // C:\POV\GLASS.DEF before, or null
    Answer answer;
  } cases[] = {
      {"none of that name there", false, nullptr, kNone},
      {"the same text there", false, "mine", kNone},
      {"another text there, NO", false, "other", kNo},
      {"another text there, YES", false, "other", kYes},
      {"LOAD, another text there, YES", true, "other", kYes},
  };
  for (const auto& c : cases) {
    FreshSystem();
    fs::create_directory(home_.file("MYSETS"));
    WriteFile(home_.file("MYSETS/GLASS.DEF"), mine);
    if (c.there) WriteFile(home_.file("POV/GLASS.DEF"), std::string(c.there) == "mine" ? mine : other);
    ASSERT_EQ(platform::dos_chdir("C:\\MYSETS"), 0);
    FileMan.PaintFileWindow();
    Command.Width = 800;
    bool asked = false;
    if (c.answer != kNone) {
      const uint64_t t = backend_->clock;
      backend_->At(t + (c.load ? 300 : 700), [&asked] {
        const std::vector<uint8_t> shot = testsupport::Pixels();
        const int m = Display.MColor1;
        asked = PopupAt(170, 200) &&
                testsupport::ShowsText(shot, 276, 207, "OPTION FILE", Display.MColor5) &&
                testsupport::ShowsText(shot, 224, 227, "OPTION FILES ARE KEPT IN", m) &&
                testsupport::ShowsText(shot, 296, 239, "C:\\POV", m) &&
                testsupport::ShowsText(shot, 236, 251, "REPLACE ITS GLASS.DEF", m) &&
                testsupport::ShowsText(shot, 264, 263, "WITH THIS ONE?", m);
        SnapForLook("replace-option-file");
      });
      backend_->Click(t + (c.load ? 400 : 800), c.answer == kYes ? 265 : 375, 287);
    }
    if (c.load) {
      const auto [x, y] = At("GLASS.DEF");
      Click(x, y);
      FileMan.LoadDEFButton();
    } else {
      Drag("GLASS.DEF", 50, 458);
    }
    EXPECT_EQ(asked, c.answer != kNone) << c.what;
    const bool loaded = c.answer != kNo;
    EXPECT_STREQ(Command.DefFileName, loaded ? "GLASS.DEF" : "DEFAULT.DEF") << c.what;
    EXPECT_EQ(Command.Width, loaded ? 320 : 800) << c.what;
    EXPECT_EQ(ReadFile(home_.file("POV/GLASS.DEF")), loaded ? mine : other) << c.what;
    EXPECT_EQ(ReadFile(home_.file("MYSETS/GLASS.DEF")), mine) << c.what;
    EXPECT_EQ(Cwd(), "C:\\MYSETS") << c.what;
    if (!loaded) continue;
    EXPECT_STREQ(FileMan.Last1, "GLASS.DEF") << c.what;
    // A save goes to POV-Ray's directory; the file chosen stays as it was.
    Command.Width = 1024;
    Command.SaveDef();
    EXPECT_NE(ReadFile(home_.file("POV/GLASS.DEF")).find("+W1024"), std::string::npos) << c.what;
    EXPECT_EQ(ReadFile(home_.file("MYSETS/GLASS.DEF")), mine) << c.what;
  }
}

TEST_F(DragDropTest, AnEmptyOptionFileLoadsAsTheDefaults) {
  WriteFile(home_.file("POV/EMPTY.DEF"), "");
  FileMan.PaintFileWindow();
  Command.Width = 800;
  Drag("EMPTY.DEF", 50, 458);
  EXPECT_STREQ(Command.DefFileName, "EMPTY.DEF");
  EXPECT_EQ(Command.Width, 640);
}

TEST_F(DragDropTest, AnEntryThatVanishedBeforeItsDropIsToldAndTheWindowShowsWhatIsThere) {
  fs::remove(home_.file("POV/SUB"));
  const State before = Now();
  ExpectNotice(backend_->clock + 600);
  Drag("<SUB>", 300, 305);
  EXPECT_TRUE(notice_);
  State want = before;
  want.selected = 99;
  EXPECT_EQ(Now(), want);
  for (const FL& e : WindowList) EXPECT_STRNE(e.FileName, "<SUB>");

  fs::remove(home_.file("POV/X.POV"));
  notice_ = false;
  ExpectNotice(backend_->clock + 600);
  Drag("X.POV", 300, 218);
  EXPECT_TRUE(notice_);
  EXPECT_EQ(Now(), want);
  for (const FL& e : WindowList) EXPECT_STRNE(e.FileName, "X.POV");
}

TEST_F(DragDropTest, ADriveWhoseMountIsGoneIsToldOnDropAndOnDoubleClick) {
  // The window shows D:\ as it was listed; then the directory behind D: goes.
  struct Case {
    const char* entry;
    int x, y;  // dropped there, or double-clicked when x is 0
  } cases[] = {{"X.POV", 300, 218}, {"<SUB>", 300, 264}, {"<SUB>", 0, 0}};
  for (const Case& c : cases) {
    FreshSystem();
    testsupport::TempDir d;
    fs::create_directory(d.path() + "/SUB");
    WriteFile(d.path() + "/X.POV", "");
    platform::dos_mount('D', d.path());
    platform::setdisk(3);
    FileMan.PaintFileWindow();
    ASSERT_EQ(FileMan.CurrentPath, std::string("D:\\"));
    const auto [px, py] = At(c.entry);
    fs::remove_all(d.path());
    State want = Now();
    want.selected = 99;
    ExpectNotice(backend_->clock + 600);
    if (c.x != 0)
      DragFrom(px, py, c.x, c.y);
    else
      DoubleClick(px, py);
    EXPECT_TRUE(notice_) << c.entry << " " << c.x;
    EXPECT_EQ(Now(), want) << c.entry << " " << c.x;
    for (const FL& e : WindowList) EXPECT_STREQ(e.FileName, "") << "a drive that is gone lists nothing";
  }
}

// --- Double clicks. ---

TEST_F(DragDropTest, DoubleClicksMoveThroughDirectories) {
  struct Step {
    const char* entry;
    const char* cwd;
  } steps[] = {
      {"<SUB>", "C:\\POV\\SUB"},     {"<..\\>", "C:\\POV"}, {"<OLD.DIR\\>", "C:\\POV\\OLD.DIR"},
      {"<.\\>", "C:\\"},             {"<POV>", "C:\\POV"},
  };
  for (const Step& s : steps) {
    const auto [x, y] = At(s.entry);
    DoubleClick(x, y);
    EXPECT_EQ(Cwd(), s.cwd) << s.entry;
    EXPECT_STREQ(FileMan.CurrentPath, s.cwd) << s.entry;
    EXPECT_EQ(FileMan.CurrentFile, 99) << s.entry << ": the window is painted anew";
  }
  // A file stays selected; nothing else happens.
  const auto [x, y] = At("X.POV");
  DoubleClick(x, y);
  EXPECT_EQ(Cwd(), "C:\\POV");
  EXPECT_EQ(FileMan.CurrentFile, Index("X.POV"));
}

TEST_F(DragDropTest, ADoubleClickOnADirectoryThatVanishedIsTold) {
  const auto [x, y] = At("<SUB>");
  fs::remove(home_.file("POV/SUB"));
  ExpectNotice(backend_->clock + 300);
  DoubleClick(x, y);
  EXPECT_TRUE(notice_);
  EXPECT_EQ(Cwd(), "C:\\POV");
  for (const FL& e : WindowList) EXPECT_STRNE(e.FileName, "<SUB>");
}

// A directory deeper than a current directory can be is not entered, and
// the box says why; one that just fits is entered; one that has gone is
// told as before.
TEST_F(DragDropTest, ADoubleClickOnADirectoryTooDeepToEnterSaysSo) {
  const std::string parent = "POV/DIRNAME1/DIRNAME2/DIRNAME3/DIRNAME4/DIRNAME5/ABCDE";
  const std::string dosParent = "C:\\POV\\DIRNAME1\\DIRNAME2\\DIRNAME3\\DIRNAME4\\DIRNAME5\\ABCDE";
  ASSERT_EQ(dosParent.size(), 3 + 54u);
  const struct {
    const char* dir;    // made in the parent
    const char* entry;  // double-clicked
    const char* said;   // the box's line, null for none
    const char* cwd;    // afterwards, below the parent
  } cases[] = {
      {"ABCDEFGH", "<ABCDEFGH>", nullptr, "\\ABCDEFGH"},  // 63
      {"ABCDEFG.I", "<ABCDEFG.I\\>", "TOO DEEP TO ENTER:", ""},  // 64
      {"SUB", "<SUB>", "NO LONGER THERE:", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    FreshSystem();
    fs::create_directories(home_.file(parent + "/" + c.dir));
    ASSERT_EQ(platform::dos_chdir(dosParent.c_str()), 0);
    FileMan.PaintFileWindow();
    const auto [x, y] = At(c.entry);
    if (std::strcmp(c.dir, "SUB") == 0) fs::remove(home_.file(parent + "/SUB"));
    std::vector<uint8_t> shot;
    if (c.said != nullptr) {
      backend_->At(backend_->clock + 300, [&shot] { shot = testsupport::Pixels(); });
      ExpectNotice(backend_->clock + 300);
    }
    DoubleClick(x, y);
    EXPECT_EQ(notice_, c.said != nullptr);
    if (c.said != nullptr) {
      ASSERT_FALSE(shot.empty());
      const int at = 220 + (243 - 8 * static_cast<int>(std::strlen(c.said))) / 2;
      EXPECT_TRUE(testsupport::ShowsText(shot, at, 238, c.said, Display.MColor1));
    }
    EXPECT_EQ(Cwd(), dosParent + c.cwd);
    notice_ = false;
  }
}

TEST_F(DragDropTest, ADoubleClickOnALibrarySlotClearsIt) {
  for (int n = 0; n < 10; n++) Command.*kLibrarySlots[n] = kSet[n][0] ? kSet[n] : "C:\\X";
  const struct {
    int y, slot;
  } slots[] = {{301, 0}, {313, 0}, {409, 8}, {419, 9}, {431, 9}};
  for (const auto& s : slots) {
    Command.CommandChangesMade = 0;
    DoubleClick(300, s.y);
    EXPECT_STREQ(Command.*kLibrarySlots[s.slot], "") << s.y;
    EXPECT_EQ(Command.CommandChangesMade, 1) << s.y;
  }
  EXPECT_STREQ(Command.LibraryPath2, "C:\\LIB2");
  // The field shows nothing but its background.
  for (int x = 286; x < 440; x++) EXPECT_EQ(PixelAt(x, 305), Display.CColor2) << x;
}

TEST_F(DragDropTest, DoubleClicksElsewhereDoNothing) {
  // An unconfigured button, a configured one (its dialog, if it opens, is
  // left with "CANCEL"), a drive letter, the path line, the form, the page
  // arrows, the title bar.
  FileMan.User3 = "PAINT";
  FileMan.UserFileName3 = "PAINT.EXE";
  const auto [x, y] = At("X.POV");
  const std::string cwd = Cwd();
  const struct {
    int x, y;
    bool inWindow;  // the selection goes: the press is in the file window
  } places[] = {{500, 340, false}, {500, 395, false}, {85, 70, true},   {100, 81, true},
                {500, 100, false}, {60, 390, true},   {300, 20, false}, {5, 5, false}};
  for (auto [px, py, inWindow] : places) {
    Click(x, y);
    State before = Now();
    if (inWindow) before.selected = 99;
    bool maskOpen = false;
    const uint64_t t = backend_->clock;
    backend_->At(t + 300, [&maskOpen] { maskOpen = PopupAt(11, 77); });
    backend_->Click(t + 400, 330, 295);
    DoubleClick(px, py);
    DropAfterStep();
    EXPECT_EQ(Now(), before) << px << "," << py;
    EXPECT_EQ(Cwd(), cwd) << px << "," << py;
    EXPECT_FALSE(maskOpen) << px << "," << py;
    backend_->clock += 1000;
  }
  EXPECT_STREQ(FileMan.UserFileName3, "PAINT.EXE");
}

// --- LOAD. ---

TEST_F(DragDropTest, LoadTakesTheSelectedOptionFileOnly) {
  // Nothing selected, a file that is no option file, a directory: nothing.
  FileMan.LoadDEFButton();
  EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF");
  for (const char* entry : {"X.POV", "<SUB>"}) {
    const auto [x, y] = At(entry);
    Click(x, y);
    FileMan.LoadDEFButton();
    EXPECT_STREQ(Command.DefFileName, "DEFAULT.DEF") << entry;
  }
  const auto [x, y] = At("A.DEF");
  Click(x, y);
  Command.CommandChangesMade = 1;
  bool asked = false;
  const uint64_t t = backend_->clock;
  backend_->At(t + 300, [&asked] { asked = PopupAt(215, 217); });
  backend_->Click(t + 400, 360, 270);  // "NO"
  FileMan.LoadDEFButton();
  EXPECT_TRUE(asked);
  EXPECT_STREQ(Command.DefFileName, "A.DEF");
  EXPECT_EQ(Command.Width, 320);
  EXPECT_FALSE(fs::exists(home_.file("POV/DEFAULT.DEF"))) << "\"NO\" saves nothing";
}

TEST_F(DragDropTest, ClearMouse1ForgetsPressesAndReleases) {
  platform::mouse_input_move(100, 100);
  platform::mouse_input_button(0, true);
  platform::mouse_input_button(0, false);
  platform::mouse_input_button(1, true);
  ClearMouse1();
  EXPECT_EQ(mouse.Released(0), 0);
  EXPECT_FALSE(mouse.InBox(100, 100, 100, 100));
}

// An entry pressed and let go where it was taken: the hand while it is held
// over the list, the arrow again after, and nothing dropped anywhere.
TEST_F(DragDropTest, SnapshotOfADrag) {
  const auto [x, y] = At("<SUB>");
  State want = Now();
  want.selected = Index("<SUB>");
  platform::mouse_input_move(x, y);
  platform::mouse_input_button(0, true);
  mouse.Pressed(0);
  const uint64_t t = backend_->clock;
  bool hand = false;
  backend_->At(t + 100, [&hand] {
    SnapWithPointer("drag-over-list");
    hand = PointerIs(handimage) && platform::mouse_pointer_visible();
  });
  backend_->At(t + 400, [] { platform::mouse_input_button(0, false); });
  FileMan.FileMaint();
  SnapForLook("after-click");
  ASSERT_EQ(backend_->NotRun(), "");
  EXPECT_TRUE(hand) << "the hand while the entry is held over the list";
  EXPECT_TRUE(PointerIs(defaultimage)) << "the arrow after the release";
  EXPECT_EQ(Now(), want);
  EXPECT_EQ(Cwd(), "C:\\POV");
}

}  // namespace
