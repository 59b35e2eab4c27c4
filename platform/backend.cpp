// The backend in use and the helpers the platform's polls share.
#include "platform/backend.h"

#include <chrono>
#include <utility>

#include "platform/machine_internal.h"

namespace platform {

namespace {
Station& s = machine().station;
}  // namespace

void set_backend(std::unique_ptr<Backend> b) {
  // The old backend goes first, so two never hold the screen at once.
  s.backend.reset();
  s.backend = std::move(b);
}

Backend* backend() { return s.backend.get(); }

uint64_t now_ms() {
  if (s.backend) return s.backend->now_ms();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - s.started)
                                   .count());
}

void pump() {
  if (s.backend) s.backend->pump();
}

void idle_poll() {
  if (s.backend) s.backend->idle(kIdleWaitMs);
}

bool interactive() { return s.backend && s.backend->interactive(); }

bool can_show_window() { return s.backend && s.backend->can_show_window(); }

QuitHook set_quit_hook(QuitHook hook) {
  QuitHook old = s.quit_hook;
  s.quit_hook = hook;
  return old;
}

void request_quit() {
  if (s.quit_hook) s.quit_hook();
}

}  // namespace platform
