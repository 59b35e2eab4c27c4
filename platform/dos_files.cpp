// DOS file streams: real FILE* streams (glibc fopencookie) over host files,
// with the DOS text mode (CR LF on disk) and a safe replace for writing.
//
// A text stream shows the stream a program reads and writes (a line ends in
// "\n"), and its positions count that stream's characters, so that the C
// library's buffering arithmetic stays exact and fseek goes back to what ftell
// gave. A position is turned into a place in the file by reading the file
// from its start.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/wholefile.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace platform {

std::string dosfs::real_path(const std::string& path) { return common::real_path(path); }

namespace {

using dosfs::real_path;

constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kRawSize = 8192;

struct DosFile {
  int fd = -1;
  bool text = true;
  bool failed = false;     // a write went wrong: the file is not complete
  bool ended = false;      // Ctrl-Z seen: the text ends there
  common::WholeFile whole;  // a replacing write: the new file beside the target
  std::string dir;         // the host directory whose listing changes
  bool append = false;
  // Text streams: the position in the translated stream of the reader and
  // writer; unknown after an append, which writes at the end of the file.
  off64_t logical = 0;
  bool logical_known = true;
  // Raw bytes read ahead of the translation.
  std::vector<char> raw = std::vector<char>(kRawSize);
  std::size_t raw_pos = 0;
  std::size_t raw_len = 0;
};

ssize_t read_some(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, buf, n);
    if (r >= 0 || errno != EINTR) return r;
  }
}

// Walks a text file from its start until `max_logical` characters of the
// translated stream or `max_raw` bytes of the file are passed, or the text
// ends (end of file or Ctrl-Z).
struct TextPos {
  off64_t raw = 0;
  off64_t logical = 0;
};

TextPos scan_text(int fd, off64_t max_logical, off64_t max_raw) {
  TextPos p;
  std::vector<char> buf(65536);
  for (;;) {
    const ssize_t n = pread(fd, buf.data(), buf.size(), p.raw);
    if (n <= 0) return p;
    for (ssize_t i = 0; i < n;) {
      if (p.logical >= max_logical || p.raw >= max_raw || buf[i] == kCtrlZ) return p;
      int width = 1;
      if (buf[i] == '\r') {
        char next = 0;
        const bool have = i + 1 < n ? (next = buf[i + 1], true) : pread(fd, &next, 1, p.raw + 1) == 1;
        if (have && next == '\n') width = 2;
      }
      p.raw += width;
      p.logical += 1;
      i += width;
    }
  }
}

// Gives back raw bytes read ahead, so the descriptor stands where the
// reader does.
void drop_read_ahead(DosFile* f) {
  if (f->raw_len > f->raw_pos) {
    lseek(f->fd, -static_cast<off_t>(f->raw_len - f->raw_pos), SEEK_CUR);
  }
  f->raw_pos = f->raw_len = 0;
}

ssize_t cookie_read(void* cookie, char* buf, size_t size) {
  auto* f = static_cast<DosFile*>(cookie);
  if (!f->text) return read_some(f->fd, buf, size);
  size_t out = 0;
  bool error = false;
  while (out < size && !f->ended && !error) {
    if (f->raw_pos == f->raw_len) {
      const ssize_t n = read_some(f->fd, f->raw.data(), f->raw.size());
      if (n <= 0) {
        error = n < 0;
        break;
      }
      f->raw_pos = 0;
      f->raw_len = static_cast<std::size_t>(n);
    }
    const char c = f->raw[f->raw_pos];
    if (c == kCtrlZ) {
      f->ended = true;
      break;
    }
    if (c == '\r') {
      if (f->raw_pos + 1 == f->raw_len) {
        // A CR at the end of what was read: see what follows it.
        f->raw[0] = '\r';
        f->raw_pos = 0;
        f->raw_len = 1;
        const ssize_t n = read_some(f->fd, f->raw.data() + 1, f->raw.size() - 1);
        if (n < 0) {
          error = true;  // the CR stays for the next read
        } else if (n == 0) {
          buf[out++] = '\r';  // a lone CR at the end stays
          f->raw_len = 0;
        } else {
          f->raw_len += static_cast<std::size_t>(n);
        }
        continue;
      }
      if (f->raw[f->raw_pos + 1] == '\n') {
        buf[out++] = '\n';
        f->raw_pos += 2;
        continue;
      }
    }
    buf[out++] = c;
    ++f->raw_pos;
  }
  if (error && out == 0) return -1;
  f->logical += static_cast<off64_t>(out);
  return static_cast<ssize_t>(out);
}

ssize_t cookie_write(void* cookie, const char* buf, size_t size) {
  auto* f = static_cast<DosFile*>(cookie);
  if (f->failed) return -1;
  drop_read_ahead(f);
  bool ok = true;
  if (!f->text) {
    ok = common::write_all(f->fd, buf, size);
  } else {
    char chunk[4096];
    std::size_t n = 0;
    for (size_t i = 0; i < size && ok; ++i) {
      if (buf[i] == '\n') chunk[n++] = '\r';
      chunk[n++] = buf[i];
      if (n >= sizeof chunk - 2) {
        ok = common::write_all(f->fd, chunk, n);
        n = 0;
      }
    }
    if (ok && n > 0) ok = common::write_all(f->fd, chunk, n);
  }
  if (!ok) {
    f->failed = true;
    return -1;
  }
  if (f->append) f->logical_known = false;
  f->logical += static_cast<off64_t>(size);
  return static_cast<ssize_t>(size);
}

int cookie_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<DosFile*>(cookie);
  drop_read_ahead(f);
  f->ended = false;
  if (!f->text) {
    const off_t r = lseek(f->fd, static_cast<off_t>(*offset), whence);
    if (r < 0) return -1;
    *offset = r;
    return 0;
  }
  constexpr off64_t kAll = INT64_MAX;
  if (!f->logical_known) {
    const off_t raw_now = lseek(f->fd, 0, SEEK_CUR);
    if (raw_now < 0) return -1;
    f->logical = scan_text(f->fd, kAll, raw_now).logical;
    f->logical_known = true;
  }
  off64_t target = *offset;
  if (whence == SEEK_CUR) {
    target += f->logical;
  } else if (whence == SEEK_END) {
    target += scan_text(f->fd, kAll, kAll).logical;
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  if (target != f->logical) {
    const TextPos p = scan_text(f->fd, target, kAll);
    // Beyond the end of the text a character is a byte.
    if (lseek(f->fd, static_cast<off_t>(p.raw + (target - p.logical)), SEEK_SET) < 0) return -1;
    f->logical = target;
  }
  *offset = target;
  return 0;
}

int cookie_close(void* cookie) {
  auto* f = static_cast<DosFile*>(cookie);
  int rc = 0;
  if (f->whole.is_open()) {
    if (f->failed) f->whole.fail();
    if (!f->whole.commit()) rc = -1;
  } else {
    if (close(f->fd) != 0 || f->failed) rc = -1;
  }
  dosfs::invalidate(f->dir);
  delete f;
  return rc;
}

bool is_inside(const std::string& path, const std::string& root) {
  return common::path_within(path, root);
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace

namespace {

// Where a write of a DOS path lands (see dos_write_path): the drive's root and
// the directory, both with their links resolved, and the file's name in that
// directory.
struct WriteTarget {
  std::string host;  // what dos_write_path gives
  std::string root;
  std::string dir;
  std::string name;
};

bool write_target(const char* path, WriteTarget* t) {
  const std::string host = path && *path ? dos_host_path(path) : "";
  if (host.empty()) {
    errno = ENOENT;
    return false;
  }
  const bool named = std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  const char letter = named ? path[0] : static_cast<char>('A' + getdisk());
  t->root = real_path(dos_mount_root(letter));
  t->host = host;
  t->dir = real_path(dosfs::parent_of(host));
  t->name = host.substr(host.find_last_of('/') + 1);
  if (t->root.empty() || t->dir.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!is_inside(t->dir, t->root)) {
    errno = EACCES;
    return false;
  }
  if (is_link(host)) {
    const std::string target = real_path(host);
    if (!target.empty() && is_inside(target, t->root)) {
      // A link to a directory names no file to write (and one to the
      // drive's root would put the written file's directory outside it).
      struct stat st;
      if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
      }
      t->host = target;
      t->dir = dosfs::parent_of(target);
      t->name = target.substr(target.find_last_of('/') + 1);
    }
  }
  return true;
}

}  // namespace

std::string dos_write_path(const char* path) {
  WriteTarget t;
  return write_target(path, &t) ? t.host : "";
}

int dos_open_write_dir(const char* path, std::string* name) {
  WriteTarget t;
  if (!write_target(path, &t)) return -1;
  const int fd = common::open_dir_beneath(t.root, t.dir);
  if (fd >= 0 && name) *name = t.name;
  return fd;
}

bool dos_same_file(const char* a, const char* b) {
  const std::string ha = dos_host_path(a), hb = dos_host_path(b);
  struct stat sa, sb;
  if (ha.empty() || hb.empty() || stat(ha.c_str(), &sa) != 0 || stat(hb.c_str(), &sb) != 0) {
    return false;
  }
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int dos_remove_leftovers(const char* directory) {
  if (!directory || !*directory) return 0;
  const std::string host = dos_host_path(directory);
  if (host.empty()) return 0;
  const int removed = common::remove_leftovers(host);
  if (removed > 0) dosfs::invalidate(host);
  return removed;
}

void dos_host_changed(const std::string& host_directory) { dosfs::invalidate(host_directory); }

namespace {

// The host file a DOS stream opens, or false (errno set) when it is refused:
// a directory, a read-only file to write, a link out of the mount that
// dos_write_path left to be changed in place.
bool file_to_open(const char* path, char kind, bool writing, std::string* host) {
  *host = dos_host_path(path);
  if (host->empty()) {
    errno = ENOENT;
    return false;
  }
  if (writing) {
    *host = dos_write_path(path);
    if (host->empty()) return false;
  }
  // A link left here by dos_write_path leads out of the mount: "w" replaces
  // the link itself, a change in place is refused.
  const bool replaced_link = writing && is_link(*host);
  if (replaced_link && kind != 'w') {
    errno = EACCES;
    return false;
  }
  struct stat st;
  const bool exists = !replaced_link && stat(host->c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (exists && writing && ((st.st_mode & 0222) == 0 || access(host->c_str(), W_OK) != 0)) {
    errno = EACCES;  // a read-only file stays as it is
    return false;
  }
  return true;
}

// "w": write beside the old file and replace it when the stream is closed,
// through the directory opened from the drive's root without following a
// link: a link put in its way meanwhile is refused, never followed.
void open_to_replace(DosFile* f, const char* path, const std::string& host) {
  std::string name;
  const int dfd = dos_open_write_dir(path, &name);
  if (dfd < 0) return;
  if (f->whole.open_in(dfd, name, host)) f->fd = f->whole.fd();
  const int e = errno;
  close(dfd);
  errno = e;
}

// "r", "a" and the "+" modes of both work on the file itself. Only a regular
// file is a DOS file: a FIFO, a device or a socket in its place is refused
// at once instead of waited on.
void open_in_place(DosFile* f, const std::string& host, char kind, bool plus) {
  int flags = O_CLOEXEC | O_NONBLOCK | (plus ? O_RDWR : (kind == 'r' ? O_RDONLY : O_WRONLY));
  if (kind == 'a') flags |= O_CREAT | O_APPEND;
  f->append = kind == 'a';
  f->fd = open(host.c_str(), flags, 0666);
  if (f->fd < 0) return;
  struct stat fst {};
  if (fstat(f->fd, &fst) != 0 || !S_ISREG(fst.st_mode)) {
    close(f->fd);
    f->fd = -1;
    errno = S_ISDIR(fst.st_mode) ? EISDIR : EACCES;
  }
}

// The stream over an open DOS file; nullptr (errno set, the file closed)
// when none can be made.
FILE* stream_of(DosFile* f, char kind, bool plus) {
  const cookie_io_functions_t io = {cookie_read, cookie_write, cookie_seek, cookie_close};
  const char* cookie_mode = plus ? (kind == 'w' ? "w+" : "r+") : (kind == 'r' ? "r" : "w");
  FILE* stream = fopencookie(f, cookie_mode, io);
  if (!stream) {
    const int e = errno;
    if (!f->whole.is_open()) close(f->fd);
    delete f;
    errno = e;
  }
  return stream;
}

}  // namespace

FILE* dos_fopen(const char* path, const char* mode) {
  if (!path || !mode || !std::strchr("rwa", mode[0])) {
    errno = EINVAL;
    return nullptr;
  }
  const char kind = mode[0];
  const bool plus = std::strchr(mode, '+') != nullptr;
  const bool writing = kind != 'r' || plus;
  std::string host;
  if (!file_to_open(path, kind, writing, &host)) return nullptr;
  auto* f = new DosFile;
  f->text = std::strchr(mode, 'b') == nullptr;
  f->dir = dosfs::parent_of(host);
  if (kind == 'w') open_to_replace(f, path, host);
  else open_in_place(f, host, kind, plus);
  if (f->fd < 0) {
    const int e = errno;
    delete f;
    errno = e;
    return nullptr;
  }
  if (writing) dosfs::invalidate(f->dir);
  return stream_of(f, kind, plus);
}

bool dos_read_file(const char* path, const char* mode, std::string* text) {
  text->clear();
  std::FILE* f = dos_fopen(path, mode);
  if (f == nullptr) return false;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text->append(buf, n);
  const bool read = std::ferror(f) == 0;
  std::fclose(f);
  return read;
}

}  // namespace platform
