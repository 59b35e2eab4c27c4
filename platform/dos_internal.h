// Pieces the DOS file services share among their source files: the 8.3 names
// of a host directory (cached), the table of names remembered across runs,
// and small path helpers. Not for the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/wholefile.h"

namespace platform::dosfs {

// One entry of a host directory as DOS sees it.
struct Entry {
  std::string host;  // the host name
  std::string dos;   // its 8.3 name, upper case
  bool directory = false;
  bool hidden = false;   // host name starts with "."
  bool program = false;  // a file we may execute whose name has no extension
};

// A host directory's entries, sorted bytewise by host name.
struct Listing {
  std::vector<Entry> entries;
  // DOS name -> entry: open addressing over the entries' own names, so the
  // index holds no copy of a name and no node per entry.
  std::vector<uint32_t> by_dos;  // entry index + 1; 0 for a free slot
  void index_dos_names();
  // The entry of a DOS name (any case), or nullptr.
  const Entry* find_dos(const std::string& name) const;
  // The entry of a host name (exact), or nullptr.
  const Entry* find_host(const std::string& name) const;
};

// The listing of a host directory, from the cache while the directory is
// unchanged. nullptr when it cannot be read.
std::shared_ptr<const Listing> list_dir(const std::string& host_dir);
// Forget the cached listing of a directory (after we changed it ourselves).
void invalidate(const std::string& host_dir);
void invalidate_all();

// --- Names remembered across runs. ---
//
// A host name that fits 8.3 is its own DOS name; so is NAME.EXE for a
// program NAME. Every other entry gets an alias BASE~N.EXT, N the lowest
// number free in its directory, and the alias is remembered in the name
// table, kept in the home: from then on it names that file (known by its
// name in its directory) for as long as the file is there, whatever comes
// and goes beside it. A file found gone keeps its alias reserved, so that no
// other file is handed it, for kForgetAfterDays days; if it comes back
// meanwhile it has its alias again. After that the alias is forgotten and
// its number free. A file that really has the name of a reserved alias takes
// it (the reservation gives way). Of two files whose own names differ only in
// case the one that held the name keeps it (the one that came first when
// that is not known; the first in host-name order when that is not known
// either), and from then on the holder is remembered too. A file
// that becomes a program or stops being one (its mode changed) is named
// anew, as its extension changes.

constexpr uint32_t kForgetAfterDays = 30;

struct Remembered {
  std::string dos;
  uint32_t missing_since = 0;  // day the file was first found gone; 0 while it is there
  uint64_t seen = 0;           // the naming that last found it (not kept on disk)
};
// The names remembered in one directory, by host name.
using DirNames = std::unordered_map<std::string, Remembered>;

struct NameTable {
  std::string file;  // host path of the table; "" keeps it in memory only
  std::unordered_map<std::string, DirNames> dirs;  // real host directory -> its names
  uint64_t namings = 0;    // counter for Remembered::seen
  uint32_t fixed_day = 0;  // the day number to use instead of the clock (tests); 0: the clock
  bool failure_said = false;
};

// Today as a day number (days since 1970).
uint32_t name_day();

// What is known of a directory's past when two files want one name.
struct NamingHistory {
  const Listing* previous = nullptr;  // the last listing of the directory
  // Whether host file a came into the directory before host file b (false
  // when unknown).
  std::function<bool(const std::string& a, const std::string& b)> older;
};

// Names the entries of a directory, sorted bytewise by host name: sets each
// Entry::dos from the names remembered for the directory, remembering new
// aliases and files found gone. Returns whether `remembered` changed.
bool assign_names(std::vector<Entry>& entries, DirNames& remembered, uint32_t today,
                  const NamingHistory& history = {}, uint64_t naming = 1);
// The DOS names of host names (files, no programs) sorted bytewise, index for
// index, with nothing remembered.
std::vector<std::string> assign_names(const std::vector<std::string>& sorted_hosts);

// The table of the machine: loaded from a file (a missing, torn or garbled
// file quietly gives what can be read of it; directories that are gone
// count their files as gone), dropped (memory only), saved whole (false when
// the file could not be written; the table stays in memory).
void load_name_table(const std::string& file);
void drop_name_table();
bool save_name_table();
// The names remembered for a host directory (its real path is the key).
DirNames& remembered_names(const std::string& host_dir);

// The table's file format, read and written. Reading never fails: lines that
// cannot be read are left out, and so is a last line without its line end.
std::string name_table_text(const NameTable& table);
void parse_name_table(const std::string& text, NameTable* table);

// Characters a DOS file name may hold (besides the one dot).
bool legal_char(unsigned char c);
// Whether a host name already is an 8.3 name (letters of either case).
bool fits_83(const std::string& name);
std::string upper(std::string s);
char upper_char(char c);

// DOS wildcards: a mask spread over the 11 places of an 8 + 3 field (false
// for a mask that is no valid DOS mask), and whether a name matches it.
bool mask_fields(const char* mask, char out[11]);
bool fields_match(const char mask[11], const char* name83);

// "dir" + "/" + "name", without doubling the slash of the root.
inline std::string join(const std::string& dir, const std::string& name) {
  return common::join_path(dir, name);
}
// The host's own path of a file, links resolved; "" when there is none.
std::string real_path(const std::string& path);
// The directory part of a host path ("/" for "/x"; "." for "x").
inline std::string parent_of(const std::string& path) { return common::parent_directory(path); }

}  // namespace platform::dosfs
