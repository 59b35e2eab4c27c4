// The table of DOS names remembered across runs: its file in the home.
//
//   VEXDRAL DOS NAMES 1
//   D /real/host/directory
//   N LONGFI~1.POV 0 longfilename.pov
//   N SCENE~2.POV 20250 scene%20two.pov
//
// A "D" line opens a directory; each "N" line under it gives a DOS name, the
// day its file was first found gone (0 while it is there) and the host name.
// Directories and host names are written with bytes up to the blank, DEL and
// "%" as %XX, so a line holds no blank but its separators. The file is
// written whole; reading takes what it can and leaves out the rest.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "common/wholefile.h"
#include "platform/dos_internal.h"
#include "platform/machine_internal.h"

namespace platform::dosfs {

namespace {

constexpr const char* kHeader = "VEXDRAL DOS NAMES 1";

NameTable& table() { return machine().names.table; }

bool escaped_byte(unsigned char c) { return c <= ' ' || c == 0x7f || c == '%'; }

std::string escape(const std::string& s) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (escaped_byte(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// false for text that escape() cannot have written, or that decodes to a
// NUL byte.
bool unescape(std::string_view s, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '%') {
      if (i + 2 >= s.size()) return false;
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      const char decoded = static_cast<char>(hi * 16 + lo);
      if (decoded == '\0') return false;
      *out += decoded;
      i += 2;
    } else if (escaped_byte(c)) {
      return false;
    } else {
      *out += static_cast<char>(c);
    }
  }
  return true;
}

bool day_number(std::string_view s, uint32_t* day) {
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > UINT32_MAX) return false;
  *day = static_cast<uint32_t>(v);
  return true;
}

// A DOS name as the table may hold it: an upper-case 8.3 name.
bool table_name(std::string_view s) {
  const std::string name(s);
  return fits_83(name) && upper(name) == name;
}

bool host_name(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos;
}

// Splits a line at single blanks.
std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t blank = line.find(' ', start);
    out.push_back(line.substr(start, blank == std::string_view::npos ? blank : blank - start));
    if (blank == std::string_view::npos) return out;
    start = blank + 1;
  }
}

// Files of directories that are gone count as gone; returns whether the
// table changed.
bool age_missing_directories(NameTable& t, uint32_t today) {
  bool changed = false;
  for (auto dir = t.dirs.begin(); dir != t.dirs.end();) {
    struct stat st;
    const bool gone = stat(dir->first.c_str(), &st) != 0 ? (errno == ENOENT || errno == ENOTDIR)
                                                         : !S_ISDIR(st.st_mode);
    if (gone) {
      for (auto it = dir->second.begin(); it != dir->second.end();) {
        Remembered& r = it->second;
        if (r.missing_since == 0) {
          r.missing_since = today;
          changed = true;
        } else if (today >= r.missing_since && today - r.missing_since >= kForgetAfterDays) {
          it = dir->second.erase(it);
          changed = true;
          continue;
        }
        ++it;
      }
    }
    if (dir->second.empty()) {
      dir = t.dirs.erase(dir);
    } else {
      ++dir;
    }
  }
  return changed;
}

}  // namespace

std::string name_table_text(const NameTable& t) {
  std::vector<const std::pair<const std::string, DirNames>*> dirs;
  for (const auto& d : t.dirs) {
    if (!d.second.empty()) dirs.push_back(&d);
  }
  std::sort(dirs.begin(), dirs.end(), [](auto* a, auto* b) { return a->first < b->first; });
  std::string out = std::string(kHeader) + "\n";
  std::vector<const std::pair<const std::string, Remembered>*> names;
  for (const auto* d : dirs) {
    out += "D " + escape(d->first) + "\n";
    names.clear();
    for (const auto& n : d->second) names.push_back(&n);
    std::sort(names.begin(), names.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* n : names) {
      out += "N " + n->second.dos + " " + std::to_string(n->second.missing_since) + " " +
             escape(n->first) + "\n";
    }
  }
  return out;
}

void parse_name_table(const std::string& text, NameTable* t) {
  std::string_view rest = text;
  bool header = false;
  DirNames* dir = nullptr;
  std::unordered_set<std::string> used;  // DOS names of the directory open
  std::string decoded;
  // A last line without its line end is torn: it is left out.
  for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1)) {
    const std::string_view line = rest.substr(0, end);
    if (!header) {
      if (line != kHeader) return;
      header = true;
      continue;
    }
    const std::vector<std::string_view> f = fields(line);
    if (f.size() == 2 && f[0] == "D") {
      dir = nullptr;
      used.clear();
      if (unescape(f[1], &decoded) && !decoded.empty() && decoded[0] == '/') {
        dir = &t->dirs[decoded];
        for (const auto& n : *dir) used.insert(n.second.dos);
      }
      continue;
    }
    uint32_t day = 0;
    if (!dir || f.size() != 4 || f[0] != "N" || !table_name(f[1]) || !day_number(f[2], &day) ||
        !unescape(f[3], &decoded) || !host_name(decoded) || dir->count(decoded) != 0) {
      continue;
    }
    std::string dos(f[1]);
    if (!used.insert(dos).second) continue;  // two files cannot share a name
    (*dir)[decoded] = Remembered{std::move(dos), day, 0};
  }
}

void load_name_table(const std::string& file) {
  drop_name_table();
  NameTable& t = table();
  t.file = file;
  std::string text, error;
  if (common::read_whole_file(file, &text, &error)) {
    parse_name_table(text, &t);
  } else if (errno != ENOENT) {
    // Not a file that can be read (a FIFO, a directory, ...): the names are
    // given anew, and the table is written as a file at the next change.
    std::fprintf(stderr, "vexdral: %s: the DOS names are given anew\n", error.c_str());
  }
  if (age_missing_directories(t, name_day())) save_name_table();
}

void drop_name_table() {
  NameTable& t = table();
  const uint32_t day = t.fixed_day;
  t = NameTable{};
  t.fixed_day = day;
}

bool save_name_table() {
  NameTable& t = table();
  if (t.file.empty()) return true;
  std::string error;
  if (common::write_file_whole(t.file, name_table_text(t), &error)) return true;
  if (!t.failure_said) {
    std::fprintf(stderr, "vexdral: %s: DOS names given now may change at the next start\n",
                 error.c_str());
    t.failure_said = true;
  }
  return false;
}

}  // namespace platform::dosfs
