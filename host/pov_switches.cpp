// The switch table of POVRAY.EXE and the translation of a line of switches.
#include "host/pov_switches.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/wholefile.h"
#include "host/povray_internal.h"
#include "host/programs.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

namespace {

bool digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool decimal(const std::string& s) {
  int points = 0, numbers = 0;
  for (char c : s) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++numbers;
    } else {
      return false;
    }
  }
  return points <= 1 && numbers > 0;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool value_fits(PovValue kind, const std::string& v) {
  // A NUL byte would end the argument POV-Ray gets there: no value holds one.
  if (v.find('\0') != std::string::npos) return false;
  switch (kind) {
    case PovValue::kNone:
      return v.empty();
    case PovValue::kWhole:
      return digits(v);
    case PovValue::kDecimal:
      return decimal(v);
    case PovValue::kOptionalDecimal:
      return v.empty() || decimal(v);
    case PovValue::kPath:
      return !v.empty();
    case PovValue::kAny:
      return true;
    case PovValue::kFormat:
      return v.empty() || (std::strchr("TCNPJEHS", upper(v[0])) != nullptr &&
                           (v.size() == 1 || digits(v.substr(1))));
    case PovValue::kDisplayCodes:
      for (char c : v) {
        if (!std::isgraph(static_cast<unsigned char>(c))) return false;
      }
      return v.size() <= 2;
  }
  return false;
}

// The display codes of +D (display type, then palette) that POV-Ray 3.7
// takes: letters and digits. A palette whose type is not one stays, after the
// type 0 (the display found by itself); anything else is left out.
std::string display_codes(const std::string& codes) {
  auto fine = [&codes](std::size_t i) {
    return i < codes.size() && std::isalnum(static_cast<unsigned char>(codes[i])) != 0;
  };
  if (fine(1)) return std::string(1, fine(0) ? codes[0] : '0') + codes[1];
  return fine(0) ? codes.substr(0, 1) : "";
}

// The extension POV-Ray 3.7 gives a picture of a file type.
std::string extension_of(char type) {
  switch (type) {
    case 'P':
      return ".ppm";
    case 'N':
    case 'S':
      return ".png";
    case 'J':
      return ".jpg";
    case 'E':
      return ".exr";
    case 'H':
      return ".hdr";
    default:
      return ".tga";  // T and C; T is the type our settings file gives
  }
}

std::string without_slash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A number as POV-Ray reads a fraction, without needless digits.
std::string fraction_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A switch matched against the table.
struct Matched {
  const PovSwitch* row = nullptr;  // nullptr: no switch of the table
  std::string value;
  bool fits = false;
};

Matched match(const std::string& token) {
  Matched m;
  if (token.size() < 2 || (token[0] != '+' && token[0] != '-')) return m;
  std::size_t best = 0;
  for (const PovSwitch& row : pov_switch_table()) {
    const std::size_t n = std::strlen(row.key);
    if (row.sign != token[0] || n < best || token.size() < 1 + n) continue;
    bool same = true;
    for (std::size_t i = 0; i < n; ++i) same = same && upper(token[1 + i]) == row.key[i];
    if (!same) continue;
    if (m.row && n == best) continue;
    m.row = &row;
    best = n;
  }
  if (m.row) {
    m.value = token.substr(1 + best);
    m.fits = value_fits(m.row->value, m.value);
  }
  return m;
}

// A host path as POV-Ray 3.7 reads it in a switch: it splits its arguments
// again at blanks and stops at some other characters, unless the path is in
// quotes. "" for a path with a quote in it, which cannot be given at all.
std::string path_arg(const std::string& path) {
  if (path.find('"') != std::string::npos) return "";
  for (char c : path) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("/._-+,~", c) == nullptr) {
      return "\"" + path + "\"";
    }
  }
  return path;
}

}  // namespace

const std::vector<PovSwitch>& pov_switch_table() {
  using A = PovAction;
  using V = PovValue;
  static const std::vector<PovSwitch> table = {
      {'+', "MV", V::kDecimal, A::kPass, ""},
      {'+', "I", V::kPath, A::kScene, ""},
      {'+', "FD", V::kNone, A::kFormatToPpm, "POV-Ray 3.7 writes no dump files"},
      {'+', "FR", V::kNone, A::kFormatToPpm, "POV-Ray 3.7 writes no raw files"},
      {'+', "F", V::kFormat, A::kFormat, "POV-Ray 3.7 has no system format here"},
      {'-', "F", V::kNone, A::kNoPicture, ""},
      {'+', "O", V::kPath, A::kOutput, ""},
      {'+', "W", V::kWhole, A::kWidth, ""},
      {'+', "WT", V::kWhole, A::kPass, ""},
      {'+', "H", V::kWhole, A::kHeight, ""},
      {'-', "D", V::kNone, A::kDisplayOff, ""},
      {'+', "D", V::kDisplayCodes, A::kDisplay, "no window to show the render in"},
      {'+', "V", V::kNone, A::kPass, ""},
      {'-', "V", V::kNone, A::kPass, ""},
      {'+', "C", V::kNone, A::kContinue, ""},
      {'-', "C", V::kNone, A::kContinue, ""},
      {'+', "P", V::kNone, A::kPause, "nobody to press a key at the end"},
      {'-', "P", V::kNone, A::kPass, ""},
      {'+', "X", V::kNone, A::kAbortOnKey, ""},
      {'-', "X", V::kNone, A::kAbortOnKey, ""},
      {'+', "Q", V::kWhole, A::kPass, ""},
      {'-', "A", V::kNone, A::kPass, ""},
      {'+', "A", V::kOptionalDecimal, A::kThreshold, "POV-Ray 3.7 takes a threshold after +A0"},
      {'+', "J", V::kDecimal, A::kPass, ""},
      {'+', "R", V::kWhole, A::kPass, ""},
      {'-', "MB", V::kNone, A::kPass, ""},
      {'+', "MB", V::kWhole, A::kPass, ""},
      {'+', "S", V::kWhole, A::kLineStart, "POV-Ray 3.7 has a row window, counted from 1"},
      {'+', "E", V::kWhole, A::kLineEnd, "POV-Ray 3.7 has a row window"},
      {'+', "SR", V::kWhole, A::kRowStart, "POV-Ray 3.7 counts rows from 1"},
      {'+', "SC", V::kWhole, A::kColStart, "POV-Ray 3.7 counts columns from 1"},
      {'+', "ER", V::kWhole, A::kRowEnd, "POV-Ray 3.7 reads 1 as the whole height"},
      {'+', "EC", V::kWhole, A::kColEnd, "POV-Ray 3.7 reads 1 as the whole width"},
      {'+', "K", V::kDecimal, A::kPass, ""},
      {'+', "MS", V::kAny, A::kDrop, "POV-Ray 3.7 has no symbol table size"},
      {'+', "B", V::kAny, A::kDrop, "POV-Ray 3.7 has no output buffer (+B means bounding)"},
      {'+', "L", V::kPath, A::kLibrary, ""},
  };
  return table;
}

std::vector<std::string> pov_option_words(const std::string& text) { return split_words(text); }

std::string pov_picture_path(const std::string& dos, std::string* refused) {
  refused->clear();
  const char last = dos.empty() ? '\\' : dos.back();
  const std::string host = dos_host_path(dos.c_str());
  if (last == '\\' || last == '/' || last == ':' || common::is_directory(host)) {
    *refused = "names a directory, not a file";
    return "";
  }
  if (host.empty()) return "";
  const std::string target = dos_write_path(dos.c_str());
  if (target.empty() && errno == EACCES) {
    *refused = "lies outside the directory of its drive (a link leads out of it)";
  }
  return target;
}

std::string pov_work_name(const std::string& picture) {
  // FNV-1a over the host path: short, and the same on every run.
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : picture) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "picture-%016llx", static_cast<unsigned long long>(h));
  return name;
}

namespace {

// What the whole line decides before any switch is translated: the picture's
// size (for the windows), whether a picture is written and of which type,
// which +O names it (POV-Ray takes the last), and whether a display switch
// is there.
struct LineFacts {
  long height = 0, width = 0;
  bool display_given = false;
  bool output_on = true;  // POV-Ray 3.7 writes a picture unless told not to
  char type = 'T';
  std::size_t last_output = 0;
};

// What one switch of the line, number i, decides for the whole line; the
// run's +C and +X go straight into the translation.
void note_fact(const Matched& m, std::size_t i, LineFacts* f, PovTranslation* t) {
  switch (m.row->action) {
    case PovAction::kHeight:
      f->height = std::strtol(m.value.c_str(), nullptr, 10);
      break;
    case PovAction::kWidth:
      f->width = std::strtol(m.value.c_str(), nullptr, 10);
      break;
    case PovAction::kNoPicture:
      f->output_on = false;
      break;
    case PovAction::kFormat:
      f->output_on = true;
      if (!m.value.empty()) f->type = upper(m.value[0]);
      if (f->type == 'S') f->type = 'N';
      break;
    case PovAction::kFormatToPpm:
      f->output_on = true;
      f->type = 'P';
      break;
    case PovAction::kDisplay:
    case PovAction::kDisplayOff:
      f->display_given = true;
      break;
    case PovAction::kContinue:
      t->continue_trace = m.row->sign == '+';
      break;
    case PovAction::kAbortOnKey:
      t->abort_on_key = m.row->sign == '+';
      break;
    case PovAction::kOutput:
      f->last_output = i;
      break;
    default:
      break;
  }
}

// Translates the switches of one line, one at a time, by their action.
class Translator {
 public:
  Translator(const PovPlace& place, const LineFacts& facts, PovTranslation* t)
      : place_(place), facts_(facts), t_(*t) {}

  // Switch number i of the line, as it was matched against the table.
  void Switch(std::size_t i, const std::string& token, const Matched& m) {
    if (!m.row) {
      Note(token + " left out: no switch of POV-Ray 1.0 or 2.0 that POV-Ray 3.7 takes");
      return;
    }
    if (!m.fits) {
      Note(token + " left out: POV-Ray 3.7 would not understand its value");
      return;
    }
    const long number = std::strtol(m.value.c_str(), nullptr, 10);
    switch (m.row->action) {
      case PovAction::kPass:
      case PovAction::kWidth:
      case PovAction::kHeight:
      case PovAction::kNoPicture:
      case PovAction::kContinue:
      case PovAction::kDisplayOff:
      case PovAction::kAbortOnKey:
        t_.args.push_back(token);
        break;
      case PovAction::kScene:
        Scene(m);
        break;
      case PovAction::kLibrary:
        Library(token, m);
        break;
      case PovAction::kOutput:
        Output(i, token, m);
        break;
      case PovAction::kFormat:
        Format(token, m);
        break;
      case PovAction::kFormatToPpm:
        Changed(token, "+FP", m.row->why);
        Note("the picture is a PPM picture under the name the form shows");
        t_.args.push_back("+FP");
        break;
      case PovAction::kThreshold:
        Threshold(token, m);
        break;
      case PovAction::kLineStart:
      case PovAction::kRowStart:
        Start(token, "+SR", number, facts_.height, m.row->why);
        break;
      case PovAction::kColStart:
        Start(token, "+SC", number, facts_.width, m.row->why);
        break;
      case PovAction::kLineEnd:
      case PovAction::kRowEnd:
        End(token, "+ER", number, facts_.height, m.row->why);
        break;
      case PovAction::kColEnd:
        End(token, "+EC", number, facts_.width, m.row->why);
        break;
      case PovAction::kDisplay:
      case PovAction::kPause:
        DisplayOrPause(token, m);
        break;
      case PovAction::kDrop:
        Note(token + " left out: " + m.row->why);
        break;
    }
  }

 private:
  void Note(const std::string& text) { t_.notes.push_back(kPovSaid + text); }
  void Changed(const std::string& from, const std::string& to, const char* why) {
    Note(from + " is now " + to + ": " + why);
  }
  std::string HostPath(const std::string& dos) const {
    return place_.host_path ? place_.host_path(dos) : dos_host_path(dos.c_str());
  }
  std::string PicturePath(const std::string& dos, std::string* refused) const {
    return place_.picture_path ? place_.picture_path(dos, refused)
                               : pov_picture_path(dos, refused);
  }

  void Scene(const Matched& m) {
    const std::string host = HostPath(m.value);
    if (host.empty() || path_arg(host).empty()) {
      t_.error = std::string(kPovSaid) + "the scene file " + m.value + " cannot be reached.";
      return;
    }
    t_.args.push_back("+I" + path_arg(host));
    t_.scene = host;
    t_.scene_dos = m.value;
  }

  void Library(const std::string& token, const Matched& m) {
    const std::string host = HostPath(m.value);
    if (host.empty() || path_arg(host).empty()) {
      Note(token + " left out: the directory cannot be reached");
      return;
    }
    t_.args.push_back("+L" + path_arg(host));
    t_.libraries.push_back(host);
    t_.libraries_dos.push_back(m.value);
  }

  // POV-Ray takes the last +O; it writes the picture in its own directory,
  // under a name that ends in its extension (it would add one otherwise),
  // and the picture is moved to its place afterwards.
  void Output(std::size_t i, const std::string& token, const Matched& m) {
    if (i != facts_.last_output) {
      Note(token + " left out: a later +O names the picture");
      return;
    }
    if (!facts_.output_on) {
      Note(token + " left out: -F writes no picture");
      return;
    }
    std::string refused;
    const std::string host = PicturePath(m.value, &refused);
    if (!refused.empty()) {
      t_.error = std::string(kPovSaid) + "the picture " + m.value + " " + refused +
                 "; nothing is rendered.";
      return;
    }
    const std::string written =
        common::join_path(place_.picture_dir, pov_work_name(host) + extension_of(facts_.type));
    if (host.empty() || path_arg(written).empty()) {
      Note(token + " left out: its directory cannot be reached; no picture is written");
      t_.args.push_back("-F");
      return;
    }
    t_.picture = host;
    t_.picture_dos = m.value;
    t_.written = written;
    t_.args.push_back("+O" + path_arg(written));
  }

  void Format(const std::string& token, const Matched& m) {
    if (m.value.empty() || upper(m.value[0]) != 'S') {
      t_.args.push_back(token);
      return;
    }
    const std::string to = token.substr(0, 2) + "N" + m.value.substr(1);
    Changed(token, to, m.row->why);
    Note("the picture is a PNG picture under the name the form shows");
    t_.args.push_back(to);
  }

  void Threshold(const std::string& token, const Matched& m) {
    if (m.value.empty()) {
      t_.args.push_back(token);
      return;
    }
    const bool over = std::strtod(m.value.c_str(), nullptr) > 1.0;
    const std::string to = "+A0" + (over ? std::string("1.0") : m.value);
    Changed(token, to, over ? "POV-Ray 3.7 takes thresholds up to 1" : m.row->why);
    t_.args.push_back(to);
  }

  // A window's first row or column: counted from 1 in POV-Ray 3.7.
  void Start(const std::string& token, const char* key, long value, long size, const char* why) {
    if (size > 0 && value > size - 1) value = size - 1;
    // A number too large for a long came as the largest one: it stays so.
    const long first = value < std::numeric_limits<long>::max() ? value + 1 : value;
    const std::string to = std::string(key) + std::to_string(first);
    Changed(token, to, why);
    t_.args.push_back(to);
  }

  // A window's end: the last row or column counted from 1, as the old
  // switches give it, but 1 alone is a fraction to POV-Ray 3.7 (the whole
  // height), so the first row is asked for as a fraction of the size.
  void End(const std::string& token, const char* key, long value, long size, const char* why) {
    if (size > 0 && value > size) value = size;
    if (value < 1) value = 1;
    std::string to = std::string(key) + std::to_string(value);
    if (value == 1 && size > 1)
      to = std::string(key) + fraction_text(1.5 / static_cast<double>(size));
    if (to != token) Changed(token, to, why);
    t_.args.push_back(to);
  }

  // +D and +P when someone sees POV-Ray's window (display codes cleaned);
  // -D and -P when nobody would.
  void DisplayOrPause(const std::string& token, const Matched& m) {
    const bool display = m.row->action == PovAction::kDisplay;
    if (!place_.show_window) {
      const std::string to = display ? "-D" : "-P";
      Changed(token, to, m.row->why);
      t_.args.push_back(to);
      return;
    }
    if (!display) {
      t_.args.push_back(token);
      return;
    }
    const std::string to = token.substr(0, 2) + display_codes(m.value);
    if (to != token) {
      Changed(token, to, "POV-Ray 3.7 takes only letters and digits as display codes");
    }
    t_.args.push_back(to);
  }

  const PovPlace& place_;
  const LineFacts& facts_;
  PovTranslation& t_;
};

}  // namespace

PovTranslation pov_translate(const std::vector<std::string>& switches, const PovPlace& place) {
  PovTranslation t;
  std::vector<Matched> matched;
  LineFacts facts;
  facts.last_output = switches.size();
  for (std::size_t i = 0; i < switches.size(); ++i) {
    matched.push_back(match(switches[i]));
    const Matched& m = matched.back();
    if (m.row && m.fits) note_fact(m, i, &facts, &t);
  }

  Translator translator(place, facts, &t);
  for (std::size_t i = 0; i < switches.size(); ++i) translator.Switch(i, switches[i], matched[i]);

  // POV-Ray 1.0 and 2.0 show no display unless asked to; POV-Ray 3.7 does
  // (and takes a terminal for it where it has no window).
  if (!facts.display_given) t.args.push_back("-D");
  // POV-Ray works in the directory the batch file's cd gave it (POV-Ray's
  // own, C:\POV), where a scene's relative files land and where POV-Ray
  // looks first for include files.
  t.directory = without_slash(place.current_dir);
  return t;
}

}  // namespace host
