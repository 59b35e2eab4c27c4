// Drag and drop in the file window, the double click, and "LOAD".
//
// A press on an entry selects it; held past the main loop's 250 ms it becomes
// a drag: the pointer turns into the hand until the button goes up, and the
// place of the release decides what the entry becomes. The drop targets are
// tested in a fixed order and the first whose rectangle holds the release
// takes the drop, also when the entry does not fit it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

using namespace platform;

namespace {

// --- What an entry of the listing is, by its text. ---

bool Has(const char* entry, const char* part) { return std::strstr(entry, part) != nullptr; }
bool IsDirectory(const char* entry) { return Has(entry, "<"); }
bool IsDefFile(const char* entry) { return !IsDirectory(entry) && Has(entry, ".DEF"); }
bool IsSetFile(const char* entry) { return !IsDirectory(entry) && Has(entry, ".PTH"); }
bool IsProgram(const char* entry) {
  return !IsDirectory(entry) && (Has(entry, ".EXE") || Has(entry, ".COM") || Has(entry, ".BAT"));
}
// A directory that can be a path of the form: not "<.\>", not "<..\>", and
// no point in its name; all three end in "\>".
bool IsPathDirectory(const char* entry) { return IsDirectory(entry) && !Has(entry, "\\>"); }

// The name of a directory entry without its marks ("<", a "\" after a name
// with a point, ">").
std::string DirectoryName(const char* entry) {
  std::string name = entry;
  if (!name.empty() && name.front() == '<') name.erase(0, 1);
  if (!name.empty() && name.back() == '>') name.pop_back();
  if (!name.empty() && name.back() == '\\') name.pop_back();
  return name;
}

// Reads the current directory, where a dropped entry lies, into here[90].
// One that cannot be named is told, and the drop takes nothing.
bool EntryDirectory(char (&here)[90], const char* entry) {
  filework::ReadCurrentDir(here, 90);
  if (here[0] != '\0') return true;
  filework::NoticeBox("FILE WINDOW", "ITS DIRECTORY HAS NO NAME:", entry);
  return false;
}

// Whether the directory entry of the current directory lies deeper than a
// current directory can be: it cannot be entered.
bool TooDeep(const char* entry) {
  char here[90];
  filework::ReadCurrentDir(here, 90);
  if (here[0] == '\0') return false;
  std::string path = here + std::min<std::size_t>(3, std::strlen(here));  // past "C:\"
  if (!path.empty()) path += '\\';
  return path.size() + DirectoryName(entry).size() > kMaxCurrentDirectory;
}

// The value a dropped directory gives a path of the form: the current
// directory, a "\" unless that is a root, and the directory's name. Empty
// when the current directory cannot be named (said).
std::string DirectoryValue(const char* entry) {
  char here[90];
  if (!EntryDirectory(here, entry)) return "";
  std::string value = here;
  if (value.size() > 3) value += '\\';
  return value + DirectoryName(entry);
}

// Whether the entry is still in the current directory: between the listing
// and the drop a directory may have been removed or a drive's mount gone.
bool StillThere(const char* entry) {
  const bool directory = IsDirectory(entry);
  const std::string name = directory ? DirectoryName(entry) : entry;
  ffblk ff;
  for (int done = dos_findfirst(name.c_str(), &ff, FA_DIREC); done == 0; done = dos_findnext(&ff)) {
    if (((ff.ff_attrib & FA_DIREC) != 0) == directory && name == ff.ff_name) return true;
  }
  return false;
}

// A dropped entry that is no longer there is told, and the window shows what
// is there now. Returns whether the entry is there.
bool StillListed(const char* entry) {
  if (StillThere(entry)) return true;
  filework::NoticeBox("FILE WINDOW", "NO LONGER THERE:", entry);
  FileMan.PaintFileWindow();
  return false;
}

// --- The drop targets. ---

struct Box {
  int l, t, r, b;
  bool Hit() const { return mouse.InBox(l, t, r, b) != 0; }
};

constexpr Box kInputFile{284, 211, 394, 225};
constexpr Box kOptionFile{9, 447, 114, 469};
constexpr Box kLibraryArea{255, 276, 446, 440};
constexpr Box kOutputPath{284, 257, 442, 271};

// Library-path slot n (1 to 10); slot 10 starts 14 pixels below slot 9.
Box LibrarySlot(int n) {
  if (n == 10) return {283, 419, 442, 431};
  const int top = 301 + 13 * (n - 1);
  return {283, top, 442, top + 12};
}

// User button k (1 to 4) as a drop target; its double-click box is a pixel
// narrower and two lower.
Box UserButton(int k) {
  const int top = 328 + 28 * (k - 1);
  return {448, top, 628, top + 26};
}
Box UserButtonDClick(int k) {
  const int top = 328 + 28 * (k - 1);
  return {448, top, 627, top + 24};
}

FixedString<19>& UserTitle(TFileMan& f, int k) {
  FixedString<19>* titles[4] = {&f.User1, &f.User2, &f.User3, &f.User4};
  return *titles[k - 1];
}

void SetUserProgram(TFileMan& f, int k, const char* entry) {
  FixedString<13>* names[4] = {&f.UserFileName1, &f.UserFileName2, &f.UserFileName3,
                               &f.UserFileName4};
  FixedString<100>* paths[4] = {&f.UserPath1, &f.UserPath2, &f.UserPath3, &f.UserPath4};
  *names[k - 1] = entry;
  *paths[k - 1] = f.CurrentPath;
}

// Directory value of `entry` into library slot n (0 for the output path).
void SetPath(int n, const char* entry) {
  if (!IsPathDirectory(entry) || !StillListed(entry)) return;
  const std::string value = DirectoryValue(entry);
  if (value.empty()) return;
  TCommand& c = Command;
  if (n == 0) {
    c.OutputFileNamePath = value.c_str();
    c.CommandChangesMade = 1;
    c.ShowOutputFilePath();
  } else {
    c.*kLibrarySlots[n - 1] = value.c_str();
    c.CommandChangesMade = 1;
    (c.*kShowLibs[n - 1])();
  }
}

// The drop of `entry` at the remembered place (the release). Returns whether
// a target took it, fitting or not.
bool Drop(const char* entry) {
  TCommand& c = Command;
  if (kInputFile.Hit()) {
    if (IsDirectory(entry) || !StillListed(entry)) return true;
    char here[90];
    if (!EntryDirectory(here, entry)) return true;
    c.InputFileName = entry;
    c.InputFileNamePath = here;
    c.CommandChangesMade = 1;
    c.ShowInputFile();
    return true;
  }
  if (kOptionFile.Hit()) {
    if (IsDefFile(entry)) {
      FileMan.LoadOptionFile(entry, FileMan.CurrentPath);
      c.ShowDefFile();
    }
    return true;
  }
  if (IsSetFile(entry) && kLibraryArea.Hit()) {
    FileMan.LoadLibraryPaths(entry);
    for (auto show : kShowLibs) (c.*show)();
    c.CommandChangesMade = 1;
    return true;
  }
  if (kOutputPath.Hit()) {
    SetPath(0, entry);
    return true;
  }
  for (int n = 1; n <= 10; n++) {
    if (!LibrarySlot(n).Hit()) continue;
    SetPath(n, entry);
    return true;
  }
  for (int k = 1; k <= 4; k++) {
    if (!UserButton(k).Hit()) continue;
    if (IsProgram(entry) && StillListed(entry)) {
      SetUserProgram(FileMan, k, entry);
      FileMan.GetUserTitle(k);
      FileMan.ShowButtonTitle(k);
    }
    return true;
  }
  return false;
}

// The work buffer of a double click: the directory to change to.
constexpr std::size_t kDClickBuffer = 100;

}  // namespace

void TFileMan::FileMaint() {
  if (CurrentFile != 99) UnhighlightFile();
  CurrentFile = static_cast<int16_t>(ReturnSelected());
  if (CurrentFile != 99 && WindowList[CurrentFile].FileName.empty()) CurrentFile = 99;

  bool dropped = false;
  if (CurrentFile != 99) {
    HighlightFile();
    if (mouse.Released(0) == 0) {
      // The entry is taken along: the listing may be painted anew by what
      // the drop does.
      const FixedString<16> entry = WindowList[CurrentFile].FileName;
      mouse.SetGraphicsCursor(hand);
      while (mouse.Released(0) == 0 && !Quit) {
      }
      mouse.SetGraphicsCursor(gdef);
      // The targets and the window's own controls do not overlap: a release
      // that a target took is not on a control.
      dropped = !Quit && Drop(entry);
    }
  }
  if (!dropped) WindowControls();

  mouse.SetGraphicsCursor(gdef);
  mouse.ClearBuffer();
  mouse.Released(0);
}

void TFileMan::FileMaintDClick() {
  TCommand& c = Command;
  for (int n = 1; n <= 10; n++) {
    if (!LibrarySlot(n).Hit()) continue;
    (c.*kLibrarySlots[n - 1]).clear();
    (c.*kShowLibs[n - 1])();
    c.CommandChangesMade = 1;
    return;
  }
  for (int k = 1; k <= 4; k++) {
    if (!UserButtonDClick(k).Hit()) continue;
    if (!Has(UserTitle(*this, k), "CONFIGURABLE")) GetUserTitle(k);
    return;
  }
  if (!mouse.InBox(9, 60, 250, 440)) return;

  UnhighlightFile();
  CurrentFile = static_cast<int16_t>(ReturnSelected());
  if (CurrentFile == 99) return;
  const FixedString<16> entry = WindowList[CurrentFile].FileName;
  if (entry.empty()) {
    CurrentFile = 99;
    return;
  }
  HighlightFile();
  if (!IsDirectory(entry)) return;  // a file stays selected

  filework::WorkBuffer to(kDClickBuffer);
  if (entry == "<.\\>") {
    std::snprintf(to.get(), to.size(), "%s\\", CurrentDriveStr);
  } else if (entry == "<..\\>") {
    std::snprintf(to.get(), to.size(), "..");
  } else {
    const FixedString<16> listed = FileList[kPageEntries * CurrentPage + CurrentFile].FileName;
    const std::size_t length = std::strlen(CurrentPath);
    std::snprintf(to.get(), to.size(), "%s%s%s", CurrentPath, length >= 4 ? "\\" : "",
                  DirectoryName(listed).c_str());
  }
  // A directory deeper than DOS can make current, or one removed since the
  // listing was read, is told; either way the window shows what is there now.
  const bool named = !(entry == "<.\\>") && !(entry == "<..\\>");
  const bool deep = named && TooDeep(entry);
  const bool entered = !deep && dos_chdir(to.get()) == 0;
  if (deep) filework::NoticeBox("FILE WINDOW", "TOO DEEP TO ENTER:", entry);
  else if (!entered) filework::NoticeBox("FILE WINDOW", "NO LONGER THERE:", entry);
  PaintFileWindow();
}

void TFileMan::LoadDEFButton() {
  if (CurrentFile != 99 && IsDefFile(WindowList[CurrentFile].FileName)) {
    LoadOptionFile(WindowList[CurrentFile].FileName, CurrentPath);
  }
  Command.ShowDefFile();
}

namespace {

// What a look at an option file finds before it is loaded.
enum class Look { kText, kMissing, kUnreadable, kNotText };

// Whether an open file is text: no NUL and no other control character than
// the line ends, the tab and the Ctrl-Z that ends a DOS text file. Words that
// are not switches do not matter: the reader passes over them.
bool IsText(std::FILE* f) {
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
    const bool allowed = ch == '\r' || ch == '\n' || ch == '\t' || ch == 0x1A;
    if ((ch < 0x20 || ch == 0x7F) && !allowed) return false;
  }
  return std::ferror(f) == 0;
}

Look LookAt(const char* Dir, const char* Name) {
  filework::SavedDir back;
  if (!filework::GoTo(Dir)) return Look::kMissing;
  std::FILE* f = dos_fopen(Name, "rb");
  if (f == nullptr) return errno == ENOENT ? Look::kMissing : Look::kUnreadable;
  const bool text = IsText(f);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return failed ? Look::kUnreadable : text ? Look::kText : Look::kNotText;
}

// The longest directory the copy prompt shows whole.
constexpr std::size_t kPromptPathChars = 36;

// Asks whether the option file Name of POV-Ray's directory may be replaced
// by the one chosen elsewhere: true for "YES".
bool MayReplace(const char* Name) {
  constexpr int kLeft = 170, kWidth = 300;
  auto centred = [](const std::string& s) {
    return kLeft + (kWidth - 8 * static_cast<int>(s.size())) / 2;
  };
  std::string where = FileMan.POVExePath.c_str();
  if (where.size() > kPromptPathChars) where = where.substr(0, kPromptPathChars - 3) + "...";
  const std::string replace = std::string("REPLACE ITS ") + Name;
  const std::string lines[] = {"OPTION FILES ARE KEPT IN", where, replace, "WITH THIS ONE?"};
  TDialog Prompt(kLeft, 200, kWidth, 105);
  Prompt.Title(centred("OPTION FILE"), 207, "OPTION FILE");
  Prompt.Ruling(kLeft + 3, 219, kLeft + kWidth - 4, Display.MColor4);
  for (int i = 0; i < 4; i++) Prompt.Text(centred(lines[i]), 227 + 12 * i, lines[i].c_str(), Display.MColor1);
  const TButton Buttons[] = {{230, 277, 70, 20, "YES"}, {340, 277, 70, 20, "NO"}};
  ShowButtons(Buttons);
  const int answer = WaitForButton(Buttons, kKeysDropped | kRightCancels);
  Prompt.Close();
  return answer == 0;
}

}  // namespace

int TFileMan::LookAtOptionFile(const char* Dir, const char* Name) {
  return LookAt(Dir, Name) == Look::kText ? 0 : 1;
}

bool TFileMan::OptionFileLoadable(const char* Dir, const char* Name) {
  switch (LookAt(Dir, Name)) {
    case Look::kText:
      return true;
    case Look::kMissing:
      filework::NoticeBox("OPTION FILE", "NO LONGER THERE:", Name);
      return false;
    case Look::kUnreadable:
      filework::NoticeBox("OPTION FILE", "COULD NOT READ:", Name);
      return false;
    case Look::kNotText:
      filework::NoticeBox("OPTION FILE", "NOT AN OPTION FILE:", Name);
      return false;
  }
  return false;
}

void TFileMan::LoadOptionFile(const char* Name, const char* From) {
  // The name and the directory are kept: the prompts and the save paint the
  // listing they may come from.
  const FixedString<13> name = Name;
  const FixedString<100> from = From;
  if (!OptionFileLoadable(from, name)) {
    PaintFileWindow();  // the window shows what is there now
    return;
  }
  // An option file is read from POV-Ray's directory: one chosen elsewhere is
  // copied there first, and one of that name already there (with another
  // text) is replaced only when the user says so.
  std::string copy;
  const bool elsewhere = !filework::SameDirectory(from, POVExePath);
  if (elsewhere) {
    if (!filework::ReadBytes(from, name, &copy)) {
      filework::NoticeBox("OPTION FILE", "COULD NOT READ:", name);
      return;
    }
    std::string there;
    const bool exists = LookAt(POVExePath, name) != Look::kMissing;
    if (exists && (!filework::ReadBytes(POVExePath, name, &there) || there != copy) &&
        !MayReplace(name))
      return;
  }
  if (!Command.OfferDefSave()) return;  // changes that could not be saved stay
  if (elsewhere) {
    Display.StatusLine("COPYING DEF FILE... ");
    if (!filework::SaveBytes(POVExePath, name, copy)) return;  // said; the set stays
  }
  Command.DefFileName = name;
  Command.LoadDef();
}

void ClearMouse1() {
  mouse.ClearBuffer();
  mouse.Released(0);
  mouse.Position();  // the left button's state, not used
  mouse.ClearEvent();
  mouse.ClearClick(0);
  mouse.ClearClick(1);
}
