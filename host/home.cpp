// The VEXDRAL home: laid out on the first run, loaded on every run.
#include "host/home.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/wholefile.h"
#include "platform/dos.h"

namespace host {

using namespace platform;

namespace {

// Turns an empty or half-filled host directory into a usable DOS machine and guards it with
// directory locks. prepare_home drives the order: the home, its mount table and drive_c are made
// with host calls, then the table is loaded, and from there on paths go through the DOS layer,
// because drive C: may lie elsewhere. HomeLock is meant to be taken on the home first;
// prepare_home adds the lock on drive C: between loading the table and filling that drive. The
// helpers skip what they find in place, so a later run fills gaps. Failures travel up as false
// with a reason in *error.
std::string join(const std::string& dir, const std::string& name) { return common::join_path(dir, name); }

// Follows symbolic links, so a link to a directory counts as one. A path that is missing or cannot
// be examined gives false.
bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates a directory and its missing parents.
bool make_dirs(const std::string& path, std::string* error) {
  if (is_dir(path)) return true;
  const std::string parent = common::parent_directory(path);
  // Parents come first: for a/b/c with only a present, the call for a/b makes that directory
  // before c is tried. The recursion ends at a directory that exists, or where the parent is the
  // path itself or ".".
  if (parent != path && parent != "." && !make_dirs(parent, error)) return false;
  // Another process may make the directory between the test above and this call, so EEXIST is
  // accepted, but only if a directory now stands there; a plain file of that name is still an
  // error.
  if (mkdir(path.c_str(), 0777) != 0 && !(errno == EEXIST && is_dir(path))) {
    if (error) *error = "cannot create the directory " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string mounts_text() {
  std::string text =
      "# VEXDRAL mount table: the host directory behind each DOS drive.\n"
      "#\n"
      "# One drive a line: its letter (A to I), a colon, a blank and the host\n"
      "# directory, for example\n"
      "#   F: /home/me/scenes\n"
      "# A relative directory is taken from this home directory; \"~\" is not\n"
      "# expanded. A \"#\" at the start of a line or after a blank begins a\n"
      "# comment. A DOS path never reaches outside the directory of its drive.\n"
      "C: drive_c\n";
  const char* user_home = std::getenv("HOME");
  // The path is written into the table unescaped: a line break in it would begin a second table
  // line, and a "#" could turn the rest into a comment. Such a home directory gets no D: line,
  // while C: and E: are still written.
  if (user_home && *user_home && is_dir(user_home) &&
      std::strpbrk(user_home, "\n\r#") == nullptr) {
    text += std::string("D: ") + user_home + "\n";
  }
  text += "E: /\n";
  return text;
}

bool write_mounts(const std::string& home, std::string* error) {
  return common::create_file_whole(join(home, "mounts"), mounts_text(), error);
}

// The contents of drive C: that the system and its programs need.
bool lay_out_drive_c(const std::string& home, std::string* error) {
  // This is the drive_c inside the home, made even when an existing mount table puts C: somewhere
  // else; prepare_home sees to that other place after loading the table.
  const std::string drive_c = join(home, "drive_c");
  return make_dirs(join(drive_c, "VEXDRAL"), error) && make_dirs(join(drive_c, "POV"), error);
}

// Where POV-Ray's include files live when POV-Ray 3.7 is installed.
constexpr const char* kPovIncludes = "/usr/share/povray-3.7/include";

const char* const kVexdralStandIn =
    "VEXDRAL.EXE: the program file by which VEXDRAL finds its own directory.\r\n"
    "A batch file line naming it starts VEXDRAL again.\r\n";
const char* const kPovrayStandIn =
    "POVRAY.EXE: the program file by which VEXDRAL finds POV-Ray's directory.\r\n"
    "A batch file line naming it starts POV-Ray with the option file given.\r\n";

struct Sample {
  const char* name;
  const char* text;
};

// A few small scenes that both old and current POV-Ray read.
const Sample kSamples[] = {
    {"SPHERE.POV",
     "// A red sphere on a checkered floor.\r\n"
     "#include \"colors.inc\"\r\n"
     "\r\n"
     "camera { location <0, 2, -5> look_at <0, 1, 0> }\r\n"
     "light_source { <4, 6, -4> color White }\r\n"
     "\r\n"
     "sphere { <0, 1, 0>, 1\r\n"
     "  pigment { color Red }\r\n"
     "  finish { phong 1 }\r\n"
     "}\r\n"
     "\r\n"
     "plane { y, 0 pigment { checker color White color Gray50 } }\r\n"},
    {"SHAPES.POV",
     "// A box, a cone and a torus under two lights.\r\n"
     "#include \"colors.inc\"\r\n"
     "#include \"shapes.inc\"\r\n"
     "\r\n"
     "camera { location <0, 3, -7> look_at <0, 0.8, 0> }\r\n"
     "light_source { <-5, 8, -6> color White }\r\n"
     "light_source { <6, 4, -3> color Gray50 }\r\n"
     "\r\n"
     "box { <-3, 0, -0.5>, <-1.8, 1.2, 0.7> pigment { color Blue } }\r\n"
     "cone { <0, 0, 0>, 0.8, <0, 1.8, 0>, 0 pigment { color Yellow } }\r\n"
     "torus { 0.7, 0.25 translate <2.4, 0.25, 0> pigment { color Green } }\r\n"
     "plane { y, 0 pigment { color White } }\r\n"},
    {"GLASS.POV",
     "// A glass sphere in front of stripes.\r\n"
     "#include \"colors.inc\"\r\n"
     "\r\n"
     "camera { location <0, 1.5, -5> look_at <0, 1, 0> }\r\n"
     "light_source { <3, 5, -5> color White }\r\n"
     "\r\n"
     "sphere { <0, 1, 0>, 1\r\n"
     "  pigment { color red 1 green 1 blue 1 filter 0.9 }\r\n"
     "  finish { reflection 0.1 refraction 1 ior 1.5 phong 1 }\r\n"
     "}\r\n"
     "\r\n"
     "plane { z, 3 pigment { gradient x color_map { [0.5 color Red] [0.5 color White] } } }\r\n"
     "plane { y, 0 pigment { color Gray70 } }\r\n"},
};

// The host path of a DOS path on drive C: whose last part may be missing.
// Empty when it cannot be had.
std::string host_of_dos(const std::string& dos) { return dos_host_path(dos.c_str()); }

// Uses lstat, unlike is_dir: a link whose target is gone still counts as present, so nothing is
// created over or through it.
bool exists_host(const std::string& host) {
  struct stat st;
  return !host.empty() && lstat(host.c_str(), &st) == 0;
}

// Writes a file of drive C: unless a file of that DOS name (in any case) is
// there already.
bool add_dos_file(const std::string& dos, const std::string& text, std::string* error) {
  const std::string host = host_of_dos(dos);
  if (host.empty()) {
    if (error) *error = "cannot reach " + dos + " on drive C:";
    return false;
  }
  // Presence alone decides; the content is not compared, so a sample the user has edited stays as
  // it is, and one that was deleted comes back on the next start.
  if (exists_host(host)) return true;
  const bool ok = common::create_file_whole(host, text, error);
  // The file was made with a host call and not through the DOS layer, so that layer is told which
  // directory changed. This happens after a failed write too, with the result kept in ok.
  platform::dos_host_changed(common::parent_directory(host));
  return ok;
}

// The programs, the sample scenes and POV-Ray's include files, each only when
// missing.
bool lay_out_programs(std::string* error) {
  if (!add_dos_file("C:\\VEXDRAL\\VEXDRAL.EXE", kVexdralStandIn, error) ||
      !add_dos_file("C:\\POV\\POVRAY.EXE", kPovrayStandIn, error)) {
    return false;
  }
  const std::string scenes = host_of_dos("C:\\POV\\SCENES");
  if (!exists_host(scenes)) {
    if (dos_mkdir("C:\\POV\\SCENES") != 0) {
      if (error) *error = "cannot create C:\\POV\\SCENES in " + dos_mount_root('C');
      return false;
    }
  }
  // Looked up afresh, since the directory may have been made just above. If a plain file is called
  // SCENES, the samples are skipped and the start goes on.
  if (is_dir(host_of_dos("C:\\POV\\SCENES"))) {
    for (const Sample& s : kSamples) {
      if (!add_dos_file(std::string("C:\\POV\\SCENES\\") + s.name, s.text, error)) return false;
    }
  }
  // The include files: a link to those of the installed POV-Ray. Without
  // them, or when anything of that name is there, nothing is made.
  const std::string include = host_of_dos("C:\\POV\\INCLUDE");
  if (is_dir(kPovIncludes) && !include.empty() && !exists_host(include)) {
    // EEXIST means that something took the name after the test above; it is left there and does
    // not fail the start.
    if (symlink(kPovIncludes, include.c_str()) != 0 && errno != EEXIST) {
      if (error) *error = "cannot link " + include + " to " + kPovIncludes + ": " + std::strerror(errno);
      return false;
    }
    platform::dos_host_changed(common::parent_directory(include));
  }
  return true;
}

// The home directory itself, made when missing.
bool make_home_dir(const std::string& home, std::string* error) {
  if (home.empty()) {
    if (error) *error = "no VEXDRAL home directory given";
    return false;
  }
  struct stat st;
  // Caught here to give a clear reason when a file stands in the way. A path that does not exist
  // passes on to make_dirs.
  if (stat(home.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    if (error) *error = "the VEXDRAL home " + home + " is not a directory";
    return false;
  }
  return make_dirs(home, error);
}

}  // namespace

std::string default_home() {
  const char* chosen = std::getenv("VEXDRAL_HOME");
  // Used exactly as given, with no .vexdral appended. An empty variable counts as unset, here and
  // for HOME below.
  if (chosen && *chosen) return chosen;
  const char* user_home = std::getenv("HOME");
  std::string base = user_home && *user_home ? user_home : "";
  if (base.empty()) {
    // Without HOME the user database is asked; if that gives nothing either, the result is
    // .vexdral relative to the current directory.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) base = pw->pw_dir;
  }
  return base.empty() ? std::string(".vexdral") : join(base, ".vexdral");
}

HomeLock::~HomeLock() {
  // Closing the descriptor gives up the lock, so the object has to outlive all work on the home
  // and drive C:.
  if (fd_ >= 0) close(fd_);
  if (drive_fd_ >= 0) close(drive_fd_);
}

namespace {

// Takes an exclusive lock on a directory without waiting: the descriptor, or
// -1 with errno set (EWOULDBLOCK: another process holds it).
int lock_directory(const std::string& dir) {
  // O_CLOEXEC keeps the descriptor out of programs started by exec; one that inherited it would
  // hold the lock on after this process had ended.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc;
  while ((rc = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // close may overwrite errno, and the callers need the value from flock to tell a held lock
    // from other failures.
    const int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// The device and inode of a file as /proc/locks writes them.
std::string lock_id(const struct stat& st) {
  char id[64];
  // Major and minor are hexadecimal with at least two digits, the inode decimal: device 253:1 with
  // inode 56789 gives fd:01:56789. Ids are compared as text, so the form must match the kernel's
  // exactly.
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return id;
}

}  // namespace

std::string lock_holder_home(const std::string& dir, long* pid_out) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return "";
  std::string locks;
  if (!common::read_whole_file("/proc/locks", &locks, nullptr, 4u << 20)) return "";
  // Lines: "1: FLOCK  ADVISORY  WRITE 1234 fd:01:56789 0 EOF".
  std::vector<std::pair<long, std::string>> held;
  std::istringstream in(locks);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string n, kind, how, mode, id;
    long pid = 0;
    // A line that does not fit this pattern is dropped. That includes waiting requests, which have
    // "->" where the kind is expected.
    if (words >> n >> kind >> how >> mode >> pid >> id && kind == "FLOCK") held.push_back({pid, id});
  }
  long holder = 0;
  for (const auto& [pid, id] : held) {
    if (id == lock_id(st)) holder = pid;
  }
  if (holder <= 0) return "";
  // Set before the search for the home, so a caller can still name the process when the steps
  // below find no home.
  if (pid_out) *pid_out = holder;
  // Its home: another directory it holds a lock on, one with a mount table.
  const std::string fds = "/proc/" + std::to_string(holder) + "/fd";
  DIR* d = opendir(fds.c_str());
  if (!d) return "";
  std::string home;
  while (const dirent* e = readdir(d)) {
    const std::string link = fds + "/" + e->d_name;
    struct stat est;
    // The directory asked about is skipped, as the search is for a second one. If the holder's
    // home and drive C: are the same directory, the result is therefore "".
    if (stat(link.c_str(), &est) != 0 || !S_ISDIR(est.st_mode) || lock_id(est) == lock_id(st)) {
      continue;
    }
    bool locked = false;
    // Being open is not enough: the holder must also have a lock on the directory, which rules out
    // one it is merely reading.
    for (const auto& [pid, id] : held) locked = locked || (pid == holder && id == lock_id(est));
    char target[4096];
    const ssize_t n = locked ? readlink(link.c_str(), target, sizeof target - 1) : -1;
    if (n <= 0) continue;
    // readlink adds no terminating zero, so the length comes from its return value.
    const std::string path(target, static_cast<std::size_t>(n));
    struct stat mst;
    if (stat(join(path, "mounts").c_str(), &mst) == 0 && S_ISREG(mst.st_mode)) home = path;
  }
  closedir(d);
  return home;
}

bool HomeLock::take(const std::string& home, bool* busy, std::string* error) {
  *busy = false;
  // The lock sits on the directory itself, so the directory has to exist first.
  if (!make_home_dir(home, error)) return false;
  const int fd = lock_directory(home);
  if (fd < 0) {
    const int e = errno;
    *busy = e == EWOULDBLOCK;
    if (error) {
      *error = *busy ? "another VEXDRAL is running on the home " + home
                     : "cannot lock the home " + home + ": " + std::strerror(e);
    }
    return false;
  }
  // The old lock is dropped only once the new one is held, so a failed call leaves the object as
  // it was. Taking the same home twice reports busy, because flock treats each open as a separate
  // owner.
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return true;
}

bool HomeLock::take_drive_c(const std::string& root, std::string* error) {
  struct stat home_st, root_st;
  // A second open of the same directory would clash with this object's own lock and look like
  // another VEXDRAL. Device and inode are compared instead of paths, so a link or another spelling
  // of the home is recognised.
  if (fd_ >= 0 && fstat(fd_, &home_st) == 0 && stat(root.c_str(), &root_st) == 0 &&
      home_st.st_dev == root_st.st_dev && home_st.st_ino == root_st.st_ino) {
    return true;  // drive C: is the home itself, locked already
  }
  const int fd = lock_directory(root);
  if (fd < 0) {
    const int e = errno;
    if (error) {
      if (e == EWOULDBLOCK) {
        // The message names what could be found: the other home, else the process number, else
        // neither.
        long pid = 0;
        const std::string other = lock_holder_home(root, &pid);
        *error = "drive C: (" + root + ") is in use by another VEXDRAL" +
                 (!other.empty() ? ", running on the home " + other
                  : pid > 0      ? " (process " + std::to_string(pid) + ")"
                                 : std::string()) +
                 "; two VEXDRALs on one drive C: would run each other's batch files";
      } else {
        *error = "cannot lock drive C: (" + root + "): " + std::strerror(e);
      }
    }
    return false;
  }
  if (drive_fd_ >= 0) close(drive_fd_);
  drive_fd_ = fd;
  return true;
}

bool prepare_home(const std::string& home, std::string* error, std::vector<std::string>* notes,
                  HomeLock* lock) {
  if (!make_home_dir(home, error) || !write_mounts(home, error) ||
      !lay_out_drive_c(home, error)) {
    return false;
  }
  std::vector<std::string> refused;
  // Has to follow write_mounts, which supplies the table on a first run, and precede every DOS
  // path used below.
  if (!dos_mount_table(home, &refused)) {
    if (error) {
      struct stat st;
      const std::string table = join(home, "mounts");
      *error = "cannot read the mount table " + table +
               (stat(table.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? ": it is not a regular file"
                                                                       : "");
    }
    return false;
  }
  if (dos_mount_root('C').empty()) {
    if (error) {
      *error = "the mount table " + join(home, "mounts") + " gives no drive C:";
      // A refused line about drive C: explains more than the general message and replaces it; with
      // several, the last one stands.
      for (const std::string& r : refused) {
        if (r.find("drive C:") != std::string::npos) *error = r;
      }
    }
    return false;
  }
  // Locked before the programs and scenes are written, so a start refused here has put none of
  // them on a drive that another VEXDRAL is using.
  if (lock && !lock->take_drive_c(dos_mount_root('C'), error)) return false;
  if (notes) notes->insert(notes->end(), refused.begin(), refused.end());
  // Drive C: may stand elsewhere by the user's own table: the system's
  // directories are made there when missing.
  for (const char* dir : {"C:\\VEXDRAL", "C:\\POV"}) {
    if (is_dir(dos_host_path(dir))) continue;
    if (dos_mkdir(dir) != 0) {
      if (error) *error = std::string("cannot create ") + dir + " in " + dos_mount_root('C');
      return false;
    }
  }
  if (!lay_out_programs(error)) return false;
  // DOS counts drives from 0 for A:, so 2 selects C:.
  setdisk(2);
  if (dos_chdir("C:\\VEXDRAL") != 0) {
    if (error) *error = "cannot enter C:\\VEXDRAL in " + dos_mount_root('C');
    return false;
  }
  common::remove_leftovers(home);
  for (const char* dir : {"C:\\VEXDRAL", "C:\\POV", "C:\\POV\\SCENES"}) dos_remove_leftovers(dir);
  return true;
}

}  // namespace host
