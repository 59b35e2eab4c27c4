// A repaint of the main screen (its kept face put back, and drawn in full), and
// a pop-up window opened and closed.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_system.h"
#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "shell/vexdral.h"

namespace {

struct System : bench::SystemOnNullBackend {
  System() { mouse.Show(); }
};

void BM_MainScreenRepaint(benchmark::State& state) {
  System s;
  for (auto _ : state) {
    Display.Screen();
    benchmark::DoNotOptimize(platform::framebuffer()[320 * 640 + 240]);
  }
}
BENCHMARK(BM_MainScreenRepaint)->Unit(benchmark::kMicrosecond);

// The main screen drawn in full, its kept face forgotten each time: what the
// first repaint and a repaint after a change of colours cost.
void BM_MainScreenFullDraw(benchmark::State& state) {
  System s;
  for (auto _ : state) {
    Display.ForgetScreenFace();
    Display.Screen();
    benchmark::DoNotOptimize(platform::framebuffer()[320 * 640 + 240]);
  }
}
BENCHMARK(BM_MainScreenFullDraw)->Unit(benchmark::kMicrosecond);

void BM_PopupOpenClose(benchmark::State& state) {
  System s;
  Display.Screen();
  for (auto _ : state) {
    TPopup p;
    p.DisplayWindow(100, 100, 445, 265);  // the largest window of the system
    p.ClosePopup();
  }
}
BENCHMARK(BM_PopupOpenClose)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
