/*
 * Replaces, creates and reads files in steps chosen so that an interruption leaves whole contents
 * behind. WholeFile does the writing: opening it makes a temporary file beside the target, write
 * fills it, and commit or link_new puts it under its final name, while discard or the destructor
 * drops it. These steps share the directory descriptor held since opening, so they work on one
 * directory even if its path changes. Failures travel in errno, which is saved around cleanup
 * calls, and the free functions turn it into a message.
 */
#include "common/wholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace common {

namespace {

// The umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
// 022, a mode of 0666 gives 0644.
mode_t creation_mode(mode_t mode) {
  const mode_t mask = umask(0);
  umask(mask);
  return mode & ~mask & 07777;
}

void sync_directory(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
}

void set_read_error(std::string* error, const std::string& path, const char* why) {
  if (error) *error = "cannot read " + path + ": " + why;
}

void set_error(std::string* error, const std::string& path, int e) {
  if (error) *error = "cannot write " + path + ": " + std::strerror(e);
}

}  // namespace

std::string join_path(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string parent_directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string real_path(const std::string& path) {
  char* real = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string s = real;
  std::free(real);
  return s;
}

bool is_directory(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A write may take fewer bytes than asked, so the loop goes on from the first byte not yet taken.
// A write that takes nothing sets no errno of its own, so ENOSPC is set for the caller to report.
bool write_all(int fd, const void* data, std::size_t length) {
  const char* p = static_cast<const char*>(data);
  for (std::size_t done = 0; done < length;) {
    const ssize_t w = ::write(fd, p + done, length - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  return true;
}

WholeFile::~WholeFile() {
  // Comes before the close below, because the temporary file is unlinked through dir_fd_.
  discard();
  if (dir_fd_ >= 0) close(dir_fd_);
}

namespace {

// A name for a temporary file that nobody can guess: the prefix and random
// letters.
std::string temp_name() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned counter = 0;
  unsigned char random[12] = {};
  if (getentropy(random, sizeof random) != 0) {
    // No entropy to be had: a name unique in this process; O_EXCL keeps a
    // file of that name that is there already.
    const unsigned long mix = static_cast<unsigned long>(getpid()) * 2654435761u + ++counter;
    // The four low bytes of mix fill the twelve places three times over; adding i makes the
    // repeats differ.
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(mix >> (i % 4 * 8)) + static_cast<unsigned char>(i);
  }
  std::string name = kLeftoverPrefix;
  // There are 62 letters, the terminator not counted: a byte of 200 gives 200 % 62 = 14, the
  // letter 'o'.
  for (unsigned char r : random) name.push_back(kLetters[r % (sizeof kLetters - 1)]);
  return name;
}

}  // namespace

bool WholeFile::open(const std::string& target, mode_t mode) {
  const std::string dir = parent_directory(target);
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) {
    discard();
    return false;
  }
  const std::size_t slash = target.find_last_of('/');
  // A target ending in a slash leaves an empty name, which open_in refuses with EINVAL.
  const bool ok = open_in(dfd, slash == std::string::npos ? target : target.substr(slash + 1),
                          target, mode);
  const int e = errno;
  close(dfd);
  errno = e;
  if (ok) dir_ = dir;
  return ok;
}

// Also resets an object used before: an unfinished file is discarded first, then the flags and the
// old directory go. The caller keeps its own dir_fd and must close it.
bool WholeFile::open_in(int dir_fd, const std::string& name, const std::string& target,
                        mode_t mode) {
  discard();
  if (dir_fd_ >= 0) close(dir_fd_);
  dir_fd_ = -1;
  failed_ = false;
  unchanged_ = false;
  error_ = 0;
  target_ = target;
  dir_ = parent_directory(target);
  name_ = name;
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  dir_fd_ = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (dir_fd_ < 0) return false;
  // Only a name already taken is worth another try; any other error ends the attempt at once.
  // O_EXCL makes sure an existing file is never opened here. The file is opened for reading too,
  // since same_as_target reads it back.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const std::string candidate = temp_name();
    fd_ = openat(dir_fd_, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                 0600);
    if (fd_ >= 0) {
      temp_name_ = candidate;
    } else if (errno != EEXIST) {
      return false;
    }
  }
  if (fd_ < 0) return false;
  temp_ = join_path(dir_, temp_name_);
  struct stat st;
  // The file starts as 0600 and gets its final permissions only here, while still empty. They are
  // set by fchmod because the umask would cut a mode given to openat.
  fchmod(fd_, fstatat(dir_fd_, name_.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode)
                  ? (st.st_mode & 07777)
                  : creation_mode(mode));
  return true;
}

// After one failure further writes are refused, so error_ keeps the first cause for commit or
// link_new to report.
bool WholeFile::write(const void* data, std::size_t length) {
  if (fd_ < 0 || failed_) return false;
  if (!write_all(fd_, data, length)) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  return true;
}

bool WholeFile::same_as_target() const {
  // Only files small enough to read back at once are compared; a larger one
  // is written. A link is never read through: it is replaced.
  constexpr off_t kLargest = 1 << 20;
  struct stat mine;
  if (fstat(fd_, &mine) != 0 || mine.st_size > kLargest) return false;
  const int old = openat(dir_fd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old < 0) return false;
  struct stat st;
  // Sizes are compared first, so contents are read only when they could match. Two empty files
  // count as the same.
  bool same = fstat(old, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == mine.st_size;
  if (same) {
    const auto size = static_cast<std::size_t>(mine.st_size);
    std::string was(size, '\0'), now(size, '\0');
    same = pread(old, was.data(), size, 0) == static_cast<ssize_t>(size) &&
           pread(fd_, now.data(), size, 0) == static_cast<ssize_t>(size) && was == now;
  }
  close(old);
  return same;
}

bool WholeFile::commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = !failed_;
  // fail() raises failed_ without an error number; EIO then stands in for it.
  int e = error_ != 0 ? error_ : EIO;
  if (ok && same_as_target()) {
    // The target already holds these bytes: it stays as it is, unsynced and
    // unrenamed, and the new file goes.
    discard();
    unchanged_ = true;
    return true;
  }
  // The bytes must be on disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (ok && fsync(fd_) != 0) {
    ok = false;
    e = errno;
  }
  // The close stands first in the test so that it runs even after an earlier failure, whose errno
  // is kept.
  if (close(fd_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  fd_ = -1;
  if (ok && renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlinkat(dir_fd_, temp_name_.c_str(), 0);
    temp_.clear();
    temp_name_.clear();
    errno = e;
    return false;
  }
  temp_.clear();
  temp_name_.clear();
  fsync(dir_fd_);
  return true;
}

bool WholeFile::link_new() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = !failed_ && fsync(fd_) == 0;
  int e = failed_ ? (error_ != 0 ? error_ : EIO) : errno;
  if (ok) {
    // EEXIST counts as success: linkat never replaces a file, so the one already there stays.
    ok = linkat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str(), 0) == 0 || errno == EEXIST;
    e = errno;
  }
  // Removes only the temporary name; a file linked in above lives on under the target's name.
  discard();
  if (ok) fsync(dir_fd_);
  errno = e;
  return ok;
}

// May be called repeatedly: the descriptor and the name are cleared, so a second call does
// nothing. After a successful commit the name is empty and nothing is unlinked.
void WholeFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_name_.empty() && dir_fd_ >= 0) unlinkat(dir_fd_, temp_name_.c_str(), 0);
  temp_.clear();
  temp_name_.clear();
}

bool write_file_whole(const std::string& path, const std::string& text, std::string* error,
                      mode_t mode) {
  if (path.empty()) {
    set_error(error, path, ENOENT);
    return false;
  }
  WholeFile f;
  if (!f.open(path, mode)) {
    set_error(error, path, errno);
    return false;
  }
  // The result is not checked here because a failed write makes commit fail with the same errno.
  f.write(text.data(), text.size());
  if (!f.commit()) {
    set_error(error, path, errno);
    return false;
  }
  return true;
}

bool create_file_whole(const std::string& path, const std::string& text, std::string* error,
                       mode_t mode) {
  struct stat st;
  // lstat does not follow links, so even a link leading nowhere counts as existing and is left
  // alone.
  if (lstat(path.c_str(), &st) == 0) return true;
  WholeFile f;
  if (!f.open(path, mode)) {
    set_error(error, path, errno);
    return false;
  }
  f.write(text.data(), text.size());
  // Linked into place rather than renamed, so a file made meanwhile is kept.
  if (!f.link_new()) {
    set_error(error, path, errno);
    return false;
  }
  return true;
}

int remove_leftovers(const std::string& directory) {
  DIR* d = opendir(directory.c_str());
  if (!d) return 0;
  const std::size_t plen = std::strlen(kLeftoverPrefix);
  int removed = 0;
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, kLeftoverPrefix, plen) != 0) continue;
    const std::string path = (directory == "/" ? std::string("/") : directory + "/") + e->d_name;
    struct stat st;
    // Only regular files go; a directory or a link with the prefix is left and not counted.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  if (removed > 0) sync_directory(directory);
  return removed;
}

}  // namespace common

namespace common {

// Reads by offset with pread, so the descriptor's own position neither matters nor moves. A file
// of exactly limit bytes is accepted; one byte more gives EFBIG. On failure, text may hold what
// was read so far.
bool read_whole_fd(int fd, std::string* text, std::size_t limit) {
  text->clear();
  char buf[65536];
  for (off_t at = 0;;) {
    const ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (text->size() + static_cast<std::size_t>(n) > limit) {
      errno = EFBIG;
      return false;
    }
    text->append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

bool read_whole_file(const std::string& path, std::string* text, std::string* error,
                     std::size_t limit) {
  text->clear();
  // O_NONBLOCK: opening a FIFO for reading would wait for a writer.
  const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (path.empty()) errno = ENOENT;
    const int e = errno;
    set_read_error(error, path, std::strerror(e));
    errno = e;
    return false;
  }
  struct stat st;
  // Asks the open descriptor, not the path, so the file checked is the one read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    set_read_error(error, path, "it is not a regular file");
    errno = EINVAL;
    return false;
  }
  const bool ok = read_whole_fd(fd, text, limit);
  const int e = errno;
  close(fd);
  if (!ok) {
    set_read_error(error, path, e == EFBIG ? "it is too large" : std::strerror(e));
    text->clear();
    errno = e;
  }
  return ok;
}

bool path_within(const std::string& path, const std::string& root) {
  if (root.empty() || path.empty()) return false;
  if (root == "/") return path[0] == '/';
  // The slash after the root is required: with root "/a", "/a/b" is within but "/ab" is not.
  return path == root ||
         (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
          path[root.size()] == '/');
}

int open_dir_beneath(const std::string& root, const std::string& dir) {
  if (!path_within(dir, root)) {
    errno = EACCES;
    return -1;
  }
  int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Start of the first component below root. For root "/a" and dir "/a/b/c" it is 3, and the loop
  // opens "b", then "c". When dir equals root the loop opens nothing and root's own descriptor is
  // returned.
  std::size_t at = root == "/" ? 1 : root.size() + 1;
  while (at <= dir.size()) {
    std::size_t end = dir.find('/', at);
    if (end == std::string::npos) end = dir.size();
    const std::string part = dir.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".") continue;
    // ".." would climb back towards or above root, which the prefix test at the top cannot notice.
    if (part == "..") {
      close(fd);
      errno = EACCES;
      return -1;
    }
    const int next =
        openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    // Each parent is closed once its child has been tried, so one descriptor at most is left for
    // the caller to close.
    close(fd);
    if (next < 0) {
      // A link where a directory was: refused, never followed.
      errno = e == ELOOP || e == ENOTDIR ? EACCES : e;
      return -1;
    }
    fd = next;
  }
  return fd;
}

}  // namespace common
