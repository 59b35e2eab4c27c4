// The backend under the platform: what presents the framebuffer to a person or
// a test, where input comes from, and what time it is.
//
// The platform calls the backend only from inside platform calls (a poll, a
// delay, a key wait, the start of graphics mode), so the system never runs
// concurrently with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Graphics mode is entered: open the screen. Returns grOk or a graphics
  // error code, with a readable reason in *why.
  virtual int open_screen(std::string* why) = 0;
  virtual void close_screen() = 0;
  // Milliseconds on a monotonic clock (virtual under the headless backend).
  virtual uint64_t now_ms() = 0;
  // Milliseconds since midnight for the time of day.
  virtual uint64_t time_of_day_ms() = 0;
  // Deliver input that is due, and show what changed.
  virtual void pump() = 0;
  // Wait until input comes or the clock reaches `until` (kNoDeadline: only
  // input ends the wait), delivering the input and showing what changed. A
  // wait may end sooner (the platform then looks and waits again), and may
  // move the clock at least a millisecond even when `until` has passed. The
  // platform waits only when the system polls round an unchanged screen
  // (idle_poll below); every other poll that finds nothing calls pump().
  virtual void wait(uint64_t until) = 0;
  // Let ms pass, delivering input that comes meanwhile.
  virtual void sleep(unsigned ms) = 0;

  // The world around the program, as the backend knows it; the host asks
  // before it starts anything that needs a person. A backend that shows
  // nobody anything answers no to both, whatever terminal or display the
  // process happens to have.
  // Someone sees the screen and can answer: a program that waits for a key or
  // a click may be started.
  virtual bool interactive() const { return false; }
  // A program started now can open a window of its own where that person
  // sees it (POV-Ray's display, a window editor, a terminal emulator).
  virtual bool can_show_window() const { return false; }
  // Where the window is on the screen (its top-left corner, in the window
  // system's coordinates), so that a window of a program started now can be
  // put where it covers the least of what matters; false when there is none.
  virtual bool window_place(int* /*x*/, int* /*y*/) const { return false; }
};

// The backend in use; the platform owns it.
void set_backend(std::unique_ptr<Backend> backend);
Backend* backend();

constexpr uint64_t kNoDeadline = UINT64_MAX;

// Shared helpers for the platform's own polls.
uint64_t now_ms();
void pump();

// The places that poll for input; each keeps its own record of when it last
// found nothing.
enum PollSite : int {
  kPollKey,       // kbhit
  kPollKeyWait,   // getch waiting for a key
  kPollPress,     // mouse press counts, one per button (kPollPress + button)
  kPollRelease = kPollPress + 3,  // mouse release counts, one per button
  kPollSites = kPollRelease + 3,
};
// Called by a poll that found nothing. The system polls in loops, so a poll
// that comes up empty a second time with nothing happened meanwhile (no
// input, no deadline reached, no change on the screen) sleeps until the next
// input or the next deadline the system asked for; any other empty poll only
// delivers what is due.
void idle_poll(int site);
// The system asks to be woken at `at` on the monotonic clock (a cursor
// blink, an animation step): a wait for input ends then at the latest. Each
// request holds until it is reached; the earliest of those pending counts.
void wake_at(uint64_t at);
// Input was handed to the machine (the backends' input calls note it).
void note_input();
// The backend's answers; without a backend nobody is there.
bool interactive();
bool can_show_window();
bool window_place(int* x, int* y);

// The longest wait of a poll that has not waited for a long while (a loop
// that changes the screen on every pass), and the step of a backend that
// cannot sleep until a deadline.
constexpr unsigned kIdleWaitMs = 5;

// What the backend calls when the user closes the window: the system sets its
// own flags so that it leaves through its normal exit path.
using QuitHook = void (*)();
QuitHook set_quit_hook(QuitHook hook);  // returns the hook it replaces
void request_quit();  // backends: the user asked to close

}  // namespace platform
