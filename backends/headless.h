// The headless backend: no window, input from a script, virtual time.
//
// A script is one action a line ('#' starts a comment line, blank lines are
// ignored):
//
//   move X Y            pointer to (X, Y)
//   click X Y           left press at (X, Y), release 50 ms later
//   rclick X Y          the same with the right button
//   dclick X Y          press, release +50, press +100, release +150
//   drag X1 Y1 X2 Y2    press at 1, moves every 20 ms, release at 2 at +400
//   key NAME            one key: a character, Enter, Esc, Backspace, Tab,
//                       Space, F1-F10, Up, Down, Left, Right, Home, End,
//                       Del, Ins, PgUp, PgDn
//   type TEXT           each character of the rest of the line as a key
//   wait MS             the line lasts MS milliseconds
//   snap FILE.png       write the framebuffer (without the pointer)
//
// The clock starts at 0 and moves only when the platform waits. The first line
// starts at 500 ms, every further line 500 ms after the previous one ended.
// Once the script is used up and 500 ms more have passed, the next wait for
// input ends the run (status 3); a run whose clock passes the limit ends with
// status 4.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace backends {

struct ScriptEvent {
  enum Kind { kMove, kPress, kRelease, kKey, kSnap };
  uint64_t at = 0;  // virtual milliseconds
  Kind kind = kMove;
  int x = 0, y = 0;  // kMove
  int button = 0;    // kPress, kRelease: 0 left, 1 right
  int key = 0;       // kKey: a character, or 0x100 + scan code
  std::string file;  // kSnap
  int line = 0;      // the script line it comes from
};

// The key code of a key name of the script, or -1.
int script_key_code(const std::string& name);

// Turns script text into its timed events. `end` receives the time at which the
// script counts as used up (500 ms after the end of its last line). On an error
// returns false with "NAME:LINE: what" in *error.
bool parse_script(const std::string& text, const std::string& name,
                  std::vector<ScriptEvent>* events, uint64_t* end, std::string* error);

class HeadlessBackend : public platform::Backend {
 public:
  static constexpr uint64_t kDefaultClockLimitMs = 3600ull * 1000;

  HeadlessBackend(const std::string& script, const std::string& name = "script");

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }  // "NAME:LINE: what"

  int open_screen(std::string* why) override;
  void close_screen() override {}
  uint64_t now_ms() override { return now_; }
  uint64_t time_of_day_ms() override;
  void pump() override;
  void sleep(unsigned ms) override;
  // Virtual time jumps straight to the next input or deadline.
  void wait(uint64_t until) override;
  // Nobody is there: nothing that waits for a person is started, whatever
  // terminal or display the process has.
  bool interactive() const override { return false; }
  bool can_show_window() const override { return false; }

  // For tests and the launcher.
  uint64_t now() const { return now_; }
  bool used_up() const;  // every event delivered and the trailing time passed
  int snapshots() const { return snapshots_; }
  void set_clock_limit(uint64_t ms) { limit_ = ms; }
  const std::vector<ScriptEvent>& events() const { return events_; }
  uint64_t end_time() const { return end_; }

 private:
  void deliver(const ScriptEvent& e);
  void advance_to(uint64_t t);  // delivers what falls due on the way

  std::string name_;
  std::string error_;
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  uint64_t end_ = 0;
  uint64_t now_ = 0;
  uint64_t limit_ = kDefaultClockLimitMs;
  int snapshots_ = 0;
};

}  // namespace backends
