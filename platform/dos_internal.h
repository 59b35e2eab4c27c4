// Pieces the DOS file services share among their source files: the 8.3 names
// of a host directory (cached) and small path helpers. Not for the system.
#pragma once

#include <cstddef>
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
  bool hidden = false;  // host name starts with "."
};

// A host directory's entries, sorted bytewise by host name.
struct Listing {
  std::vector<Entry> entries;
  std::unordered_map<std::string, std::size_t> by_dos;  // DOS name -> index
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

// The DOS names of host names sorted bytewise, index for index.
std::vector<std::string> assign_names(const std::vector<std::string>& sorted_hosts);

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
std::string join(const std::string& dir, const std::string& name);
// The directory part of a host path ("/" for "/x"; "." for "x").
inline std::string parent_of(const std::string& path) { return common::parent_directory(path); }

}  // namespace platform::dosfs
