// A full repaint of the main screen, and a pop-up window opened and closed.
#include <benchmark/benchmark.h>

#include <memory>

#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/mousedrv.h"
#include "screen/tdisplay.h"
#include "screen/tpopup.h"
#include "shell/vexdral.h"

namespace {

class NullBackend : public platform::Backend {
 public:
  int open_screen(std::string*) override { return 0; }
  void close_screen() override {}
  uint64_t now_ms() override { return clock; }
  uint64_t time_of_day_ms() override { return clock; }
  void pump() override {}
  void idle(unsigned ms) override { clock += ms; }
  void sleep(unsigned ms) override { clock += ms; }
  uint64_t clock = 0;
};

struct System {
  System() {
    platform::set_backend(std::make_unique<NullBackend>());
    platform::resetmouse();
    BuildGlobals();
    mouse.Enable();
    Display.StartDisplayMode();
    mouse.Show();
  }
  ~System() {
    DestroyGlobals();
    platform::set_backend(nullptr);
  }
};

void BM_MainScreenRepaint(benchmark::State& state) {
  System s;
  for (auto _ : state) {
    Display.Screen();
    benchmark::DoNotOptimize(platform::framebuffer()[320 * 640 + 240]);
  }
}
BENCHMARK(BM_MainScreenRepaint)->Unit(benchmark::kMicrosecond);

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
