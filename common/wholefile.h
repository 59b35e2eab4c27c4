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
  // The same for the file `name` in the directory open as `dir_fd` (the
  // descriptor is duplicated): the temporary file, the comparison, the rename
  // and the sync all go through that directory, whatever its path leads to
  // meanwhile. `target` is the name the file is known by in messages.
  bool open_in(int dir_fd, const std::string& name, const std::string& target,
               mode_t mode = 0666);
  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Appends bytes; a failure is remembered and makes commit fail.
  bool write(const void* data, std::size_t length);
  void fail() { failed_ = true; }
  // Syncs the new file, renames it over the target and syncs the directory.
  // false (errno set) when anything failed: the target is then unchanged and
  // the temporary file gone. A target that already holds the same bytes is
  // left alone (nothing synced or renamed; unchanged() tells).
  bool commit();
  bool unchanged() const { return unchanged_; }
  // Syncs the new file and links it in under the target's name only when
  // nothing is there (a file made meanwhile is kept); the temporary file goes
  // either way. false with errno set when it could not be done.
  bool link_new();
  // Throws the new file away; the target stays as it was.
  void discard();
  const std::string& target() const { return target_; }
  const std::string& directory() const { return dir_; }
  const std::string& temp_path() const { return temp_; }

 private:
  bool same_as_target() const;

  int fd_ = -1;
  int dir_fd_ = -1;  // the directory the file is written in
  bool failed_ = false;
  bool unchanged_ = false;
  int error_ = 0;
  std::string target_;
  std::string dir_;
  std::string name_;  // the target's name in its directory
  std::string temp_;  // the temporary file's path
  std::string temp_name_;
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

// Reads a whole host file, without ever waiting on it: only a regular file is
// read (a FIFO, a device or a socket in its place is refused at once), and
// only up to `limit` bytes. false with errno set (ENOENT when there is none)
// and a readable reason in *error (when given).
constexpr std::size_t kReadLimit = 16u << 20;
bool read_whole_file(const std::string& path, std::string* text, std::string* error = nullptr,
                     std::size_t limit = kReadLimit);
// The same for an open descriptor of a file (read from its start).
bool read_whole_fd(int fd, std::string* text, std::size_t limit = kReadLimit);

// Opens a directory that must lie inside `root` (both host paths whose links
// are resolved already): from `root` down, one component at a time, never
// following a link, so that a link put in the way meanwhile is refused
// instead of followed. A descriptor (O_RDONLY | O_DIRECTORY, close-on-exec),
// or -1 with errno set (EACCES when `dir` is not inside `root`).
int open_dir_beneath(const std::string& root, const std::string& dir);

// Whether a host path is `root` or lies below it (both without links, no
// slash at the end unless the root is "/").
bool path_within(const std::string& path, const std::string& root);

// Writes all bytes to a descriptor, going on after interruptions.
bool write_all(int fd, const void* data, std::size_t length);

// The directory part of a host path ("/" for "/x", "." for "x").
std::string parent_directory(const std::string& path);

// A host path with every link, "." and ".." resolved; "" when it names
// nothing (or cannot be resolved).
std::string real_path(const std::string& path);

// Whether a host path names a directory (links followed).
bool is_directory(const std::string& path);

// "dir" + "/" + "name", without doubling the slash of the root.
std::string join_path(const std::string& dir, const std::string& name);

}  // namespace common
