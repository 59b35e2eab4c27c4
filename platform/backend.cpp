// The backend in use and the helpers the platform's polls share.
#include "platform/backend.h"

#include <chrono>
#include <utility>

namespace platform {

namespace {
std::unique_ptr<Backend> g_backend;
QuitHook g_quit_hook = nullptr;
}  // namespace

void set_backend(std::unique_ptr<Backend> b) {
  // The old backend goes first, so two never hold the screen at once.
  g_backend.reset();
  g_backend = std::move(b);
}

Backend* backend() { return g_backend.get(); }

uint64_t now_ms() {
  if (g_backend) return g_backend->now_ms();
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

void pump() {
  if (g_backend) g_backend->pump();
}

void idle_poll() {
  if (g_backend) g_backend->idle(kIdleWaitMs);
}

bool interactive() { return g_backend && g_backend->interactive(); }

bool can_show_window() { return g_backend && g_backend->can_show_window(); }

QuitHook set_quit_hook(QuitHook hook) {
  QuitHook old = g_quit_hook;
  g_quit_hook = hook;
  return old;
}

void request_quit() {
  if (g_quit_hook) g_quit_hook();
}

}  // namespace platform
