// The DEF option file: the option set as POV-Ray's command-line switches, one
// option line and ten library lines, written for POV-Ray and read back here.
#include "options/deffile.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/formkit.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"

using namespace platform;

// --- Number texts. ---

namespace deffile {

void DecimalText(double value, char out[kDecimalTextSize]) {
  // The file holds floats: the value is taken at float precision, which also
  // bounds the length of the text (at most 52 characters).
  float f = 0.0f;
  if (std::isfinite(value)) {
    double v = std::fabs(value);
    f = static_cast<float>(v > FLT_MAX ? FLT_MAX : v);
  }
  // Seven significant digits, rounded, and the place of the point.
  char digits[8];
  int p = 1;
  formkit::SevenDigits(static_cast<double>(f), digits, &p);

  int n = 0;
  if (p <= 0) {
    out[n++] = '.';
    for (int i = 0; i < -p; i++) out[n++] = '0';
    for (int i = 0; i < 7; i++) out[n++] = digits[i];
  } else if (p <= 7) {
    for (int i = 0; i < p; i++) out[n++] = digits[i];
    out[n++] = '.';
    for (int i = p; i < 7; i++) out[n++] = digits[i];
  } else {
    for (int i = 0; i < 7; i++) out[n++] = digits[i];
    for (int i = 7; i < p; i++) out[n++] = '0';
    out[n++] = '.';
  }
  out[n] = '\0';
}

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FullName(const char* Directory, const char* Name) {
  std::string full = Directory;
  if (full.empty() || full.back() != '\\') full += '\\';
  return full + Name;
}

float DecimalValue(const char* text) {
  if (text == nullptr) return 0.0f;
  const char* p = common::skip_blanks(text);
  const char* number = p;
  if (*p == '+' || *p == '-') p++;
  // Only plain decimal numbers: a digit or a point and a digit must come first,
  // and "0x" is a zero followed by something else.
  if (!(Digit(p[0]) || (p[0] == '.' && Digit(p[1])))) return 0.0f;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) return 0.0f;
  double v = std::strtod(number, nullptr);
  if (v > FLT_MAX) v = FLT_MAX;
  if (v < -FLT_MAX) v = -FLT_MAX;
  return static_cast<float>(v);
}

}  // namespace deffile

// --- Writing and reading. ---

namespace {

// The work buffers of the option file are TCommand's.
void CommandMallocError() { Command.MallocError(); }

// Every option file saved or loaded goes to the head of the history.
void RecordInHistory() { FileMan.AdjustLast(); }

char DisplayLetter(int type) {
  if (type >= 0 && type <= 9) return static_cast<char>('0' + type);
  if (type >= 10 && type <= 18) return static_cast<char>('A' + type - 10);
  return '\0';
}

char PaletteLetter(int type) {
  static const char letters[] = {'3', 'h', '0', 'G', 'T'};
  return type >= 1 && type <= 5 ? letters[type - 1] : '\0';
}

// Writes the option line and the ten library lines; `work` is a number
// buffer of at least kDecimalTextSize characters.
void WriteOptions(const TCommand& c, FILE* f, char* work) {
  auto put = [&](const char* s) { std::fputs(s, f); };
  auto whole = [&](const char* sw, long v) {
    std::snprintf(work, 100, "%ld", v);
    put(sw);
    put(work);
  };
  auto decimal = [&](const char* sw, float v) {
    deffile::DecimalText(static_cast<double>(v), work);
    put(sw);
    put(work);
  };

  if (c.RealVersion == 2) put(c.VersionNum == 1 ? " +MV1.0" : " +MV2.0");
  put(" +I");
  put(deffile::FullName(c.InputFileNamePath, c.InputFileName).c_str());
  if (c.OutputFile == 1) {
    put(c.OutputFileType == 3 ? " +FR" : c.OutputFileType == 2 ? " +FD" : " +FT");
    put(" +O");
    if (c.OutputFileNamePath.empty())
      put(c.OutputFileName);
    else
      put(deffile::FullName(c.OutputFileNamePath, c.OutputFileName).c_str());
  } else {
    put(" -F");
  }
  whole(" +W", c.Width);
  whole(" +H", c.Height);
  if (c.VerboseOn == 1) put(" -D +V");
  if (c.DisplayOn == 1) {
    char letters[3] = {DisplayLetter(c.DisplayType), '\0', '\0'};
    letters[letters[0] != '\0' ? 1 : 0] = PaletteLetter(c.PalletType);
    put(" -V +D");
    put(letters);
  }
  put(c.ContinueAbortedRender == 1 ? " +C" : " -C");
  put(c.PauseOn == 1 ? " +P" : " -P");
  put(c.AbortOn == 1 ? " +X" : " -X");
  whole(" +Q", c.Quality);
  if (c.AntiAliasing == 1) {
    decimal(" +A", c.AntiAliasingValue);
    if (c.VersionNum == 2) {
      decimal(" +J", c.JitterValue);
      whole(" +R", c.RaysNumber);
    }
  } else {
    put(" -A");
  }
  if (c.VersionNum == 2) {
    if (c.BoundingSlabs == 0)
      put(" -MB");
    else
      whole(" +MB", c.BoundingSlabsNumber);
  }
  if (c.Line == 1) {
    whole(" +S", c.StartLine);
    whole(" +E", c.EndLine);
  }
  if (c.RowsAndCols == 1 && c.VersionNum == 2) {
    whole(" +SR", c.StartRowPixel);
    whole(" +SC", c.StartColPixel);
    whole(" +ER", c.EndRowPixel);
    whole(" +EC", c.EndColPixel);
  }
  if (c.Clock == 1 && c.VersionNum == 2) decimal(" +K", c.ClockValue);
  if (c.VersionNum == 2) whole(" +MS", c.Symbols);
  if (c.Buffer == 1) whole(" +B", c.BufferValue);
  put("  \n");

  for (auto slot : kLibrarySlots) {
    const FixedString<100>& path = c.*slot;
    if (!path.empty()) {
      put(" +L");
      put(path);
    }
    put("  \n");
  }
}

// Switches are gathered from text piece by piece; a switch is handed over
// when a blank follows it. One longer than any switch the system writes is
// not a switch of ours and is passed over whole.
struct Switches {
  static constexpr std::size_t kLongest = 255;
  char text[kLongest + 1];
  std::size_t length = 0;
  bool overlong = false;

  void Feed(TCommand& c, const char* piece) {
    for (const char* p = piece; *p != '\0'; ++p) {
      if (*p == ' ') {
        if (length > 0 && !overlong) {
          text[length] = '\0';
          c.SetTempToVariable(text);
        }
        Drop();
      } else if (length < kLongest) {
        text[length++] = *p;
      } else {
        overlong = true;
      }
    }
  }
  // What is left at the end of a line has no blank after it and is dropped.
  void Drop() {
    length = 0;
    overlong = false;
  }
};

// The end-of-text mark of DOS text files.
constexpr char kCtrlZ = 0x1A;

// Whether a path read from a file can be a DOS path: a colon only after a
// drive letter at its start, no control characters (a CR or a line feed in a
// name would break every line it is written into).
bool DosPath(const char* full) {
  for (const char* p = full; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == ':' && !(p == full + 1 && std::isalpha(static_cast<unsigned char>(full[0]))))
      return false;
  }
  return true;
}

// Splits a DOS path into its directory (drive and directories, without the
// backslash that ends them, but for the root of a drive, which stays C:\ as
// the file window names it) and its file name. False, and nothing stored,
// when either does not fit its field or the text is no DOS path.
bool SplitPath(const char* full, FixedString<100>* directory, FixedString<13>* name) {
  if (!DosPath(full)) return false;
  std::size_t drive = full[0] != '\0' && full[1] == ':' ? 2 : 0;
  const char* slash = std::strrchr(full + drive, '\\');
  const char* file = slash != nullptr ? slash + 1 : full + drive;
  std::size_t dirLength = static_cast<std::size_t>(file - full);
  const bool root = drive == 2 && dirLength == 3;
  if (dirLength > 0 && full[dirLength - 1] == '\\' && !root) dirLength--;
  if (dirLength > directory->capacity() || std::strlen(file) > name->capacity()) return false;
  char dir[100];
  std::memcpy(dir, full, dirLength);
  dir[dirLength] = '\0';
  *directory = dir;
  *name = file;
  return true;
}

}  // namespace

void TCommand::SaveDef() {
  mouse.SetGraphicsCursor(hourglass);
  Display.StatusLine("SAVING DEF FILE... ");

  bool saved = false;
  {
    filework::WorkBuffer Line1(100, CommandMallocError);
    // The file goes into POV-Ray's directory or nowhere.
    saved = filework::SaveFile(
        FileMan.POVExePath, DefFileName,
        [this, &Line1](FILE* f) { WriteOptions(*this, f, Line1.get()); }, CommandMallocError);
  }
  // A set whose file could not be saved still has its changes: they are
  // offered for saving again before they could be lost. Only a file that is
  // there goes into the history that the next start reloads.
  CommandChangesMade = saved ? 0 : 1;
  if (saved) RecordInHistory();
  FileMan.PaintFileWindow();
  mouse.SetGraphicsCursor(gdef);
}

void TCommand::LoadDef() {
  mouse.SetGraphicsCursor(hourglass);
  Display.StatusLine("LOADING .DEF FILE... ");

  FixedString<13> OldDef = DefFileName;
  SetDefaults();
  DefFileName = OldDef;
  mouse.SetGraphicsCursor(hourglass);

  {
    filework::WorkBuffer Line1(200, CommandMallocError);
    // Afterwards the file window's directory is current; before the window has
    // one, the directory that was current stays so.
    filework::SavedDir back(CommandMallocError, FileMan.CurrentPath);
    if (filework::GoTo(FileMan.POVExePath)) {
      // Read as bytes: a Ctrl-Z, which would end a text stream there, is taken
      // as a blank, so the switches after it are read and written back at the
      // next save rather than lost. A CR before a line end is glued to the
      // line's last piece, which is dropped with it as in a text stream.
      if (FILE* f = dos_fopen(DefFileName, "rb")) {
        // A line is read in pieces of at most 198 characters; the pieces of one
        // line are one text, so a switch across a piece boundary stays whole.
        Switches switches;
        while (std::fgets(Line1.get(), 199, f) != nullptr) {
          for (char* p = Line1.get(); *p != '\0'; ++p) {
            if (*p == kCtrlZ) *p = ' ';
          }
          switches.Feed(*this, Line1.get());
          std::size_t n = std::strlen(Line1.get());
          if (n > 0 && Line1.get()[n - 1] == '\n') switches.Drop();
        }
        std::fclose(f);
      }
    }
  }
  // POV-Ray 1.0 knows only its own switches, whatever the file names.
  if (RealVersion == 1) VersionNum = 1;

  RecordInHistory();
  Display.Screen();
  ShowMenu();
  FileMan.PaintFileWindow();
  mouse.SetGraphicsCursor(gdef);
}

void TCommand::ParseLine(const char* LN) {
  if (LN == nullptr) return;
  Switches switches;
  switches.Feed(*this, LN);
}

void TCommand::SetTempToVariable(const char* T) {
  if (T == nullptr) return;
  const std::size_t len = std::strlen(T);
  // A switch stands at the start of a word, where the writer puts it: a
  // path whose directory holds "-X" ("+IC:\POV-X\A.POV") is a path.
  auto has = [T](const char* key) { return std::strncmp(T, key, std::strlen(key)) == 0; };
  // The value after a switch starts at the third (or fourth) character of the
  // token, and only a token longer than its key has one.
  const char* rest2 = len > 2 ? T + 2 : nullptr;
  const char* rest3 = len > 3 ? T + 3 : nullptr;
  auto digit2 = [&]() -> int16_t { return len > 2 && T[2] >= '0' && T[2] <= '9' ? T[2] - '0' : 0; };

  if (has("+A")) {
    AntiAliasing = 1;
    if (rest2) AntiAliasingValue = deffile::DecimalValue(rest2);
  } else if (has("+J")) {
    AntiAliasing = 1;
    if (rest2) JitterValue = deffile::DecimalValue(rest2);
  } else if (has("+F")) {
    char kind = len > 2 ? T[2] : '\0';
    if (kind == 'D' || kind == 'd') {
      OutputFileType = 2;
      OutputFileString = ".DMP";
    } else if (kind == 'R' || kind == 'r') {
      OutputFileType = 3;
      OutputFileString = ".RAW";
    } else {
      OutputFileType = 1;
      OutputFileString = ".TGA";
    }
  } else if (has("+K")) {
    Clock = 1;
    if (rest2) ClockValue = deffile::DecimalValue(rest2);
  } else if (has("+B")) {
    Buffer = 1;
    if (rest2) BufferValue = deffile::WholeValue(rest2);
  } else if (has("+C")) {
    ContinueAbortedRender = 1;
  } else if (has("+D")) {
    // The form keeps one of display and statistics on: the later switch wins.
    DisplayOn = 1;
    VerboseOn = 0;
    if (len > 2) {
      char d = T[2];
      if (d >= '0' && d <= '9') DisplayType = static_cast<int16_t>(d - '0');
      if (d >= 'A' && d <= 'I') DisplayType = static_cast<int16_t>(10 + d - 'A');
    }
    if (len > 3) {
      switch (T[3]) {
        case '3': PalletType = 1; break;
        case 'H': case 'h': PalletType = 2; break;
        case '0': PalletType = 3; break;
        case 'G': case 'g': PalletType = 4; break;
        case 'T': case 't': PalletType = 5; break;
        default: break;
      }
    }
  } else if (has("+ER")) {
    RowsAndCols = 1;
    if (rest3) EndRowPixel = deffile::WholeValue(rest3);
  } else if (has("+EC")) {
    RowsAndCols = 1;
    if (rest3) EndColPixel = deffile::WholeValue(rest3);
  } else if (has("+SR")) {
    RowsAndCols = 1;
    if (rest3) StartRowPixel = deffile::WholeValue(rest3);
  } else if (has("+SC")) {
    RowsAndCols = 1;
    if (rest3) StartColPixel = deffile::WholeValue(rest3);
  } else if (has("+E")) {
    Line = 1;
    if (rest2) EndLine = deffile::WholeValue(rest2);
  } else if (has("+S")) {
    Line = 1;
    if (rest2) StartLine = deffile::WholeValue(rest2);
  } else if (has("+H")) {
    if (rest2) Height = deffile::WholeValue(rest2);
  } else if (has("+W")) {
    if (rest2) Width = deffile::WholeValue(rest2);
  } else if (has("+X")) {
    AbortOn = 1;
  } else if (has("-X")) {
    AbortOn = 0;
  } else if (has("+V")) {
    VerboseOn = 1;
    DisplayOn = 0;
  } else if (has("-V")) {
    VerboseOn = 0;
  } else if (has("+P")) {
    PauseOn = 1;
  } else if (has("-P")) {
    PauseOn = 0;
  } else if (has("+Q")) {
    Quality = digit2();
  } else if (has("+R")) {
    AntiAliasing = 1;
    RaysNumber = digit2();
  } else if (has("+O")) {
    if (rest2) SplitPath(rest2, &OutputFileNamePath, &OutputFileName);
  } else if (has("+I")) {
    if (rest2) SplitPath(rest2, &InputFileNamePath, &InputFileName);
  } else if (has("+MV1.0")) {
    VersionNum = 1;
  } else if (has("+MV2.0")) {
    VersionNum = 2;
  } else if (has("+MB")) {
    if (rest3) {
      BoundingSlabsNumber = deffile::WholeValue(rest3);
      BoundingSlabs = 1;
    }
  } else if (has("-MB")) {
    BoundingSlabs = 0;
  } else if (has("+MS")) {
    if (rest3) Symbols = deffile::WholeValue(rest3);
  } else if (has("+L")) {
    const char* path = len > 2 ? T + 2 : "";
    if (std::strlen(path) > FixedString<100>::capacity()) return;  // does not fit a slot
    for (auto slot : kLibrarySlots) {
      if ((this->*slot).empty()) {
        this->*slot = path;
        break;
      }
    }
  } else if (has("-D")) {
    DisplayOn = 0;
  } else if (has("-F")) {
    OutputFile = 0;
  }
}
