// 8.3 names of host directories, their cache, and DOS wildcard matching.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine_internal.h"

namespace platform {
namespace dosfs {

bool legal_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string s) {
  for (char& c : s) c = upper_char(c);
  return s;
}

bool fits_83(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  std::string ext;
  if (dot != std::string::npos) {
    ext = name.substr(dot + 1);
    if (ext.empty() || ext.size() > 3 || ext.find('.') != std::string::npos) return false;
  }
  if (base.empty() || base.size() > 8) return false;
  for (unsigned char c : base) {
    if (!legal_char(c)) return false;
  }
  for (unsigned char c : ext) {
    if (!legal_char(c)) return false;
  }
  return true;
}

namespace {

// The first `limit` legal characters of s, upper-cased.
std::string legal_prefix(std::string_view s, std::size_t limit) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= limit) break;
    if (legal_char(c)) out += static_cast<char>(c);
  }
  return upper(out);
}

// A host name without its leading dots.
std::string_view undotted(const std::string& host) {
  std::string_view s = host;
  const std::size_t first = s.find_first_not_of('.');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// The extension a DOS name of the entry has: "EXE" for a program, else the
// legal part of the host name's extension.
std::string dos_extension(const Entry& e) {
  if (e.program) return "EXE";
  const std::string_view s = undotted(e.host);
  const std::size_t dot = s.rfind('.');
  return dot == std::string_view::npos ? "" : legal_prefix(s.substr(dot + 1), 3);
}

std::string_view extension_of(const std::string& dos) {
  const std::size_t dot = dos.find('.');
  return dot == std::string::npos ? std::string_view() : std::string_view(dos).substr(dot + 1);
}

// The entry's own DOS name: the host name when it fits 8.3, NAME.EXE for a
// program NAME of up to 8 legal characters; "" when it needs an alias.
std::string own_name(const Entry& e) {
  if (e.program) {
    if (e.host.size() > 8 || e.host.empty() || e.host[0] == '.') return "";
    for (unsigned char c : e.host) {
      if (!legal_char(c)) return "";
    }
    return upper(e.host) + ".EXE";
  }
  return fits_83(e.host) ? upper(e.host) : "";
}

}  // namespace

uint32_t name_day() {
  const NameTable& t = machine().names.table;
  if (t.fixed_day != 0) return t.fixed_day;
  return static_cast<uint32_t>(time(nullptr) / 86400);
}

namespace {

// One naming of a directory's entries, rule by rule. `changed` tells whether
// the remembered names differ from what they were.
class Naming {
 public:
  Naming(std::vector<Entry>& entries, DirNames& remembered, uint32_t today,
         const NamingHistory& history, uint64_t naming)
      : entries_(entries), remembered_(remembered), today_(today), history_(history),
        naming_(naming) {}

  bool run() {
    const std::size_t unnamed = keep_remembered_names();
    if (kept_ < remembered_.size()) reserve_names_of_gone_files(unnamed > 0);
    if (unnamed == 0) return changed_;
    note_names_taken();
    give_own_names();
    give_aliases();
    return changed_;
  }

 private:
  // A file that is there keeps the name remembered for it, while it is still
  // of the kind it was named for. Returns how many entries have no name yet.
  std::size_t keep_remembered_names() {
    std::size_t unnamed = 0;
    for (Entry& e : entries_) {
      e.dos.clear();
      if (!keep_remembered_name(e)) ++unnamed;
    }
    return unnamed;
  }

  bool keep_remembered_name(Entry& e) {
    auto it = remembered_.find(e.host);
    if (it == remembered_.end()) return false;
    Remembered& r = it->second;
    if (extension_of(r.dos) != dos_extension(e)) {
      remembered_.erase(it);
      changed_ = true;
      return false;
    }
    e.dos = r.dos;
    r.seen = naming_;
    ++kept_;
    if (r.missing_since != 0) {
      r.missing_since = 0;
      changed_ = true;
    }
    return true;
  }

  // A file that is gone has its name reserved for kForgetAfterDays days from
  // the first naming that found it gone; then the name is forgotten. The
  // reservations count only when some entry still needs a name. (When every
  // name remembered was kept, no file is gone and there is nothing to do.)
  void reserve_names_of_gone_files(bool needed) {
    for (auto it = remembered_.begin(); it != remembered_.end();) {
      Remembered& r = it->second;
      if (r.seen != naming_ && forgotten(r)) {
        it = remembered_.erase(it);
        changed_ = true;
        continue;
      }
      if (r.seen != naming_ && needed) reserved_.emplace(r.dos, it->first);
      ++it;
    }
  }

  // Whether a gone file's name is past its reservation (starting the count
  // when it is new).
  bool forgotten(Remembered& r) {
    if (r.missing_since == 0) {
      r.missing_since = today_;
      changed_ = true;
      return false;
    }
    return today_ >= r.missing_since && today_ - r.missing_since >= kForgetAfterDays;
  }

  void note_names_taken() {
    taken_.reserve(entries_.size() * 2);
    for (const Entry& e : entries_) {
      if (!e.dos.empty()) taken_.insert(e.dos);
    }
  }

  // Every entry that has an own name keeps it, so that no alias can take a
  // name that a fitting entry needs.
  void give_own_names() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      Entry& e = entries_[i];
      if (!e.dos.empty()) continue;
      std::string own = own_name(e);
      if (own.empty()) continue;
      if (taken_.count(own)) {
        settle_case_twins(i, own);
        continue;
      }
      take_reserved_name(own);
      taken_.insert(own);
      e.dos = std::move(own);
      owner_.emplace(e.dos, i);
    }
  }

  // Entry i's own name is taken. When an entry given it here has it (a case
  // twin), the one that held the name keeps it, else the one that came
  // first; the holder is remembered from now on. When a remembered alias has
  // it, entry i gets an alias.
  void settle_case_twins(std::size_t i, const std::string& own) {
    auto o = owner_.find(own);
    if (o == owner_.end()) return;
    const Entry& e = entries_[i];
    const Entry& other = entries_[o->second];
    const bool e_held = held(e, own);
    if (e_held || (!held(other, own) && history_.older && history_.older(e.host, other.host))) {
      entries_[o->second].dos.clear();
      entries_[i].dos = own;
      o->second = i;
    }
    Remembered& r = remembered_[entries_[o->second].host];
    if (r.dos != own) {
      r.dos = own;
      r.missing_since = 0;
      changed_ = true;
    }
    r.seen = naming_;
  }

  // Whether the entry had the name in the directory's last listing.
  bool held(const Entry& e, const std::string& name) const {
    const Entry* before = history_.previous ? history_.previous->find_host(e.host) : nullptr;
    return before && before->dos == name;
  }

  // A reservation gives way to a file that really has the name.
  void take_reserved_name(const std::string& own) {
    auto res = reserved_.find(own);
    if (res == reserved_.end()) return;
    remembered_.erase(res->second);
    reserved_.erase(res);
    changed_ = true;
  }

  // The rest get aliases BASE~N.EXT, N the lowest number free. Numbers only
  // grow for one base and extension, so the next number to try is
  // remembered per pair.
  void give_aliases() {
    std::unordered_map<std::string, unsigned long> next_number;
    for (Entry& e : entries_) {
      if (!e.dos.empty()) continue;
      const std::string_view s = undotted(e.host);
      const std::size_t dot = e.program ? std::string_view::npos : s.rfind('.');
      std::string base = legal_prefix(s.substr(0, dot), 6);
      const std::string ext = dos_extension(e);
      if (base.empty()) base.push_back('_');  // not = "_": GCC 12 sees a false overlap
      std::string pair = base;  // built apart: GCC 12 sees a false overlap in base + "/"
      pair += '/';
      pair += ext;
      unsigned long& next = next_number.try_emplace(pair, 1).first->second;
      next = free_alias(e, base, ext, next) + 1;
      remembered_[e.host] = Remembered{e.dos, 0, naming_};
      changed_ = true;
    }
  }

  // Gives the entry the first free alias numbered n or more; returns its
  // number.
  unsigned long free_alias(Entry& e, const std::string& base, const std::string& ext,
                           unsigned long n) {
    for (;; ++n) {
      const std::string digits = std::to_string(n);
      // Base, "~" and the number share the 8 places of the name field.
      const std::size_t room = digits.size() < 7 ? 7 - digits.size() : 0;
      std::string candidate = base.substr(0, std::min(base.size(), room)) + "~" + digits;
      if (!ext.empty()) candidate += "." + ext;
      if (reserved_.count(candidate) == 0 && taken_.insert(candidate).second) {
        e.dos = std::move(candidate);
        return n;
      }
    }
  }

  std::vector<Entry>& entries_;
  DirNames& remembered_;
  const uint32_t today_;
  const NamingHistory& history_;
  const uint64_t naming_;
  bool changed_ = false;
  std::size_t kept_ = 0;                                   // remembered names kept by the entries
  std::unordered_map<std::string, std::string> reserved_;  // DOS name -> host name
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::size_t> owner_;  // own name -> entry given it here
};

}  // namespace

bool assign_names(std::vector<Entry>& entries, DirNames& remembered, uint32_t today,
                  const NamingHistory& history, uint64_t naming) {
  return Naming(entries, remembered, today, history, naming).run();
}

std::vector<std::string> assign_names(const std::vector<std::string>& hosts) {
  std::vector<Entry> entries(hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) entries[i].host = hosts[i];
  DirNames remembered;
  assign_names(entries, remembered, 1);
  std::vector<std::string> names(hosts.size());
  for (std::size_t i = 0; i < hosts.size(); ++i) names[i] = std::move(entries[i].dos);
  return names;
}

namespace {

// FNV-1a over a DOS name.
std::size_t dos_hash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace

void Listing::index_dos_names() {
  std::size_t size = 16;
  while (size < entries.size() * 2) size *= 2;
  by_dos.assign(size, 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::size_t slot = dos_hash(entries[i].dos) & (size - 1);
    while (by_dos[slot] != 0) slot = (slot + 1) & (size - 1);
    by_dos[slot] = static_cast<uint32_t>(i + 1);
  }
}

const Entry* Listing::find_dos(const std::string& name) const {
  if (by_dos.empty()) return nullptr;
  const std::string key = upper(name);
  const std::size_t mask = by_dos.size() - 1;
  for (std::size_t slot = dos_hash(key) & mask; by_dos[slot] != 0; slot = (slot + 1) & mask) {
    const Entry& e = entries[by_dos[slot] - 1];
    if (e.dos == key) return &e;
  }
  return nullptr;
}

const Entry* Listing::find_host(const std::string& name) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const Entry& e, const std::string& n) { return e.host < n; });
  return it != entries.end() && it->host == name ? &*it : nullptr;
}

// --- The cache of listings. ---
//
// A listing is kept with the directory's identity and change time. The
// change time has the coarse grain of the kernel's clock, so a listing read
// within a moment of the last change may miss a change made in the same tick:
// such a listing is used once and read again the next time.

namespace {

using Cached = CachedListing;

constexpr std::size_t kCacheDirs = 32;
constexpr int64_t kSettleNs = 200'000'000;  // far more than a clock tick

// The part of the machine the cache lives in.
NameCache& name_cache = machine().names;

std::unordered_map<std::string, Cached>& cache() { return name_cache.dirs; }

int64_t ns_of(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }
bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The key of a directory in the name table: its real path, so that every
// way to it gives the same names.
std::string table_key(const std::string& host_dir) {
  char* real = realpath(host_dir.c_str(), nullptr);
  if (!real) return host_dir;
  std::string key = real;
  free(real);
  return key;
}

// When a file came into being, in nanoseconds; -1 when the file system does
// not tell.
int64_t born(const std::string& path) {
  if (name_cache.birth_time) return name_cache.birth_time(path);
  struct statx sx;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) != 0 ||
      (sx.stx_mask & STATX_BTIME) == 0) {
    return -1;
  }
  return static_cast<int64_t>(sx.stx_btime.tv_sec) * 1'000'000'000 + sx.stx_btime.tv_nsec;
}

// The names of a directory as they are read, in one buffer, and then in the
// order of a listing: bytewise. A listing's entries are made once, in that
// order. Each name's sort key is the 16 bytes that follow the beginning all
// the names share (zeros past the name's end: no name holds a zero byte), so
// that nearly every comparison is one of two numbers held in the array being
// sorted, and only names alike in all of those bytes are compared further,
// from there on.
class DirectoryNames {
 public:
  void add(const char* name, unsigned char type) {
    const std::size_t size = std::strlen(name);
    names_.push_back({{0, 0}, text_.size(), static_cast<uint32_t>(size), type});
    text_.append(name, size);
  }

  // Visits the names in order, each with its d_type.
  template <typename Visit>
  void in_order(Visit visit) {
    sort();
    for (const Name& n : names_) visit(view(n), n.type);
  }
  std::size_t size() const { return names_.size(); }

 private:
  struct Name {
    uint64_t key[2];
    std::size_t at;  // in text_
    uint32_t size;   // a name has 255 bytes at most
    unsigned char type;
  };

  std::string_view view(const Name& n) const {
    return std::string_view(text_).substr(n.at, n.size);
  }

  void sort() {
    if (names_.empty()) return;
    const std::string_view first = view(names_[0]);
    std::size_t shared = first.size();
    for (const Name& n : names_) {
      const std::string_view v = view(n);
      std::size_t i = 0;
      while (i < shared && i < v.size() && v[i] == first[i]) ++i;
      shared = i;
    }
    for (Name& n : names_) {
      unsigned char bytes[16] = {};
      const std::string_view rest = view(n).substr(shared);
      std::memcpy(bytes, rest.data(), std::min(rest.size(), sizeof bytes));
      for (int w = 0; w < 2; ++w) {
        uint64_t k = 0;
        for (int b = 0; b < 8; ++b) k = (k << 8) | bytes[w * 8 + b];
        n.key[w] = k;
      }
    }
    const std::size_t beyond = shared + 16;
    std::sort(names_.begin(), names_.end(), [this, beyond](const Name& a, const Name& b) {
      if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
      if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
      const std::string_view va = view(a), vb = view(b);
      return va.substr(std::min(beyond, va.size())) < vb.substr(std::min(beyond, vb.size()));
    });
  }

  std::string text_;
  std::vector<Name> names_;
};

std::shared_ptr<Listing> read_dir(const std::string& host_dir, const Listing* previous) {
  const int dfd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return nullptr;
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    close(dfd);
    return nullptr;
  }
  DirectoryNames names;
  while (dirent* d = readdir(dir)) {
    const char* n = d->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    // What a whole-file write has not yet renamed into place is no file yet.
    if (std::strncmp(n, common::kLeftoverPrefix, std::strlen(common::kLeftoverPrefix)) == 0) continue;
    names.add(n, d->d_type);
  }
  auto listing = std::make_shared<Listing>();
  listing->entries.reserve(names.size());
  names.in_order([&](std::string_view n, unsigned char type) {
    Entry& e = listing->entries.emplace_back();
    e.host = n;
    e.hidden = n[0] == '.';
    bool regular = type == DT_REG;
    if (type == DT_DIR) {
      e.directory = true;
    } else if (type == DT_UNKNOWN || type == DT_LNK) {
      // A link counts as what it points to.
      struct stat st;
      const bool known = fstatat(dfd, e.host.c_str(), &st, 0) == 0;
      e.directory = known && S_ISDIR(st.st_mode);
      regular = known && S_ISREG(st.st_mode);
    }
    // A file we may execute whose name has no extension is a program.
    if (regular && !undotted(e.host).empty() && undotted(e.host).find('.') == std::string_view::npos) {
      e.program = faccessat(dfd, e.host.c_str(), X_OK, 0) == 0;
    }
  });
  closedir(dir);
  NamingHistory history;
  history.previous = previous;
  history.older = [&host_dir](const std::string& a, const std::string& b) {
    const int64_t born_a = born(join(host_dir, a));
    const int64_t born_b = born(join(host_dir, b));
    return born_a >= 0 && born_b >= 0 && born_a < born_b;
  };
  NameTable& table = name_cache.table;
  if (assign_names(listing->entries, remembered_names(host_dir), name_day(), history,
                   ++table.namings)) {
    save_name_table();
  }
  listing->index_dos_names();
  return listing;
}

}  // namespace

std::shared_ptr<const Listing> list_dir(const std::string& host_dir) {
  struct stat st;
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    cache().erase(host_dir);
    return nullptr;
  }
  auto& c = cache();
  auto it = c.find(host_dir);
  if (it != c.end()) {
    Cached& k = it->second;
    if (k.settled && k.dev == st.st_dev && k.ino == st.st_ino && same_time(k.mtime, st.st_mtim) &&
        same_time(k.ctime, st.st_ctim) && k.size == st.st_size) {
      k.last_use = ++name_cache.use_counter;
      return k.listing;
    }
  }
  timespec read_at{};
  clock_gettime(CLOCK_REALTIME, &read_at);
  const Listing* previous = it != c.end() ? it->second.listing.get() : nullptr;
  std::shared_ptr<const Listing> listing = read_dir(host_dir, previous);
  if (!listing) {
    c.erase(host_dir);
    return nullptr;
  }
  if (c.size() >= kCacheDirs && c.find(host_dir) == c.end()) {
    auto oldest = std::min_element(c.begin(), c.end(), [](const auto& a, const auto& b) {
      return a.second.last_use < b.second.last_use;
    });
    c.erase(oldest);
  }
  Cached& k = c[host_dir];
  k.listing = listing;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  k.mtime = st.st_mtim;
  k.ctime = st.st_ctim;
  k.size = st.st_size;
  const int64_t last_change = std::max(ns_of(st.st_mtim), ns_of(st.st_ctim));
  k.settled = ns_of(read_at) - last_change > kSettleNs;
  k.last_use = ++name_cache.use_counter;
  return listing;
}

void invalidate(const std::string& host_dir) { cache().erase(host_dir); }
void invalidate_all() { cache().clear(); }

DirNames& remembered_names(const std::string& host_dir) {
  return name_cache.table.dirs[table_key(host_dir)];
}

}  // namespace dosfs

std::vector<DosName> dos_names(const std::string& host_dir) {
  std::vector<DosName> out;
  auto listing = dosfs::list_dir(host_dir);
  if (!listing) return out;
  out.reserve(listing->entries.size());
  for (const dosfs::Entry& e : listing->entries) out.push_back(DosName{e.host, e.dos, e.directory});
  return out;
}

// --- Wildcards. ---
//
// A mask and a name are each spread over the 11 places of an 8 + 3 field,
// blank-padded; "*" fills the rest of its field with "?"; "?" matches any
// character or a blank.

namespace {

using dosfs::legal_char;
using dosfs::upper_char;

bool to_fields(const char* s, char out[11], bool mask) {
  std::memset(out, ' ', 11);
  if (std::strcmp(s, ".") == 0 || std::strcmp(s, "..") == 0) {
    std::memcpy(out, s, std::strlen(s));
    return true;
  }
  if (*s == '\0') return false;
  auto allowed = [mask](unsigned char c) { return legal_char(c) || (mask && (c == '?' || c == '*')); };
  int pos = 0;
  const char* p = s;
  for (; *p && *p != '.'; ++p) {
    if (!allowed(static_cast<unsigned char>(*p))) return false;
    if (mask && *p == '*') {
      while (pos < 8) out[pos++] = '?';
    } else if (pos < 8) {
      out[pos++] = upper_char(*p);
    }
  }
  if (*p == '.') {
    pos = 8;
    for (++p; *p; ++p) {
      if (*p == '.' || !allowed(static_cast<unsigned char>(*p))) return false;
      if (mask && *p == '*') {
        while (pos < 11) out[pos++] = '?';
      } else if (pos < 11) {
        out[pos++] = upper_char(*p);
      }
    }
  }
  return true;
}

}  // namespace

namespace dosfs {
bool mask_fields(const char* mask, char out[11]) { return to_fields(mask, out, true); }
bool fields_match(const char mask[11], const char* name83) {
  char name[11];
  if (!to_fields(name83, name, false)) return false;
  for (int i = 0; i < 11; ++i) {
    if (mask[i] != '?' && mask[i] != name[i]) return false;
  }
  return true;
}
}  // namespace dosfs

bool dos_wildcard_match(const char* mask, const char* name83) {
  if (!mask || !name83) return false;
  char m[11];
  if (!to_fields(mask, m, true)) return false;
  return dosfs::fields_match(m, name83);
}

}  // namespace platform
