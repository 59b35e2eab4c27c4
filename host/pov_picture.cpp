// Where a picture of POV-Ray is made and where it goes: the private
// directory of each render, the picture's destination opened when the render
// starts, the state file of a render to be continued, and the finished
// picture put in its place.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/wholefile.h"
#include "host/povray_internal.h"
#include "platform/dos.h"

namespace host {

namespace {

constexpr const char* kRunPrefix = "run-";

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

// Whether an open directory still lies inside a root.
bool still_inside(int dir, const std::string& root) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return true;  // no /proc: the directory was checked when opened
  return common::path_within(std::string(path, static_cast<std::size_t>(n)), root);
}

// Copies a file of one directory whole over a file of another (the
// directories are on different file systems), and removes it where it was.
// false with the reason in *why.
bool copy_across(int from_dir, const std::string& from, int to_dir, const std::string& to,
                 std::string* why) {
  const int in = openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) {
    *why = std::strerror(errno);
    return false;
  }
  common::WholeFile out;
  bool ok = out.open_in(to_dir, to, to, 0644);
  int error = ok ? 0 : errno;
  char buf[65536];
  for (ssize_t n; ok && (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0 && out.write(buf, static_cast<std::size_t>(n));
    if (!ok) error = n < 0 ? errno : EIO;
  }
  close(in);
  if (ok && !out.commit()) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    *why = std::strerror(error);
    return false;
  }
  unlinkat(from_dir, from.c_str(), 0);
  return true;
}

}  // namespace

bool RunDirectory::make(const std::string& render_dir) {
  std::string templ = common::join_path(render_dir, std::string(kRunPrefix) + "XXXXXX");
  if (!mkdtemp(templ.data())) return false;
  path_ = templ;
  name_ = path_.substr(path_.find_last_of('/') + 1);
  parent_ = open(render_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fd_ = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (parent_ < 0 || fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
  return mkdirat(fd_, "tmp", 0700) == 0;
}

RunDirectory::~RunDirectory() {
  if (fd_ >= 0) close(fd_);
  if (parent_ >= 0 && !name_.empty()) remove_tree_at(parent_, name_.c_str());
  if (parent_ >= 0) close(parent_);
}

std::string RunDirectory::tmp() const { return common::join_path(path_, "tmp"); }

PictureDestination::~PictureDestination() {
  if (dir_ >= 0) close(dir_);
}

bool PictureDestination::open_host(const std::string& path) {
  const std::string dir = common::parent_directory(path);
  name_ = path.substr(dir.size() + (dir == "/" ? 0 : 1));
  dir_ = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int e = errno;
  root_ = common::real_path(dir);
  errno = e;
  return dir_ >= 0;
}

bool PictureDestination::open_dos(const std::string& dos) {
  dir_ = platform::dos_open_write_dir(dos.c_str(), &name_);
  const int e = errno;
  root_ = common::real_path(platform::dos_mount_root_of(dos.c_str()));
  errno = e;
  return dir_ >= 0;
}

PictureDestination::Placed PictureDestination::place(const RunDirectory& work,
                                                     const std::string& written,
                                                     std::string* why) const {
  Placed placed = Placed::kInPlace;
  if (!still_inside(dir_, root_)) {
    placed = Placed::kLeftItsDrive;  // the directory was moved out while POV-Ray ran
  } else if (renameat(work.fd(), written.c_str(), dir_, name_.c_str()) == 0) {
    return Placed::kInPlace;
  } else if (errno != EXDEV) {
    *why = std::strerror(errno);
    placed = Placed::kFailed;
  } else if (!copy_across(work.fd(), written, dir_, name_, why)) {
    placed = Placed::kFailed;
  }
  if (placed != Placed::kInPlace) {
    renameat(work.fd(), written.c_str(), work.parent(), written.c_str());
  }
  return placed;
}

void take_back_render_state(const RunDirectory& work, const PictureDestination& dest,
                            const std::string& written, const std::string& state) {
  copy_regular(dest.dir(), dest.name(), work.fd(), written);
  if (renameat(work.parent(), state.c_str(), work.fd(), state.c_str()) == 0 &&
      !regular_at(work.fd(), state)) {
    unlinkat(work.fd(), state.c_str(), 0);
  }
}

void keep_render_state(const RunDirectory& work, const std::string& state, bool started) {
  if (regular_at(work.fd(), state)) {
    renameat(work.fd(), state.c_str(), work.parent(), state.c_str());
  } else if (started) {
    unlinkat(work.parent(), state.c_str(), 0);
  }
}

bool regular_at(int dir, const std::string& name) {
  struct stat st;
  return fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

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

}  // namespace host
