// The file window's listing of a host directory of 10,000 files whose long
// names need 8.3 aliases, beside a plain opendir/readdir pass over the same
// directory. The machine runs in a home, so its aliases are remembered in the
// home's name table. The listing is timed three times: with the platform's
// cached names of the directory (a repaint of an unchanged directory), with
// the cache dropped first (the first look at it in a run: the aliases come
// from the table), and with the table emptied too (the first look ever: every
// alias is new and the table is written).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_system.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "shell/vexdral.h"

namespace {

constexpr int kFiles = 10000;

// The home, and in it the directory of 10,000 files, made once for the run.
std::string g_home;
std::string g_dir;

void MakeDirectory() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vexdral-bench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  g_home = tmpl;
  g_dir = g_home + "/c";
  std::filesystem::create_directory(g_dir);
  if (FILE* f = std::fopen((g_home + "/mounts").c_str(), "w")) {
    std::fputs("C: c\n", f);
    std::fclose(f);
  }
  for (int i = 0; i < kFiles; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "a scene with a long name %05d.pov", i);
    const int fd = open((g_dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) std::abort();
    close(fd);
  }
}

struct System : bench::SystemOnNullBackend {
  System() {
    Display.Screen();
    if (!platform::dos_mount_table(g_home)) std::abort();
    platform::dos_chdir("C:\\");
  }
  ~System() { platform::dos_unmount_all(); }
};

void BM_ReadDirectory_Cached(benchmark::State& state) {
  System s;
  FileMan.ReadDirectory();
  for (auto _ : state) {
    FileMan.ReadDirectory();
    benchmark::DoNotOptimize(FileMan.NumOfFiles);
  }
  state.counters["listed"] = FileMan.NumOfFiles;
}
BENCHMARK(BM_ReadDirectory_Cached)->Unit(benchmark::kMillisecond);

void BM_ReadDirectory_FirstLook(benchmark::State& state) {
  System s;
  for (auto _ : state) {
    platform::dosfs::invalidate_all();
    FileMan.ReadDirectory();
    benchmark::DoNotOptimize(FileMan.NumOfFiles);
  }
  state.counters["listed"] = FileMan.NumOfFiles;
}
BENCHMARK(BM_ReadDirectory_FirstLook)->Unit(benchmark::kMillisecond);

void BM_ReadDirectory_FirstLookEver(benchmark::State& state) {
  System s;
  for (auto _ : state) {
    platform::dosfs::invalidate_all();
    platform::dosfs::remembered_names(g_dir).clear();
    FileMan.ReadDirectory();
    benchmark::DoNotOptimize(FileMan.NumOfFiles);
  }
  state.counters["listed"] = FileMan.NumOfFiles;
}
BENCHMARK(BM_ReadDirectory_FirstLookEver)->Unit(benchmark::kMillisecond);

void BM_OpendirReaddir(benchmark::State& state) {
  int count = 0;
  for (auto _ : state) {
    count = 0;
    DIR* d = opendir(g_dir.c_str());
    if (d == nullptr) std::abort();
    while (const dirent* e = readdir(d)) {
      benchmark::DoNotOptimize(e->d_name[0]);
      ++count;
    }
    closedir(d);
  }
  state.counters["entries"] = count;
}
BENCHMARK(BM_OpendirReaddir)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeDirectory();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(g_home, ec);
  return 0;
}
