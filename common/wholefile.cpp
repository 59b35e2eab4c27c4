#include "common/wholefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace common {

namespace {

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

WholeFile::~WholeFile() { discard(); }

bool WholeFile::open(const std::string& target, mode_t mode) {
  discard();
  failed_ = false;
  error_ = 0;
  target_ = target;
  dir_ = parent_directory(target);
  std::string templ = (dir_ == "/" ? std::string("/") : dir_ + "/") + kLeftoverPrefix + "XXXXXX";
  fd_ = mkostemp(templ.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  temp_ = templ;
  struct stat st;
  fchmod(fd_, stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777)
                                                                      : creation_mode(mode));
  return true;
}

bool WholeFile::write(const void* data, std::size_t length) {
  if (fd_ < 0 || failed_) return false;
  if (!write_all(fd_, data, length)) {
    failed_ = true;
    error_ = errno;
    return false;
  }
  return true;
}

bool WholeFile::commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  bool ok = !failed_;
  int e = error_ != 0 ? error_ : EIO;
  if (ok && fsync(fd_) != 0) {
    ok = false;
    e = errno;
  }
  if (close(fd_) != 0 && ok) {
    ok = false;
    e = errno;
  }
  fd_ = -1;
  if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(temp_.c_str());
    temp_.clear();
    errno = e;
    return false;
  }
  temp_.clear();
  sync_directory(dir_);
  return true;
}

void WholeFile::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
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
  if (lstat(path.c_str(), &st) == 0) return true;
  WholeFile f;
  if (!f.open(path, mode)) {
    set_error(error, path, errno);
    return false;
  }
  f.write(text.data(), text.size());
  // Linked into place rather than renamed, so a file made meanwhile is kept.
  bool ok = fsync(f.fd()) == 0;
  int e = errno;
  if (ok) {
    ok = link(f.temp_path().c_str(), path.c_str()) == 0 || errno == EEXIST;
    e = errno;
  }
  f.discard();
  if (!ok) {
    set_error(error, path, e);
    return false;
  }
  sync_directory(parent_directory(path));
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
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) ++removed;
  }
  closedir(d);
  if (removed > 0) sync_directory(directory);
  return removed;
}

}  // namespace common
