// DOS drives, directories, path lookup and directory search over the host.
//
// Each drive is a host directory (its mount). A DOS path is resolved one
// component at a time against the 8.3 names of the host directory it stands
// in; "." and ".." are taken on the list of components, never handed to the
// host, so no DOS path can leave the mount of its drive.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sstream>

#include "platform/backend.h"
#include "common/wholefile.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine_internal.h"

namespace platform {

namespace {

using dosfs::join;
using dosfs::upper;

constexpr std::size_t kMaxCurDir = kMaxCurrentDirectory;

using dosfs::Drive;
using dosfs::Search;

// The part of the machine every call here works on.
DosState& dos = machine().dos;

bool mounted(const DosState& s, int d) {
  return d >= 0 && d < kMaxDrives && !s.drives[d].root.empty();
}
bool mounted(int d) { return mounted(dos, d); }

int start_drive(const DosState& s) {
  if (mounted(s, 2)) return 2;
  for (int d = 0; d < kMaxDrives; ++d) {
    if (mounted(s, d)) return d;
  }
  return 2;
}

// A host path written with single slashes, no "." components, no trailing
// slash (except the root). ".." is kept: it is the host's business.
std::string tidy(const std::string& path) {
  std::string out;
  std::size_t i = 0;
  const bool absolute = !path.empty() && path[0] == '/';
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    const std::string part = path.substr(i, j - i);
    if (!part.empty() && part != ".") {
      if (!out.empty() || absolute) out += "/";
      out += part;
    }
    i = j + 1;
  }
  if (out.empty()) return absolute ? "/" : ".";
  return out;
}

std::string host_of(const Drive& drive, const std::vector<std::string>& parts) {
  std::string path = drive.root;
  for (const std::string& p : parts) path = join(path, p);
  return path;
}

std::string dos_dir_text(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) {
    if (!s.empty()) s += '\\';
    s += p;
  }
  return s;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// A name that may be given to a new file: no wildcard, drive mark or other
// character that no DOS name can hold.
bool new_name_ok(const std::string& name) {
  for (unsigned char c : name) {
    if (c < 0x20 || std::strchr("\"*:<>?|", c)) return false;
  }
  return true;
}

// A DOS path resolved to its drive and host components.
struct Resolved {
  int drive = -1;
  std::vector<std::string> host;
  std::vector<std::string> dos;
  bool exists = true;  // false: the last part is missing and kept as given
  bool directory = true;
  bool climbed = false;  // a ".." tried to go above the drive's root
};

// Resolves a DOS path. With allow_missing_last, a last part that does not
// exist is kept as given (a file to create); any other missing part fails.
bool resolve(const char* path, bool allow_missing_last, Resolved* out) {
  if (!path) return false;
  Resolved r;
  const char* rest = path;
  if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
    r.drive = dosfs::upper_char(path[0]) - 'A';
    rest = path + 2;
  } else {
    r.drive = dos.current;
  }
  if (!mounted(r.drive)) return false;
  const Drive& drive = dos.drives[r.drive];
  if (is_separator(*rest)) {
    ++rest;
  } else {
    r.host = drive.cwd_host;
    r.dos = drive.cwd_dos;
  }
  std::vector<std::string> parts;
  for (const char* p = rest; *p;) {
    const char* q = p;
    while (*q && !is_separator(*q)) ++q;
    if (q > p) parts.emplace_back(p, q);
    p = *q ? q + 1 : q;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // DOS ignores blanks and dots at the end of a name ("FILE.TXT. " is
    // FILE.TXT), but ".." with blanks after it is still "..".
    std::string part = parts[i];
    part.erase(part.find_last_not_of(' ') + 1);
    const bool last = i + 1 == parts.size();
    r.directory = true;
    r.exists = true;
    if (part == ".") continue;
    if (part == "..") {
      if (r.host.empty()) {
        r.climbed = true;  // DOS stays at the root, where the writer did not mean
      } else {
        r.host.pop_back();
        r.dos.pop_back();
      }
      continue;
    }
    part.erase(part.find_last_not_of(". ") + 1);
    if (part.empty()) return false;  // "...", ". ."
    auto listing = dosfs::list_dir(host_of(drive, r.host));
    if (!listing) return false;
    const dosfs::Entry* e = listing->find_dos(part);
    if (e) {
      if (!last && !e->directory) return false;
      r.host.push_back(e->host);
      r.dos.push_back(e->dos);
      r.directory = e->directory;
    } else if (last && allow_missing_last && new_name_ok(part)) {
      r.host.push_back(part);
      r.dos.push_back(upper(part));
      r.exists = false;
      r.directory = false;
    } else {
      return false;
    }
  }
  *out = std::move(r);
  return true;
}

bool is_host_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// --- Directory searches, kept by handle so ffblk stays a plain struct. ---

constexpr std::size_t kMaxSearches = 64;  // searches given up by their callers

// The packed DOS time and date of a host time (local time); times before
// 1980 or after 2107 are held at the ends of what DOS can show.
void dos_stamp(time_t t, uint16_t* time, uint16_t* date) {
  tm lt{};
  if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
    *time = 0;
    *date = static_cast<uint16_t>((1 << 5) | 1);
  } else if (lt.tm_year > 207) {
    *time = static_cast<uint16_t>((23 << 11) | (59 << 5) | 29);
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
  } else {
    *time = static_cast<uint16_t>((lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec / 2));
    *date = static_cast<uint16_t>(((lt.tm_year - 80) << 9) | ((lt.tm_mon + 1) << 5) | lt.tm_mday);
  }
}

// Whether we may not write a file: no write bit at all, or none for us.
bool read_only(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return true;
  if (st.st_uid == geteuid()) return (st.st_mode & S_IWUSR) == 0;
  return access(path.c_str(), W_OK) != 0;
}

void fill(ffblk* ff, const std::string& host_path, const std::string& name, bool directory,
          bool hidden, const struct stat& st) {
  std::memset(ff->ff_reserved, 0, sizeof ff->ff_reserved);
  int attrib = 0;
  if (directory) {
    attrib = FA_DIREC;
    ff->ff_fsize = 0;
  } else {
    attrib = FA_ARCH;
    if (read_only(host_path, st)) attrib |= FA_RDONLY;
    ff->ff_fsize = st.st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st.st_size);
  }
  if (hidden) attrib |= FA_HIDDEN;
  ff->ff_attrib = static_cast<char>(attrib);
  dos_stamp(st.st_mtime, &ff->ff_ftime, &ff->ff_fdate);
  const std::size_t n = std::min(name.size(), sizeof ff->ff_name - 1);
  std::memcpy(ff->ff_name, name.data(), n);
  ff->ff_name[n] = '\0';
}

// Finds the next entry of a search; ends the search when none is left.
int step(int handle, ffblk* ff) {
  auto it = dos.searches.find(handle);
  if (it == dos.searches.end()) {
    ff->ff_handle = -1;
    errno = ENOENT;
    return -1;
  }
  Search& s = it->second;
  while (s.dots > 0) {
    const char* name = s.dots == 2 ? "." : "..";
    --s.dots;
    struct stat st;
    const std::string path = name[1] ? dosfs::parent_of(s.dir) : s.dir;
    if (dosfs::fields_match(s.mask, name) && stat(path.c_str(), &st) == 0) {
      fill(ff, path, name, true, false, st);
      ff->ff_handle = handle;
      return 0;
    }
  }
  const auto& entries = s.listing->entries;
  while (s.next < entries.size()) {
    const dosfs::Entry& e = entries[s.next++];
    if (e.directory && !(s.attrib & FA_DIREC)) continue;
    if (e.hidden && !(s.attrib & FA_HIDDEN)) continue;
    if (!dosfs::fields_match(s.mask, e.dos.c_str())) continue;
    const std::string path = join(s.dir, e.host);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
    fill(ff, path, e.dos, e.directory, e.hidden, st);
    ff->ff_handle = handle;
    return 0;
  }
  dos.searches.erase(it);
  ff->ff_handle = -1;
  errno = ENOENT;
  return -1;
}

}  // namespace

// --- Mount table. ---

// A mount table is a few lines; anything much larger is no mount table.
constexpr std::size_t kLongestTable = 1 << 20;

bool dos_mount_table(const std::string& home, std::vector<std::string>* refused) {
  dos_unmount_all();
  const std::string table = join(home, "mounts");
  std::string text;
  if (!common::read_whole_file(table, &text, nullptr, kLongestTable)) return false;
  dosfs::load_name_table(join(home, "names"));
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A "#" at the start of a line or after a blank starts a comment.
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.erase(i);
        break;
      }
    }
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    line.erase(0, b);
    line.erase(line.find_last_not_of(" \t") + 1);
    if (line.size() < 3 || line[1] != ':') continue;
    const char letter = dosfs::upper_char(line[0]);
    if (letter < 'A' || letter >= 'A' + kMaxDrives) continue;
    std::string dir = line.substr(2);
    dir.erase(0, dir.find_first_not_of(" \t"));
    if (dir.empty()) continue;
    if (dir[0] != '/') dir = join(home, dir);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      if (refused) {
        refused->push_back(std::string("drive ") + letter + ": is left out: " + dir +
                           " is not a directory (" + table + ")");
      }
      continue;
    }
    dos_mount(letter, dir);
  }
  dos.restart();
  return true;
}

void dos_mount(char letter, const std::string& host_dir) {
  const char up = dosfs::upper_char(letter);
  if (up < 'A' || up >= 'A' + kMaxDrives) return;
  Drive& d = dos.drives[up - 'A'];
  d = Drive{};
  if (!host_dir.empty()) {
    std::string root = host_dir;
    if (root[0] != '/') {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd)) root = join(cwd, root);
    }
    d.root = tidy(root);
  }
  if (!mounted(dos.current)) dos.current = start_drive(dos);
}

void dos_unmount_all() {
  for (Drive& d : dos.drives) d = Drive{};
  dos.current = start_drive(dos);
  dosfs::invalidate_all();
  dosfs::drop_name_table();
}

std::string dos_mount_root(char letter) {
  const char up = dosfs::upper_char(letter);
  if (up < 'A' || up >= 'A' + kMaxDrives) return "";
  return dos.drives[up - 'A'].root;
}

std::string dos_mount_root_of(const char* path) {
  const bool named = path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  return dos_mount_root(named ? path[0] : static_cast<char>('A' + dos.current));
}

void DosState::restart() {
  for (Drive& d : drives) {
    d.cwd_host.clear();
    d.cwd_dos.clear();
  }
  current = start_drive(*this);
}

// --- Drives and directories. ---

int getdisk() { return dos.current; }

int setdisk(int drive) {
  if (mounted(drive)) dos.current = drive;
  return dos_logical_drives();
}

int dos_logical_drives() {
  int highest = 0;
  for (int d = 0; d < kMaxDrives; ++d) {
    if (mounted(d)) highest = d + 1;
  }
  return std::max(5, highest);
}

int getcurdir(int drive, char* directory) {
  const int d = drive == 0 ? dos.current : drive - 1;
  if (!directory || !mounted(d)) return -1;
  const std::string text = dos_dir_text(dos.drives[d].cwd_dos);
  const std::size_t n = std::min(text.size(), kMaxCurDir);
  std::memcpy(directory, text.data(), n);
  directory[n] = '\0';
  return 0;
}

char* dos_getcwd(char* buf, int buflen) {
  if (!buf || buflen <= 0) return nullptr;
  std::string text = std::string(1, static_cast<char>('A' + dos.current)) + ":\\";
  if (mounted(dos.current)) text += dos_dir_text(dos.drives[dos.current].cwd_dos);
  if (text.size() + 1 > static_cast<std::size_t>(buflen)) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return buf;
}

int dos_chdir(const char* path) {
  if (path && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && !path[2]) {
    if (mounted(dosfs::upper_char(path[0]) - 'A')) return 0;  // a drive alone changes nothing
    errno = ENOENT;
    return -1;
  }
  Resolved r;
  if (!path || !*path || !resolve(path, false, &r) || !r.directory) {
    errno = ENOENT;
    return -1;
  }
  Drive& drive = dos.drives[r.drive];
  if (dos_dir_text(r.dos).size() > kMaxCurDir || !is_host_dir(host_of(drive, r.host))) {
    errno = ENOENT;
    return -1;
  }
  drive.cwd_host = std::move(r.host);
  drive.cwd_dos = std::move(r.dos);
  return 0;
}

// --- Names. ---

std::string dos_host_path(const char* path) {
  Resolved r;
  if (!path || !*path || !resolve(path, true, &r)) return "";
  return host_of(dos.drives[r.drive], r.host);
}

std::string dos_existing_host_path(const char* path) {
  Resolved r;
  if (!path || !*path || !resolve(path, true, &r) || r.climbed) return "";
  const Drive& drive = dos.drives[r.drive];
  const std::string host = host_of(drive, r.host);
  const std::string real = dosfs::real_path(host);
  const std::string root = dosfs::real_path(drive.root);
  return !real.empty() && common::path_within(real, root) ? host : "";
}

namespace {

// The drive whose root holds the host path, the innermost where roots nest,
// with that root; -1 when none does. With `real`, the roots as the host
// resolves them.
int drive_holding(const std::string& path, bool real, std::string* root_out) {
  int best = -1;
  for (int d = 0; d < kMaxDrives; ++d) {
    if (!mounted(d)) continue;
    const std::string root = real ? dosfs::real_path(dos.drives[d].root) : dos.drives[d].root;
    if (root.empty() || !common::path_within(path, root)) continue;
    if (best < 0 || root.size() > root_out->size()) {
      best = d;
      *root_out = root;
    }
  }
  return best;
}

// The DOS path of a host path below a drive's root, through the names of
// its directories: a last part that is not there (a file to make) keeps its
// host name in upper case. "" when a part climbs or a directory is missing.
std::string dos_path_below(int drive, const std::string& root, const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t i = root.size(); i < path.size();) {
    std::size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    if (j > i) parts.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  std::string dir = root;
  std::string out = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") return "";
    auto listing = dosfs::list_dir(dir);
    const dosfs::Entry* e = listing ? listing->find_host(parts[i]) : nullptr;
    if (!e && i + 1 < parts.size()) return "";
    if (i > 0) out += '\\';
    out += e ? e->dos : upper(parts[i]);
    dir = join(dir, parts[i]);
  }
  return out;
}

}  // namespace

std::string dos_path_of_host(const std::string& host) {
  if (host.empty()) return "";
  std::string path = host;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return "";
    path = join(cwd, path);
  }
  // Lexically first; a path through a link is tried again with both sides
  // resolved by the host.
  const std::string candidates[2] = {tidy(path), dosfs::real_path(path)};
  for (int pass = 0; pass < 2; ++pass) {
    const std::string& p = candidates[pass];
    if (p.empty()) continue;
    std::string root;
    const int drive = drive_holding(p, pass == 1, &root);
    if (drive < 0) continue;
    std::string out = dos_path_below(drive, root, p);
    if (!out.empty()) return out;
  }
  return "";
}

// --- Directory search. ---

namespace {

// Starts a search: the host directory of the path, its listing, the mask and
// the attributes. False (errno ENOENT) when the directory cannot be searched.
bool open_search(const char* pathmask, int attrib, Search* s) {
  const std::string pm = pathmask;
  std::size_t split = pm.find_last_of("\\/");
  std::string dir_part;
  std::string mask;
  if (split != std::string::npos) {
    dir_part = pm.substr(0, split + 1);  // "C:\POV\" or "\"; the last "\" is harmless
    mask = pm.substr(split + 1);
  } else if (pm.size() >= 2 && pm[1] == ':') {
    dir_part = pm.substr(0, 2);
    mask = pm.substr(2);
  } else {
    mask = pm;
  }
  // (Appended, not assigned: GCC 12 warns falsely of an overlap for = ".".)
  if (dir_part.empty()) dir_part.push_back('.');
  Resolved r;
  if (!resolve(dir_part.c_str(), false, &r) || !r.directory || !dosfs::mask_fields(mask.c_str(), s->mask)) {
    errno = ENOENT;
    return false;
  }
  s->dir = host_of(dos.drives[r.drive], r.host);
  s->listing = dosfs::list_dir(s->dir);
  if (!s->listing) {
    // A directory that cannot be read (no read permission) still has "."
    // and "..", so the way out of it stays there.
    static const auto kNothing = std::make_shared<const dosfs::Listing>();
    s->listing = kNothing;
  }
  s->attrib = attrib;
  s->dots = !r.host.empty() && (attrib & FA_DIREC) ? 2 : 0;
  return true;
}

}  // namespace

int dos_findfirst(const char* pathmask, ffblk* ff, int attrib) {
  if (!pathmask || !ff) return -1;
  ff->ff_handle = -1;
  Search s;
  if (!open_search(pathmask, attrib, &s)) return -1;
  while (dos.searches.size() >= kMaxSearches) dos.searches.erase(dos.searches.begin());
  const int handle = dos.next_handle;
  dos.next_handle = dos.next_handle == INT_MAX ? 1 : dos.next_handle + 1;
  dos.searches.emplace(handle, std::move(s));
  return step(handle, ff);
}

bool dos_find_names(const char* pathmask, int attrib,
                    const std::function<bool(const char* name, bool directory)>& each) {
  Search s;
  if (!pathmask || !open_search(pathmask, attrib, &s)) return false;
  for (const char* name : {".", ".."}) {
    if (s.dots == 0) break;
    --s.dots;
    const std::string path = name[1] ? dosfs::parent_of(s.dir) : s.dir;
    if (dosfs::fields_match(s.mask, name) && access(path.c_str(), F_OK) == 0 && !each(name, true))
      return true;
  }
  for (const dosfs::Entry& e : s.listing->entries) {
    if (e.directory && !(attrib & FA_DIREC)) continue;
    if (e.hidden && !(attrib & FA_HIDDEN)) continue;
    if (!dosfs::fields_match(s.mask, e.dos.c_str())) continue;
    if (!each(e.dos.c_str(), e.directory)) break;
  }
  return true;
}

int dos_findnext(ffblk* ff) {
  if (!ff) return -1;
  return step(ff->ff_handle, ff);
}

// --- Files. ---

int dos_remove(const char* path) {
  Resolved r;
  if (!path || !*path || !resolve(path, false, &r) || r.host.empty() || r.directory) {
    errno = ENOENT;
    return -1;
  }
  const std::string host = host_of(dos.drives[r.drive], r.host);
  const int rc = unlink(host.c_str());
  dosfs::invalidate(dosfs::parent_of(host));
  return rc == 0 ? 0 : -1;
}

int dos_mkdir(const char* path) {
  Resolved r;
  if (!path || !*path || !resolve(path, true, &r) || r.host.empty()) {
    errno = ENOENT;
    return -1;
  }
  if (r.exists) {
    errno = EEXIST;
    return -1;
  }
  const std::string host = host_of(dos.drives[r.drive], r.host);
  const int rc = mkdir(host.c_str(), 0777);
  dosfs::invalidate(dosfs::parent_of(host));
  return rc == 0 ? 0 : -1;
}

// --- Clock and process. ---

void gettime(dostime* t) {
  if (!t) return;
  uint64_t ms = 0;
  if (Backend* b = backend()) {
    ms = b->time_of_day_ms();
  } else {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm lt{};
    localtime_r(&now.tv_sec, &lt);
    ms = ((static_cast<uint64_t>(lt.tm_hour) * 60 + lt.tm_min) * 60 + lt.tm_sec) * 1000 +
         static_cast<uint64_t>(now.tv_nsec / 1'000'000);
  }
  ms %= 24ULL * 3600 * 1000;
  t->ti_hour = static_cast<unsigned char>(ms / 3'600'000);
  t->ti_min = static_cast<unsigned char>(ms / 60'000 % 60);
  t->ti_sec = static_cast<unsigned char>(ms / 1000 % 60);
  t->ti_hund = static_cast<unsigned char>(ms % 1000 / 10);
}

void delay(unsigned milliseconds) {
  Backend* b = backend();
  if (!b) return;
  // The end of a delay is a deadline: a poll right after it looks before it
  // waits.
  wake_at(b->now_ms() + milliseconds);
  b->sleep(milliseconds);
}

void dos_exit(int status) { throw ExitRequest{status}; }

}  // namespace platform
