// DOS path resolution: whatever path a file, a batch line or the user gives,
// it never leaves the mount of its drive. Host paths stay lexically under the
// drive's directory; a write lands in a directory that, links resolved, lies
// inside it (reads may follow a user's link out of it, writes may not).
//
// One input line an operation: "cd PATH", "find MASK", "drive LETTER", or a
// DOS path to resolve for reading and for writing.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Check;

struct Tree {
  std::string c, d, outside;
};

// Drive C: with links that stay in it and links that lead out; drive D: a
// directory inside C:; a directory outside every mount beside them.
const Tree& TheTree() {
  static const Tree tree = [] {
    Tree t;
    const std::string top = fuzzsupport::ScratchDir() + "/paths";
    t.c = top + "/c";
    t.d = t.c + "/POV";
    t.outside = top + "/outside";
    fs::create_directories(t.c + "/POV/SCENES");
    fs::create_directories(t.c + "/a long dir/deeper");
    fs::create_directories(t.outside + "/SUB");
    fuzzsupport::WriteHostFile(t.c + "/POV/A.POV", "a");
    fuzzsupport::WriteHostFile(t.c + "/POV/SCENES/long name.pov", "b");
    fuzzsupport::WriteHostFile(t.outside + "/SECRET.TXT", "outside");
    std::error_code ec;
    fs::create_directory_symlink(t.c + "/POV", t.c + "/IN", ec);
    fs::create_directory_symlink(t.outside, t.c + "/OUT", ec);
    fs::create_directory_symlink("..", t.c + "/POV/UP", ec);
    fs::create_directory_symlink("../..", t.c + "/POV/UPUP", ec);
    fs::create_symlink(t.outside + "/SECRET.TXT", t.c + "/LF", ec);
    fs::create_symlink(t.c + "/POV/A.POV", t.c + "/LI", ec);
    fs::create_symlink("../../outside/SECRET.TXT", t.c + "/POV/REL.TXT", ec);
    return t;
  }();
  return tree;
}

std::string Root(char letter) { return platform::dos_mount_root(letter); }

// The drive a DOS path names, or the current one.
char DriveOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  }
  return static_cast<char>('A' + platform::getdisk());
}

void CheckPath(const std::string& path) {
  const char drive = DriveOf(path);
  const std::string root = Root(drive);
  const std::string host = platform::dos_host_path(path.c_str());
  if (!host.empty()) {
    Check(!root.empty(), path + " reaches " + host + " on a drive that is not mounted");
    Check(fuzzsupport::LexicallyInside(host, root), path + " reaches " + host + " outside " + root);
  }
  const std::string write = platform::dos_write_path(path.c_str());
  if (!write.empty()) {
    Check(fuzzsupport::ReallyInside(fs::path(write).parent_path().string(), root),
          path + " writes into the directory of " + write + ", outside " + root);
    struct stat st;
    const bool link = lstat(write.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    // A link that is written replaces itself; anything else must be inside.
    Check(link || fuzzsupport::ReallyInside(write, root),
          path + " writes to " + write + ", outside " + root);
  }
}

void CheckCurrentDirectory() {
  char cwd[100];
  if (!platform::dos_getcwd(cwd, sizeof cwd)) return;
  const std::string host = platform::dos_host_path(cwd);
  const std::string root = Root(cwd[0]);
  Check(!host.empty(), std::string("the current directory ") + cwd + " has no host path");
  Check(fuzzsupport::LexicallyInside(host, root),
        std::string("the current directory ") + cwd + " is " + host + ", outside " + root);
}

void Find(const std::string& mask) {
  platform::ffblk ff;
  int count = 0;
  for (int rc = platform::dos_findfirst(mask.c_str(), &ff, platform::FA_DIREC | platform::FA_HIDDEN);
       rc == 0 && count < 64; rc = platform::dos_findnext(&ff), ++count) {
    Check(std::memchr(ff.ff_name, '\0', sizeof ff.ff_name) != nullptr, "a found name has no end");
    Check(std::strchr(ff.ff_name, '\\') == nullptr && std::strchr(ff.ff_name, '/') == nullptr,
          std::string("a found name holds a path: ") + ff.ff_name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  const Tree& tree = TheTree();
  platform::reset_machine();
  platform::dos_unmount_all();
  platform::dos_mount('C', tree.c);
  platform::dos_mount('D', tree.d);
  platform::setdisk(2);
  const std::string text(reinterpret_cast<const char*>(data), size);
  int done = 0;
  for (const std::string& line : fuzzsupport::Lines(text)) {
    if (++done > 32) break;
    if (line.rfind("cd ", 0) == 0) {
      platform::dos_chdir(line.c_str() + 3);
    } else if (line.rfind("find ", 0) == 0) {
      Find(line.substr(5));
    } else if (line.rfind("drive ", 0) == 0 && line.size() > 6) {
      platform::setdisk(std::toupper(static_cast<unsigned char>(line[6])) - 'A');
    } else {
      CheckPath(line);
    }
    CheckCurrentDirectory();
  }
  return 0;
}
