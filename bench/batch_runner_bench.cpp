// What the batch runner adds to a batch of renders: ten tiny renders queued
// in the batch runner and run with its "RUN POV" (one E.BAT with ten POV-Ray
// lines, the system started once before and once after), against the same
// ten renders by calling povray directly. Prints both times and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/cycle_home.h"
#include "host/programs.h"

namespace {

namespace fs = std::filesystem;
using bench::Write;

constexpr int kRenders = 10;

std::string g_home;
double g_batch_seconds = 0, g_direct_seconds = 0;

std::string Name(int i) { return "BATCH" + std::to_string(i); }

std::string Picture(int i) { return g_home + "/drive_c/POV/" + Name(i) + ".TGA"; }

// A home past its first use with ten option files BATCH0.DEF ... BATCH9.DEF,
// each rendering the sample sphere into its own picture, and all ten queued
// in the batch runner by the configuration file.
bool PrepareHome(const std::string& home) {
  if (!bench::PrepareHome(home)) return false;
  for (int i = 0; i < kRenders; ++i) {
    Write(home + "/drive_c/POV/" + Name(i) + ".DEF",
          bench::OptionFile(bench::TinyRender("C:\\POV\\SCENES\\SPHERE.POV", Name(i) + ".TGA")));
  }
  // Lines 28 to 77 of the configuration are the queue, line 78 its length.
  const std::string cfg_file = home + "/drive_c/VEXDRAL/VEXDRAL.CFG";
  std::vector<std::string> lines;
  {
    std::ifstream in(cfg_file, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  if (lines.size() != 99) return false;
  for (int i = 0; i < 50; ++i) lines[27 + i] = i < kRenders ? Name(i) + ".DEF" : "";
  lines[77] = std::to_string(kRenders);
  std::string cfg;
  for (const std::string& l : lines) cfg += l + "\r\n";
  Write(cfg_file, cfg);
  return true;
}

void BM_TenRendersThroughTheBatchRunner(benchmark::State& state) {
  // "POV BATCH RUNNER", then its "RUN POV"; the system comes back once.
  const std::string file = g_home + ".batch";
  Write(file, "click 530 313\nclick 445 420\nwait 1500\n");
  for (auto _ : state) {
    for (int i = 0; i < kRenders; ++i) fs::remove(Picture(i));
    const auto t0 = std::chrono::steady_clock::now();
    const int status = bench::RunScript(g_home, file);
    g_batch_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bool all = status == 3 && bench::Count(g_home + ".out", "POV-Ray finished") == kRenders;
    for (int i = 0; i < kRenders; ++i) all = all && fs::exists(Picture(i));
    if (!all) state.SkipWithError("the batch runner did not render ten pictures");
  }
}
BENCHMARK(BM_TenRendersThroughTheBatchRunner)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_TenRendersDirect(benchmark::State& state) {
  g_direct_seconds =
      bench::TimeDirectRenders(state, g_home, kRenders, [](const std::string& pov, int i) {
        return bench::TinyRender(pov + "/SCENES/SPHERE.POV",
                                 pov + "/direct" + std::to_string(i) + ".tga");
      });
}
BENCHMARK(BM_TenRendersDirect)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void Report() {
  if (g_batch_seconds > 0 && g_direct_seconds > 0) {
    std::printf("%d renders through the batch runner: %.3f s; directly: %.3f s; ratio %.3f\n",
                kRenders, g_batch_seconds, g_direct_seconds, g_batch_seconds / g_direct_seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return bench::MainWithHome(argc, argv, "batch_runner_bench", &g_home, PrepareHome, Report);
}
