// A child process of the platform: started with an argument vector (never
// through a shell), its output passed on to the terminal and, without control
// sequences, into the text screen, stopped when the window closes.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Takes a program's output apart for the text screen: terminal control
// sequences (ESC [ ... final, ESC ] ... BEL or ESC \, ESC ( B, ESC and one
// character) are dropped, and so are other control characters except line
// feed, carriage return, backspace and tab, which the text screen handles as
// a terminal does. A sequence cut between two calls is followed across them.
class OutputFilter {
 public:
  std::string feed(const char* data, std::size_t length);

 private:
  enum class State { kText, kEscape, kCsi, kString, kStringEscape, kCharset };
  State state_ = State::kText;
};

// Whether a host path is a regular file that we may execute.
bool is_executable_file(const std::string& path);

// The full path of a program: a name holding a slash as it is, otherwise the
// first executable file of that name in the directories of $PATH. "" when
// there is none.
std::string find_program(const std::string& name);

// How long a child asked to stop by an interrupt has before it is
// terminated, and then before it is killed.
constexpr int kStopGraceMs = 5000;
constexpr int kKillGraceMs = 2000;

// One child process.
struct ChildRun {
  std::string program;            // full path of the executable
  std::vector<std::string> args;  // the argument vector, argv[0] first
  std::string directory;          // working directory; "" keeps ours
  // Environment variables to set (or replace) for the child.
  std::vector<std::pair<std::string, std::string>> environment;
  // true: standard output and standard error come through pipes, are passed
  // on to ours as they come and, filtered, written into the text screen.
  // false: the child shares our terminal (standard input and output).
  bool capture = true;
  // true (with capture): the output goes to on_line alone, neither to our
  // streams nor to the text screen (a tool whose answer is read, not shown).
  bool quiet = false;
  // true: a key typed into the window interrupts the child (SIGINT, as a
  // Ctrl-C would). Otherwise keys typed while it runs are dropped.
  bool keys_interrupt = false;
  // Each whole line of the filtered output, without its line end.
  std::function<void(const std::string& line)> on_line;
  // Output after which a key typed into the window interrupts the child even
  // without keys_interrupt: it only waits for a key then (POV-Ray's pause
  // after a finished trace, whose picture is written).
  std::string key_ends_after;
  // Once such a key has interrupted it, lines of its output holding this
  // text are not passed on (what it says about an interrupt it was asked for).
  std::string quiet_after_key;
  // Runs in the child between fork and exec, where only async-signal-safe
  // calls may be made (a sandbox is entered there); a non-zero return, an
  // errno value, stops the start.
  int (*before_exec)(const void* context) = nullptr;
  const void* before_exec_context = nullptr;
  // The signal the child gets when this process ends, however it ends (a
  // crash, kill -9): no program goes on without the one that started it. 0:
  // none.
  int death_signal = SIGTERM;
  // How long the child, once interrupted because the window closed, has
  // before it is terminated, and then before it is killed (tests shorten them).
  int stop_grace_ms = kStopGraceMs;
  int kill_grace_ms = kKillGraceMs;
};

struct ChildStatus {
  bool started = false;
  int exit_status = -1;  // when it exited
  int signal = 0;        // when a signal ended it
  std::string error;     // why it could not be started
  bool interrupted = false;  // it was asked to stop (a key, or the window closed)
  bool closed = false;       // the window was closed while it ran
};

// Runs a child to its end. While it runs the backend is pumped, so a window
// stays alive and shows the text screen as the output comes. Closing the
// window asks the child to stop: an interrupt (SIGINT, so that POV-Ray ends
// cleanly and keeps what it rendered), SIGTERM after its stop_grace_ms,
// SIGKILL after its kill_grace_ms more. Keys and clicks made while it runs
// never reach the system afterwards: they are dropped when it ends.
ChildStatus run_child(const ChildRun& run);

// Whether the window was closed while a program ran since the last ask (the
// cycle then ends); asking forgets it.
bool take_close_request();

}  // namespace host
