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

namespace {

// One switch as the option-file reader met it: its text, and the value after
// its key, which starts at the third (or fourth) character and is there only
// in a token longer than its key.
struct Token {
  const char* text;
  std::size_t length;
  const char* rest2() const { return length > 2 ? text + 2 : nullptr; }
  const char* rest3() const { return length > 3 ? text + 3 : nullptr; }
  // A one-digit value after a two-character key; 0 without one.
  int16_t digit2() const {
    return length > 2 && text[2] >= '0' && text[2] <= '9' ? static_cast<int16_t>(text[2] - '0') : 0;
  }
};

void SetWhole(int32_t& value, const char* rest) {
  if (rest) value = deffile::WholeValue(rest);
}
void SetDecimal(float& value, const char* rest) {
  if (rest) value = deffile::DecimalValue(rest);
}

void OutputType(TCommand& c, const Token& t) {
  const char kind = t.length > 2 ? t.text[2] : '\0';
  if (kind == 'D' || kind == 'd') {
    c.OutputFileType = 2;
    c.OutputFileString = ".DMP";
  } else if (kind == 'R' || kind == 'r') {
    c.OutputFileType = 3;
    c.OutputFileString = ".RAW";
  } else {
    c.OutputFileType = 1;
    c.OutputFileString = ".TGA";
  }
}

// The palette letter or digit after a display code.
int16_t PalletOf(char p, int16_t unchanged) {
  switch (p) {
    case '3':
      return 1;
    case 'H':
    case 'h':
      return 2;
    case '0':
      return 3;
    case 'G':
    case 'g':
      return 4;
    case 'T':
    case 't':
      return 5;
    default:
      return unchanged;
  }
}

// The form keeps one of display and statistics on: the later switch wins.
void DisplayOn(TCommand& c, const Token& t) {
  c.DisplayOn = 1;
  c.VerboseOn = 0;
  if (t.length > 2) {
    const char d = t.text[2];
    if (d >= '0' && d <= '9') c.DisplayType = static_cast<int16_t>(d - '0');
    if (d >= 'A' && d <= 'I') c.DisplayType = static_cast<int16_t>(10 + d - 'A');
  }
  if (t.length > 3) c.PalletType = PalletOf(t.text[3], c.PalletType);
}

// The first free library slot takes the path; one too long for a slot is
// not taken.
void LibraryPath(TCommand& c, const Token& t) {
  const char* path = t.length > 2 ? t.text + 2 : "";
  if (std::strlen(path) > FixedString<100>::capacity()) return;
  for (auto slot : kLibrarySlots) {
    if ((c.*slot).empty()) {
      c.*slot = path;
      return;
    }
  }
}

// The switches the option set takes, each with what it sets. A switch stands
// at the start of a word, where the writer puts it: a path whose directory
// holds "-X" ("+IC:\POV-X\A.POV") is a path. The keys are tried in this
// order and the first that starts the token wins: "+ER" before "+E", "+SR"
// before "+S", and so on.
const struct {
  const char* key;
  void (*take)(TCommand&, const Token&);
} kSwitchKeys[] = {
    {"+A",
     [](TCommand& c, const Token& t) {
       c.AntiAliasing = 1;
       SetDecimal(c.AntiAliasingValue, t.rest2());
     }},
    {"+J",
     [](TCommand& c, const Token& t) {
       c.AntiAliasing = 1;
       SetDecimal(c.JitterValue, t.rest2());
     }},
    {"+F", OutputType},
    {"+K",
     [](TCommand& c, const Token& t) {
       c.Clock = 1;
       SetDecimal(c.ClockValue, t.rest2());
     }},
    {"+B",
     [](TCommand& c, const Token& t) {
       c.Buffer = 1;
       SetWhole(c.BufferValue, t.rest2());
     }},
    {"+C",
     [](TCommand& c, const Token&) {
       c.ContinueAbortedRender = 1;
     }},
    {"+D", DisplayOn},
    {"+ER",
     [](TCommand& c, const Token& t) {
       c.RowsAndCols = 1;
       SetWhole(c.EndRowPixel, t.rest3());
     }},
    {"+EC",
     [](TCommand& c, const Token& t) {
       c.RowsAndCols = 1;
       SetWhole(c.EndColPixel, t.rest3());
     }},
    {"+SR",
     [](TCommand& c, const Token& t) {
       c.RowsAndCols = 1;
       SetWhole(c.StartRowPixel, t.rest3());
     }},
    {"+SC",
     [](TCommand& c, const Token& t) {
       c.RowsAndCols = 1;
       SetWhole(c.StartColPixel, t.rest3());
     }},
    {"+E",
     [](TCommand& c, const Token& t) {
       c.Line = 1;
       SetWhole(c.EndLine, t.rest2());
     }},
    {"+S",
     [](TCommand& c, const Token& t) {
       c.Line = 1;
       SetWhole(c.StartLine, t.rest2());
     }},
    {"+H",
     [](TCommand& c, const Token& t) {
       SetWhole(c.Height, t.rest2());
     }},
    {"+W",
     [](TCommand& c, const Token& t) {
       SetWhole(c.Width, t.rest2());
     }},
    {"+X",
     [](TCommand& c, const Token&) {
       c.AbortOn = 1;
     }},
    {"-X",
     [](TCommand& c, const Token&) {
       c.AbortOn = 0;
     }},
    {"+V",
     [](TCommand& c, const Token&) {
       c.VerboseOn = 1;
       c.DisplayOn = 0;
     }},
    {"-V",
     [](TCommand& c, const Token&) {
       c.VerboseOn = 0;
     }},
    {"+P",
     [](TCommand& c, const Token&) {
       c.PauseOn = 1;
     }},
    {"-P",
     [](TCommand& c, const Token&) {
       c.PauseOn = 0;
     }},
    {"+Q",
     [](TCommand& c, const Token& t) {
       c.Quality = t.digit2();
     }},
    {"+R",
     [](TCommand& c, const Token& t) {
       c.AntiAliasing = 1;
       c.RaysNumber = t.digit2();
     }},
    {"+O",
     [](TCommand& c, const Token& t) {
       if (t.rest2()) SplitPath(t.rest2(), &c.OutputFileNamePath, &c.OutputFileName);
     }},
    {"+I",
     [](TCommand& c, const Token& t) {
       if (t.rest2()) SplitPath(t.rest2(), &c.InputFileNamePath, &c.InputFileName);
     }},
    {"+MV1.0",
     [](TCommand& c, const Token&) {
       c.VersionNum = 1;
     }},
    {"+MV2.0",
     [](TCommand& c, const Token&) {
       c.VersionNum = 2;
     }},
    {"+MB",
     [](TCommand& c, const Token& t) {
       if (t.rest3()) {
         SetWhole(c.BoundingSlabsNumber, t.rest3());
         c.BoundingSlabs = 1;
       }
     }},
    {"-MB",
     [](TCommand& c, const Token&) {
       c.BoundingSlabs = 0;
     }},
    {"+MS",
     [](TCommand& c, const Token& t) {
       SetWhole(c.Symbols, t.rest3());
     }},
    {"+L", LibraryPath},
    {"-D",
     [](TCommand& c, const Token&) {
       c.DisplayOn = 0;
     }},
    {"-F",
     [](TCommand& c, const Token&) {
       c.OutputFile = 0;
     }},
};

}  // namespace

void TCommand::SetTempToVariable(const char* T) {
  if (T == nullptr) return;
  const Token token{T, std::strlen(T)};
  // First match wins.
  for (const auto& k : kSwitchKeys) {
    if (std::strncmp(T, k.key, std::strlen(k.key)) == 0) {
      k.take(*this, token);
      return;
    }
  }
}
