// Figures against their limits, each measured side by side with what sets its
// limit in the same run (the machine may be busy: only ratios are stable).
//
//   limits_bench repaint            a repaint of the main screen (Screen(), its
//                                   face kept from the first) vs a memset of the
//                                   framebuffer (limit 4x)
//   limits_bench listing N          the file window's listing of a directory of
//                                   N long names vs a plain readdir pass, with
//                                   the machine's cached listing and at the
//                                   first look (limit 3x at 10,000, 5x at 100,000)
//
// Each line printed: "name figure limit verdict". Every figure is the best of
// several rounds, taken in turns with its reference.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_system.h"
#include "files/tfileman.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/graphics.h"
#include "screen/tdisplay.h"

namespace {

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best time of each of two pieces of work, run in turns.
std::pair<double, double> best_of(int rounds, const std::function<void()>& a,
                                  const std::function<void()>& b) {
  double ta = 1e9, tb = 1e9;
  for (int i = 0; i < rounds; ++i) {
    ta = std::min(ta, seconds(a));
    tb = std::min(tb, seconds(b));
  }
  return {ta, tb};
}

void say(const char* name, double figure, double limit) {
  std::printf("%-34s %8.2fx %6.1fx  %s\n", name, figure, limit, figure <= limit ? "ok" : "OVER");
}

int repaint() {
  bench::SystemOnNullBackend s;
  std::vector<uint8_t> frame(640 * 480);
  volatile uint8_t sink = 0;
  constexpr int kTimes = 200;
  const auto [paint, fill] = best_of(
      7,
      [&] {
        for (int i = 0; i < kTimes; ++i) Display.Screen();
        sink = platform::framebuffer()[1000];
      },
      [&] {
        for (int i = 0; i < kTimes; ++i) {
          std::memset(frame.data(), i & 15, frame.size());
          sink = frame[static_cast<size_t>(i) * 7];
        }
      });
  say("repaint of the main screen / memset", paint / fill, 4);
  return 0;
}

int listing(int files) {
  std::string home = (std::filesystem::temp_directory_path() / "vexdral-limits-XXXXXX").string();
  if (!mkdtemp(home.data())) return 2;
  const std::string dir = home + "/c";
  std::filesystem::create_directory(dir);
  if (FILE* f = std::fopen((home + "/mounts").c_str(), "w")) {
    std::fputs("C: c\n", f);
    std::fclose(f);
  }
  for (int i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "a scene with a long name %06d.pov", i);
    const int fd = open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return 2;
    close(fd);
  }
  // A listing read within a moment of the directory's last change is read
  // again at the next look (the change time's grain is coarse): the cached
  // figure is of a directory that has settled.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int code = 0;
  {
    bench::SystemOnNullBackend s;
    Display.Screen();
    if (!platform::dos_mount_table(home)) return 2;
    platform::dos_chdir("C:\\");
    auto plain = [&] {
      int count = 0;
      DIR* d = opendir(dir.c_str());
      while (const dirent* e = readdir(d)) count += e->d_name[0] != '.';
      closedir(d);
      if (count != files) std::abort();
    };
    FileMan.ReadDirectory();  // the aliases are given and remembered once
    const int rounds = files > 20000 ? 3 : 7;
    const auto [cached, read1] = best_of(rounds, [&] { FileMan.ReadDirectory(); }, plain);
    const auto [first, read2] = best_of(
        rounds,
        [&] {
          platform::dosfs::invalidate_all();
          FileMan.ReadDirectory();
        },
        plain);
    const double limit = files >= 100000 ? 5 : 3;
    const std::string n = std::to_string(files);
    say(("ReadDirectory " + n + " cached / readdir").c_str(), cached / read1, limit);
    say(("ReadDirectory " + n + " first look / readdir").c_str(), first / read2, limit);
    platform::dos_unmount_all();
  }
  std::filesystem::remove_all(home);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "repaint") return repaint();
  if (what == "listing") return listing(argc > 2 ? std::atoi(argv[2]) : 10000);
  std::fprintf(stderr, "usage: limits_bench repaint | listing N\n");
  return 2;
}
