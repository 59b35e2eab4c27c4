// What the batch-file cycle adds to a render: ten tiny renders through the
// whole program ("RUN POV", E.BAT, POV-Ray, START.BAT, the system started
// again, ten times over in one headless run), against the same ten renders by
// calling povray directly. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/cycle_home.h"
#include "host/programs.h"

namespace {

namespace fs = std::filesystem;
using bench::Count;
using bench::Write;

constexpr int kRenders = 10;

std::string g_home;
double g_cycle_seconds = 0, g_direct_seconds = 0;

// A home past its first use, whose last option file renders the sample
// sphere at 32 x 24 into C:\POV\DATA.TGA.
bool PrepareHome(const std::string& home) {
  if (!bench::PrepareHome(home)) return false;
  Write(home + "/drive_c/POV/SCENE.DEF",
        bench::OptionFile(bench::TinyRender("C:\\POV\\SCENES\\SPHERE.POV", "DATA.TGA")));
  Write(home + "/drive_c/VEXDRAL/SL.FL", "SCENE.DEF\r\n\r\n\r\n\r\n\r\n");
  return true;
}

void BM_TenRendersThroughTheCycle(benchmark::State& state) {
  // Each start of the system puts the pointer in the middle of the screen;
  // the clicks alternate between two points of "RUN POV" so that each one
  // moves the pointer there.
  std::string script;
  for (int i = 0; i < kRenders; ++i)
    script += i % 2 ? "click 161 429\nwait 1500\n" : "click 160 428\nwait 1500\n";
  const std::string file = g_home + ".renders";
  Write(file, script);
  const std::string picture = g_home + "/drive_c/POV/DATA.TGA";
  for (auto _ : state) {
    fs::remove(picture);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = bench::RunScript(g_home, file);
    g_cycle_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status != 3 || !fs::exists(picture) ||
        Count(g_home + ".out", "POV-Ray finished") != kRenders) {
      state.SkipWithError("the cycle did not render ten times");
    }
  }
}
BENCHMARK(BM_TenRendersThroughTheCycle)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenRendersDirect(benchmark::State& state) {
  g_direct_seconds =
      bench::TimeDirectRenders(state, g_home, kRenders, [](const std::string& pov, int) {
        return bench::TinyRender(pov + "/SCENES/SPHERE.POV", pov + "/direct.tga");
      });
}
BENCHMARK(BM_TenRendersDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Report() {
  if (g_cycle_seconds > 0 && g_direct_seconds > 0) {
    std::printf("%d renders through the cycle: %.3f s; directly: %.3f s; ratio %.3f\n", kRenders,
                g_cycle_seconds, g_direct_seconds, g_cycle_seconds / g_direct_seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::MainWithHome(argc, argv, "render_cycle_bench", &g_home, PrepareHome, Report);
}
