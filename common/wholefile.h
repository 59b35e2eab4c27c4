// Whole-file writes: a file is written under a unique temporary name beside
// its target, synced, and renamed over the target, and the directory is synced
// after the rename. A reader, a crash or a kill at any moment finds the old
// file or the new one, never half of one; a failed write leaves the old file
// as it was. Leftovers of a write that was interrupted by a kill carry the
// prefix kLeftoverPrefix and are removed by remove_leftovers at the next start.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace common {

constexpr const char* kLeftoverPrefix = ".vexdral-new-";

class WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();  // a file that was not committed is thrown away
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // Starts a new file for `target` (a host path). The new file gets the
  // permissions of the file it replaces, or `mode` (less the umask) when there
  // is none. false with errno set when no temporary file can be made.
  bool open(const std::string& target, mode_t mode = 0666);
  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Appends bytes; a failure is remembered and makes commit fail.
  bool write(const void* data, std::size_t length);
  void fail() { failed_ = true; }
  // Syncs the new file, renames it over the target and syncs the directory.
  // false (errno set) when anything failed: the target is then unchanged and
  // the temporary file gone.
  bool commit();
  // Throws the new file away; the target stays as it was.
  void discard();
  const std::string& target() const { return target_; }
  const std::string& directory() const { return dir_; }
  const std::string& temp_path() const { return temp_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
  int error_ = 0;
  std::string target_;
  std::string dir_;
  std::string temp_;
};

// Writes text as the whole new content of a host file. On failure returns
// false with a readable reason in *error (when given); the old file is kept.
bool write_file_whole(const std::string& path, const std::string& text,
                      std::string* error = nullptr, mode_t mode = 0666);

// Creates a file that does not exist yet, whole, without ever replacing one
// that does (true, untouched, when it exists).
bool create_file_whole(const std::string& path, const std::string& text,
                       std::string* error = nullptr, mode_t mode = 0666);

// Removes the leftovers of interrupted writes from a host directory. Returns
// how many were removed.
int remove_leftovers(const std::string& directory);

// Writes all bytes to a descriptor, going on after interruptions.
bool write_all(int fd, const void* data, std::size_t length);

// The directory part of a host path ("/" for "/x", "." for "x").
std::string parent_directory(const std::string& path);

// "dir" + "/" + "name", without doubling the slash of the root.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace common
