// POV-Ray 3.7 behind "POVRAY.EXE".
#include "host/povray.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "platform/backend.h"
#include "platform/dos.h"
#include "common/wholefile.h"
#include "host/programs.h"
#include "host/sandbox.h"

namespace host {

using namespace platform;

namespace {

const char* const kSaid = "POVRAY.EXE: ";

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

bool is_dir(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The prefix under which POV-Ray 3.7 is installed: <prefix>/bin/povray.
std::string install_prefix(const std::string& program) {
  char* real = program.empty() ? nullptr : realpath(program.c_str(), nullptr);
  if (!real) return "";
  const std::string prefix = common::parent_directory(common::parent_directory(real));
  std::free(real);
  return prefix;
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
  if (last == '\\' || last == '/' || last == ':' || is_dir(host)) {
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
  void Note(const std::string& text) { t_.notes.push_back(kSaid + text); }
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
      t_.error = std::string(kSaid) + "the scene file " + m.value + " cannot be reached.";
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
      t_.error = std::string(kSaid) + "the picture " + m.value + " " + refused +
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

std::string pov_install_dir(const std::string& program) {
  // <prefix>/bin/povray has its files in <prefix>/share/povray-3.7.
  std::vector<std::string> candidates;
  const std::string prefix = install_prefix(program);
  if (!prefix.empty()) candidates.push_back(common::join_path(prefix, "share/povray-3.7"));
  candidates.push_back("/usr/share/povray-3.7");
  candidates.push_back("/usr/local/share/povray-3.7");
  for (const std::string& dir : candidates) {
    if (is_dir(dir)) return dir;
  }
  return candidates.front();
}

std::string pov_include_dir(const std::string& program) {
  const std::string dir = common::join_path(pov_install_dir(program), "include");
  return is_dir(dir) ? dir : "";
}

std::string pov_conf_dir(const std::string& program) {
  // Installed under /usr, its configuration is in /etc; elsewhere in <prefix>/etc.
  const std::string prefix = install_prefix(program);
  if (prefix.empty() || prefix == "/usr") return "/etc/povray/3.7";
  return common::join_path(prefix, "etc/povray/3.7");
}

std::string pov_ini_text(const std::string& include_dir) {
  std::string text =
      "; POV-Ray settings of VEXDRAL, written anew for every render it starts.\n"
      "; POV-Ray reads this file (POVINI) instead of any other povray.ini, so a\n"
      "; render does not depend on one; the switches of the option file follow.\n";
  if (!include_dir.empty()) text += "Library_Path=\"" + include_dir + "\"\n";
  text += "Output_File_Type=T\n";
  return text;
}

namespace {

enum class Confined { kNo, kYes, kFailed };

// A host path with its links resolved; "" when it names nothing.
std::string resolved(const std::string& path) {
  char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
  if (!real) return "";
  std::string s = real;
  std::free(real);
  return s;
}

// The user's home directory, links resolved ("" when unknown).
std::string user_home() {
  const char* home = std::getenv("HOME");
  return resolved(home ? home : "");
}

// The roots of the mounted drives, links resolved, with their letters.
std::vector<std::pair<char, std::string>> drive_roots() {
  std::vector<std::pair<char, std::string>> roots;
  for (int d = 0; d < kMaxDrives; ++d) {
    const char letter = static_cast<char>('A' + d);
    const std::string root = resolved(dos_mount_root(letter));
    if (!root.empty()) roots.push_back({letter, root});
  }
  return roots;
}

// A hidden directory (".ssh", ".gnupg") on the way to a directory, below the
// deepest drive root it lies in (below "/" when it lies in none); "" when
// there is none. The directories above a drive's root (such as the home's
// own ".vexdral") do not count: they are the user's choice of drive.
std::string hidden_part(const std::string& dir) {
  std::string base = "/";
  for (const auto& [letter, root] : drive_roots()) {
    if (common::path_within(dir, root) && root.size() > base.size()) base = root;
  }
  std::size_t at = base == "/" ? 1 : base.size() + 1;
  while (at < dir.size()) {
    std::size_t end = dir.find('/', at);
    if (end == std::string::npos) end = dir.size();
    if (dir[at] == '.') return dir.substr(at, end - at);
    at = end + 1;
  }
  return "";
}

// Why a directory (links resolved) may not be opened for reading to a
// render beside the user's rules: a drive's root, the user's home or one of
// the directories above it, or a hidden directory. "" when it may.
std::string too_wide(const std::string& dir) {
  const std::string home = user_home();
  if (!home.empty() && dir == home) return "it is your home directory";
  if (!home.empty() && common::path_within(home, dir)) return "it holds your home directory";
  for (const auto& [letter, root] : drive_roots()) {
    if (dir == root) return std::string("it is the root of drive ") + letter + ":";
  }
  const std::string hidden = hidden_part(dir);
  if (!hidden.empty()) return "it lies in the hidden directory " + hidden;
  return "";
}

// What the render may read beside the user's rules, with those a pack's
// option file must not stretch them to refused: a library path that is a
// drive's root, the home or above it, or hidden, stops the render; so does a
// scene in a hidden directory. The scene's directory is read without its
// subdirectories, and not at all when it is a root or the home (the scene
// file alone is read then). "" when fine, else the message.
std::string read_needs(const PovTranslation& t, PovRenderNeeds* needs) {
  for (std::size_t i = 0; i < t.libraries.size(); ++i) {
    const std::string& library = t.libraries[i];
    const std::string real = resolved(library);
    const std::string why = real.empty() ? "" : too_wide(real);
    if (!why.empty()) {
      return std::string(kSaid) + "the library path " + t.libraries_dos[i] + " (" + real +
             ") is refused: " + why + ", and a render may not read all of it; nothing is rendered.";
    }
    if (!real.empty()) needs->read_dirs_flat.push_back(real);
  }
  if (!t.scene.empty()) {
    const std::string scene_dir = resolved(common::parent_directory(t.scene));
    const std::string hidden = scene_dir.empty() ? "" : hidden_part(scene_dir);
    if (!hidden.empty()) {
      return std::string(kSaid) + "the scene file " + t.scene_dos + " (" + t.scene +
             ") is refused: it lies in the hidden directory " + hidden + "; nothing is rendered.";
    }
    if (!scene_dir.empty() && too_wide(scene_dir).empty()) {
      needs->read_dirs_flat.push_back(scene_dir);
    }
  }
  return "";
}

// The sandbox of a render: the user's file-access policy (the user's
// povray.conf over the system's, as POV-Ray reads them) and what the render
// needs besides it. kNo when the policy restricts nothing, or when the
// kernel has no Landlock (said once); kFailed when the kernel refuses the
// rules or the render asks to read more than it may (said: nothing is
// rendered then).
Confined confine(const PovTranslation& t, const PovrayRun& run, const std::string& program,
                 const std::string& include_dir, const std::string& work_dir, bool display,
                 Sandbox* sandbox, std::string* conf) {
  const char* user_home_env = std::getenv("HOME");
  const std::string home = user_home_env ? user_home_env : "";
  const std::string conf_dir = pov_conf_dir(program);
  const std::string system_conf = common::join_path(conf_dir, "povray.conf");
  const std::string user_conf = home.empty() ? "" : home + "/.povray/3.7/povray.conf";
  const PovConfPlace place = {home, pov_install_dir(program), conf_dir, t.directory};
  const PovFilePolicy policy =
      pov_file_policy(pov_read_conf(system_conf), pov_read_conf(user_conf), place);
  *conf = policy.conf;

  PovRenderNeeds needs;
  needs.work_dir = work_dir;
  needs.read_files = {run.ini_path, t.scene, system_conf, user_conf};
  if (display) {
    const char* xauthority = std::getenv("XAUTHORITY");
    needs.read_files.push_back(xauthority && *xauthority ? std::string(xauthority)
                               : home.empty()             ? std::string()
                                                          : home + "/.Xauthority");
  }
  const std::string refused = read_needs(t, &needs);
  if (!refused.empty()) {
    say_line(refused);
    return Confined::kFailed;
  }
  if (!include_dir.empty()) needs.read_dirs.push_back(include_dir);
  const SandboxPlan plan = pov_sandbox_plan(policy, needs);
  if (plan.empty()) return Confined::kNo;

  const int abi = landlock_abi();
  if (abi <= 0) {
    if (landlock_first_miss()) {
      say_line(std::string(kSaid) + "this kernel has no Landlock: POV-Ray's file-access rules (" +
               policy.conf + ") cannot be enforced, and POV-Ray renders as it would by hand.");
    }
    return Confined::kNo;
  }
  std::string why;
  if (!sandbox->build(plan, abi, &why)) {
    say_line(std::string(kSaid) + "POV-Ray's file-access rules (" + policy.conf +
             ") cannot be enforced (" + why + "); nothing is rendered.");
    return Confined::kFailed;
  }
  return Confined::kYes;
}

constexpr const char* kRunPrefix = "run-";
constexpr const char* kStateExtension = ".pov-state";

// Removes a directory and everything in it, never following a link out.
void remove_tree_at(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* d = fdopendir(fd)) {
      while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (unlinkat(dirfd(d), e->d_name, 0) != 0 && (errno == EISDIR || errno == EPERM)) {
          remove_tree_at(dirfd(d), e->d_name);
        }
      }
      closedir(d);
    } else {
      close(fd);
    }
  }
  unlinkat(parent, name, AT_REMOVEDIR);
}

// The private directory of one render: made anew in the home's render
// directory under a name nobody can guess, locked while the render runs
// (so that pov_remove_stale_runs leaves it alone), and removed with all
// that is in it at the end. POV-Ray's temporary files go in its "tmp".
class RunDirectory {
 public:
  bool make(const std::string& render_dir) {
    std::string templ = common::join_path(render_dir, std::string(kRunPrefix) + "XXXXXX");
    if (!mkdtemp(templ.data())) return false;
    path_ = templ;
    name_ = path_.substr(path_.find_last_of('/') + 1);
    parent_ = open(render_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent_ < 0 || fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    return mkdirat(fd_, "tmp", 0700) == 0;
  }
  ~RunDirectory() {
    if (fd_ >= 0) close(fd_);
    if (parent_ >= 0 && !name_.empty()) remove_tree_at(parent_, name_.c_str());
    if (parent_ >= 0) close(parent_);
  }
  const std::string& path() const { return path_; }
  std::string tmp() const { return common::join_path(path_, "tmp"); }
  int fd() const { return fd_; }
  int parent() const { return parent_; }  // the home's render directory

 private:
  std::string path_, name_;
  int fd_ = -1;
  int parent_ = -1;
};

// Copies a regular file (never a link, a FIFO or a device) from one
// directory into a new file of another. false when there is no such file or
// it cannot be copied.
bool copy_regular(int from_dir, const std::string& from, int to_dir, const std::string& to) {
  const int in = openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  bool ok = fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  const int out = ok ? openat(to_dir, to.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)
                     : -1;
  ok = out >= 0;
  char buf[65536];
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && common::write_all(out, buf, static_cast<std::size_t>(n));
  }
  if (ok) fchmod(out, st.st_mode & 0777);
  close(in);
  if (out >= 0) close(out);
  if (!ok && out >= 0) unlinkat(to_dir, to.c_str(), 0);
  return ok;
}

// Whether a regular file (not a link) of that name is in a directory.
bool regular_at(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Whether an open directory still lies inside a drive's root.
bool still_inside(int dir, const std::string& root) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return true;  // no /proc: the directory was checked when opened
  return common::path_within(std::string(path, static_cast<std::size_t>(n)), root);
}

// Puts the finished picture in its place: renamed there when it can be,
// else copied whole beside the target and renamed over it; always through
// the directory opened at the start. false with a reason in *why.
bool place_picture(int from_dir, const std::string& from, int to_dir, const std::string& to,
                   std::string* why) {
  if (renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0) return true;
  if (errno != EXDEV) {
    *why = std::strerror(errno);
    return false;
  }
  const int in = openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    *why = std::strerror(errno);
    return false;
  }
  common::WholeFile out;
  bool ok = out.open_in(to_dir, to, to, 0644);
  char buf[65536];
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && out.write(buf, static_cast<std::size_t>(n));
  }
  const int e = errno;
  close(in);
  if (ok) ok = out.commit();
  if (!ok) {
    *why = std::strerror(ok ? errno : e);
    return false;
  }
  unlinkat(from_dir, from.c_str(), 0);
  return true;
}

// The place a picture goes: its directory, opened when the render starts.
struct PictureDestination {
  int dir = -1;
  std::string name;
  std::string root;  // the root of its drive, links resolved
  ~PictureDestination() {
    if (dir >= 0) close(dir);
  }
};

}  // namespace

void pov_remove_stale_runs(const std::string& render_dir) {
  DIR* d = opendir(render_dir.c_str());
  if (!d) return;
  const std::size_t plen = std::strlen(kRunPrefix);
  while (const dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, kRunPrefix, plen) != 0) continue;
    const int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    // A render that still runs holds its lock.
    const bool over = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    if (over) remove_tree_at(dirfd(d), e->d_name);
  }
  closedir(d);
}

bool pov_line_switches(const std::string& args, std::vector<std::string>* switches,
                       std::string* unopened) {
  for (const std::string& word : split_words(args)) {
    if (word[0] == '+' || word[0] == '-') {
      switches->push_back(word);
      continue;
    }
    std::FILE* f = dos_fopen(word.c_str(), "r");
    if (!f) {
      *unopened = word;
      return false;
    }
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    for (std::string& s : pov_option_words(text)) switches->push_back(std::move(s));
  }
  return true;
}

int run_povray(const std::string& args, const PovrayRun& run) {
  // The switches: those of each option file named, and those on the line.
  std::vector<std::string> switches;
  std::string unopened;
  if (!pov_line_switches(args, &switches, &unopened)) {
    say_line(std::string(kSaid) + "cannot open the option file " + unopened + ".");
    return 1;
  }

  const std::string program = find_program(run.program);
  if (program.empty()) {
    say_line(std::string(kSaid) + "POV-Ray 3.7 is not installed: there is no program '" +
             run.program + "' on the PATH.");
    return -1;
  }

  // The home's directory for renders, and this render's own in it.
  const std::string render_dir =
      !run.render_dir.empty()  ? run.render_dir
      : !run.ini_path.empty() ? common::join_path(common::parent_directory(run.ini_path), "render")
                              : std::string();
  if (render_dir.empty() || (mkdir(render_dir.c_str(), 0700) != 0 && errno != EEXIST) ||
      !is_dir(render_dir)) {
    say_line(std::string(kSaid) + "POV-Ray's directory " + render_dir + " cannot be made.");
    return -1;
  }
  pov_remove_stale_runs(render_dir);
  RunDirectory work;
  if (!work.make(render_dir)) {
    say_line(std::string(kSaid) + "a directory for the render cannot be made in " + render_dir +
             ": " + std::strerror(errno) + ".");
    return -1;
  }

  PovPlace place;
  place.show_window = interactive() && can_show_window();
  place.current_dir = current_host_directory();
  place.picture_dir = work.path();
  PovTranslation t = pov_translate(switches, place);
  for (const std::string& n : t.notes) say_line(n);
  if (!t.error.empty()) {
    say_line(t.error);
    return 1;
  }
  if (t.directory.empty() || !is_dir(t.directory)) {
    say_line(std::string(kSaid) + "the current directory cannot be reached; nothing is rendered.");
    return 1;
  }

  // The picture's directory, opened now, from its drive's root without
  // following a link: the picture goes there whatever its path leads to by
  // the time the render ends.
  PictureDestination dest;
  const bool has_picture = !t.picture.empty();
  if (has_picture && !run.picture_to.empty()) {
    // A band of a picture a cluster renders in parts: into its job's
    // directory, not where the form says.
    t.picture = run.picture_to;
    dest.root = common::parent_directory(run.picture_to);
    dest.name = run.picture_to.substr(dest.root.size() + (dest.root == "/" ? 0 : 1));
    dest.dir = open(dest.root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    dest.root = resolved(dest.root);
    if (dest.dir < 0) {
      say_line(std::string(kSaid) + "the directory of " + run.picture_to + " cannot be opened (" +
               std::strerror(errno) + "); nothing is rendered.");
      return 1;
    }
  } else if (has_picture) {
    dest.dir = dos_open_write_dir(t.picture_dos.c_str(), &dest.name);
    const char letter = t.picture_dos.size() >= 2 && t.picture_dos[1] == ':'
                            ? t.picture_dos[0]
                            : static_cast<char>('A' + getdisk());
    dest.root = resolved(dos_mount_root(letter));
    if (dest.dir < 0) {
      say_line(std::string(kSaid) + "the directory of the picture " + t.picture_dos +
               " cannot be opened (" + std::strerror(errno) + "); nothing is rendered.");
      return 1;
    }
  }

  const std::string include_dir = pov_include_dir(program);
  if (!run.ini_path.empty() && !common::write_file_whole(run.ini_path, pov_ini_text(include_dir))) {
    say_line(std::string(kSaid) + "cannot write the POV-Ray settings " + run.ini_path + ".");
  }

  Sandbox sandbox;
  std::string conf;
  const Confined confined =
      confine(t, run, program, include_dir, work.path(), place.show_window, &sandbox, &conf);
  if (confined == Confined::kFailed) return -1;

  // A render to be continued: POV-Ray 3.7 resumes from the state file an
  // aborted render left (kept in the home's render directory), and a
  // picture that is there already and whole is left as it is. Only a
  // regular file is taken, never what a link leads to.
  const std::string written_name = t.written.substr(t.written.find_last_of('/') + 1);
  const std::string state_name =
      written_name.substr(0, written_name.find_last_of('.')) + kStateExtension;
  if (has_picture && t.continue_trace) {
    copy_regular(dest.dir, dest.name, work.fd(), written_name);
    if (renameat(work.parent(), state_name.c_str(), work.fd(), state_name.c_str()) == 0 &&
        !regular_at(work.fd(), state_name)) {
      unlinkat(work.fd(), state_name.c_str(), 0);
    }
  }

  std::set<std::string> refused;
  ChildRun child;
  child.program = program;
  child.args = {run.program};
  child.args.insert(child.args.end(), t.args.begin(), t.args.end());
  child.directory = t.directory;
  if (confined == Confined::kYes) {
    child.before_exec = sandbox_enter;
    child.before_exec_context = sandbox.ruleset();
  }
  child.keys_interrupt = t.abort_on_key;
  child.death_signal = SIGKILL;
  if (place.show_window) {
    // POV-Ray's pause after a trace waits for a key in its display: a key in
    // our window ends it as well, and POV-Ray's word about that interrupt
    // (a "render cancel", though the picture is written) is left out. Its
    // display opens at our window's top left corner, so that the bottom of
    // the text screen, where POV-Ray asks for the key, stays in sight.
    child.key_ends_after = "Press a key or click the display to continue";
    child.quiet_after_key = "requested render cancel";
    int x = 0, y = 0;
    if (platform::window_place(&x, &y)) {
      child.environment.push_back(
          {"SDL_VIDEO_WINDOW_POS", std::to_string(x) + "," + std::to_string(y)});
    }
  }
  if (!run.ini_path.empty()) child.environment.push_back({"POVINI", run.ini_path});
  child.environment.push_back({"TMPDIR", work.tmp()});
  child.on_line = [&refused](const std::string& line) {
    if (line.find("is not permitted") == std::string::npos) return;
    const std::size_t a = line.find('\'');
    const std::size_t b = a == std::string::npos ? a : line.find('\'', a + 1);
    const std::string path =
        b == std::string::npos ? std::string("a file") : line.substr(a + 1, b - a - 1);
    const char* how = line.find("writing") != std::string::npos ? "write " : "read ";
    refused.insert(std::string(how) + path);
  };
  const ChildStatus st = run_child(child);

  // The state of a render still to be continued waits in the home.
  if (has_picture) {
    if (regular_at(work.fd(), state_name)) {
      renameat(work.fd(), state_name.c_str(), work.parent(), state_name.c_str());
    } else if (st.started) {
      unlinkat(work.parent(), state_name.c_str(), 0);
    }
  }
  if (!st.started) {
    say_line(std::string(kSaid) + "POV-Ray cannot be started: " + st.error);
    return -1;
  }

  bool placed = true;
  if (has_picture && regular_at(work.fd(), written_name)) {
    std::string why;
    if (!still_inside(dest.dir, dest.root)) {
      // The directory was moved out of its drive while POV-Ray ran.
      const std::string kept = common::join_path(render_dir, written_name);
      renameat(work.fd(), written_name.c_str(), work.parent(), written_name.c_str());
      say_line(std::string(kSaid) + "the directory of " + t.picture_dos +
               " has left its drive during the render; the picture stays as " + kept + ".");
      placed = false;
    } else if (!place_picture(work.fd(), written_name, dest.dir, dest.name, &why)) {
      const std::string kept = common::join_path(render_dir, written_name);
      renameat(work.fd(), written_name.c_str(), work.parent(), written_name.c_str());
      say_line(std::string(kSaid) + "the picture cannot be put in its place " + t.picture +
               " (" + why + "); it stays as " + kept + ".");
      placed = false;
    }
  }
  if (!t.picture.empty()) platform::dos_host_changed(common::parent_directory(t.picture));
  platform::dos_host_changed(t.directory);
  for (const std::string& r : refused) {
    say_line("POV-Ray's file-access rules (povray.conf) do not let it " + r + ".");
  }
  if (st.signal != 0) {
    say_line("POV-Ray was ended by signal " + std::to_string(st.signal) + ".");
    return 128 + st.signal;
  }
  if (st.exit_status == 1) {
    if (confined == Confined::kYes) {
      say_line("POV-Ray ran under the file-access rules of " + conf +
               ": it may read and write only where they permit.");
    }
    say_line("POV-Ray stopped with an error (exit status 1).");
  } else if (st.exit_status == 2) {
    say_line("POV-Ray was aborted (exit status 2).");
  } else if (st.exit_status != 0) {
    say_line("POV-Ray ended with exit status " + std::to_string(st.exit_status) + ".");
  }
  if (st.exit_status == 0 && !placed) return kPovPictureNotPlaced;
  return st.exit_status;
}

}  // namespace host
