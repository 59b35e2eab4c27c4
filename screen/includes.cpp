// The include-chain viewer: the files a scene pulls in and where each is found.
//
// The list is one text of at most 1000 bytes: for each file its depth, its
// location (1 to 10 the library paths, 11 POV-Ray's directory, 12 the scene's
// own directory, 0 not found) and its name, as "depth-location-name*", in the
// order the scan meets them.
#include "screen/includes.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/fixedstring.h"
#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "platform/graphics.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

constexpr std::size_t kListBytes = 1000;  // the list with its terminating NUL
constexpr std::size_t kNameChars = 12;    // a name in the list
constexpr int kDeepest = 99;              // the list writes a depth in two digits
constexpr int kPageStep = 17;             // a page starts 17 entries after the one before
constexpr int kPageLines = 18;
// The scene is looked up where the option set says it is; the files it
// includes are looked up in the library paths and POV-Ray's directory.
constexpr int kSceneDirectory = 12;


// The directory of location 1 to 12, or null.
const char* LocationPath(int n) {
  if (n >= 1 && n <= 10) return Command.*kLibrarySlots[n - 1];
  if (n == 11) return FileMan.POVExePath;
  if (n == kSceneDirectory) return Command.InputFileNamePath;
  return nullptr;
}

// Whether the scene has a directory of its own in the option set.
bool SceneHasDirectory() { return !Command.InputFileNamePath.empty(); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The DOS name of the entry of directory Dir that Name names, "" for none.
// Name is a DOS name (any case), or the host name of a file whose name does
// not fit 8.3 (POV-Ray's own include files have such names, "transforms.inc"):
// POV-Ray finds those by their host names, the file window shows them under
// their DOS names.
std::string FileIn(const char* Dir, const char* Name) {
  if (Dir == nullptr || Dir[0] == '\0' || Name[0] == '\0') return "";
  if (FileMan.Search(Dir, Name) == 1) return Upper(Name);
  const std::string host = dos_host_path(Dir);
  if (host.empty()) return "";
  for (const DosName& e : dos_names(host)) {
    if (strcasecmp(e.host.c_str(), Name) == 0) return e.dos;
  }
  return "";
}

// A found file that cannot be read: a directory, something that is no
// regular file, a file without permission.
void CannotReadBox(const char* Name) {
  const int c = Display.MColor1;
  MessageBox({220, 217, 243, 68}, {{223, 237, 459}},
             {{289, 224, "INCLUDE CHAIN", c}, {225, 245, "COULD NOT READ:", c}, {353, 245, Name, c}},
             {320, 260, 50, 20, "O.K."}, kRightCancels);
}

void CutShortBox() {
  const int c = Display.MColor1;
  MessageBox({220, 217, 243, 82}, {{223, 237, 459}},
             {{289, 224, "INCLUDE CHAIN", c},
              {225, 245, "INCLUDE LIST IS FULL:", c},
              {225, 258, "LATER FILES NOT SHOWN", c}},
             {320, 274, 50, 20, "O.K."}, kRightCancels);
}

// Opens a found file of the current directory for reading; null when it is
// not a regular file (a directory, a device that would never end: the
// machine opens only regular files as DOS files) or cannot be opened.
std::FILE* OpenFound(const std::string& DosName) { return dos_fopen(DosName.c_str(), "r"); }

// What one line of a scanned file holds for the scan: whether the text
// "#include" stands anywhere in it, and the name that follows its first
// double quote, up to the next one or the end of the line (empty when there
// is no quote). A name ends at a "*" too, the mark that ends an entry of the
// list. The line is read a character at a time and only the name is kept, so
// a line of any length (a binary file has lines of megabytes) costs no
// memory.
struct IncludeLine {
  bool Include = false;
  std::string Name;
};

bool ReadIncludeLine(std::FILE* f, IncludeLine* line) {
  static constexpr char kWord[] = "#include";
  constexpr std::size_t kWordLength = sizeof kWord - 1;
  constexpr std::size_t kLongestName = 99;  // no DOS or host file has a longer name
  enum { kBeforeQuote, kInName, kAfterName } name = kBeforeQuote;
  std::size_t matched = 0;  // characters of kWord matched so far
  *line = IncludeLine{};
  int c = std::fgetc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::fgetc(f)) {
    if (!line->Include) {
      // No prefix of "#include" is a later part of it, so a mismatch starts over.
      matched = c == kWord[matched] ? matched + 1 : (c == kWord[0] ? 1 : 0);
      line->Include = matched == kWordLength;
    }
    if (name == kBeforeQuote) {
      if (c == '"') name = kInName;
    } else if (name == kInName) {
      if (c == '"' || c == '*' || c == '\0' || line->Name.size() == kLongestName) {
        name = kAfterName;
      } else {
        line->Name.push_back(static_cast<char>(c));
      }
    }
  }
  // A name that runs to the end of the line ends before its line end.
  if (c == '\n' && name == kInName && !line->Name.empty() && line->Name.back() == '\r')
    line->Name.pop_back();
  return true;
}

// The entries of the list, each without its "*".
std::vector<std::string> Entries(const char* List) {
  std::vector<std::string> out;
  const char* p = List;
  while (*p != '\0') {
    const char* end = std::strchr(p, '*');
    if (end == nullptr) end = p + std::strlen(p);
    out.emplace_back(p, end);
    p = *end == '*' ? end + 1 : end;
  }
  return out;
}

// The line of one entry: its depth as pairs of blanks, its location, then a
// backslash and its name, in capitals.
std::string EntryLine(const std::string& entry) {
  const std::size_t first = entry.find('-');
  const std::size_t second = first == std::string::npos ? first : entry.find('-', first + 1);
  const std::size_t last = entry.rfind('-');
  const int depth = first == std::string::npos ? 0 : std::atoi(entry.substr(0, first).c_str());
  const int location =
      second == std::string::npos ? 0 : std::atoi(entry.substr(first + 1, second - first - 1).c_str());
  std::string line(2 * static_cast<std::size_t>(std::clamp(depth, 0, kDeepest)), ' ');
  const char* where = LocationPath(location);
  if (where != nullptr)
    line += where;
  else
    line += depth == 0 && SceneHasDirectory() ? "NOT FOUND - " : "NOT IN LIB PATHS - ";
  if (line.size() > 25) line = line.substr(0, 22) + "...";
  if (line.empty() || line.back() != '\\') line += '\\';  // a root (C:\) has its own
  line += last == std::string::npos ? entry : entry.substr(last + 1);
  return Upper(line);
}

}  // namespace

namespace includes {

std::vector<std::string> PageLines(int pg) {
  const std::vector<std::string> entries = Entries(Display.IncludeFileList);
  std::vector<std::string> lines;
  for (std::size_t i = static_cast<std::size_t>(std::max(pg, 0)) * kPageStep;
       i < entries.size() && lines.size() < kPageLines; i++)
    lines.push_back(EntryLine(entries[i]));
  return lines;
}

bool ListCutShort() { return Display.IncludeListCutShort; }

}  // namespace includes

void TDisplay::ViewIncludeChain() {
  // The scan changes drives and directories; the file window's comes back.
  filework::SavedDir Back([] { Display.MallocError(); }, FileMan.CurrentPath);
  IncludeFileList[0] = '\0';
  NumOfIncludeFiles = 0;
  StatusLine("BUILDING INCLUDE LIST -- PLEASE WAIT...");
  FindIncludes(Command.InputFileName, 0);
  if (IncludeListCutShort) CutShortBox();

  TDialog Window(150, 120, 340, 244);
  const TButton Buttons[] = {
      {175, 337, 80, 20, "O.K."}, {280, 337, 80, 20, "UP"}, {385, 337, 80, 20, "DOWN"}};
  ShowButtons(Buttons);
  StatusLine("UP OR DOWN TO SCROLL THROUGH LIST - O.K. WHEN DONE");
  Window.Ruling(153, 140, 487, MColor4);
  Window.Ruling(153, 330, 487, MColor4);
  Window.Title(250, 127, "VIEW INCLUDE CHAIN");
  int Page = 0;
  ShowPage(Page);
  for (;;) {
    const int pressed = WaitForButton(Buttons, kKeysDropped);
    if (pressed == 0) break;
    if (pressed == 1 && Page > 0) ShowPage(--Page);
    if (pressed == 2 && Page < NumOfIncludeFiles / kPageStep) ShowPage(++Page);
  }
  Window.Close();
  Back.Restore();
  DropIgnoredPresses();
}

void TDisplay::FindIncludes(const char* FileName, int Level) {
  if (Level == 0) {
    IncludeFileList[0] = '\0';
    NumOfIncludeFiles = 0;
    IncludeChain.clear();
    IncludeListCutShort = false;
  }
  if (IncludeListCutShort) return;

  // A name longer than the list holds is looked up whole first (a host name
  // that does not fit 8.3), then cut to its first 12 characters.
  const bool longName = std::strlen(FileName) > kNameChars;
  FixedString<kNameChars + 1> shown = FileName;
  const char* looked = FileName;
  auto where = [Level](const char* Name) {
    if (Level > 0 || !SceneHasDirectory()) return Display.SearchLibraryPaths(Name);
    return FileIn(LocationPath(kSceneDirectory), Name).empty() ? 0 : kSceneDirectory;
  };
  int n = where(looked);
  if (n == 0 && longName) {
    looked = shown;
    n = where(looked);
  }
  const std::string file = n != 0 ? FileIn(LocationPath(n), looked) : "";
  if (n != 0 && looked == FileName && longName) shown = file.c_str();

  char entry[40];
  std::snprintf(entry, sizeof entry, "%d-%d-%s*", Level, n, shown.c_str());
  if (std::strlen(IncludeFileList) + std::strlen(entry) + 1 > kListBytes) {
    IncludeListCutShort = true;
    return;
  }
  std::strcat(IncludeFileList, entry);
  if (Level > 0) NumOfIncludeFiles++;
  if (n == 0) return;

  const std::string self = std::to_string(n) + ":" + file;
  if (std::find(IncludeChain.begin(), IncludeChain.end(), self) != IncludeChain.end()) return;
  if (Level >= kDeepest) {
    IncludeListCutShort = true;
    return;
  }
  std::FILE* IncludeFile = ChangeToPath(n) == 1 ? OpenFound(file) : nullptr;
  if (IncludeFile == nullptr) {
    CannotReadBox(shown);
    return;
  }
  IncludeChain.push_back(self);
  IncludeLine line;
  while (!IncludeListCutShort && ReadIncludeLine(IncludeFile, &line)) {
    if (line.Include) FindIncludes(line.Name.c_str(), Level + 1);
  }
  IncludeChain.pop_back();
  std::fclose(IncludeFile);
}

int TDisplay::SearchLibraryPaths(const char* FName) {
  for (int n = 1; n <= 11; n++) {
    if (!FileIn(LocationPath(n), FName).empty()) return n;
  }
  return 0;
}

int TDisplay::ChangeToPath(int LibPath) {
  const char* path = LocationPath(LibPath);
  return path != nullptr && filework::GoTo(path) ? 1 : 0;
}

void TDisplay::ShowPage(int pg) {
  PointerHidden hidden;
  setfillstyle(SOLID_FILL, MColor2);
  bar(153, 141, 485, 329);
  setcolor(MColor1);
  const std::vector<std::string> lines = includes::PageLines(pg);
  for (std::size_t i = 0; i < lines.size(); i++)
    outtextxy(155, 145 + 10 * static_cast<int>(i), lines[i].c_str());
}
