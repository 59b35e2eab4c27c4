// The system's global objects on a backend that never waits, for benchmarks.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "mouse/mouse.h"
#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "screen/tdisplay.h"
#include "shell/system_state.h"
#include "shell/vexdral.h"

namespace bench {

class NullBackend : public platform::Backend {
 public:
  int open_screen(std::string*) override { return 0; }
  void close_screen() override {}
  uint64_t now_ms() override { return clock; }
  uint64_t time_of_day_ms() override { return clock; }
  void pump() override {}
  // The clock steps to the deadline, at most kIdleWaitMs and at least 1 ms.
  void wait(uint64_t until) override {
    clock = std::max(clock + 1, std::min(until, clock + platform::kIdleWaitMs));
  }
  void sleep(unsigned ms) override { clock += ms; }
  uint64_t clock = 0;
};

// Builds the globals on a fresh machine with the mouse enabled and the screen
// in graphics mode.
struct SystemOnNullBackend {
  SystemOnNullBackend() {
    platform::set_backend(std::make_unique<NullBackend>());
    platform::reset_machine();
    BuildGlobals();
    mouse.Enable();
    Display.StartDisplayMode();
  }
  ~SystemOnNullBackend() {
    DestroyGlobals();
    platform::set_backend(nullptr);
  }
};

}  // namespace bench
