/*
 * Replaces a host file in one step: the text goes to a uniquely named temporary file beside the
 * target, and only a complete write and a good close lead to the rename.
 */
#include "platform/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace platform {

bool write_host_file_whole(const std::string& path, const std::string& text) {
  if (path.empty()) return false;
  std::string temp = path + ".new-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t w = write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
    } else {
      done += static_cast<std::size_t>(w);
    }
  }
  // mkostemp creates the file with mode 0600.
  fchmod(fd, 0644);
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  unlink(temp.c_str());
  return false;
}

}  // namespace platform
