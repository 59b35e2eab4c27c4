// 8.3 names of host directories, their cache, and DOS wildcard matching.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

namespace {

// The first `limit` legal characters of s, upper-cased.
std::string legal_prefix(const std::string& s, std::size_t limit) {
  std::string out;
  for (unsigned char c : s) {
    if (out.size() >= limit) break;
    if (legal_char(c)) out += static_cast<char>(c);
  }
  return upper(out);
}

}  // namespace

std::vector<std::string> assign_names(const std::vector<std::string>& hosts) {
  std::vector<std::string> names(hosts.size());
  std::unordered_set<std::string> taken;
  taken.reserve(hosts.size() * 2);
  // First every name that fits keeps its own form, so that no alias can take
  // a name that a fitting entry needs. Of two case twins the first wins.
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!fits_83(hosts[i])) continue;
    std::string up = upper(hosts[i]);
    if (taken.insert(up).second) names[i] = std::move(up);
  }
  // Then the aliases BASE~N.EXT. Numbers only grow for one base and extension,
  // so the next number to try is remembered per pair.
  std::unordered_map<std::string, unsigned long> next_number;
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    if (!names[i].empty()) continue;
    std::string s = hosts[i];
    s.erase(0, s.find_first_not_of('.'));  // all of it when only dots
    const std::size_t dot = s.rfind('.');
    std::string base = legal_prefix(s.substr(0, dot), 6);
    const std::string ext = dot == std::string::npos ? "" : legal_prefix(s.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    const std::string key = base + "/" + ext;
    unsigned long n = next_number.count(key) ? next_number[key] : 1;
    for (;; ++n) {
      const std::string digits = std::to_string(n);
      // Base, "~" and the number share the 8 places of the name field.
      const std::size_t room = digits.size() < 7 ? 7 - digits.size() : 0;
      std::string candidate = base.substr(0, std::min(base.size(), room)) + "~" + digits;
      if (!ext.empty()) candidate += "." + ext;
      if (taken.insert(candidate).second) {
        names[i] = std::move(candidate);
        break;
      }
    }
    next_number[key] = n + 1;
  }
  return names;
}

const Entry* Listing::find_dos(const std::string& name) const {
  auto it = by_dos.find(upper(name));
  return it == by_dos.end() ? nullptr : &entries[it->second];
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

std::shared_ptr<Listing> read_dir(const std::string& host_dir) {
  const int dfd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return nullptr;
  DIR* dir = fdopendir(dfd);
  if (!dir) {
    close(dfd);
    return nullptr;
  }
  auto listing = std::make_shared<Listing>();
  while (dirent* d = readdir(dir)) {
    const char* n = d->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    Entry e;
    e.host = n;
    e.hidden = n[0] == '.';
    if (d->d_type == DT_DIR) {
      e.directory = true;
    } else if (d->d_type == DT_UNKNOWN || d->d_type == DT_LNK) {
      // A link counts as what it points to.
      struct stat st;
      e.directory = fstatat(dfd, n, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    listing->entries.push_back(std::move(e));
  }
  closedir(dir);
  std::sort(listing->entries.begin(), listing->entries.end(),
            [](const Entry& a, const Entry& b) { return a.host < b.host; });
  std::vector<std::string> hosts;
  hosts.reserve(listing->entries.size());
  for (const Entry& e : listing->entries) hosts.push_back(e.host);
  std::vector<std::string> names = assign_names(hosts);
  listing->by_dos.reserve(names.size() * 2);
  for (std::size_t i = 0; i < names.size(); ++i) {
    listing->entries[i].dos = std::move(names[i]);
    listing->by_dos.emplace(listing->entries[i].dos, i);
  }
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
  std::shared_ptr<const Listing> listing = read_dir(host_dir);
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
