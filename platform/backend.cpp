// The backend in use and the helpers the platform's polls share.
#include "platform/backend.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine_internal.h"
#include "platform/mousedrv.h"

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

namespace {

// Polls that may go without waiting before one waits a little anyway: a loop
// that changes the screen on every pass and never waits would take a whole
// core.
constexpr unsigned kMostSpins = 1000;

// Everything that happened so far that a poll could see: input, a deadline
// reached, a change on either screen or of the pointer. It only grows.
uint64_t happenings() {
  return s.inputs + s.deadlines_reached + framebuffergeneration() + textscreen_generation() +
         mouse_generation();
}

void reach_deadline() {
  if (s.deadline != kNoDeadline && s.backend->now_ms() >= s.deadline) {
    s.deadline = kNoDeadline;
    ++s.deadlines_reached;
  }
}

}  // namespace

void idle_poll(int site) {
  if (!s.backend) return;
  reach_deadline();
  // What this poll has seen is what had happened before it looks: input that
  // its own look delivers is new to its next call.
  const uint64_t seen = happenings() + 1;
  uint64_t& last = s.empty_at[site];
  if (last != seen && s.spins < kMostSpins) {
    // Something happened since this poll last found nothing: the system gets
    // a pass to look at it.
    ++s.spins;
    s.backend->pump();
  } else {
    s.spins = 0;
    const uint64_t until =
        last != seen ? std::min(s.deadline, s.backend->now_ms() + kIdleWaitMs) : s.deadline;
    s.backend->wait(until);
  }
  last = seen;
  reach_deadline();
}

void wake_at(uint64_t at) {
  if (!s.backend) return;
  reach_deadline();
  s.deadline = std::min(s.deadline, at);
}

void note_input() {
  ++s.inputs;
  s.spins = 0;
}

bool interactive() { return s.backend && s.backend->interactive(); }

bool can_show_window() { return s.backend && s.backend->can_show_window(); }

bool window_place(int* x, int* y) { return s.backend && s.backend->window_place(x, y); }

QuitHook set_quit_hook(QuitHook hook) {
  QuitHook old = s.quit_hook;
  s.quit_hook = hook;
  return old;
}

void request_quit() {
  note_input();
  if (s.quit_hook) s.quit_hook();
}

}  // namespace platform
