/*
 * Sets up the throwaway world a fuzz target acts in: a scratch directory on the host whose
 * subdirectory is mounted as drive C:, and on request the whole system built on top of it.
 * FreshSystem calls FreshDriveC, so a target needs just one of them per input; the scratch
 * directory itself lasts for the whole process. Actions on the system go through RunSystemAction,
 * which turns the exit thrown by a wait for input into a result. A broken property ends the
 * process in Check.
 */
#include "fuzz/fuzz_support.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "files/tfileman.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"

namespace fuzzsupport {

namespace fs = std::filesystem;

namespace {

// Nobody there: the first wait for input ends the action in hand.
class NobodyBackend : public platform::Backend {
 public:
  int open_screen(std::string*) override { return 0; }
  void close_screen() override {}
  uint64_t now_ms() override { return clock_; }
  // The day starts at noon (43,200,000 ms) and only sleep moves the clock, so an input sees the
  // same times on every run.
  uint64_t time_of_day_ms() override { return 12 * 3600000ull + clock_; }
  void pump() override {}
  void wait(uint64_t) override { throw platform::ExitRequest{99}; }
  void sleep(unsigned ms) override { clock_ += ms; }

 private:
  uint64_t clock_ = 0;
};

void RemoveScratch() {
  std::error_code ec;
  fs::remove_all(ScratchDir(), ec);
}

bool globals_built = false;

}  // namespace

const std::string& ScratchDir() {
  // Never destroyed: it is removed by an exit handler.
  static const std::string& dir = *new std::string([] {
    std::string templ = (fs::temp_directory_path() / "vexdral-fuzz-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      std::perror("vexdral fuzz: mkdtemp");
      std::abort();
    }
    std::atexit(RemoveScratch);
    return templ;
  }());
  return dir;
}

std::string FreshDriveC() {
  platform::reset_machine();
  platform::dos_unmount_all();
  platform::textscreen_clear();
  const std::string c = ScratchDir() + "/c";
  std::error_code ec;
  fs::remove_all(c, ec);
  fs::create_directories(c + "/POV", ec);
  fs::create_directories(c + "/VEXDRAL", ec);
  platform::dos_mount('C', c);
  // Drives count from A: as 0, so 2 is C:.
  platform::setdisk(2);
  platform::dos_chdir("C:\\VEXDRAL");
  return c;
}

void FreshSystem() {
  // The last input's globals go while their backend is still set; the new ones are built once the
  // new backend and the empty drive are there.
  if (globals_built) DestroyGlobals();
  platform::set_backend(std::make_unique<NobodyBackend>());
  FreshDriveC();
  BuildGlobals();
  globals_built = true;
  mouse.Enable();
  Display.StartDisplayMode();
  FileMan.POVExePath = "C:\\POV";
  FileMan.VexdralPath = "C:\\VEXDRAL";
}

// False means the action was cut short, perhaps halfway. Other exceptions pass through.
bool RunSystemAction(void (*action)(void*), void* context) {
  try {
    action(context);
    return true;
  } catch (const platform::ExitRequest&) {
    return false;
  }
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteDosFile(const char* dos_path, const uint8_t* data, std::size_t size) {
  WriteHostFile(platform::dos_host_path(dos_path),
                std::string_view(reinterpret_cast<const char*>(data), size));
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares text only and follows no links. The slash after the prefix matters: "/s/c2" is not
// inside "/s/c". `dir` must have no trailing slash.
bool LexicallyInside(const std::string& path, const std::string& dir) {
  if (path.empty() || path[0] != '/') return false;
  for (std::size_t at = 0; at < path.size();) {
    std::size_t end = path.find('/', at + 1);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at + 1, end - at - 1);
    if (part == "." || part == "..") return false;
    at = end;
  }
  if (dir == "/") return true;
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

bool ReallyInside(const std::string& path, const std::string& dir) {
  char real_dir[PATH_MAX];
  if (!realpath(dir.c_str(), real_dir)) return false;
  std::string p = path;
  char real[PATH_MAX];
  // A file about to be written may not exist yet, so names are dropped from the end until the rest
  // resolves: "/s/c/NEW/F" may be judged by "/s/c".
  while (!realpath(p.c_str(), real)) {
    const std::size_t slash = p.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return false;
    p.erase(slash);
  }
  const std::string r = real, d = real_dir;
  if (d == "/") return true;
  return r == d || (r.size() > d.size() && r.compare(0, d.size(), d) == 0 && r[d.size()] == '/');
}

// "a\r\n\nb" gives "a", "" and "b"; a final newline adds no empty line.
std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

void Check(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "vexdral fuzz: property broken: %s\n", what.c_str());
  // An abort runs no exit handlers, so the scratch directory stays behind.
  std::abort();
}

}  // namespace fuzzsupport
